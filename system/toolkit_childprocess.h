// The toolkit's child processes: the desktop theme query of a program that
// can show no window is answered without one, and the desktop's questions to
// gsettings of one that can are asked ahead (toolkit_childprocess.cpp).
#pragma once

#include <sys/types.h>

// Called by the program, before the toolkit's desktop is made, when it runs
// without a display ("--headless").
void toolkit_childprocess_setheadless(bool headless);

// Called by the program as it starts, with a display: the desktop's two
// questions to gsettings are asked at once, ahead of the toolkit.
void toolkit_childprocess_prefetch(void);

// Waits for the child to exit, leaving it for its owner to reap; one still
// running after that many milliseconds is killed and waited for as long
// again. True when it exited by itself.
bool toolkit_childprocess_awaitexit(pid_t pid, long milliseconds);
