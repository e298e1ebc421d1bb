// The number boxes (internals/ui/number.cpp): "number" holds an integer,
// "flonum" a floating-point number. Main thread.
#pragma once

// Make and register the classes in "box"; later calls do nothing.
void number_initclass(void);
void flonum_initclass(void);
