// The tests' one way into the program: named hooks that a test build's
// probes (tests/probes/) set when libkiv.so loads, and that the program asks
// for where a test stands in for the screen or sends messages of its own. A
// shipped build sets none, so every ask finds null. Set before main runs
// or on the main thread; asked on any thread (the pointers are atomic).
//
// The names asked: "messages", "dataview_maker", "menu_popup",
// "popupmenu_show", "desktopui_clock"; "alert_answer" (bool (*)(long
// *button): a test's queued answer to an alert), "dialog_answer" (bool
// (*)(long *result, char *name, short *path, t_fourcc *type): a test's
// queued answer to a file dialog) and "filedb_scanned" (void (*)(const char
// *folder, long read): each folder a scan read (1) or kept unread (0), on
// the scanning thread) and "filewatcher_clock" (bool (*)(int64_t *now): the
// time in steady nanoseconds a test drives the file watchers' settling with,
// false while it leaves them on the steady clock; on the watchers' thread).

#pragma once

#include "kiv/types.h"

// The hook set under the name, or null.
void *testcontrol_hook(const char *name);

// Sets the hook under the name (null clears it). At most sixteen names are
// ever set: false past that, or without a name. The name is kept, not
// copied: a literal.
bool testcontrol_sethook(const char *name, void *hook);

// Lets the tests add the messages only they send to a class being made,
// before it is registered ("messages": void (*)(kivclass *)).
void testcontrol_addmethods(kivclass *c);
