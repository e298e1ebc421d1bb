// The operator boxes "+" ... "<<" (internals/control/operators.cpp). Main thread.
#pragma once

// Makes and registers the operator classes in "box", their names entered
// first; later calls do nothing.
void operators_initclass(void);
// Enters the operators' file and help names ("+" is "plus") in the name
// table without making their classes; later calls do nothing.
void operators_initnames(void);
