// Temporary marks: an editing operation pushes its own mark level (one bit
// of a 64-bit word), marks boxes with it and pops it again, so nested
// operations never see each other's marks. A 65th level is refused. And
// the downstream search that marks every box reachable from some boxes, and
// the orders boxes, cords and their dictionaries are sorted in (each
// comparison answers whether its first argument goes first, for the stable
// list sort). Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_sort.h"
#include "kiv/jpatchline.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/linklist.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <utility>
#include <vector>

// The mask holds one set bit, that of the innermost level, or 0 when no level is pushed. Three
// pushes from 0 give 1, 2 and 4. Answers 0 when a level was pushed and -1 when not, in which case
// the caller must not pop.
KIV_EXPORT long jpatcher_box_pushtemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    // One more shift would push the top bit out and leave 0, which reads as no level at all, and
    // the outer levels could then no longer be popped back to.
    if (p->markmask == (uint64_t)1 << 63) {
        error("jpatcher_box_pushtemp: more than 64 mark levels");
        return -1;
    }
    p->markmask = p->markmask ? p->markmask << 1 : 1;
    return 0;
}

// Goes back to the level outside: 4 becomes 2, and 1 becomes 0. The bits on the boxes are left as
// they are, so an operation that marked boxes calls jpatcher_box_cleartemp before the pop, or the
// next push to the same depth finds its marks.
KIV_EXPORT long jpatcher_box_poptemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    p->markmask >>= 1;
    return 0;
}

KIV_EXPORT uint64_t jpatcher_box_gettemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->markmask : 0;
}

// Looks at the current level's bit only. With no level pushed the mask is 0 and the answer is 0
// whatever marks the box carries.
KIV_EXPORT long jpatcher_box_checktemp(object *patcher, object *box)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_jbox *b = jbox_cast(box);
    return p && b && (b->b_tempmarks & p->markmask) ? 1 : 0;
}

// Changes the current level's bit and keeps the others: with mask 4, marks of 3 become 7 when set
// and 3 again when cleared. With no level pushed nothing changes.
KIV_EXPORT void jpatcher_box_settemp(object *patcher, object *box, long flag)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    t_jbox *b = jbox_cast(box);
    if (!p || !b)
        return;
    if (flag)
        b->b_tempmarks |= p->markmask;
    else
        b->b_tempmarks &= ~p->markmask;
}

KIV_EXPORT void jpatcher_box_cleartemp(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    for (object *o : jpatcher_items(p->boxes))
        if (t_jbox *b = jbox_cast(o))
            b->b_tempmarks &= ~p->markmask;
}

