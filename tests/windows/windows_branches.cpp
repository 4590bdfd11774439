// The Windows branches of the core library, as far as they can be tried
// without Qt for Windows: run under wine, headless, by scripts/test. The
// lock on a folder, the logs' files, the echo through its writer thread and
// the console's control handler. Prints a line a check and the count at the
// end; exits 1 if any failed.
//
//   windows-branches            every check
//   windows-branches hold-lock  (for the lock checks) takes the lock, says so, waits
//   windows-branches ctrl-c     (for the handler checks) Ctrl+C noted, then ended on
//   windows-branches ctrl-c-twice
#include "console/console.h"
#include "console/console_out.h"
#include "console/echo_line.h"
#include "control/stop_requests/stop_signals.h"
#include "recording/log_file.h"
#include "recording/log_lock.h"
#include "recording/sample_logs.h"
#include "review/cache_place.h"
#include "run_files/log_reading.h"
#include "run_files/log_source.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Bytes added to `out` and not yet written.
std::size_t bytes_unwritten(ConsoleOut& out)
{
    std::lock_guard<std::mutex> held(out.lock);
    return out.pending.size() + out.in_flight;
}

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what.c_str());
    std::fflush(stdout);
    ++(ok ? passed : failed);
}

// Line ends shown as such.
std::string shown(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

std::string program_path()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// Starts this program with `mode`, in the current folder; its standard
// output goes to `output`.
PROCESS_INFORMATION start_self(const std::string& mode, const std::string& output)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + program_path() + "\" " + mode;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        process.hProcess = nullptr;
    CloseHandle(out);
    return process;
}

std::string read_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool wait_for(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

// A folder of its own for a check, made the current one.
std::string enter_new_folder(const std::string& name)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "accel-plot-" + name + "-" + std::to_string(GetCurrentProcessId());
    _mkdir(folder.c_str());
    _chdir(folder.c_str());
    return folder;
}

// A second run in the folder is refused with the holder's number; once the
// holder is gone (killed), the lock is taken.
void the_lock()
{
    enter_new_folder("lock");
    PROCESS_INFORMATION holder = start_self("hold-lock", "holder.txt");
    check(holder.hProcess != nullptr, "a holder of the lock starts");
    if (!holder.hProcess)
        return;
    check(wait_for([] { return read_file("holder.txt").find("locked") != std::string::npos; }),
          "the holder takes the lock");
    const LogLock second = lock_logs();
    check(second.outcome == LockOutcome::held_elsewhere, "a second run is refused while it holds the lock");
    check(second.holder == long(holder.dwProcessId),
          "the refused run names the holder (" + std::to_string(second.holder) + " for "
              + std::to_string(holder.dwProcessId) + ")");
    TerminateProcess(holder.hProcess, 9);
    WaitForSingleObject(holder.hProcess, 10000);
    CloseHandle(holder.hProcess);
    CloseHandle(holder.hThread);
    check(lock_logs().outcome == LockOutcome::held, "the lock of a killed holder is taken");
}

// Records end in CR LF, written so; a log that cannot take a pass (a folder
// in its place) has the others cut back, and all go in once it can.
void the_logs()
{
    enter_new_folder("logs");
    std::ostringstream said;
    ConsoleOut messages;
    open_console_out(messages, said, 1 << 20);
    SampleLogs logs;
    empty_logs(logs, messages);
    logs.waiting.push_back({1, Sample{0.5, -0.25, 1.0}, 0});
    logs.waiting.push_back({2, Sample{1e-05, 0.0, 2.0}, 0});
    write_pass(logs, messages);
    check(read_file("data_x.txt") == "1\t0.5\r\n2\t1e-05\r\n", "records end in CR LF: " + shown(read_file("data_x.txt")));
    check(read_file("data_z.txt") == "1\t1.0\r\n2\t2.0\r\n", "each log holds its axis");

    _unlink("data_y.txt");
    _mkdir("data_y.txt");
    logs.waiting.push_back({3, Sample{3.0, 3.0, 3.0}, 0});
    write_pass(logs, messages);
    check(read_file("data_x.txt") == "1\t0.5\r\n2\t1e-05\r\n", "a pass one log cannot take is cut back off the others");
    check(said.str().find("cannot write data_y.txt: ") == 0, "the log's fault is said: " + shown(said.str()));
    _rmdir("data_y.txt");
    write_pass(logs, messages);
    check(read_file("data_x.txt") == "1\t0.5\r\n2\t1e-05\r\n3\t3.0\r\n" && read_file("data_y.txt") == "3\t3.0\r\n",
          "the sample that waited goes into all three once it can");
    long long free_bytes = 0;
    check(free_bytes_here(free_bytes) && free_bytes > 0, "the free space of the disk is told");
}

