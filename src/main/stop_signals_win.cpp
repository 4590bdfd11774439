#include "main/stop_signals.h"

#include <windows.h>

namespace {

enum : LONG { running, quitting, ending };

HANDLE stop_event = nullptr;
volatile LONG phase = running;
volatile LONG last_number = 0;

// The numbers the program's messages and exit statuses use, as on POSIX.
LONG number_of(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
        return 2;   // SIGINT
    case CTRL_BREAK_EVENT:
        return 15;  // SIGTERM
    default:
        return 1;   // SIGHUP: the console closed, the user logged off, shutdown
    }
}

// Runs on a thread of its own, which Windows starts for each event.
BOOL WINAPI on_control(DWORD type)
{
    const LONG number = number_of(type);
    if (InterlockedCompareExchange(&phase, quitting, running) == quitting)
        ExitProcess(UINT(128 + number));
    InterlockedExchange(&last_number, number);
    SetEvent(stop_event);
    // Closing the console ends the process once this returns: it waits
    // instead, so the program ends as it would (Windows allows it some
    // seconds).
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}

std::optional<std::string> catch_stop_requests()
{
    stop_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!stop_event || !SetConsoleCtrlHandler(on_control, TRUE))
        return std::string("cannot set up the handling of Ctrl+C: Windows error ") + std::to_string(GetLastError())
            + " (Ctrl+C ends the program at once, maybe between a sample's three records)";
    return std::nullopt;
}

std::intptr_t stop_request_handle()
{
    return reinterpret_cast<std::intptr_t>(stop_event);
}

int take_stop_requests()
{
    if (!stop_event)
        return 0;
    ResetEvent(stop_event);
    return int(InterlockedExchange(&last_number, 0));
}

void note_signals_while_ending()
{
    if (!stop_event)
        return;
    take_stop_requests();
    InterlockedExchange(&phase, ending);
}

int signal_came(int wait_ms)
{
    if (!stop_event || WaitForSingleObject(stop_event, DWORD(wait_ms)) != WAIT_OBJECT_0)
        return 0;
    return take_stop_requests();
}
