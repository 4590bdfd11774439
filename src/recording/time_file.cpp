/*
 * Keeps the run's time file in step with events gathered in memory. Events stay in waiting until a
 * pass gets all their lines in, the file is emptied, or too many pile up. Each pass's result goes
 * through say_fault, which turns it into a message only when the state changes. bytes_written
 * grows with each pass that went in and tells make_time_durable whether there is anything to sync.
 */
#include "recording/time_file.h"

#include "console/console_out.h"
#include "run_files/run_file_names.h"
#include "recording/log_file.h"
#include "recording/sample_logs.h"

#include <cerrno>

namespace {

void say_fault(TimeFile& file, int error, ConsoleOut& messages)
{
    if (error == 0) {
        if (file.fault_said)
            add_line(messages, std::string("writing ") + time_file_name + " again"
                                   + (file.given_up > 0 ? " (the oldest " + std::to_string(file.given_up)
                                              + " events were given up meanwhile: their samples are timed from the rest)"
                                                        : std::string()));
        file.fault_said = false;
        file.given_up = 0;
    } else if (!file.fault_said) {
        // Set even when the message is left out below, so later failures stay quiet too.
        file.fault_said = true;
        // The logs say that their folder was deleted, for this file too.
        if (error == ENOENT && working_folder_gone()) {
            file.fault = error;
            return;
        }
        add_line(messages, std::string("cannot write ") + time_file_name + ": " + log_error_text(error)
                               + " (the logs go on; the run's times wait for it)");
    }
    file.fault = error;
}

}

void empty_time_file(TimeFile& file, ConsoleOut& messages)
{
    file.waiting.clear();
    say_fault(file, empty_log(time_file_name), messages);
}

void write_time_pass(TimeFile& file, ConsoleOut& messages)
{
    // Trimmed before the write: with 100,003 waiting, the first 3 go and given_up grows by 3.
    if (file.waiting.size() > max_waiting_events) {
        const std::size_t over = file.waiting.size() - max_waiting_events;
        file.waiting.erase(file.waiting.begin(), file.waiting.begin() + std::ptrdiff_t(over));
        file.given_up += (long long)over;
    }
    if (file.waiting.empty())
        return;
    std::string lines;
    for (const TimeEvent& event : file.waiting)
        lines += time_line(event) + log_line_end;
    int fd = -1;
    int error = open_log_for_append(time_file_name, fd);
    if (error == 0) {
        // The length before the append is what a failed pass is cut back to; without the cut, the
        // retry would write the same events twice.
        long long before = 0;
        error = log_size(fd, before);
        std::size_t written = 0;
        if (error == 0)
            error = write_log(fd, lines.data(), lines.size(), written);
        // Whole lines only: what went in of a pass that failed is taken back.
        if (error != 0 && written > 0)
            cut_log(fd, before);
        const int closed = close_log(fd);
        // A close can say only then that the lines did not go in.
        if (error == 0 && closed != 0) {
            // The descriptor is used up by the failed close, so the cut needs a fresh open.
            error = closed;
            int cut = -1;
            if (open_log_to_cut(time_file_name, cut) == 0) {
                cut_log(cut, before);
                close_log(cut);
            }
        }
        if (error == 0)
            file.bytes_written += (long long)lines.size();
    }
    say_fault(file, error, messages);
    // After a fault the events stay, and the next pass builds their lines again.
    if (error == 0)
        file.waiting.clear();
}

void make_time_durable(TimeFile& file, ConsoleOut& messages)
{
    if (file.bytes_written == 0)
        return;
    int fd = -1;
    int error = open_log_for_append(time_file_name, fd);
    if (error == 0) {
        error = sync_log(fd);
        close_log(fd);
    }
    // A sync that works is not reported: it does not show that the waiting lines went in.
    if (error != 0 && error != EINVAL)
        say_fault(file, error, messages);
}