// A pipe nobody reads: adding echo lines never waits, what does not fit is
// dropped and counted, and the count is said once the pipe is read.
void the_echo()
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CreatePipe(&read_end, &write_end, nullptr, 4096);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
    std::ostringstream said;
    Console console;
    open_console_out(console.echo, fd, echo_buffer_capacity);
    open_console_out(console.messages, said, message_buffer_capacity);
    check(console.echo.way == OutWay::writer_thread, "the echo is written by a thread of its own");

    const long long sent = 2 * echo_buffer_capacity / 14;
    const auto began = std::chrono::steady_clock::now();
    for (long long k = 0; k < sent; ++k) {
        echo_sample(console, Sample{0.5, -0.25, 1});
        if (k % 1000 == 0)
            flush_console(console);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    check(seconds < 30, "echoing into a pipe nobody reads returns (" + std::to_string(seconds) + " s)");
    long long dropped = 0;
    {
        std::lock_guard<std::mutex> held(console.echo.lock);
        dropped = console.echo.dropped;
    }
    check(dropped > 0, "what did not fit is counted: " + std::to_string(dropped));

    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        DWORD n = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0)
            got.append(buffer, n);
    });
    check(wait_for([&] { flush_console(console); return bytes_unwritten(console.echo) == 0; }),
          "the pipe read, everything held is written");
    flush_console(console);
    check(said.str() == "the console falls behind: " + std::to_string(dropped)
                            + " samples were not echoed (the logs and the plots have them)\n",
          "the count is said once the console takes lines again: " + shown(said.str()));
    stop_writer(console.echo, 10000);
    _close(fd);
    reader.join();
    CloseHandle(read_end);
    check(got.size() % 14 == 0 && (long long)(got.size() / 14) == sent - dropped, "whole lines only");
}

// Ctrl+C is noted for the event loop and, once the program ends, for the
// end, also while another waits on the same handle as the event loop's
// notifier does; a third while the event loop has not answered the first
// ends the program at once.
void the_console_control_handler()
{
    enter_new_folder("control");
    // This program itself lets Ctrl+C by, to the one it starts.
    SetConsoleCtrlHandler(nullptr, TRUE);
    for (const char* mode : {"ctrl-c", "ctrl-c-thrice"}) {
        PROCESS_INFORMATION child = start_self(mode, std::string(mode) + ".txt");
        if (!child.hProcess) {
            check(false, std::string(mode) + ": started");
            continue;
        }
        WaitForSingleObject(child.hProcess, 30000);
        DWORD status = 0;
        GetExitCodeProcess(child.hProcess, &status);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
        const std::string output = read_file(std::string(mode) + ".txt");
        if (std::string(mode) == "ctrl-c")
            check(status == 0 && output.find("noted 2, then 2, then 2") != std::string::npos,
                  "Ctrl+C ends cleanly: noted for the loop, then for the end, never taken by another waiter (status "
                      + std::to_string(status) + "): " + shown(output));
        else
            check(status == 130, "a third Ctrl+C the loop has not answered ends at once, status 130 ("
                                     + std::to_string(status) + ")");
    }
}

