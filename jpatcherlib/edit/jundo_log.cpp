// The editor log: each patcher's unsaved steps mirrored as JSON into a file
// of the folder "KivEditorLogFiles" in the preferences folder, rewritten
// after every push, undo and redo and deleted when nothing unsaved is left;
// after a crash the log is replayed onto the document opened from its file.
// A log is only ever read from that folder, under a plain "stack-...log"
// name, and only invocations of the controller's own operations are rebuilt
// from it. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/files.h"
#include "jpatcherlib/edit/jundo_internal.h"

#include "core/internal/callcast.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A preference that can't be read counts as logging on; only the exact text "Never" turns it off.
bool logging_off()
{
    symbol *s = preferences_getsym("crashrecovery");
    return s && !std::strcmp(s->name, "Never");
}

// Failure is reported as an empty string, which file_exists treats as no file.
std::string native(short path, const char *name)
{
    char buf[4096] = {0};
    if (path_tonativename(path, name, buf, 0) != 0)
        return {};
    return buf;
}

bool file_exists(const std::string &p)
{
    struct stat st {
    };
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Describes one invocation as a message and its arguments. The target is not written;
// commands_from sets it to the controller that reads the log.
atom invocation_dictionary(t_invocation *inv)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_message, inv->message);
    long n = 0;
    atom *copy = nullptr;
    // The arguments are cloned so that the dictionary doesn't share objects with the invocation,
    // which frees its own.
    if (!inv->args.empty())
        cloneatoms((long)inv->args.size(), inv->args.data(), &n, &copy);
    dictionary_appendatoms(d, _sym_arguments, n, copy);
    // Only the array is released; the cloned objects in it now go with the dictionary.
    if (copy)
        sysmem_freeptr(copy);
    atom a;
    atom_setobj(&a, d);
    return a;
}

void append_list(t_dictionary *d, const char *key, const std::deque<t_invocation *> &list)
{
    std::vector<atom> items;
    for (t_invocation *inv : list)
        items.push_back(invocation_dictionary(inv));
    dictionary_appendatoms(d, gensym(key), (long)items.size(), items.data());
}

atom group_dictionary(t_undoable_command *g)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, _sym_name, g->name.c_str());
    dictionary_appendlong(d, gensym("serialnumber"), g->serial);
    append_list(d, "do_invocations", g->dos);
    append_list(d, "undo_invocations", g->undos);
    atom a;
    atom_setobj(&a, d);
    return a;
}

void append_stack(t_dictionary *d, const char *key, const std::deque<t_undoable_command *> &stack,
                  bool all, int64_t lo, int64_t hi)
{
    std::vector<atom> items;
    // The lower bound is excluded because a serial names the state after its group. Between saved
    // state 5 and current state 8 lie groups 6, 7 and 8, not 5.
    for (t_undoable_command *g : stack)
        if (all || (g->serial > lo && g->serial <= hi))
            items.push_back(group_dictionary(g));
    // An empty selection leaves the key out altogether, and jundo_appendtodictionary relies on
    // that to detect that nothing is left to log.
    if (!items.empty())
        dictionary_appendatoms(d, gensym(key), (long)items.size(), items.data());
}

// Invocations of an array of dictionaries; unknown messages, and messages
// whose target lies outside the patcher, are dropped.
void commands_from(long n, atom *v, object *controller, std::deque<t_invocation *> &out)
{
    for (long i = 0; i < n; i++) {
        t_dictionary *e = (t_dictionary *)object_dictionaryarg(1, v + i);
        symbol *message = nullptr;
        if (!e || dictionary_getsym(e, _sym_message, &message) != 0 || !message)
            continue;
        // The message comes from a file, so it has to be one of the controller's operations.
        // "setglobalattr" is refused although it may be one, because its target is not the
        // patcher.
        if (!jpatchercontroller_isoperation(message) || message == gensym("setglobalattr"))
            continue;
        long count = 0, cloned = 0;
        atom *args = nullptr, *copy = nullptr;
        dictionary_getatoms(e, _sym_arguments, &count, &args);
        if (count > 0 && args && cloneatoms(count, args, &cloned, &copy) != 0)
            continue;
        // The list order in the log is already the sending order, so entries are appended
        // directly; undoable_command_add would reverse the undos.
        if (t_invocation *inv = jundo_command_new(controller, message, cloned, copy))
            out.push_back(inv);
        if (copy)
            sysmem_freeptr(copy);
    }
}

