// What the file layer offers the floors above the kernel, in sections:
// writing a file whole by replacing it and reading one whole within a bound
// (with the settings files read that way); where and how an object writes a
// file a document named for it, and the native paths and trusted folders
// that decide where files may go or come from; JSON files as dictionaries
// and the document loader's parts the patcher library builds on; and the
// ready form of a message box's text. Each section says its thread.

#pragma once

#include "core/files/loadstate.h"
#include "core/objects/eval.h"
#include "core/values/binbuf.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/commonsyms.h"
#include "kiv/docloader.h"
#include "kiv/filetypes.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/outlet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// ======== Replacing a file whole (core/files/replacefile.cpp) ========
// Writing a file so that a crash or a failed write never leaves it half
// written: the bytes go to a unique hidden file in the same folder, which is
// flushed to disk and then renamed over the target. The one way documents,
// settings, caches and logs are written. Any thread; one writer per target.
// Below it, its counterpart for reading a file whole that outside input
// named.

// 0, or the errno of the step that failed (the old file is then untouched
// and the temporary file removed). The file keeps the old file's permission
// bits; a new file gets 0666 less the umask.
int replacefile_write(const std::string &native_path, const std::string &bytes);

// The same for a file only its owner may read: 0600 from the moment the
// temporary file exists, whatever the old file's bits were.
int replacefile_write_private(const std::string &native_path, const std::string &bytes);

// The same with the content written by fill into the open descriptor (it
// returns 0 or an errno); mode, when not negative, gives the permission bits.
int replacefile_fill(const std::string &native_path, const std::function<int(int fd)> &fill,
                     int mode = -1);

// ---- Reading a file whole within a bound (core/files/boundedread.cpp; any thread) ----
// For a file that outside input named (a document's message, an imported
// name): only a regular file, and only up to a bound the caller gives, so a
// device, a pipe or a huge file cannot fill memory or block the thread.

enum class BoundedRead { ok, missing, not_regular, too_large, failed };

// The content of the file at the native name into *out (cleared first).
// A file that grows past limit while it is read is too_large as well.
BoundedRead boundedread_file(const std::string &native, size_t limit, std::string *out);

// One console line for a refusal ("NAME: not read: not a regular file"),
// under the caller's label; nothing for ok or missing.
void boundedread_report(const char *label, const std::string &native, size_t limit,
                        BoundedRead why);

// ---- Settings files (core/files/prefsfile.cpp; main thread) ----
// The files of the preferences folder are read whole, never trusted, and
// written through replacefile_write.

// Settings files above this size are refused rather than parsed.
constexpr size_t kPrefsFileMaxBytes = 16u << 20;

enum class PrefsRead { ok, missing, unreadable, toobig, malformed };

// Reads a whole file of at most `limit` bytes.
PrefsRead prefsfile_readtext(const std::string &native, std::string *out,
                             size_t limit = kPrefsFileMaxBytes);

// True when no file stands at the path: a settings file that was never
// written reads as the built-in settings, so writing those would only cost a
// file and an fsync on every first run.
bool prefsfile_absent(const std::string &native);

// ======== Objects' own files and native paths (core/files/ownfile.cpp) ========
// Where and how an object may write a file that a document named for it. Used
// by the writing objects ("seq", "preset", "dict") for names that came in a
// message; a name the user chose in a dialog is the user's and skips this.
// Such a write stays inside the document's folder, never enters the program's
// own folders, never goes through a link, and replaces only a file of the
// object's own kind. Main thread (it reads the file system as it stands).
// At the end, what else decides where a file may go or come from: the native
// path a name stands for, the user's own folder, and the downloaded packages
// nothing native is trusted from.

// A writing object's kinds of file: the suffixes its files carry (the first
// is added to a name that has none of them) and the judge of an existing
// file's whole content (at most kOwnfileMaxJudged bytes; an empty file is
// anyone's). The judge gets the file's full native name for its suffix.
struct ownfile_kind {
    const char *label;            // "MIDI", "preset", "dictionary": for the console
    const char *const *suffixes;  // ends with null; empty: names are kept as given
    std::function<bool(const std::string &native, const std::string &content)> is_own;
};

// A larger file there is never judged and so never replaced.
constexpr size_t kOwnfileMaxJudged = 64u << 20;

