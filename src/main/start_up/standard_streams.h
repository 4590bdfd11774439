#pragma once

// Which standard streams were closed when the program started.
struct ClosedStreams {
    bool output = false;  // standard output was closed: the echo is said lost
};

// Opens each closed standard stream on the null device before anything else
// opens a file, so nothing the program opens later (the display's
// connection, the port, a log) can take its number and be written to as the
// echo or the messages.
ClosedStreams claim_standard_streams();

// Standard input is a terminal: answers are typed, and their line ends show.
bool input_is_terminal();

// A write that fails is said by the part that made it, never the end of the
// program: a console that goes away (the echo piped into `head`), a log past
// the file size limit.
void keep_going_when_writes_fail();