void stack_from(t_dictionary *u, const char *key, object *controller,
                std::deque<t_undoable_command *> &out)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(u, gensym(key), &n, &v) != 0)
        return;
    for (long i = 0; i < n; i++) {
        t_dictionary *gd = (t_dictionary *)object_dictionaryarg(1, v + i);
        if (!gd)
            continue;
        const char *name = nullptr;
        symbol *sname = nullptr;
        // The name may be stored as a string or as a symbol; the symbol is tried only when reading
        // the string fails.
        if (dictionary_getstring(gd, _sym_name, &name) != 0 &&
            dictionary_getsym(gd, _sym_name, &sname) == 0 && sname)
            name = sname->name;
        t_undoable_command *g = undoable_command_new(name);
        int64_t serial = 0;
        dictionary_getlong(gd, gensym("serialnumber"), &serial);
        g->serial = serial;
        long m = 0;
        atom *w = nullptr;
        if (dictionary_getatoms(gd, gensym("do_invocations"), &m, &w) == 0)
            commands_from(m, w, controller, g->dos);
        if (dictionary_getatoms(gd, gensym("undo_invocations"), &m, &w) == 0)
            commands_from(m, w, controller, g->undos);
        // A group without a serial number could never be told apart from
        // the saved state.
        if (g->serial > 0)
            out.push_back(g);
        else
            undoable_command_free(g);
    }
}

// A log name the folder may hold: "stack-" ... ".log" with no separators.
bool plain_log_name(const char *name)
{
    size_t n = name ? std::strlen(name) : 0;
    // The shortest name is "stack-.log" with 10 characters, which keeps prefix and ending from
    // overlapping. The upper limit leaves room for the terminator in the 512-byte name buffers.
    if (n < 10 || n >= 512 || std::strncmp(name, "stack-", 6) || std::strcmp(name + n - 4, ".log"))
        return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':') &&
           !std::strstr(name, "..");
}

}  // namespace

// Writes both stacks under the undo entry of d, or with all at 0 only the groups between the saved
// and the current state. Returns -1 and leaves d unchanged if that selection is empty, which
// jundo_writelog takes as the sign to delete the log.
KIV_EXPORT long jundo_appendtodictionary(t_undomanager *x, t_dictionary *d, long all,
                                         int64_t saved_serial)
{
    if (!x || !d)
        return -1;
    int64_t top = jundo_topserialnumber(x);
    // The saved state can lie on either side of the current one. Saved at 5 and now at 8, the undo
    // stack supplies 6 to 8; saved at 8 and undone to 5, the redo stack supplies them.
    int64_t lo = std::min(saved_serial, top), hi = std::max(saved_serial, top);
    t_dictionary *u = dictionary_new();
    // Despite the key, this is the base serial, the state below the whole undo stack, and not the
    // saved_serial argument.
    dictionary_appendlong(u, gensym("savedserialnumber"), x->baseserial);
    append_stack(u, "undostack", x->undostack, all != 0, lo, hi);
    append_stack(u, "redostack", x->redostack, all != 0, lo, hi);
    if (!all && !dictionary_hasentry(u, _sym_undostack) &&
        !dictionary_hasentry(u, _sym_redostack)) {
        // u has not been attached to d yet, so it must be freed here; further down it is handed
        // over to d.
        object_free(u);
        return -1;
    }
    dictionary_appenddictionary(d, _sym_undo, &u->ob);
    return 0;
}

// Replaces both stacks with those in d, but sends nothing: the patcher is unchanged until
// jundo_recover replays the groups. If d has no undo entry, it returns -1 and the manager stays as
// it was.
KIV_EXPORT long jundo_fromdictionary(t_undomanager *x, t_dictionary *d)
{
    object *u = nullptr;
    if (!x || !d || dictionary_getdictionary(d, _sym_undo, &u) != 0 || !u)
        return -1;
    int64_t saved = 0;
    dictionary_getlong((t_dictionary *)u, gensym("savedserialnumber"), &saved);
    // Serials of the groups read below don't raise lastserial here; jundo_recover does that as it
    // passes over them.
    x->baseserial = x->lastserial = saved;
    for (t_undoable_command *g : x->undostack)
        undoable_command_free(g);
    for (t_undoable_command *g : x->redostack)
        undoable_command_free(g);
    x->undostack.clear();
    x->redostack.clear();
    stack_from((t_dictionary *)u, "undostack", x->owner, x->undostack);
    stack_from((t_dictionary *)u, "redostack", x->owner, x->redostack);
    return 0;
}

