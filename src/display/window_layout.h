#pragma once

// Where every widget of the main window stands, worked out from the window's
// size alone, for the live window and the review window alike. At 900 by
// 600 it is the window people know, to the pixel; larger, the panels share
// the room and the arrangement stays: X top left, Z top right, Y under X,
// the status under Z, the lines below the panels and the buttons in a row
// at the bottom.

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

struct Size {
    int width = 0, height = 0;
};

inline constexpr Size default_window_size{900, 600};
inline constexpr Size largest_window_size{7680, 4320};

struct WindowLayout {
    Rect panel[3];     // X, Y, Z
    Rect status;       // live: the run's state; review: the notes
    Rect held_line;    // live: what a held picture holds under the pointer
    Rect start, stop;  // live: the buttons, at their requested sizes
    Rect scroll;       // review: the stretch in view
    Rect range_line;   // review: the samples in view and what the x axis tells
    Rect progress;     // review: how far a read has come
    Rect pointer_line; // review: what the picture holds under the pointer
};

// How long a frame lasts at least for panels of this size, from how long it
// lasts at 400 by 220: longer as the fourth root of the panels' area, so a
// larger window's panels are drawn about as smoothly for a little more of
// the processor (at 1920 by 1080, 20 frames a second for 30).
double frame_ms_for(double default_frame_ms, const Rect& panel);

// The layout of a window of this size (at least default_window_size), with
// the buttons at their requested sizes: Stop stands as far right of Start as
// the window's width allows, as it does at 900 by 600.
WindowLayout layout_window(Size window, Size start_hint, Size stop_hint);
