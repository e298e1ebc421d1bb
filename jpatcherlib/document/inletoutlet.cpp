// The inlet and outlet boxes "inlet" and "outlet". An inlet box gives its
// patcher an inlet whose messages leave the box's outlet; an outlet box gives
// the patcher an outlet that its own inlet feeds. A patcher held by a box
// shows those inlets and outlets on that box, ordered left to right like the
// boxes inside. The patcher's inlet or outlet lives exactly as long as the
// box. Main thread; the inlet and outlet lists change only under the global
// critical region, since the timer thread may be sending through them.

#include "jpatcherlib/document/newobj.h"
#include "kiv/commonsyms.h"

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct t_inout {
    t_jbox box;
    inlet *patcherinlet;    // inlet box: the patcher's inlet it feeds from
    outlet *patcheroutlet;  // outlet box: the patcher's outlet it feeds
    outlet *boxoutlet;      // inlet box: its own outlet
    inlet *boxinlet;        // outlet box: its own inlet
    object *owner;          // the patcher the box was made in
    symbol *comment;
    char isinlet;
};

kivclass *g_inlet_class = nullptr;
kivclass *g_outlet_class = nullptr;

t_inout *inout_cast(object *x)
{
    kivclass *c = x ? object_class(x) : nullptr;
    return c && (c == g_inlet_class || c == g_outlet_class) ? (t_inout *)x : nullptr;
}

void *inout_new(kivclass *c, bool isinlet, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    t_inout *x = (t_inout *)object_alloc(c);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_DRAWINLAST | JBOX_GROWY, argc, argv);
    x->isinlet = isinlet ? 1 : 0;
    x->owner = x->box.b_patcher;
    x->box.b_object = &x->box.b_ob;
    x->comment = _sym_nothing;
    symbol *comment = nullptr;
    const char *text = nullptr;
    if (dictionary_getstring(d, _sym_comment, &text) == 0 && text)
        x->comment = gensym(text);
    else if (dictionary_getsym(d, _sym_comment, &comment) == 0 && comment)
        x->comment = comment;
    critical_enter(0);
    if (isinlet) {
        x->boxoutlet = (outlet *)outlet_new(x, nullptr);
        if (x->owner && x->boxoutlet) {
            x->patcherinlet = inlet4(x->owner, x->boxoutlet, nullptr, nullptr);
            inlet_chain(x->patcherinlet);
        }
    } else if (x->owner) {
        x->patcheroutlet = (outlet *)outlet_new(x->owner, nullptr);
        if (x->patcheroutlet) {
            x->boxinlet = inlet4(x, x->patcheroutlet, nullptr, nullptr);
            inlet_chain(x->boxinlet);
        }
    }
    critical_exit(0);
    if (x->owner)
        inletoutlet_sort(x->owner);
    jbox_ready(&x->box);
    return x;
}

void *inlet_box_new(symbol *, long argc, atom *argv)
{
    return inout_new(g_inlet_class, true, argc, argv);
}
void *outlet_box_new(symbol *, long argc, atom *argv)
{
    return inout_new(g_outlet_class, false, argc, argv);
}

void inout_free(t_inout *x)
{
    critical_enter(0);
    if (x->patcherinlet)
        inlet_delete(x->patcherinlet);
    if (x->patcheroutlet)
        outlet_delete(x->patcheroutlet);
    x->patcherinlet = nullptr;
    x->patcheroutlet = nullptr;
    critical_exit(0);
    jbox_free(&x->box);
}

long inout_appendtodictionary(t_inout *x, t_dictionary *d)
{
    long r = jbox_appendtodictionary(&x->box, d);
    if (x->comment && *x->comment->name)
        dictionary_appendstring(d, _sym_comment, x->comment->name);
    return r;
}

// The comment in double quotes, or the sentence that says what the box does.
void inout_assist(t_inout *x, void *, long, long, char *text)
{
    if (!text)
        return;
    if (x->comment && *x->comment->name)
        snprintf(text, 512, "\"%.509s\"", x->comment->name);
    else
        snprintf(text, 512, "%s",
                 str_tr(x->isinlet ? "Outputs Incoming Messages to Patcher"
                                   : "Sends Messages Out Patcher's Outlet"));
}

