// The list and routing boxes (internals/control/lists.cpp). Main thread.
#pragma once

// Makes and registers pack, unpack, trigger, route, routepass, messfilt
// and select in "box"; later calls do nothing.
void lists_initclass(void);