// Rewrites the whole log from the current stacks, or deletes it when the state equals the saved
// one. With saved and top serial both 7, no group lies in between and the file goes.
KIV_EXPORT void jundo_writelog(t_undomanager *x)
{
    if (!x || logging_off())
        return;
    object *controller = x->owner;
    t_dictionary *d = dictionary_new();
    if (jundo_appendtodictionary(x, d, 0, jpatchercontroller_getsavedserialnumber(controller)) ==
        0) {
        short path = 0;
        char name[512] = {0};
        jpatchercontroller_getlogfile(controller, &path, name);
        // A log file is created only once there is something to write; later writes reuse it. The
        // second query is needed to pick up the new path and name, which stay empty if creation
        // failed.
        if (!path) {
            jpatchercontroller_makelogfile(controller);
            jpatchercontroller_getlogfile(controller, &path, name);
        }
        t_handle text = nullptr;
        if (path && name[0] && dictionary_serializeblob(d, &text) == 0 && text) {
            std::string bytes = *text ? std::string(*text) : std::string();
            sysmem_freehandle(text);
            replacefile_write(native(path, name), bytes);
        }
    } else {
        jpatchercontroller_deletelogfile(controller, 1);
    }
    object_free(d);
}

// Brings a document opened at saved serial S to the state its log describes. The groups are first
// moved to the stack they would be on at state S, then replayed with the normal undo and redo,
// which puts them back where the log had them.
KIV_EXPORT void jundo_recover(t_undomanager *x, int64_t S)
{
    if (!x || logging_off())
        return;
    // Stays set for the whole replay, so that code run by the invocations can ask
    // jundo_isrestoring.
    x->restoring = 1;
    short path = 0;
    char name[512] = {0};
    jpatchercontroller_getlogfile(x->owner, &path, name);
    // The log is read only into empty stacks, because loading it would free the groups already
    // there.
    if (path && name[0] && x->undostack.empty() && x->redostack.empty()) {
        std::ifstream in(native(path, name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        t_dictionary *d = in ? dictionary_new() : nullptr;
        if (d && !s.empty() && dictionary_deserializeblob(d, (long)s.size(), s.c_str()) == 0)
            jundo_fromdictionary(x, d);
        if (d)
            object_free(d);
    }
    // Keeps lastserial above the serials that pass through, so new groups don't reuse them. After
    // a group with serial 8 it becomes 9, and the next push gets 10.
    auto note = [x](t_undoable_command *g) {
        if (g->serial >= x->lastserial)
            x->lastserial = g->serial + 1;
    };
    // Steps of the saved file that had been undone when the crash came.
    long undos = 0;
    // For S = 8 and a redo stack of 6, 7, 8, the file still contains all three steps. Moving them
    // gives an undo stack of 8, 7, 6, and three undos take them out of the document and restore
    // the redo stack.
    while (!x->redostack.empty() && x->redostack.front()->serial <= S) {
        note(x->redostack.front());
        x->undostack.push_front(x->redostack.front());
        x->redostack.pop_front();
        undos++;
    }
    if (!x->redostack.empty())
        note(x->redostack.front());
    // The moves are finished before the first undo, since each undo pushes onto the redo stack
    // that the loop above takes from.
    for (long i = 0; i < undos; i++)
        jundo_undo(x);
    // Steps made after the save.
    long redos = 0;
    // The mirror case: for S = 5 and an undo stack of 8, 7, 6, the file lacks these steps. They
    // move to the redo stack as 6, 7, 8 and are redone in that order.
    while (!x->undostack.empty() && x->undostack.front()->serial > S) {
        note(x->undostack.front());
        x->redostack.push_front(x->undostack.front());
        x->undostack.pop_front();
        redos++;
    }
    if (!x->undostack.empty())
        note(x->undostack.front());
    for (long i = 0; i < redos; i++)
        jundo_redo(x);
    // Without a base serial from a log, the state of the opened file becomes the base, so that an
    // empty undo stack reports S and not 0.
    if (x->baseserial == 0 && S > 0)
        x->baseserial = S;
    x->restoring = 0;
}

// ---- The controller's log file ----

KIV_EXPORT short jpatchercontroller_logfolder(void)
{
    short prefs = 0, folder = 0;
    if (preferences_path("", 1, &prefs) != 0 || !prefs)
        return 0;
    if (path_createfolder(prefs, "KivEditorLogFiles", &folder) != 0)
        return 0;
    return folder;
}

// A path of 0 means that the controller has no log file. The buffer for name must be as large as
// the record's logname, because that size limits the copy.
KIV_EXPORT void jpatchercontroller_getlogfile(object *controller, short *path, char *name)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (path)
        *path = c ? c->logpath : 0;
    if (name) {
        name[0] = 0;
        if (c)
            std::snprintf(name, sizeof c->logname, "%s", c->logname);
    }
}

// Attaches an existing log to the controller so that jundo_recover can read it. Returns null and
// leaves the record unchanged if the name is not plain, the folder is unavailable or no regular
// file of that name is in it.
KIV_EXPORT const char *jpatchercontroller_setlogfile(object *controller, const char *name)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !plain_log_name(name))
        return nullptr;
    short folder = jpatchercontroller_logfolder();
    if (!folder || !file_exists(native(folder, name)))
        return nullptr;
    c->logpath = folder;
    std::snprintf(c->logname, sizeof c->logname, "%s", name);
    return c->logname;
}