// The number of this box's inlet or outlet on the box that holds its patcher,
// counted from 1; 0 when the patcher is not in a box.
long inout_getindex(t_inout *x)
{
    jpatcher_record *p = jpatcher_cast(x->owner);
    object *holder = p ? p->vnewobj : nullptr;
    if (!holder)
        return 0;
    if (x->isinlet) {
        for (long i = 0, n = jbox_getnuminlets(holder); i < n; i++)
            if (jbox_getinlet(holder, i) == x->patcherinlet)
                return i + 1;
    } else {
        for (long i = 0, n = jbox_getnumoutlets(holder); i < n; i++)
            if (jbox_getoutlet(holder, i) == x->patcheroutlet)
                return i + 1;
    }
    return 0;
}

// Joins the box that holds this box's patcher: the box's inlets (outlets)
// follow the left-to-right order of the inlet (outlet) boxes inside, and
// its cords take the numbers their inlets and outlets now have. A box that
// keeps its own inlets ("##noimbedinoutlets##") is left as it is.
void inout_imbed(t_inout *x, object *holder)
{
    static symbol *const s_keep = gensym("##noimbedinoutlets##");
    object *keep = nullptr;
    if (!x->owner || !jbox_isbox(holder) || object_obex_lookup(holder, s_keep, &keep) == 0)
        return;
    inletoutlet_sort(x->owner);
    object *outer = jbox_get_patcher(holder);
    if (jpatcher_record *q = jpatcher_cast(outer)) {
        for (object *o : jpatcher_items(q->lines)) {
            jpatchline_record *l = jpatchline_cast(o);
            if (l && (l->box1 == holder || l->box2 == holder))
                jpatchline_renumber(l);
        }
        jpatcher_boxnotify(outer, holder, _sym_inletoutlet);
    }
    jbox_redraw((t_jbox *)holder);
}

void inout_paint(t_inout *x, object *view)
{
    jbox_paint_iobox(&x->box.b_ob, view, inout_getindex(x), x->isinlet);
}

// Inlet and outlet boxes are drawn as round-cornered tabs with no border.
void inout_getdrawparams(t_inout *, object *, t_jboxdrawparams *p)
{
    p->d_cornersize = 16;
    p->d_borderthickness = 0;
}

void register_class(kivclass **out, const char *name, method maker)
{
    kivclass *c =
        class_new(name, maker, as_method(inout_free), sizeof(t_inout), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    c->noinlet = 1;
    jbox_initclass(c, JBOX_FIXWIDTH);
    class_addmethod(c, as_method(inout_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(inout_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(inout_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(c, as_method(inout_imbed), "imbed", ATOM_CANT, 0);
    class_addmethod(c, as_method(inout_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(inout_getdrawparams), "getdrawparams", ATOM_CANT, 0);
    class_register(_sym_box, c);
    *out = c;
}

}  // namespace

void inletoutlet_sort(object *patcher)
{
    std::vector<t_inout *> ins, outs;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (t_inout *x = inout_cast(b)) {
            if (x->patcherinlet)
                ins.push_back(x);
            if (x->patcheroutlet)
                outs.push_back(x);
        }
    auto left_of = [](const t_inout *a, const t_inout *b) {
        return a->box.b_patching_rect.x < b->box.b_patching_rect.x;
    };
    std::stable_sort(ins.begin(), ins.end(), left_of);
    std::stable_sort(outs.begin(), outs.end(), left_of);
    critical_enter(0);
    // The patcher has no inlets or outlets but those of its boxes, so the
    // lists are rebuilt whole in the boxes' order.
    if (ins.size() == (size_t)inlet_count_connectable(patcher)) {
        // The first record carries the owner's extension, if any.
        inlet *first = (inlet *)patcher->inlets;
        void *extension = first ? first->extension : nullptr;
        if (first)
            first->extension = nullptr;
        inlet *next = nullptr;
        for (auto it = ins.rbegin(); it != ins.rend(); ++it) {
            (*it)->patcherinlet->next = next;
            next = (*it)->patcherinlet;
        }
        patcher->inlets = next;
        if (next)
            next->extension = extension;
    }
    if (outs.size() == (size_t)outlet_count(patcher)) {
        outlet *next = nullptr;
        for (auto it = outs.rbegin(); it != outs.rend(); ++it) {
            (*it)->patcheroutlet->next = next;
            next = (*it)->patcheroutlet;
        }
        patcher->outlets = next;
    }
    critical_exit(0);
}

void inletoutlet_initclass(void)
{
    if (g_inlet_class)
        return;
    register_class(&g_inlet_class, "inlet", as_method(inlet_box_new));
    register_class(&g_outlet_class, "outlet", as_method(outlet_box_new));
}
