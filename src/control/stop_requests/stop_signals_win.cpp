#include "control/stop_requests/stop_signals.h"

#include <windows.h>

namespace {

enum : LONG { running, quitting, ending };

// Set while a request waits to be taken. Reset by hand, so a second waiter
// (the event loop's notifier) cannot take a request from the end.
HANDLE stop_event = nullptr;
volatile LONG phase = running;
volatile LONG noted = 0;        // requests noted, by the handler's threads
volatile LONG taken = 0;        // requests taken, by the main thread
volatile LONG last_number = 0;

// Requests before the end took over past which the program ends at once,
// without a word: the event loop has not answered two.
constexpr LONG unanswered_requests = 3;

// The numbers the program's messages and exit statuses use, as on POSIX.
LONG number_of(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
        return 2;   // SIGINT
    case CTRL_BREAK_EVENT:
        return 15;  // SIGTERM
    default:
        return 1;   // SIGHUP: the console closed
    }
}

// Runs on a thread of its own, which Windows starts for each event. A
// program with windows of its own is told of logoff and shutdown by window
// messages, not here.
BOOL WINAPI on_control(DWORD type)
{
    const LONG number = number_of(type);
    const LONG count = InterlockedIncrement(&noted);
    // As _exit does on POSIX: no DLL is told, so none can hold the end on a
    // lock that a thread ended meanwhile held.
    if (count >= unanswered_requests && InterlockedCompareExchange(&phase, quitting, quitting) == quitting)
        TerminateProcess(GetCurrentProcess(), UINT(128 + number));
    InterlockedCompareExchange(&phase, quitting, running);
    InterlockedExchange(&last_number, number);
    SetEvent(stop_event);
    // Closing the console ends the process once this returns: it waits
    // instead, so the program ends as it would (Windows allows it some
    // seconds).
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

// Takes one request: its number, or 0 if none waits after wait_ms.
int take_one(DWORD wait_ms)
{
    if (!stop_event)
        return 0;
    if (noted == taken && WaitForSingleObject(stop_event, wait_ms) != WAIT_OBJECT_0)
        return 0;
    if (noted == taken) {
        ResetEvent(stop_event);
        if (noted == taken)
            return 0;
    }
    InterlockedIncrement(&taken);
    if (noted == taken) {
        ResetEvent(stop_event);
        // One noted between the look and the reset still wakes a waiter.
        if (noted != taken)
            SetEvent(stop_event);
    }
    return int(last_number);
}

}

std::optional<std::string> catch_stop_requests()
{
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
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
    return take_one(0);
}

void note_signals_while_ending()
{
    InterlockedExchange(&phase, ending);
}

int signal_came(int wait_ms)
{
    return take_one(DWORD(wait_ms));
}
