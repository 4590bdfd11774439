#pragma once

// Makes SIGINT and SIGTERM end the event loop like closing the window does,
// between two ticks, so a sample is never cut off between its echo and its
// three records.
void quit_on_signal();
