// The MIDI settings files "midi@NAME.txt" in the preferences folder, one per
// driver: lines addressed to "#SM" (the system's port settings), to "#MD"
// (the driver being read, its own lines) and "kiv midi driverselect". Only
// these forms are obeyed when a file is read; any other line is ignored, so
// a settings file cannot send messages to other receivers. Main thread.

#include "core/internal/files.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "midisystem/sysmidi_state.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The "#SM" selectors a settings file may carry.
bool allowed_system_line(symbol *s)
{
    static const char *const names[] = {"portabbrev", "portoffset", "portenable",
                                        "createport", "abbrev",     "offset",
                                        "enable",     "outenable",  "driverselect"};
    for (const char *n : names)
        if (!strcmp(s->name, n))
            return true;
    return false;
}

void obey_line(t_sysmidi *x, t_mididriver *driver, std::vector<atom> &line)
{
    if (line.size() < 2 || atom_gettype(&line[0]) != ATOM_SYM || atom_gettype(&line[1]) != ATOM_SYM)
        return;
    symbol *receiver = atom_getsym(&line[0]);
    symbol *selector = atom_getsym(&line[1]);
    long argc = (long)line.size() - 2;
    atom *argv = line.data() + 2;
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_OBJ)
            return;  // text never holds objects; refuse anything else that claims to
    const sysmidi_syms &s = sysmidi_s();
    if (receiver == s.sm && allowed_system_line(selector))
        object_method_typed(x, selector, argc, argv, nullptr);
    else if (receiver == s.md && driver)
        object_method_typed(driver, selector, argc, argv, nullptr);
    // "kiv midi driverselect ..." is the no-op it always was; all else is ignored.
}

}  // namespace

KIV_EXPORT long sysmidi_readsettings(object *driver, const char *text, long length)
{
    t_sysmidi *x = sysmidi_x();
    if (!x || !text || length < 0)
        return -1;
    t_binbuf *b = (t_binbuf *)binbuf_new();
    t_handle h = sysmem_newhandle((t_ptr_size)length + 1);
    if (!b || !h) {
        if (b)
            object_free(b);
        if (h)
            sysmem_freehandle(h);
        return -1;
    }
    memcpy(*h, text, (size_t)length);
    (*h)[length] = 0;
    long err = binbuf_text(b, h, length);
    sysmem_freehandle(h);
    if (!err) {
        symbol *md = sysmidi_s().md;
        object *saved = md->thing;
        md->thing = driver;
        std::vector<atom> line;
        long ti = 0, vi = 0;
        atom a;
        while (binbuf_getatom(b, &ti, &vi, &a) == 0) {
            if (atom_gettype(&a) == ATOM_SEMI) {
                obey_line(x, (t_mididriver *)driver, line);
                line.clear();
            } else if (line.size() < 4096)
                line.push_back(a);
        }
        obey_line(x, (t_mididriver *)driver, line);
        md->thing = saved;
    }
    object_free(b);
    return err ? -1 : 0;
}

void sysmidi_restoreprefs(t_sysmidi *, t_mididriver *driver)
{
    if (!driver || !driver->name)
        return;
    short prefs = 0;
    if (preferences_path("", 1, &prefs) != 0)
        return;
    char folder[4096];
    if (path_tonativefolder(prefs, folder, sizeof folder) != 0)
        return;
    std::string text;
    std::string file = std::string(folder) + "/midi@" + driver->name->name + ".txt";
    PrefsRead r = prefsfile_readtext(file, &text);
    if (r == PrefsRead::missing && !strcmp(driver->name->name, "coremidi"))
        r = prefsfile_readtext(std::string(folder) + "/kivmidiprefs.txt", &text);
    if (r == PrefsRead::ok)
        sysmidi_readsettings((object *)driver, text.data(), (long)text.size());
}

void sysmidi_savedriverprefs(t_sysmidi *x, t_mididriver *driver)
{
    if (!x || !driver || !driver->name)
        return;
    short prefs = 0;
    if (preferences_path("", 1, &prefs) != 0)
        return;
    const sysmidi_syms &s = sysmidi_s();
    t_binbuf *b = textpreferences_open();
    textpreferences_add(b, "sss", s.midi, s.driverselect, s.empty);
    long header_atoms = binbuf_countatoms(b);
    for (long in : {1L, 0L}) {
        t_linklist *l = in ? x->inports : x->outports;
        symbol *dir = in ? s.innum : s.outnum;
        long n = linklist_getsize(l);
        for (long i = 0; i < n; i++) {
            auto *p = (t_sysmidiport *)linklist_getindex(l, i);
            if (p->driver != (object *)driver || !p->keepsettings)
                continue;
            if (p->created)
                textpreferences_addraw(b, "ssss", s.sm, s.createport, dir, p->name);
            textpreferences_addraw(b, "ssssl", s.sm, s.portabbrev, dir, p->name, (long)p->abbrev);
            textpreferences_addraw(b, "ssssl", s.sm, s.portoffset, dir, p->name, (long)p->offset);
            textpreferences_addraw(b, "sssll", s.sm, s.portenable, p->name, (long)p->enabled,
                                   in ? 0L : 1L);
        }
    }
    object_method(driver, s.saveprefs, s.md, b);
    std::string file = std::string("midi@") + driver->name->name + ".txt";
    // A driver with nothing kept reads the same from no file: a first run
    // leaves none behind.
    char folder[4096];
    if (binbuf_countatoms(b) == header_atoms &&
        path_tonativefolder(prefs, folder, sizeof folder) == 0 &&
        prefsfile_absent(std::string(folder) + "/" + file)) {
        object_free(b);
        return;
    }
    textpreferences_close(b, file.c_str(), prefs);
}