// What the documents of one folder may write in one run: new files, and
// bytes by which they grow the disk. Past either, their writes are refused
// with one console line.
constexpr long kOwnfileMaxFiles = 1000;
constexpr uint64_t kOwnfileMaxBytes = 64ull << 20;

// The bytes to write at that native name (its suffix may choose the form);
// false when there are none, after the maker's own console line.
using ownfile_maker = std::function<bool(const std::string &native, std::string *bytes)>;

// Writes what make gives for the name a document gave and answers the full
// native name written, or "" after one console line on x naming the file.
// A relative name is taken inside `folder`, the document's folder; the first
// suffix is added when the name has none of the kind's. When `folder` is 0
// (a patcher typed by the user, from no folder) a relative name is taken in
// the default folder and the name is bound to no folder. Refused: a name outside the document's folder, one in
// the program's own folders (unless the document lives there), a link at any
// component below the document's folder or at the last, and an existing file
// whose content is not of the kind. The bytes go to a new file beside the
// target, created without following links, and are renamed over it, so a
// link put there meanwhile is replaced itself, never followed. A document
// from a folder writes within kOwnfileMaxFiles and kOwnfileMaxBytes a run.
std::string ownfile_write(object *x, const char *name, short folder, const ownfile_kind &kind,
                          const ownfile_maker &make);

// Judges the writers share.
bool ownfile_ismidi(const std::string &content);     // a Standard MIDI File
bool ownfile_isseqtext(const std::string &content);  // numbers, semicolons and white space
// The exact text this program's dictionary writer makes: the content read
// as a JSON dictionary and written again gives the same bytes. A JSON file
// of another program (other spacing, order or layout) is not one.
bool ownfile_isdictjson(const std::string &content);

// The user's own folder of the application, "Kiv 7" in the documents folder,
// where path_userkivfolder makes it (core/files/fileops.cpp). Not created
// here, so that asking where it is makes nothing.
std::string fileops_userkivfolder(void);
// Makes that folder, named as fileops_userkivfolder gave it, where it is
// missing, as path_userkivfolder does (an error is reported when it cannot be
// made); its name, or empty when there is none.
std::string fileops_makeuserkivfolder(const std::string &kiv);

// The file a lesson download leaves at the top of the package it installs:
// nothing below a folder holding it is trusted to bring native code or the
// program's pages, since it came from a server and not from the user.
constexpr const char *kLoaderDownloadedMark = ".kiv-downloaded-lesson";

// Whether the native folder lies in (or is) such a downloaded package
// (core/files/loader.cpp).
bool loader_indownloadedpackage(const char *native);

// The native folder of a folder id, 0 the default (core/files/path.cpp);
// empty when the id names no folder.
std::string path_native(short pathid);

// The canonical absolute name ("Root:/a/b") of a native absolute path
// (core/files/pathname.cpp).
std::string pathname_fromnative(const std::string &native, bool absolute = true);

// The native absolute path of a name in any style (core/files/pathname.cpp):
// native names ("/a/b") stay as they are, canonical and relative names are
// converted. False when the name cannot be made absolute.
bool pathname_tonative(const char *name, std::string &native);

// ======== JSON files and the document loader (core/files/jsonfile.cpp) ========
// JSON files as dictionaries: the one reader of a JSON file into a
// dictionary (documents through dictionary_read, interface and label files,
// snapshots) and the writer of a dictionary to a file. Any thread that owns
// the dictionary. Below it, the parts of reading a patcher document that the
// patcher library builds on: the loader's hand-overs while a document is
// built, documents that open documents, the limits of one open or paste,
// the collectives and packages documents come from, the file search's
// batches and the element stream of a document's text (each section says
// its thread).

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
// With bare given, an element that is one "box" (boxes) or "patchline"
// (cords) member may come as that member's own dictionary, and *bare then
// says so.
object *loader_streamtake(object *patcher_dictionary, long which, long i, bool *bare = nullptr);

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

// ======== The ready form of a message box's text (core/files/msgform.cpp) ========
// The ready form of a message box's text: the atoms of one plain message
// kept decoded, with the places of its "$1" .. "$9", so that a box sending
// for every incoming message only copies them and fills its arguments in
// rather than walking the text again. Texts with separators, "$" symbols or
// anything else to report have no ready form and go through the evaluation
// walk. A form remembers the text's raw bytes it was made from, so a text
// changed behind its owner's back (it is handed out for saving) is noticed
// (contents changed by writing into a binbuf's storage directly, not through
// the binbuf functions, are not).
// Owned by one box; used on that box's thread.

