// Calls the object families make into the ui family above them: the preset
// protocol's collection (the buffer a storing preset box gathers its clients'
// messages in) and the old format's "vpreset" box. The ui family fills the
// record when libkiv.so loads; until then nothing is stored and no such box is
// made. Written before main runs and only read afterwards: no lock.

#pragma once

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/types.h"

struct family_hooks {
    // The collection a preset store is filling, or null when none is.
    t_binbuf *(*preset_collection)(void);
    // Puts another buffer in the collection's place; answers the one before.
    t_binbuf *(*preset_swapcollection)(t_binbuf *b);
    // A "vpreset" box of the old format.
    void *(*vpreset_new)(symbol *s, long argc, atom *argv);
};

// The record the ui family fills; every entry null until it does.
extern family_hooks g_family_hooks;
