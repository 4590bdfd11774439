#pragma once

// Whether a window system is there to open windows on. One file per system.
bool window_system_present();
