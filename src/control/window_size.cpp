#include "control/window_size.h"

#include "control/buttons.h"
#include "control/run.h"
#include "control/run_tick.h"
#include "display/panels/main_window.h"

#include <QWidget>

void lay_out_live_window(Run& run)
{
    const WindowLayout layout = layout_with_buttons(run.window, run.start_button, run.stop_button);
    place_views(run.views, layout.panel);
    set_page_width(run.windows, run.views.time.columns);
    place_widget(run.status, layout.status);
    place_widget(run.held.pointer, layout.held_line);
    place_buttons(layout, run.start_button, run.stop_button);
    // The frequency views are drawn again at their new size; a held picture
    // stays held, drawn at it.
    run.measuring.spectrum.changed = true;
    run.measuring.spectrum.grid.changed = true;
    say_status_soon(run);
}

void follow_window_size(Run& run)
{
    on_resize(run.window, [&run] { lay_out_live_window(run); });
}