int hold_lock()
{
    const LogLock lock = lock_logs();
    std::printf("%s\n", lock.outcome == LockOutcome::held ? "locked" : "not locked");
    std::fflush(stdout);
    Sleep(60000);
    return 0;
}

int ctrl_c(bool thrice)
{
    // Started without a console (wine, headless): Ctrl+C needs one to go to.
    FreeConsole();
    if (!AllocConsole())
        return 2;
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (catch_stop_requests())
        return 3;
    const HANDLE noted = reinterpret_cast<HANDLE>(stop_request_handle());
    if (thrice) {
        // Nothing takes them, as an event loop that does not answer.
        for (int k = 0; k < 3; ++k) {
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            Sleep(500);
        }
        Sleep(10000);
        return 5;
    }
    // Another waiter on the handle, as the event loop's notifier is.
    volatile LONG seen = 0;
    std::thread other([&] {
        while (WaitForSingleObject(noted, 3000) == WAIT_OBJECT_0 && seen < 1000) {
            InterlockedIncrement(&seen);
            Sleep(1);
        }
    });
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (WaitForSingleObject(noted, 10000) != WAIT_OBJECT_0)
        return 4;
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(500);
    // What the event loop takes, then the end's own watch: the second, noted
    // while the first waited, and a third.
    const int first = take_stop_requests();
    note_signals_while_ending();
    const int second = signal_came(10000);
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    const int third = signal_came(10000);
    other.join();
    std::printf("noted %d, then %d, then %d\n", first, second, third);
    return first == 2 && second == 2 && third == 2 ? 0 : 6;
}

// Review reads a log only where it is a regular file: a device's name
// opens as a file would, and might never end.
void reading_a_log()
{
    { std::ofstream("review_x.txt", std::ios::binary) << "1\t0.5\r\n"; }
    int error = 0;
    std::FILE* file = open_log_to_read("review_x.txt", error);
    char line[16] = {};
    check(file && std::fgets(line, sizeof line, file) && std::string(line) == "1\t0.5\r\n",
          "a log is read as it is, CR LF included");
    if (file)
        std::fclose(file);
    error = 0;
    check(!open_log_to_read("no_such_log.txt", error) && error == ENOENT, "a missing log says why");
    error = 0;
    check(!open_log_to_read("NUL", error) && error == log_not_a_file, "a device in a log's place is refused");

    // Past 2 GiB, where a long's seek and a 32-bit stat end (a sparse file).
    const long long beyond = 3LL << 30;
    if (std::FILE* big = std::fopen("review_big.txt", "wb")) {
        _fseeki64(big, beyond, SEEK_SET);
        std::fputs("7\t0.5\n", big);
        std::fclose(big);
    }
    check(log_bytes("review_big.txt") == beyond + 6, "a log's size is told past 2 GiB");
    LogIdentity identity;
    check(log_identity("review_big.txt", identity) && identity.size == beyond + 6, "a log's identity holds its size past 2 GiB");
    std::vector<double> values;
    file = open_log_to_read("review_big.txt", error);
    check(file && read_values_at(file, beyond, 7, 1, values) && values.size() == 1 && values[0] == 0.5,
          "a record past 2 GiB is read at its place");
    check(file && !read_values_at(file, beyond, 6, 1, values), "a record read at a place that does not hold its number is refused");
    if (file)
        std::fclose(file);
    std::remove("review_big.txt");
    _putenv("LOCALAPPDATA=C:\\Users\\someone\\AppData\\Local");
    check(summary_cache_folder() == "C:\\Users\\someone\\AppData\\Local\\accel-plot",
          "summaries are kept in the local application data folder");
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold-lock")
        return hold_lock();
    if (mode == "ctrl-c" || mode == "ctrl-c-thrice")
        return ctrl_c(mode == "ctrl-c-thrice");
    the_lock();
    the_logs();
    the_echo();
    reading_a_log();
    the_console_control_handler();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
