// The "loadbang" and "closebang" objects: a bang out of their one outlet when
// their patcher has loaded (the patcher's last loadbang pass) or its window
// closes, and on "bang". Holding Command and Shift while a patcher loads
// keeps its loadbang objects quiet unless the "noloadbangdisable" option is
// on. Main thread.

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/class.h"
#include "kiv/internals_patcher.h"
#include "kiv/kivobj.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

struct Bangobj {
    object ob;
    void *out;
};

kivclass *g_loadbang = nullptr, *g_closebang = nullptr;

void *loadbang_new(symbol *, long, atom *)
{
    Bangobj *x = (Bangobj *)object_alloc(g_loadbang);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

void *closebang_new(symbol *, long, atom *)
{
    Bangobj *x = (Bangobj *)object_alloc(g_closebang);
    if (x)
        x->out = outlet_new(x, "bang");
    return x;
}

void bangobj_bang(Bangobj *x) { outlet_bang((outlet *)x->out); }

void loadbang_loadbang(Bangobj *x)
{
    const juce::ModifierKeys held = juce::ModifierKeys::getCurrentModifiers();
    if (held.isCommandDown() && held.isShiftDown() && !noloadbangdisable_get())
        return;
    bangobj_bang(x);
}

void copy_assist(char *s, const char *text)
{
    if (s) {
        strncpy(s, text, 511);
        s[511] = 0;
    }
}

void loadbang_assist(Bangobj *, void *, long, long, char *s)
{
    copy_assist(s, " Outputs bang When Patcher Window is Loaded");
}

void closebang_assist(Bangobj *, void *, long, long, char *s)
{
    copy_assist(s, " Sends bang When Patcher Window Is Closed");
}

}  // namespace

KIV_EXPORT void loadbang_initclass(void)
{
    if (g_loadbang)
        return;
    kivclass *c = class_new("loadbang", as_method(loadbang_new), nullptr, sizeof(Bangobj), nullptr,
                            ATOM_GIMME, 0);
    class_addmethod(c, as_method(loadbang_loadbang), "loadbang", 0);
    class_addmethod(c, as_method(bangobj_bang), "bang", 0);
    class_addmethod(c, as_method(bangobj_bang), "dblclick", ATOM_CANT, 0);
    class_addmethod(c, as_method(loadbang_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_loadbang = c;
}

KIV_EXPORT void closebang_initclass(void)
{
    if (g_closebang)
        return;
    kivclass *c = class_new("closebang", as_method(closebang_new), nullptr, sizeof(Bangobj),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(bangobj_bang), "closebang", 0);
    class_addmethod(c, as_method(bangobj_bang), "bang", 0);
    class_addmethod(c, as_method(closebang_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_closebang = c;
}
