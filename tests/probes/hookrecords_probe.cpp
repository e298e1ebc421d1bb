// The hook records the layers fill at start-up, read entry by entry: each is
// a record of function pointers only, so it is walked as an array of
// pointers (the test checks its header declares as many entries). The "kiv"
// object's "hookrecords FILE" writes the same to a file, one line per record
// ("TYPE HEADER FLAGS", a 1 or 0 per entry), so that a test can read them
// from a program it runs.

#include "tests/probes/probes.h"
#include "tests/probes/test_messages.h"

#include "core/internal/layerhooks.h"
#include "core/filedb/ownerbase.h"
#include "jpatcherlib/browser/favoritesave.h"
#include "internals/control/family_hooks.h"
#include "jpatcherlib/clue/jclue_store.h"
#include "jpatcherlib/dataview/dataview_hooks.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "core/internal/callcast.h"

#include <cstring>
#include <fstream>

namespace {

// Exposes a table of global hook records through two index-based calls: one gives a record's names
// and its entry count, the other tells whether one entry is non-null. The table keeps the address
// of each global, not a copy, so a probe sees what the record holds at the moment of the call. The
// "hookrecords" message handler loops over these same two calls, so its file agrees with what a
// test calling them directly would get. The last function skips the table and calls one hook
// itself.
struct HookRecord {
    const char *type;
    const char *header;
    const void *at;
    // In bytes; hookrecords_probe divides it by the size of a pointer, so 40 bytes on a 64-bit
    // build are 5 entries.
    size_t size;
};

// The size check means that division leaves no remainder. Only type is used in this form of the
// macro; global and header are accepted so that a line here has the same arguments as its
// HOOK_ROW.
#define HOOK_RECORD(type, global, header)                                                          \
    static_assert(sizeof(type) % sizeof(void *) == 0, #type " holds more than pointers");          \
    static_assert(alignof(type) == alignof(void *), #type " holds more than pointers");

// This list and kRecords name the same records and must be kept in step: a record added only to
// kRecords is built without the two checks, and one added only here cannot be reached by the
// probes.
HOOK_RECORD(layer_hooks, g_layer_hooks, "core/internal/layerhooks.h")
HOOK_RECORD(family_hooks, g_family_hooks, "internals/control/family_hooks.h")
HOOK_RECORD(jclue_window_hooks, g_jclue_window_hooks, "jpatcherlib/clue/jclue_store.h")
HOOK_RECORD(dataview_shell_hooks, g_dataview_shell_hooks, "jpatcherlib/dataview/dataview_hooks.h")
HOOK_RECORD(jpatcher_hooks, g_jpatcher_hooks, "jpatcherlib/document/jpatcher_hooks.h")
HOOK_RECORD(view_interface_hooks, g_view_interface_hooks, "jpatcherlib/view/interface_hooks.h")
HOOK_RECORD(view_tool_hooks, g_view_tool_hooks, "jpatcherlib/view/patcherview_hooks.h")
HOOK_RECORD(patcherview_frame_hooks, g_patcherview_frame_hooks,
            "jpatcherlib/view/patcherview_hooks.h")
HOOK_RECORD(patcherview_popup_hooks, g_patcherview_popup_hooks,
            "jpatcherlib/view/patcherview_hooks.h")
HOOK_RECORD(patcherview_runonly_hooks, g_patcherview_runonly_hooks,
            "jpatcherlib/view/patcherview_hooks.h")
HOOK_RECORD(patcherview_runonly_look_hooks, g_patcherview_runonly_look_hooks,
            "jpatcherlib/view/patcherview_hooks.h")
HOOK_RECORD(previewcomponent_hooks, g_preview_hooks, "core/internal/filedb.h")
HOOK_RECORD(moviepreview_hooks, g_movie_hooks, "core/internal/filedb.h")
HOOK_RECORD(favoritesave_commandhooks, g_favoritesave_commandhooks,
            "jpatcherlib/browser/favoritesave.h")
#undef HOOK_RECORD

#define HOOK_ROW(type, global, header)                                                             \
    {                                                                                              \
#type, header, &global, sizeof(type)                                                       \
    }

const HookRecord kRecords[] = {
    HOOK_ROW(layer_hooks, g_layer_hooks, "core/internal/layerhooks.h"),
    HOOK_ROW(family_hooks, g_family_hooks, "internals/control/family_hooks.h"),
    HOOK_ROW(jclue_window_hooks, g_jclue_window_hooks, "jpatcherlib/clue/jclue_store.h"),
    HOOK_ROW(dataview_shell_hooks, g_dataview_shell_hooks, "jpatcherlib/dataview/dataview_hooks.h"),
    HOOK_ROW(jpatcher_hooks, g_jpatcher_hooks, "jpatcherlib/document/jpatcher_hooks.h"),
    HOOK_ROW(view_interface_hooks, g_view_interface_hooks, "jpatcherlib/view/interface_hooks.h"),
    HOOK_ROW(view_tool_hooks, g_view_tool_hooks, "jpatcherlib/view/patcherview_hooks.h"),
    HOOK_ROW(patcherview_frame_hooks, g_patcherview_frame_hooks,
             "jpatcherlib/view/patcherview_hooks.h"),
    HOOK_ROW(patcherview_popup_hooks, g_patcherview_popup_hooks,
             "jpatcherlib/view/patcherview_hooks.h"),
    HOOK_ROW(patcherview_runonly_hooks, g_patcherview_runonly_hooks,
             "jpatcherlib/view/patcherview_hooks.h"),
    HOOK_ROW(patcherview_runonly_look_hooks, g_patcherview_runonly_look_hooks,
             "jpatcherlib/view/patcherview_hooks.h"),
    HOOK_ROW(previewcomponent_hooks, g_preview_hooks, "core/internal/filedb.h"),
    HOOK_ROW(moviepreview_hooks, g_movie_hooks, "core/internal/filedb.h"),
    HOOK_ROW(favoritesave_commandhooks, g_favoritesave_commandhooks,
             "jpatcherlib/browser/favoritesave.h"),
};
#undef HOOK_ROW

}  // namespace

// Returns the number of entries in record i, or -1 past either end of the table, in which case
// type and header are left as they were. The index is the row's place in kRecords, so moving a row
// renumbers the records for callers.
KIV_EXPORT long hookrecords_probe(long i, const char **type, const char **header)
{
    // The bound comes from the array itself, so a new row needs no change here: with 14 rows, 13
    // is the last valid index and 14 gives -1.
    if (i < 0 || i >= (long)(sizeof(kRecords) / sizeof(kRecords[0])))
        return -1;
    // Either output may be null, which is how hookrecords_probe_isset asks for the count alone.
    if (type)
        *type = kRecords[i].type;
    if (header)
        *header = kRecords[i].header;
    return (long)(kRecords[i].size / sizeof(void *));
}

// Gives 1 for a filled entry, 0 for a null one and -1 when the record or the entry is out of
// range, so callers must not treat the result as a plain bool.
KIV_EXPORT long hookrecords_probe_isset(long i, long entry)
{
    // This also checks i, and has to come before kRecords[i] is read below.
    long count = hookrecords_probe(i, nullptr, nullptr);
    if (count < 0 || entry < 0 || entry >= count)
        return -1;
    void *p = nullptr;
    // The entries are function pointers of differing types, so the bytes are copied out rather
    // than read through a void pointer lvalue, which the aliasing rules forbid. With 8-byte
    // pointers, entry 2 is read from byte offset 16.
    std::memcpy(&p, (const char *)kRecords[i].at + entry * sizeof(void *), sizeof p);
    return p != nullptr;
}

namespace {

void write_hookrecords(object *, symbol *file)
{
    std::ofstream out(file->name);
    const char *type = nullptr, *header = nullptr;
    long count = 0;
    // The -1 past the last record ends the loop; a count of 0 would not, and would give a line
    // with no flags.
    for (long i = 0; (count = hookrecords_probe(i, &type, &header)) >= 0; i++) {
        out << type << " " << header << " ";
        // Staying below count matters, because a -1 from hookrecords_probe_isset would count as
        // true and print a 1.
        for (long e = 0; e < count; e++)
            out << (hookrecords_probe_isset(i, e) ? '1' : '0');
        out << "\n";
    }
}

}  // namespace

void probes::add_hookrecord_messages(kivclass *c)
{
    // Classes of another name are left untouched, so the caller may pass in any class.
    if (std::strcmp(class_nameget(c)->name, "kiv") == 0)
        class_addmethod(c, as_method(write_hookrecords), "hookrecords", ATOM_SYM, 0);
}

KIV_EXPORT long hookrecords_probe_sethandler(const char *selector, method handler, long type)
{
    // An unset hook gives -1 instead of a call through a null pointer.
    return g_layer_hooks.kiv_sethandler_oftype
               ? g_layer_hooks.kiv_sethandler_oftype(selector, handler, type)
               : -1;
}
