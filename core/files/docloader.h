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

// The table handed over with jpatcher_setobexprototype, cleared: a new
// patcher takes it once. Null when none waits.
object *loader_takeobexprototype();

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

// ---- Documents that open documents ----
// A document's request to open another (the "kiv" receiver's "open",
// "openfile" and "openfilefront", a "pcontrol"'s "load") goes through
// loader_request. Made while a document loads, it waits until the outermost
// load is done and then runs in order, so a chain of such opens takes turns
// instead of stacking loads on the main thread's stack; each remembers the
// documents whose opening led to it. A request past kNestingMax opens in a
// chain is refused with a console line naming `who` and the file as given.
typedef void (*loader_requestfn)(void *x, symbol *s, short argc, atom *argv);
void loader_request(const char *who, const char *file, loader_requestfn open, void *x, symbol *s,
                    short argc, atom *argv);

// Whether the request running now may open the file: false, with a console
// line naming `who`, when the file is being opened by the chain that led to
// the request or was opened already by the requests run since the user's
// action; false too when it is open already as a document of its own, which
// is brought to the front instead of opened twice.
bool loader_requestmayopen(const char *who, const char *name, short path);

// "open" with file names, asked for by a document: each name is a request
// opened as a dropped file; a name that is not found is reported.
void dropload_request(long argc, atom *argv);
