// Module mode of sub-patcher boxes in the run-only program: where a module
// puts its pads and buttons, which tags its ports carry (read from tag
// objects inside it) and which inlet of another module a dragged connection
// lands on. The edits a module makes (a cord from a drag, removing itself,
// a cord's deleter button) each go through the patcher's edit controller as
// one undoable step. Main thread only.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The sub-patcher test comes first, so the attribute is read only from boxes that passed it. A
// null box gives false.
bool is_module(object *box)
{
    return box && isbpatcher(box) && object_attr_getlong(box, gensym("modulemode")) != 0;
}

object *module_patcher(object *module)
{
    // The index goes in by address and starts at 0, which asks for the first sub-patcher. A null
    // module gives null, so callers test the result instead of the module.
    long index = 0;
    return module ? object_subpatcher(module, &index, nullptr) : nullptr;
}

// The box of class `kind` ("inlet"/"outlet") numbered k + 1 in the patcher.
object *port_box(object *patcher, const char *kind, long k)
{
    symbol *cls = gensym(kind), *getindex = _sym_getindex;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b);
        // The class is compared before the message goes out, so getindex is sent to port boxes of
        // the wanted kind alone. Ports count from 1 there and from 0 here: k = 0 looks for the box
        // that answers 1.
        if (jbox_get_kivclass(b) == cls && o && (long)(intptr_t)object_method(o, getindex) == k + 1)
            return b;
    }
    return nullptr;
}

void add_tags(object *box, std::vector<symbol *> &tags)
{
    // The value array starts out null and is filled in by the attribute call. It belongs to this
    // function afterwards, hence the free at the end.
    long n = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(jbox_get_object(box), _sym_tags, &n, &av) != 0)
        return;
    for (long i = 0; i < n; i++) {
        symbol *s = atom_getsym(av + i);
        // Empty symbols and tags already in the list are skipped, so the list keeps the order in
        // which tags were first met. Tags a, b from one object and b, c from the next give a, b,
        // c.
        if (s && s != _sym_nothing && std::find(tags.begin(), tags.end(), s) == tags.end())
            tags.push_back(s);
    }
    sysmem_freeptr(av);
}

// Tags of the tag objects joined to a port box: fed by it (inlet side) or
// feeding it (outlet side).
void port_tags(object *module, const char *kind, long k, const char *tagclass, long *count,
               symbol ***out)
{
    *count = 0;
    *out = nullptr;
    object *patcher = module_patcher(module);
    object *port = patcher ? port_box(patcher, kind, k) : nullptr;
    if (!port)
        return;
    // The two kinds differ in the first letter, which decides the end of the cord to look at.
    // Inside the module an outlet box receives cords, so its tag objects are at the source end; an
    // inlet box sends them, so its tag objects are at the far end.
    bool outlet = kind[0] == 'o';
    symbol *plain = gensym(tagclass);
    // The signal variant of a tag class has the same name with a tilde, as in "tagin" and
    // "tagin~". Both kinds add to one list.
    std::string sig = std::string(tagclass) + "~";
    symbol *signal = gensym(sig.c_str());
    std::vector<symbol *> tags;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        object *other = outlet
                            ? (jpatchline_get_box2(l) == port ? jpatchline_get_box1(l) : nullptr)
                            : (jpatchline_get_box1(l) == port ? jpatchline_get_box2(l) : nullptr);
        if (!other)
            continue;
        symbol *cls = object_classname(jbox_get_object(other));
        if (cls == plain || cls == signal)
            add_tags(other, tags);
    }
    if (tags.empty())
        return;
    *out = (symbol **)sysmem_newptr((long)(tags.size() * sizeof(symbol *)));
    if (!*out)
        return;
    // The count is set only once the array exists, so a caller sees either a count with its array
    // or 0 with null. The array is the caller's to free with sysmem_freeptr.
    std::copy(tags.begin(), tags.end(), *out);
    *count = (long)tags.size();
}

