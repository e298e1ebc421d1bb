// The toolkit's child processes: the desktop theme query of a program that
// can show no window is answered without one, and the desktop's questions to
// gsettings of one that can are asked ahead (toolkit_childprocess.cpp).
#pragma once

// Called by the program, before the toolkit's desktop is made, when it runs
// without a display ("--headless").
void toolkit_childprocess_setheadless(bool headless);

// Called by the program as it starts, with a display: the desktop's two
// questions to gsettings are asked at once, ahead of the toolkit.
void toolkit_childprocess_prefetch(void);
