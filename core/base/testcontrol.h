// The tests' one way into the program: named hooks that a test build's
// probes (tests/probes/) set when libkiv.so loads, and that the program asks
// for where a test stands in for the screen or sends messages of its own. A
// shipped build sets none, so every ask finds null. Set before main runs
// or on the main thread; read on the main thread: no lock.

#pragma once

#include "kiv/types.h"

// The hook set under the name, or null.
void *testcontrol_hook(const char *name);

// Sets the hook under the name (null clears it). At most a handful of names
// are ever set: false past that, or without a name.
bool testcontrol_sethook(const char *name, void *hook);

// Lets the tests add the messages only they send to a class being made,
// before it is registered ("messages": void (*)(kivclass *)).
void testcontrol_addmethods(kivclass *c);
