/*
 * The F and L shortcuts change run.views, then mark the live spectrum changed so it is drawn again
 * with the new choice, and have the status said anew. Their handlers hold run by reference, so it
 * must outlive run.window, which owns them.
 */
#include "control/view_keys.h"

#include "control/run.h"
#include "control/run_tick.h"

#include <QShortcut>
#include <QWidget>

void keep_live_grid(Run& run)
{
    LiveSpectrum& live = run.measuring.spectrum;
    live.grid = make_live_grid(run.views.spectrogram.columns, run.views.spectrogram.rows, live.average_s, live.segment,
                               run.views.log_frequency);
}

void switch_view(Run& run, int view)
{
    show_view(run.views, view);
    run.measuring.spectrum.changed = true;
    run.measuring.spectrum.grid.changed = true;
    say_status_soon(run);
}

void add_view_keys(Run& run)
{
    auto* f = new QShortcut(QKeySequence(Qt::Key_F), run.window);
    QObject::connect(f, &QShortcut::activated, run.window, [&run] { switch_view(run, next_view(run.views)); });
    auto* l = new QShortcut(QKeySequence(Qt::Key_L), run.window);
    QObject::connect(l, &QShortcut::activated, run.window, [&run] {
        // Flipped before keep_live_grid, which reads it to make the new grid.
        run.views.log_frequency = !run.views.log_frequency;
        run.measuring.spectrum.changed = true;
        // The spectrogram's rows are another axis's: it begins again.
        keep_live_grid(run);
        say_status_soon(run);
    });
}
