// Snapshot files: the reader takes the fields of a snapshot dictionary in
// their order and stops at the first one missing; the writer assembles the
// dictionary in the same order and writes it as JSON text. The payload is
// copied in and out, never shared. Main thread.

#include "kiv/commonsyms.h"
#include "kiv/snapshot.h"
#include "core/internal/files.h"

#include "core/internal/callcast.h"

#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/errors.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/json.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>

// Loads snapshots from files or dictionaries into reader objects, and turns writer objects into
// dictionaries or files. The ways into a reader end in reader_of, which takes over a dictionary
// and has take_fields pick out its values. A writer keeps its names and a payload;
// snapshotwriter_buildtodictionary and snapshotwriter_saveto both rebuild its dictionary through
// assemble, so a payload changed between two calls shows up in the second. Both classes are made
// on the first creation of either object.
struct _snapshotwriter {
    object ob;
    symbol *name, *origin, *type, *subtype;
    t_dictionary *dictionary;  // assembled on demand; owned
    t_dictionary *payload;     // owned copy, or null
    int64_t zipped;
};

namespace {

constexpr t_fourcc kSnapshotType = FOUR_CHAR_CODE('k', 'v', '@', 's');
// Also the size snapshotwriter_userpathtofilename assumes for its caller's filename buffer.
constexpr long kNameMax = 2048;

kivclass *g_reader = nullptr;
kivclass *g_writer = nullptr;

// The snapshot field is not freed here, because it points into the dictionary.
void reader_free(t_snapshotreader *x)
{
    if (x->dictionary)
        object_free(x->dictionary);
}

void writer_free(t_snapshotwriter *x)
{
    if (x->dictionary)
        object_free(x->dictionary);
    if (x->payload)
        object_free(x->payload);
}

void make_classes()
{
    // g_reader stands for both classes, as they are made together.
    if (g_reader)
        return;
    g_reader = class_new("snapshotreader", nullptr, as_method(reader_free),
                         sizeof(t_snapshotreader), nullptr, 0);
    class_register(_sym_nobox, g_reader);
    g_writer = class_new("snapshotwriter", nullptr, as_method(writer_free),
                         sizeof(t_snapshotwriter), nullptr, 0);
    class_register(_sym_nobox, g_writer);
}

void take_fields(t_snapshotreader *x)
{
    t_dictionary *d = x->dictionary;
    // These four fields are required, and the chain stops at the first one missing. Fields read
    // before that keep their values; the optional ones below are then not looked at.
    if (!d || dictionary_getsym(d, gensym("filetype"), &x->filetype) != 0 ||
        dictionary_getsym(d, _sym_type, &x->type) != 0 ||
        dictionary_getlong(d, _sym_version, &x->version) != 0 ||
        dictionary_getsym(d, _sym_name, &x->name) != 0)
        return;
    // From here on a missing field gets a default and reading goes on.
    if (dictionary_getsym(d, gensym("origin"), &x->origin) != 0)
        x->origin = _sym_nothing;
    if (dictionary_getsym(d, gensym("subtype"), &x->subtype) != 0)
        x->subtype = _sym_nothing;
    if (dictionary_getlong(d, gensym("snapshot_is_zipped"), &x->zipped) != 0)
        x->zipped = 0;
    object *payload = nullptr;
    // Borrowed from x->dictionary and valid only as long as it is, hence the clone in
    // snapshotreader_getsnapshot.
    if (dictionary_getdictionary(d, gensym("snapshot"), &payload) == 0)
        x->snapshot = (t_dictionary *)payload;
}

// Takes ownership of d in every case: the reader frees it later, or it is freed here when the
// reader cannot be allocated. A null d gives a reader with no fields taken.
t_snapshotreader *reader_of(t_dictionary *d)
{
    make_classes();
    t_snapshotreader *x = (t_snapshotreader *)object_alloc(g_reader);
    if (!x) {
        if (d)
            object_free(d);
        return nullptr;
    }
    x->dictionary = d;
    take_fields(x);
    return x;
}

void assemble(t_snapshotwriter *x)
{
    if (!x->dictionary)
        x->dictionary = dictionary_new();
    t_dictionary *d = x->dictionary;
    // The same dictionary serves each build, so the entries of the last one must go first.
    dictionary_clear(d);
    dictionary_appendsym(d, gensym("filetype"), gensym("OQZSnapshot"));
    dictionary_appendlong(d, _sym_version, 1);
    dictionary_appendsym(d, _sym_name, x->name);
    dictionary_appendsym(d, gensym("origin"), x->origin);
    dictionary_appendsym(d, _sym_type, x->type);
    dictionary_appendsym(d, gensym("subtype"), x->subtype);
    // Left out when zero, which take_fields reads back as 0.
    if (x->zipped)
        dictionary_appendlong(d, gensym("snapshot_is_zipped"), 1);
    // Appends a clone so that x->payload stays the writer's own and can be used again by the next
    // build.
    if (x->payload)
        dictionary_appenddictionary(d, gensym("snapshot"), (object *)dictionary_clone(x->payload));
}

}  // namespace

KIV_EXPORT t_snapshotreader *snapshotreader_new(const char *filename, short path)
{
    // A file that is there but holds no snapshot gives a reader without a
    // dictionary.
    t_dictionary *d = nullptr;
    if (jsonfile_load(filename, path, &d, nullptr) == jsonfile_status::missing)
        return nullptr;
    return reader_of(d);
}

