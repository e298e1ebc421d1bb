// JSON files as dictionaries: the one reader of a JSON file into a
// dictionary (documents through dictionary_read, interface and label files,
// snapshots) and the writer of a dictionary to a file. Any thread that owns
// the dictionary. Below it, the parts of reading a patcher document that the
// patcher library builds on: the loader's hand-overs while a document is
// built, documents that open documents, the limits of one open or paste,
// the collectives and packages documents come from, the file search's
// batches and the element stream of a document's text (each section says
// its thread).
#ifndef KIV_CORE_FILES_JSONFILE_H
#define KIV_CORE_FILES_JSONFILE_H

#include "kiv/docloader.h"
#include "kiv/filetypes.h"
#include "kiv/json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _dictionary t_dictionary;

enum class jsonfile_status { ok, missing, unreadable, empty, notjson, notobject };

// Reads the whole file and parses it. ok and a new dictionary in *out (the
// caller frees it); otherwise *out is null: the file cannot be opened, cannot
// be read (or is larger than 1 GiB or binary), is empty, is not JSON (a zero
// byte inside counts as malformed) or its top level is not an object. why,
// when given (JSONREADER_ERRORSTRING_SIZE bytes), gets the parser's reason.
jsonfile_status jsonfile_load(const char *name, short path, t_dictionary **out, char *why);

// For the interface loaders: an unreadable, empty or malformed file is
// posted as "<name>: <why>" and gives an error code; a top level that is not
// an object gives 0 and a null *out.
long jsonfile_read(const char *name, short path, t_dictionary **out);

// A file name cut to the 511 characters the loaders keep.
struct JsonFileName {
    explicit JsonFileName(const char *name);
    char text[512];
};

// The text as a JSON string between double quotes: quotes and backslashes
// escaped, bytes below 0x20 as \u00XX, the rest as it is. For JSON written
// by hand, such as the file cache's search results (core/files/pathcache.cpp).
std::string json_quote(const std::string &s);

// ---- The document being built (core/files/docloader.cpp; main thread) ----

// A document named by the user (the command line, a dropped file): a native
// path name, or a name on the search path. Before dropload_flushqueue it is
// queued (1); afterwards 0 when no such file exists, else 1 (the loader
// reports a file it cannot open).
long dropload_named(const char *name);

// The table handed over with jpatcher_setobexprototype, cleared: a new
// patcher takes it once. Null when none waits.
object *loader_takeobexprototype();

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

// ---- Documents that open documents (core/files/docloader.cpp; main thread) ----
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

// ---- What one open or paste may make (core/files/loadlimit.cpp; main thread) ----
// So that a small input (a few kilobytes of clipboard text or of abstraction
// files) cannot make millions of objects: at most the "loadlimit" setting's
// number of boxes and as many cords, every nesting level counted, a
// twenty-fifth of it in abstraction instances, and a kilobyte a box of
// inflated clipboard text. A scope spans the outermost paste or open, and
// nested loads count in it; the first refusal in a scope posts one console
// line naming what was refused, and everything after it in that scope is
// refused too. The document loader, the patcher's build and the clipboard
// use it.

// The most items one project document loads (as many as instances).
long loadlimit_projectitems();
// The most bytes compressed patcher text may inflate to.
size_t loadlimit_textbytes();

// Opens a scope named `what` (a file name, "paste"); inside another scope it
// only nests, counting in the outer one.
void loadlimit_begin(const char *what);
void loadlimit_end();

// Whether a patcher of that many boxes and cords still fits the open scope,
// without counting them (true outside a scope, when only the setting
// counts); `report` posts the refusal.
bool loadlimit_fits(long boxes, long cords, bool report);
// Counts boxes and cords about to be made: false, and nothing counted, when
// they would pass the limit or the scope already refused.
bool loadlimit_take(long boxes, long cords);
// Counts one abstraction instance about to be loaded; false past the limit.
bool loadlimit_takeinstance();
// Whether the open scope has refused something: the rest of it is skipped
// without a line of its own.
bool loadlimit_refused();
// Posts the refusal of compressed text inflating past loadlimit_textbytes.
void loadlimit_refusetext(const char *what);

// ---- Collectives (core/files/collective_volumes.cpp; main thread) ----

// The folder of the file a (positive) volume's collective was read from: a
// negative path id, or 0 when it came from no folder (data, a handle).
short collective_folder(short vol);

// Start-up: the "xpcoll" class and the zip service collectives ask for.
void collective_init(void);

// ---- Packages (core/files/packages.cpp; main thread) ----

// Registers the nobox class "packages", whose one message "getsubpaths"
// (subfolder name, optional extra folder) answers the full path names of
// the packages' subfolders of that name as a new atom array; once.
void packages_initclass(void);

// ---- Many lookups in one load (core/files/locatefile.cpp; main thread) ----
// Between begin and end (they nest) the file search reads each folder's
// names once for every lookup instead of once for each, so a load that
// looks for many names (a project's items) lists each search folder once; a
// file made meanwhile may be missed.
void locatefile_batchbegin(void);
void locatefile_batchend(void);

// ---- The element stream of a document's text (core/files/docstream.cpp; any thread) ----
// The loader parses the patcher's own keys from a skeleton (the text with
// its "boxes" and "lines" arrays emptied) and each box and cord from its own
// span of the text, just before it is built, so the parsed document never
// stands whole beside the patcher being made. Plain functions, no state.

struct docstream {
    // Two spans are kept for every box (its own and its cord's) while the
    // patcher is built, so they take 32-bit places: a text the loader takes
    // is far shorter than 4 GiB.
    struct span {
        uint32_t offset, length;
    };
    std::string skeleton;
    std::vector<span> boxes, lines;  // the elements of each array, in text order
};

// Splits text when it is strict JSON (nested at most 200 deep) whose
// top-level object holds one "patcher" object with at most one "boxes" and
// one "lines" array, every element of them an object; false for anything
// else (a text of 4 GiB or more among them), which the caller parses whole.
bool docstream_split(const char *text, size_t length, docstream *out);

#endif
