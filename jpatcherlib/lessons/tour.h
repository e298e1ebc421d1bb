// Layer jpatcherlib/lessons. Guided tours: the "tourguide" that walks a tour
// file's stops through a tour window of its own, and what the tour holder
// component and the stops' boxes (jpatcherlib/view/popups) ask of the tour
// while it shows a stop. Main thread.

#pragma once

#include "kiv/types.h"

#include <vector>

// Registers "tourguide" and the "kiv" messages "showtour" and "startuptour";
// once. The boxes of stop patchers, "tourbutton", "tourmask" and
// "tourpatcher" (jpatcherlib/view/popups/tourboxes.cpp, as they draw in a
// view), are registered with the popups.
void tour_initclass();
// The "kiv" messages alone, which the start defines before the class is made
// with the first tour.
void tour_sethandlers();
void tourboxes_initclass();

// One hole of the overlay of the current stop: a mask box's own rectangle
// in the coordinates of the tour window's frame, or, for a mask that names a
// command, the toolbar item of that name, which the holder looks up in the
// frame (its rectangle here is empty).
struct TourMask {
    double x, y, width, height;
    object *box;
    symbol *command;  // null: the box's rectangle
};

// The current stop's holes; none for another object.
std::vector<TourMask> tourguide_masks(object *tour);
// The direction of the last move: negative forward, positive back, 0 when
// the stop was shown again.
long tourguide_direction(object *tour);
// The overlay colour of the tour.
void tourguide_overlaycolour(object *tour, double rgba[4]);
// True while the tour is being freed: stops then go without sliding out.
bool tourguide_freeing(object *tour);

// The tour window's patcher, null when it is not open. The tour also
// answers "getstate" (the current stop's index, the window and the stop's
// patcher and view).
object *tourguide_window(object *tour);
