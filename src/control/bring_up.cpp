#include "control/bring_up.h"


#include "console/console.h"
#include "control/buttons.h"
#include "control/hold.h"
#include "control/run.h"
#include "control/run_tick.h"
#include "control/start_stop.h"
#include "control/view_keys.h"
#include "control/window_size.h"
#include "display/panels/main_window.h"
#include "display/panels/spectrum_panels.h"
#include "recording/recorder.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

void add_start_button(Run& run)
{
    run.start_button = place_start_button(run.window);
    QObject::connect(run.start_button, &QPushButton::clicked, run.window,
                     [&run] { plot_start(run.measuring, run.link, run.console, run.windows.plotno + 1); });
}

void add_stop_button(Run& run)
{
    run.stop_button = place_stop_button(run.window, run.start_button);
    QObject::connect(run.stop_button, &QPushButton::clicked, run.window, [&run] { plot_stop(run.measuring); });
}

bool bring_up(Run& run, const PortSettings& settings, double range_g, SampleNumber page)
{
    run.link.settings = settings;
    make_views(run.views, run.window, range_g);
    run.windows = make_sample_windows(page, run.views.time.columns);
    run.window->show();
    // The Stop button is placed from the Start button's settled size, so
    // each placement waits for the events before it to be handled.
    QApplication::processEvents();
    add_start_button(run);
    QApplication::processEvents();
    add_stop_button(run);
    run.status = add_status_area(run.window);
    build_held_page(run.held, run.window, run.views.time);
    add_hold(run);
    label_spectrogram_across(run.views.spectrogram, "seconds before now");
    add_view_keys(run);
    if (run.follows_size) {
        lay_out_live_window(run);
        follow_window_size(run);
    }
    if (!run.measuring.spectrum.welch.fft)
        run.measuring.spectrum = make_live_spectrum(default_segment, default_average_s, 0);
    keep_live_grid(run);
    // Until its first segment the spectrum has nothing to measure: said in
    // its panels, with no axes.
    show_spectrum_message(run.views.spectrum, "waiting for a segment of "
                                                  + std::to_string(run.measuring.spectrum.segment) + " samples");
    if (run.first_view != time_view)
        show_view(run.views, run.first_view);
    create_serial_port(run.link, run.window);
    if (auto failure = open_serial_link(run.link)) {
        say(run.console, *failure);
        return false;
    }
    if (auto shared = shared_port_note(run.link))
        say(run.console, *shared);
    // Only now: a wrong port, an unplugged device or an answer never given
    // leaves the last run's logs as they were.
    empty_logs(run.recorder.logs, run.console.messages);
    empty_time_file(run.recorder.time, run.console.messages);
    start_recorder(run.recorder, run.console.messages);
    start_ticking(run);
    return true;
}
