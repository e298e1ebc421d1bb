// Input handed to an off-screen page: the system's modifier bits as the
// browser layer's event flags, and wheel steps as scroll deltas. Plain
// functions, any thread.
#pragma once

#include <cstdint>

// Browser event flags.
enum WebEventFlag : uint32_t {
    web_caps_lock = 1,
    web_shift = 2,
    web_control = 4,
    web_alt = 8,
    web_left_button = 16,
    web_middle_button = 32,
    web_right_button = 64,
    web_command = 128,
};

// The flags for a mask of the system's modifier bits (command 1, shift 2,
// control 4, option 8, left 16, right 32, middle 64, popup-menu click 128,
// caps lock 256); other bits are dropped.
uint32_t web_eventflags(long modifiers);
// A wheel increment as the page's scroll delta: ten per step, toward zero.
int web_wheeldelta(double increment);
