#include "main/start_up.h"

#include "acquisition/buttons.h"
#include "acquisition/serial_port.h"
#include "acquisition/tick.h"
#include "main/run.h"

#include <QApplication>
#include <QWidget>

bool bring_up(Run& run, const PortSettings& settings)
{
    run.settings = settings;
    run.panels = build_plot_panels(run.window);
    run.window->show();
    // The Stop button is placed from the Start button's settled size, so
    // each placement waits for the events before it to be handled.
    QApplication::processEvents();
    place_start_button(run);
    QApplication::processEvents();
    place_stop_button(run);
    if (!open_serial_port(run))
        return false;
    start_ticking(run);
    return true;
}