// Follows cords from source to destination, starting from the boxes in argv, and hands back the
// starting boxes with all they reach. The array follows the patcher's box list, not the order of
// discovery, and passes to the caller.
KIV_EXPORT long jpatcher_findconnected(object *patcher, long argc, atom *argv, long *count,
                                       atom **out)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !count || !out)
        return -1;
    *count = 0;
    *out = nullptr;
    std::vector<object *> boxes;
    for (object *box : jpatcher_items(p->boxes)) {
        if (t_jbox *b = jbox_cast(box)) {
            // The search uses the whole mark word as its visited flag, so it has to start from 0
            // on each box. Marks of every level are lost here, and the search must not run between
            // a push and its pop.
            b->b_tempmarks = 0;
            boxes.push_back(box);
        }
    }
    std::vector<t_jbox *> todo;
    for (long i = 0; i < argc && argv; i++) {
        t_jbox *b = atom_gettype(argv + i) == ATOM_OBJ ? jbox_cast((object *)atom_getobj(argv + i))
                                                       : nullptr;
        // Boxes of other patchers are left out, since only this patcher's cords are followed. The
        // mark test also drops a box given twice.
        if (b && b->b_patcher == patcher && !b->b_tempmarks) {
            b->b_tempmarks = 1;
            todo.push_back(b);
        }
    }
    std::vector<object *> lines = jpatcher_items(p->lines);
    // A box is marked when it is put on the stack, so it is put there once at most and a feedback
    // loop of cords ends. Every box taken off scans all the cords, so the cost grows with reached
    // boxes times cords.
    while (!todo.empty()) {
        t_jbox *from = todo.back();
        todo.pop_back();
        for (object *o : lines) {
            jpatchline_record *l = jpatchline_cast(o);
            t_jbox *to = l && l->box1 == &from->b_ob ? jbox_cast(l->box2) : nullptr;
            if (to && !to->b_tempmarks) {
                to->b_tempmarks = 1;
                todo.push_back(to);
            }
        }
    }
    long found = 0;
    for (object *box : boxes)
        found += ((t_jbox *)box)->b_tempmarks ? 1 : 0;
    // With nothing found the array stays null and the count 0, and the call still answers 0.
    // Callers must go by the count before reading the array.
    if (found) {
        *out = (atom *)sysmem_newptr((t_ptr_size)(found * (long)sizeof(atom)));
        if (!*out)
            return -1;
    }
    for (object *box : boxes) {
        t_jbox *b = (t_jbox *)box;
        if (b->b_tempmarks)
            atom_setobj(*out + (*count)++, box);
        b->b_tempmarks = 0;
    }
    // No mark level is current after the search, to match the marks just cleared.
    p->markmask = 0;
    return 0;
}

// ---- Sort orders ----

namespace {

// The left or top edge of a box in the chosen rectangle. Anything that is not a box counts as 0,
// so it sorts among the boxes at the origin.
double edge(void *box, bool presentation, bool vertical)
{
    t_jbox *b = jbox_cast((object *)box);
    if (!b)
        return 0;
    const t_rect &r = presentation ? b->b_presentation_rect : b->b_patching_rect;
    return vertical ? r.y : r.x;
}

}  // namespace

// Ascending orders keep the list order of equal edges; descending ones take
// equal edges in reverse, so that they are the exact reverse of ascending.
KIV_EXPORT long jbox_cmpfn_patching_rect_leftright(void *a, void *b)
{
    // For two boxes at x 10 this answers 1, so the first stays first, while the rightleft order
    // answers 0 for the same pair and swaps them. Changing <= to < here would make the two orders
    // disagree on ties.
    return edge(a, false, false) <= edge(b, false, false);
}
KIV_EXPORT long jbox_cmpfn_patching_rect_rightleft(void *a, void *b)
{
    return edge(a, false, false) > edge(b, false, false);
}
KIV_EXPORT long jbox_cmpfn_patching_rect_topbottom(void *a, void *b)
{
    return edge(a, false, true) <= edge(b, false, true);
}
KIV_EXPORT long jbox_cmpfn_patching_rect_bottomtop(void *a, void *b)
{
    return edge(a, false, true) > edge(b, false, true);
}
KIV_EXPORT long jbox_cmpfn_presentation_rect_leftright(void *a, void *b)
{
    return edge(a, true, false) <= edge(b, true, false);
}
KIV_EXPORT long jbox_cmpfn_presentation_rect_rightleft(void *a, void *b)
{
    return edge(a, true, false) > edge(b, true, false);
}
KIV_EXPORT long jbox_cmpfn_presentation_rect_topbottom(void *a, void *b)
{
    return edge(a, true, true) <= edge(b, true, true);
}
KIV_EXPORT long jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b)
{
    return edge(a, true, true) > edge(b, true, true);
}

// Sorts in place through a temporary list. Atoms that hold no object are dropped, the sorted boxes
// move to the front, and the places left over at the end become null objects: box A, a number and
// box B come back as A, B, null if A goes first.
KIV_EXPORT void jpatcher_sortboxes(object *, long count, atom *atoms, linklist_comparefn compare)
{
    if (count < 2 || !atoms || !compare)
        return;
    t_linklist *list = linklist_new();
    // The list must not own the boxes, because it is freed below while the atoms go on pointing at
    // them.
    linklist_flags(list, CONTAINER_FLAG_REFERENCE);
    for (long i = 0; i < count; i++)
        if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i))
            linklist_append(list, atom_getobj(atoms + i));
    linklist_sort(list, compare);
    std::vector<object *> sorted = jpatcher_items(list);
    for (long i = 0; i < count; i++)
        atom_setobj(atoms + i, i < (long)sorted.size() ? sorted[(size_t)i] : nullptr);
    object_free(list);
}

