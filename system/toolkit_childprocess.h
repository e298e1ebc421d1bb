// The toolkit's child processes: the desktop theme query of a program that
// can show no window is answered without one (toolkit_childprocess.cpp).
#pragma once

// Called by the program, before the toolkit's desktop is made, when it runs
// without a display ("--headless").
void toolkit_childprocess_setheadless(bool headless);