// Runs an edit of the patcher holding the box as one undoable step of its
// controller; -1 when the box is in no patcher.
template <typename Edit> long one_step(object *box, const char *name, Edit edit)
{
    object *patcher = box ? jbox_get_patcher(box) : nullptr;
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller)
        return -1;
    // The edit runs between begin and end without any return in between, so the transaction is
    // closed even when the edit reports an error. That error is passed on to the caller.
    jpatchercontroller_begintransaction(controller, name);
    long r = edit(controller);
    jpatchercontroller_endtransaction(controller);
    return r;
}

}  // namespace

// Places pad i of n in a box of size w by h, relative to the box. The first pad starts 4 units
// from the left, the last ends 4 units from the right and the rest are spread evenly: with w = 100
// and n = 3 the pads start at 4, 45 and 86. The test for n <= 1 also keeps the division by n - 1
// away from zero.
KIV_EXPORT void module_calcpos(long n, long i, double w, double h, long isoutlet, t_rect *pad)
{
    double x;
    if (n <= 1 || i == 0)
        x = 4;
    else if (i == n - 1)
        x = w - 14;
    else
        x = 4 + i * (w - 18) / (n - 1);
    *pad = {x, isoutlet ? h - 14 : 4, 10, 10};
}

// Both buttons are measured from the right edge: with w = 100 the deleter covers 84 to 96 and the
// expander 70 to 82. Either pointer may be null when the caller needs just one.
KIV_EXPORT void module_buttonrects(double w, t_rect *deleter, t_rect *expander)
{
    if (deleter)
        *deleter = {w - 16, 3, 12, 12};
    if (expander)
        *expander = {w - 30, 3, 12, 12};
}

KIV_EXPORT void module_padcolor(long state, t_jrgba *c)
{
    // The table is indexed by pad state, so its order is tied to the MODULE_PAD constants. A state
    // outside 0 to 3 takes the normal colour.
    static const t_jrgba colors[] = {
        {0.75, 0.75, 0.75, 1}, {0.69, 0.69, 0.69, 1}, {0.76, 0.82, 0.57, 1}, {0.68, 0.82, 0.82, 1}};
    *c = colors[state >= 0 && state <= 3 ? state : (long)MODULE_PAD_NORMAL];
}

KIV_EXPORT void jbpatcher_module_gettagsforoutlet(object *module, long k, long *count,
                                                  symbol ***tags)
{
    port_tags(module, "outlet", k, "tagout", count, tags);
}

KIV_EXPORT void jbpatcher_module_gettagsforinlet(object *module, long k, long *count,
                                                 symbol ***tags)
{
    port_tags(module, "inlet", k, "tagin", count, tags);
}

// Symbols are compared by address. An empty list on either side gives 0, so a port without tags
// meets nothing, not even another port without tags.
KIV_EXPORT long module_tagsmeet(long na, symbol **a, long nb, symbol **b)
{
    for (long i = 0; i < na; i++)
        for (long j = 0; j < nb; j++)
            if (a[i] == b[j])
                return 1;
    return 0;
}

KIV_EXPORT long jbpatcher_module_isconnectableinlet(object *src, long k, object *dst, long i)
{
    // The general rule for cords is asked first, with the destination box before the source. Tags
    // are gathered only when it agrees, since that walks the cords of both modules.
    if (!jbox_outletcanconnecttoinlet(dst, src, k, i))
        return 0;
    long na = 0, nb = 0;
    symbol **a = nullptr, **b = nullptr;
    jbpatcher_module_gettagsforoutlet(src, k, &na, &a);
    jbpatcher_module_gettagsforinlet(dst, i, &nb, &b);
    long meet = module_tagsmeet(na, a, nb, b);
    sysmem_freeptr(a);
    sysmem_freeptr(b);
    return meet;
}

