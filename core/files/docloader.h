// Kernel-internal entries of the document loader that start-up, the command
// line and the object box use. The exported loader is include/kiv/docloader.h.
// Main thread.

#pragma once

#include "kiv/docloader.h"
#include "kiv/filetypes.h"

// A start-up file: comment lines ("// ...") go to the "kiv" receiver while it
// loads. 1 when it loaded, else 0.
long startupfile(const char *name, short path, t_fourcc type);

// A document named by the user (the command line, a dropped file): a native
// path name, or a name on the search path. Before dropload_flushqueue it is
// queued (1); afterwards 0 when no such file exists, else 1 (the loader
// reports a file it cannot open).
long dropload_named(const char *name);

// The nesting depth of JSON patcher file loads (0: no file is being read).
long jpatcher_loaddepth();

// The document arguments of the innermost patcher being built from its
// dictionary (0 and null when none is); the atoms stay valid while it is built.
long loader_documentarguments(atom **argv);

// Whether patcher_dictionary is the document being built that is freed once
// built and read by nothing else: its boxes' and cords' dictionaries may be
// freed as soon as each is made.
bool loader_documentconsumable(object *patcher_dictionary);

// The number of box (which 0) or cord (1) elements of the document being
// built that are left out of patcher_dictionary and read one at a time, or -1
// when the dictionary holds its own.
long loader_streamcount(object *patcher_dictionary, long which);

// Element i of them, parsed: a new dictionary the caller frees. Null when it
// cannot be read: the build then stops, and the loader reads the text whole
// and reports it as any unreadable document.
object *loader_streamtake(object *patcher_dictionary, long which, long i);

// The folder and type loader_setpath chose for the next box of an unknown
// class, taken once (both cleared); false when none was chosen.
bool loader_takepath(t_fourcc *type, short *path);

// Whether an outermost document load is running.
bool loader_isloading();

// A device file's patcher, loaded; null (reported) when the file is no
// device or has no patcher.
object *loader_loaddevice(const char *name, short path);