// Any symbol other than patching_rect, null included, selects the presentation rectangle.
KIV_EXPORT void jpatcher_sortboxes_byxpos_sym(object *patcher, symbol *rect, long ascending,
                                              long count, atom *atoms)
{
    bool patching = rect == _sym_patching_rect;
    linklist_comparefn fn = patching ? (ascending ? jbox_cmpfn_patching_rect_leftright
                                                  : jbox_cmpfn_patching_rect_rightleft)
                                     : (ascending ? jbox_cmpfn_presentation_rect_leftright
                                                  : jbox_cmpfn_presentation_rect_rightleft);
    jpatcher_sortboxes(patcher, count, atoms, fn);
}

KIV_EXPORT void jpatcher_sortboxes_byypos_sym(object *patcher, symbol *rect, long ascending,
                                              long count, atom *atoms)
{
    bool patching = rect == _sym_patching_rect;
    linklist_comparefn fn = patching ? (ascending ? jbox_cmpfn_patching_rect_topbottom
                                                  : jbox_cmpfn_patching_rect_bottomtop)
                                     : (ascending ? jbox_cmpfn_presentation_rect_topbottom
                                                  : jbox_cmpfn_presentation_rect_bottomtop);
    jpatcher_sortboxes(patcher, count, atoms, fn);
}

namespace {

// The x where a cord leaves its source or reaches its destination.
double cord_end_x(object *box, long index, long which)
{
    t_rect r = {0, 0, 0, 0}, tab = {0, 0, 0, 0};
    // A nonzero answer means the rectangle could not be read, and the end then counts as x 0.
    // Otherwise the place of the inlet or outlet is relative to the box: a box at 100 with its
    // outlet at 12 gives 112.
    if (!box || jbox_get_patching_rect(box, &r))
        return 0;
    jbox_ioplacement(box, nullptr, index, &tab, nullptr, which);
    return r.x + tab.x;
}

// The leftmost end of a cord, whichever way it runs: from an outlet at 112 to an inlet at 40 gives
// 40.
double cord_left(object *line)
{
    double start = cord_end_x(jpatchline_get_box1(line), jpatchline_get_outletnum(line), 1);
    double end = cord_end_x(jpatchline_get_box2(line), jpatchline_get_inletnum(line), 0);
    return std::min(start, end);
}

}  // namespace

KIV_EXPORT void jpatcher_sortlineatoms(object *, long count, atom *atoms)
{
    if (count < 2 || !atoms)
        return;
    std::vector<std::pair<double, object *>> lines;
    // Each cord's x is worked out once here and not in the comparison, which would ask for it many
    // times over. Null entries are dropped and come back as nulls at the end.
    for (long i = 0; i < count; i++)
        if (object *line = (object *)atom_getobj(atoms + i))
            lines.push_back({cord_left(line), line});
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
    for (long i = 0; i < count; i++)
        atom_setobj(atoms + i, i < (long)lines.size() ? lines[(size_t)i].second : nullptr);
}

// Byte order, with a string before any longer one that starts with it, and equal strings answering
// 1. Digits are not read as numbers: "obj-10" goes before "obj-2", because '1' is below '2'.
KIV_EXPORT long jpatcher_string_cmpfn(const char *a, const char *b)
{
    if (!a || !b)
        return 0;
    for (;; a++, b++) {
        if (*a != *b) {
            if (!*a)
                return 1;
            if (!*b)
                return 0;
            // Bytes compare as signed on every platform, so those of 128 and up, as in UTF-8 text
            // beyond ASCII, are negative and go before all ASCII characters.
            return (signed char)*a < (signed char)*b ? 1 : 0;
        }
        if (!*a)
            return 1;
    }
}