KIV_EXPORT void jpatchercontroller_makelogfile(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    // A controller keeps its log file until it is deleted, so a second call does nothing.
    if (!c || c->logpath)
        return;
    short folder = jpatchercontroller_logfolder();
    if (!folder)
        return;
    time_t now = time(nullptr);
    struct tm t {
    };
    localtime_r(&now, &t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%d-%.2d-%.2d_%.2d-%.2d-%.2d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    char name[512];
    std::snprintf(name, sizeof name, "stack-%s.log", stamp);
    // Two logs started in the same second would share a name, so a number is added: the stamp
    // alone first, then with [1], [2] and so on until the name is unused.
    for (int k = 1; file_exists(native(folder, name)) && k < 100000; k++)
        std::snprintf(name, sizeof name, "stack-%s[%d].log", stamp, k);
    std::string p = native(folder, name);
    // Mode "x" makes fopen fail if the file already exists, so a log that appeared since the check
    // is not overwritten.
    FILE *f = p.empty() ? nullptr : std::fopen(p.c_str(), "wx");
    if (!f)
        return;
    std::fclose(f);
    // The record is filled in only after the file was created, so a path other than 0 stands for a
    // log that was really made.
    c->logpath = folder;
    std::snprintf(c->logname, sizeof c->logname, "%s", name);
    if (object_getmethod(c->patcher, gensym("notifykivworkspacechange")))
        object_method(c->patcher, gensym("notifykivworkspacechange"));
}

// Removes the file and forgets it, so the next unsaved step starts a log under a new name. With
// notify at 0 the patcher is not told.
KIV_EXPORT void jpatchercontroller_deletelogfile(object *controller, long notify)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !c->logpath)
        return;
    // The full name has to be built before the record is cleared below.
    std::string p = native(c->logpath, c->logname);
    if (!p.empty())
        unlink(p.c_str());
    c->logpath = 0;
    c->logname[0] = 0;
    if (notify && object_getmethod(c->patcher, gensym("notifykivworkspacechange")))
        object_method(c->patcher, gensym("notifykivworkspacechange"));
}

KIV_EXPORT long jpatchercontroller_appendundotodictionary(object *controller, t_dictionary *d,
                                                          long all)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    return c ? jundo_appendtodictionary(c->undo, d, all, c->savedserial) : -1;
}

KIV_EXPORT void jpatchercontroller_recover(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return;
    jundo_recover(c->undo, c->savedserial);
    // Comes last because the replay changes which state is current.
    jpatcher_updatedirty(c->patcher);
}
