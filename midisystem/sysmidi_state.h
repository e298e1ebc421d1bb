// What the MIDI system's modules share: the one system object, its symbols
// and the driver-call helpers. Main thread, except where a function says.
#pragma once

#include "kiv/sysmidi.h"

struct sysmidi_syms {
    symbol *sm, *sm_di, *md, *mididriverinfo, *setup, *openports, *portenable, *saveprefs, *stop,
        *suspend, *resume, *setupdialog, *createinport, *createoutport, *deleteinport,
        *deleteoutport, *innum, *outnum, *inportdeleted, *outportdeleted, *infolist, *coremidi,
        *kiv, *midi, *driverselect, *empty, *createport, *portabbrev, *portoffset, *nobox;
};
const sysmidi_syms &sysmidi_s();

// The system object, or null before start-up.
t_sysmidi *sysmidi_x();

// Installs the drivers of the program's driver folder, once, on the MIDI
// system's first use (a port or driver asked for, a message to the system
// object); nothing before start-up has made the system, or once they are in.
// Any thread: a second asker waits for the scan under way; the scan's own
// calls back in return at once.
void sysmidi_finddrivers();

// The port list of a direction (in non-zero: input).
struct _linklist *sysmidi_list(long in);

// Installs a driver: "setup", appended to the driver list, settings read.
void sysmidi_adddriver(t_sysmidi *x, symbol *name, object *driver);

// Reads the driver's settings file "midi@NAME.txt" from the preferences
// folder (for "coremidi" also the older "kivmidiprefs.txt").
void sysmidi_restoreprefs(t_sysmidi *x, t_mididriver *driver);
// Writes the driver's settings file.
void sysmidi_savedriverprefs(t_sysmidi *x, t_mididriver *driver);

// Sets a port's enabled flag and tells its driver.
void sysmidi_setenabled(t_sysmidiport *port, long value);

// Tries every bundle of that native folder as a driver; the number
// installed, or -1 when the folder cannot be read. Start-up calls it for the
// program's own driver folder only.
long sysmidi_tryfolder(const char *folder);