KIV_EXPORT t_snapshotreader *snapshotreader_new_fromdict(t_dictionary *d)
{
    // The reader frees its dictionary, so it gets a clone and the caller keeps d.
    return reader_of(d ? dictionary_clone(d) : nullptr);
}

// Tries up to four lookups and stops at the first hit. For "intro" they are the path "intro", the
// path "intro.kivsnap", then a file search for each of the two. Returns null if none succeeds, or
// if the hit leaves an empty file name.
KIV_EXPORT t_snapshotreader *snapshotreader_newfrompath(symbol *pathname)
{
    if (!pathname || !*pathname->name || strlen(pathname->name) >= (size_t)kNameMax)
        return nullptr;
    char filename[kNameMax];
    short path = 0;
    const char *given = pathname->name;
    std::string with_extension = std::string(given) + ".kivsnap";
    bool found = path_frompathname(given, &path, filename) == 0;
    // A dot anywhere in the given text, even in a folder name, skips this attempt; the search
    // below still tries the extension.
    if (!found && !strchr(given, '.'))
        found = path_frompathname(with_extension.c_str(), &path, filename) == 0;
    for (const std::string &name : {std::string(given), with_extension}) {
        if (found)
            break;
        // The lookups above write into filename, so it is filled afresh before each search.
        snprintf(filename, sizeof filename, "%s", name.c_str());
        t_fourcc type = 0;
        found = locatefile_extended(filename, &path, &type, &kSnapshotType, 1) == 0;
    }
    return found && *filename ? snapshotreader_new(filename, path) : nullptr;
}

// Returns 0 even without a snapshot, so callers must test *out. A dictionary handed out belongs to
// the caller.
KIV_EXPORT long snapshotreader_getsnapshot(t_snapshotreader *x, t_dictionary **out)
{
    if (out)
        *out = x && x->snapshot ? dictionary_clone(x->snapshot) : nullptr;
    return 0;
}

// The name and origin may be null and become the empty symbol; a null type or subtype gives no
// writer.
KIV_EXPORT t_snapshotwriter *snapshotwriter_new(symbol *name, symbol *origin, const char *type,
                                                const char *subtype)
{
    if (!type || !subtype)
        return nullptr;
    make_classes();
    t_snapshotwriter *x = (t_snapshotwriter *)object_alloc(g_writer);
    if (!x)
        return nullptr;
    x->name = name ? name : _sym_nothing;
    x->origin = origin ? origin : _sym_nothing;
    x->type = gensym(type);
    x->subtype = gensym(subtype);
    return x;
}

// Replaces any earlier payload, and null removes it. Later changes to the caller's dictionary do
// not reach the writer.
KIV_EXPORT void snapshotwriter_addpayload(t_snapshotwriter *x, t_dictionary *payload)
{
    if (!x)
        return;
    if (x->payload)
        object_free(x->payload);
    x->payload = payload ? dictionary_clone(payload) : nullptr;
}

// The caller owns the result; the writer keeps its own dictionary for the next build.
KIV_EXPORT long snapshotwriter_buildtodictionary(t_snapshotwriter *x, t_dictionary **out)
{
    if (!x || !out)
        return -1;
    assemble(x);
    *out = dictionary_clone(x->dictionary);
    return *out ? 0 : -1;
}

KIV_EXPORT long snapshotwriter_saveto(t_snapshotwriter *x, const char *filename, short path)
{
    if (!x || !filename)
        return -1;
    assemble(x);
    t_jsonwriter *w = jsonwriter_new();
    t_handle h = nullptr;
    if (!w || jsonwriter_writedictionary(w, x->dictionary) != 0 ||
        jsonwriter_getoutput(w, &h) != 0 || !h || !*h) {
        if (w)
            object_free(w);
        return -1;
    }
    // Copied before the JSON writer is freed, since the text is still needed for the file.
    std::string text(*h);
    object_free(w);
    t_filehandle fh = nullptr;
    long err = path_createsysfile(filename, path, kSnapshotType, &fh);
    // A missing handle counts as a failure even when the call reported no error.
    if (err || !fh)
        return err ? err : -1;
    uint64_t count = text.size();
    err = sysfile_write(fh, &count, text.data());
    // sysfile_write changes count to the bytes really written, so a short write without an error
    // code is caught here.
    if (!err && count != text.size())
        err = -1;
    // Cuts off what an older, longer file would leave behind: 600 new bytes over 900 old ones
    // would otherwise keep the last 300.
    sysfile_seteof(fh, text.size());
    sysfile_close(fh);
    return err;
}

KIV_EXPORT long snapshotwriter_userpathtofilename(symbol *pathname, symbol *name, char *filename,
                                                  short *path)
{
    if (!filename || !path)
        return -1;
    // A path that was given is resolved directly, and no dialog appears.
    if (pathname && *pathname->name)
        return path_frompotentialpathname(pathname->name, path, filename);
    // The offered name is the given one with its last extension replaced.
    std::string offered = name && *name->name ? name->name : "Untitled";
    size_t dot = offered.rfind('.');
    // A dot in first place does not start an extension: "mix.json" becomes "mix.kivsnap", while
    // ".mix" becomes ".mix.kivsnap".
    if (dot != std::string::npos && dot > 0)
        offered.resize(dot);
    offered += ".kivsnap";
    // The dialog receives the offered name in the same buffer that returns the chosen one.
    snprintf(filename, kNameMax, "%s", offered.c_str());
    saveas_promptset("Save Snapshot...");
    saveas_autoextension(1);
    saveas_setselectedtype(kSnapshotType);
    t_fourcc type = kSnapshotType;
    return saveasdialog_extended(filename, path, &type, &type, 1);
}