// The most atoms a ready form holds: they are copied onto the sender's stack.
constexpr long MSGFORM_MAX = 32;

// One block sized to its text: the atoms as stored (a "$N" atom keeps type
// and N, so the atoms double as the raw bytes the form was made from), then
// one byte per atom saying where its value comes from: 0 for the atom
// itself, N for the N-th argument.
struct msgform {
    uint64_t seen;  // binbuf_changecount() when the text last matched
    long count;
    atom atoms[MSGFORM_MAX];  // only count of them are allocated
};

// The form of a text, or null when it has none (empty, longer than
// MSGFORM_MAX, or not one plain message).
msgform *msgform_new(const t_binbuf *text);
void msgform_free(msgform *f);
// Whether the text still holds exactly what the form was made from, by
// comparing the text's bytes with the form's.
bool msgform_recheck(msgform *f, const t_binbuf *text);
// Whether the form is known to match its text without comparing them: no
// binbuf has changed since it last matched (the text lies apart from the
// form, often out of the cache). False says only "compare them".
inline bool msgform_current(const msgform *f) { return f && f->seen == binbuf_changecount(); }

// The atoms of the form with the arguments filled in, into buf (room for
// f->count): "$N" is the N-th argument, integer 0 past the given ones. Each
// atom is written once, from the form or from the arguments, so no copy is
// read back from a store still in flight.
__attribute__((always_inline)) inline void msgform_fill(const msgform *f, long argc,
                                                        const atom *argv, atom *buf)
{
    const long n = f->count;
    const unsigned long given = argv && argc > 0 ? (unsigned long)argc : 0;
    const unsigned char *from = (const unsigned char *)(f->atoms + n);
    for (long k = 0; k < n; ++k) {
        const unsigned long d = from[k];
        if (d == 0) {
            buf[k] = f->atoms[k];
        } else if (d <= given) {
            buf[k] = argv[d - 1];
        } else {
            buf[k].type = ATOM_LONG;
            buf[k].value.integer = 0;
        }
    }
}

// Sends the filled atoms out of the outlet. Numbers go straight to the
// outlet's sends, anything else through the evaluation's own eval_send, so
// both paths send alike.
__attribute__((always_inline)) inline void *msgform_out(outlet *out, long n, atom *buf)
{
    if (buf[0].type == ATOM_LONG)
        return n == 1 ? outlet_int(out, buf[0].value.integer) : outlet_list(out, nullptr, n, buf);
    if (buf[0].type == ATOM_FLOAT)
        return n == 1 ? outlet_float(out, buf[0].value.real) : outlet_list(out, nullptr, n, buf);
    return eval_send((object *)out, buf, n);
}

// msgform_send from a buffer sized to the form, in a frame of its own: the
// way of the long forms, and of senders off their common way, which need
// not carry the short forms' inlined copy; null, with nothing sent, for an
// empty form.
void *msgform_send_sized(const msgform *f, long argc, const atom *argv, outlet *out);

// The most atoms sent from a fixed buffer in the sender's frame; a longer
// form's buffer is sized to it, in a frame of its own.
constexpr long MSGFORM_SHORT = 4;

// Sends the form out of the outlet as the evaluation would; it takes a
// unique number first, as the evaluation's argument padding does.
// Inline, so that boxes feeding one another through message boxes nest a
// call fewer per box. Most forms are short: their buffer is a fixed one,
// so the frame needs no frame pointer and no sizing (chains of boxes that
// feed one another through message boxes nest this frame once per box).
__attribute__((always_inline)) inline void *msgform_send(const msgform *f, long argc,
                                                         const atom *argv, outlet *out)
{
    // One compare sends both the long forms and (never made) empty ones
    // the long way.
    if (__builtin_expect((unsigned long)f->count - 1 >= (unsigned long)MSGFORM_SHORT, 0))
        return msgform_send_sized(f, argc, argv, out);
    atom buf[MSGFORM_SHORT];
    msgform_fill(f, argc, argv, buf);
    argpad_takeserial();
    return msgform_out(out, f->count, buf);
}
