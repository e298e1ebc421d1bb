// The operator boxes "+" ... "<<" (internals/control/operators.cpp). Main thread.
#pragma once

// Makes and registers the operator classes in "box"; later calls do nothing.
void operators_initclass(void);
