#include "control/tick.h"

#include "acquisition/parse_sample_line.h"
#include "acquisition/serial_link.h"
#include "control/console.h"
#include "control/measuring.h"
#include "control/start_stop.h"
#include "display/plot_panels.h"
#include "display/sample_windows.h"
#include "recording/sample_logs.h"

#include <chrono>

namespace {

double now_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void warn_of_backlog(Measuring& measuring, const SerialLink& link, Console& console, std::size_t line_bytes)
{
    const long long untaken = untaken_bytes(link);
    if (backlog_passes_one_second(measuring.backlog, now_ms(), static_cast<long>(line_bytes), untaken,
                                  has_whole_line(link.received)))
        *console.messages << "serial port " << link.settings.COMPORT_no
                          << " sends faster than samples are taken: " << untaken
                          << " bytes are waiting; the plots and logs fall behind the device" << std::endl;
}

}

void plot_data(Measuring& measuring, SerialLink& link, Console& console, SampleLogs& logs,
               SampleWindows& windows, PlotPanels& panels)
{
    device_loss(link);
    std::string_view line;
    if (measuring.cond && next_line(link, line)) {
        measuring.convertedArray = sample_of_line(line);
        warn_of_backlog(measuring, link, console, line.size());
        echo_sample(console, measuring.convertedArray);
        record_sample(logs, measuring.convertedArray, windows.plotno + 1, *console.messages);
        const Drawing drawing = add_sample(windows, measuring.convertedArray);
        show_sample(panels, drawing, windows);
    }
    // Said once the last line received before the loss has been taken.
    const DeviceLoss loss = device_loss(link);
    if (loss.lost && (!measuring.cond || !loss.lines_waiting))
        stop_for_lost_device(measuring, link, console);
    paint_when_due(panels, now_ms());
}
