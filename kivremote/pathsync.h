// Keeping two processes' search paths in step ("remotekivpathsync"): the
// search list reports its top folders joining and leaving here, and the one
// sync object in use tells its peer. Main thread.
#pragma once

#include "kiv/object.h"

// Registers the class (from the path layer's start-up).
void remotekivpathsync_initclass(void);

// From the search list: a top folder was appended (selector "addpath") or is
// about to be removed ("removepath"). Does nothing without a sync object.
void remotekivpathsync_notify(short pathid, symbol *selector, long subfolders);

// The body of the reports, on one sync object.
void remotekivpathsync_handlenotify(object *x, short pathid, symbol *selector, long subfolders);
