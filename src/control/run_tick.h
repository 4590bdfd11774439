#pragma once

// The tick's timers on the event loop, and the tick as the loop runs it:
// plot_data, then whatever the views have to draw, the status, and the next
// tick armed.

class QTimer;
struct Run;

// One tick, then the next one armed: at once for lines a tick left on its
// budget, after poll_interval_ms while the device streams, when the next
// frame is due if the view shown has something to draw. A quiet device
// wakes the loop when it sends; quiet_tick_ms ticks come whatever happens.
void run_tick(Run& run);

// Makes the tick's timers, as children of the window, and starts the quiet
// tick; the port must exist.
void start_ticking(Run& run);

// Starts `timer` to fire in `delay_ms`, unless it already fires sooner.
void arm(QTimer* timer, double delay_ms);

// The status is said again at the next tick, not when its few times a
// second come round: something it tells changed.
void say_status_soon(Run& run);