namespace {

// Reads one end of a cord, an id symbol followed by an inlet or outlet number. Answers false, with
// the outputs untouched, when the entry is missing, is shorter than two atoms or does not start
// with a symbol.
bool get_end(t_dictionary *d, const char *key, symbol **id, long *index)
{
    long n = 0;
    atom *v = nullptr;
    if (!d || dictionary_getatoms(d, gensym(key), &n, &v) || n < 2 || atom_gettype(v) != ATOM_SYM)
        return false;
    *id = atom_getsym(v);
    *index = (long)atom_getlong(v + 1);
    return true;
}

// Entries may come wrapped, as a dictionary holding the real one under the key, or bare. A bare
// one is handed back as it is, so both forms compare alike.
t_dictionary *inner(void *d, const char *key)
{
    object *sub = nullptr;
    if (d && dictionary_getdictionary((t_dictionary *)d, gensym(key), &sub) == 0 && sub)
        return (t_dictionary *)sub;
    return (t_dictionary *)d;
}

}  // namespace

KIV_EXPORT long jpatcher_dictionary_cmpfn_id(void *a, void *b)
{
    symbol *x = nullptr, *y = nullptr;
    t_dictionary *da = inner(a, "box"), *db = inner(b, "box");
    if (!da || !db || dictionary_getsym(da, _sym_id, &x) || dictionary_getsym(db, _sym_id, &y) ||
        !x || !y)
        return 0;
    return jpatcher_string_cmpfn(x->name, y->name);
}

KIV_EXPORT long jpatcher_dictionary_cmpfn_line(void *a, void *b)
{
    t_dictionary *da = inner(a, "patchline"), *db = inner(b, "patchline");
    symbol *sa = nullptr, *sb = nullptr, *ta = nullptr, *tb = nullptr;
    long ia = 0, ib = 0, ja = 0, jb = 0;
    if (!get_end(da, "source", &sa, &ia) || !get_end(db, "source", &sb, &ib) ||
        !get_end(da, "destination", &ta, &ja) || !get_end(db, "destination", &tb, &jb))
        return 0;
    // Outlet and inlet numbers count only between cords that join the same two boxes. Two cords
    // from one box to "a" and "b" sort by destination id even if the one to "a" leaves a higher
    // outlet. Ids are compared by pointer first, as equal symbols are one object.
    if (sa == sb && ta == tb)
        return ia != ib ? (ia < ib ? 1 : 0) : (ja < jb ? 1 : 0);
    if (sa != sb)
        return jpatcher_string_cmpfn(sa->name, sb->name);
    return jpatcher_string_cmpfn(ta->name, tb->name);
}

KIV_EXPORT long jpatcher_sortdictionary_bykeys_cmpfn(void *a, void *b)
{
    symbol *x = a ? dictionary_entry_getkey((t_dictionary_entry *)a) : nullptr;
    symbol *y = b ? dictionary_entry_getkey((t_dictionary_entry *)b) : nullptr;
    return x && y ? jpatcher_string_cmpfn(x->name, y->name) : 0;
}

// ---- Default grid size ----

namespace {
double g_default_grid[2] = {15.0, 15.0};
}

KIV_EXPORT void jpatcher_setdefaultgridsize(double x, double y)
{
    // Each axis is judged alone, and a value of 1 or less leaves it unchanged: setting 20 and 0.5
    // from the starting values gives 20 and 15.
    if (x > 1.0)
        g_default_grid[0] = x;
    if (y > 1.0)
        g_default_grid[1] = y;
}

KIV_EXPORT void jpatcher_getdefaultgridsize(double *x, double *y)
{
    if (x)
        *x = g_default_grid[0];
    if (y)
        *y = g_default_grid[1];
}
