#pragma once

// The end of a live run: every sample taken goes into the logs first.

struct Run;

// Waits for the logs' writer to write every sample taken; a disk that takes
// long is said, and a signal meanwhile ends at once, the logs cut back to
// the records all three hold, saying what is not in them. The signal's
// number then; 0 when everything was written.
int write_what_is_left(Run& run);