// Distance is the sum of the horizontal and vertical offsets, without an upper limit. On a tie the
// earlier candidate wins, because a later one must be strictly closer. The result is -1 when none
// accepts.
KIV_EXPORT long module_nearest(const t_module_candidate *c, long n, double x, double y)
{
    long best = -1;
    double bestd = 0;
    for (long i = 0; i < n; i++) {
        if (!c[i].accepts)
            continue;
        double d = std::fabs(x - c[i].x) + std::fabs(y - c[i].y);
        if (best < 0 || d < bestd) {
            best = i;
            bestd = d;
        }
    }
    return best;
}

KIV_EXPORT void jbpatcher_module_find_nearest(object *src, long k, double x, double y, object **dst,
                                              long *inlet)
{
    *dst = nullptr;
    *inlet = -1;
    t_rect sr{};
    object *patcher = src ? jbox_get_patcher(src) : nullptr;
    if (!patcher || jbox_get_patching_rect(src, &sr) != 0)
        return;
    // A point still over the source module finds nothing, so letting go there makes no cord.
    if (x >= sr.x && x < sr.x + sr.width && y >= sr.y && y < sr.y + sr.height)
        return;
    std::vector<t_module_candidate> cands;
    // Both lists grow together, so the index module_nearest returns for a candidate also names its
    // box and inlet here.
    std::vector<std::pair<object *, long>> where;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        if (b == src || !is_module(b))
            continue;
        t_rect r{};
        jbox_get_patching_rect(b, &r);
        long n = std::min<long>(jbox_getnuminlets(b), MODULE_MAXPADS);
        for (long i = 0; i < n; i++) {
            t_rect pad;
            module_calcpos(n, i, r.width, r.height, 0, &pad);
            // The candidate point is the centre of the 10-unit pad. A module at (200, 100), 100
            // wide with two inlets, offers (209, 109) and (291, 109).
            cands.push_back(
                {r.x + pad.x + 5, r.y + 4 + 5, jbpatcher_module_isconnectableinlet(src, k, b, i)});
            where.push_back({b, i});
        }
    }
    long best = module_nearest(cands.data(), (long)cands.size(), x, y);
    if (best >= 0) {
        *dst = where[best].first;
        *inlet = where[best].second;
    }
}

KIV_EXPORT long jbpatcher_module_connect(object *src, long outlet, object *dst, long inlet)
{
    object *patcher = src ? jbox_get_patcher(src) : nullptr;
    if (!patcher || !dst)
        return -1;
    // A cord that already joins the same two ports is refused here, before a transaction is
    // opened, so no undo step is made for it.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == src && jpatchline_get_outletnum(l) == outlet &&
            jpatchline_get_box2(l) == dst && jpatchline_get_inletnum(l) == inlet)
            return -1;
    return one_step(src, "Connect", [&](object *c) {
        return jpatchercontroller_connectobjects(c, src, outlet, dst, inlet, nullptr);
    });
}

KIV_EXPORT long jbpatcher_module_delete(object *module)
{
    // The address of the parameter serves as an array of one box.
    return one_step(module, "Delete",
                    [&](object *c) { return jpatchercontroller_removeobjects(c, 1, &module); });
}

KIV_EXPORT long jpatchline_deleter_release(object *line)
{
    // The patcher is found through the box at the source end of the cord. A null line becomes a
    // null box, which one_step answers with -1.
    return one_step(line ? jpatchline_get_box1(line) : nullptr, "Delete",
                    [&](object *c) { return jpatchercontroller_removelines(c, 1, &line); });
}

// The panel is recognised by its scripting name inside the module. With several of that name the
// first in patcher order is taken; a null module or one without a patcher gives null.
KIV_EXPORT object *jbpatcher_module_panelbox(object *module)
{
    object *patcher = module_patcher(module);
    symbol *name = gensym("editorpanel");
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b))
        if (jbox_get_varname(b) == name)
            return b;
    return nullptr;
}
