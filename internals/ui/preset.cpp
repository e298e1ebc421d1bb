// The "preset" box: a grid of slots, each a snapshot of the state of other
// boxes of its patcher, stored through the preset protocol and recalled by
// sending every stored object its messages again. A slot ("preobj") holds a
// sequence of records [L, object, class name, selector, arguments...]; in the
// box dictionary and in ".kivpresets" files the object is the box id.
// "vpreset" collects slots from the old patcher text. The protocol objects
// answer through is preset_protocol.cpp. Records come from files,
// so every walk stops at a record shorter than 4 atoms or longer than what is
// left. Main thread or the scheduler thread that sends to the box; the box
// keeps no lock, the recalling flag guards against re-entry.

#include "internals/ui/preset.h"
#include "internals/ui/uiclass.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "core/internal/files.h"
#include "jpatcherlib/document/docfolder.h"

#include "internals/control/ctlsupport.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/presetlook.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

symbol *sym(const char *s) { return gensym(s); }

// Highest slot number that storing, file reading, the old-format collector and the storage's slot
// list accept. slots_grow creates each slot up to the number asked for, so this bound keeps one
// large number in a file from allocating without end.
constexpr long kMaxSlot = 2048;
// A record's length counts itself, so the shortest one is the length, the object, the class name
// and the selector, with no arguments.
constexpr long kMinRecord = 4;

// ---- Slots ----

struct t_preobj {
    object ob;
    // Says whether the slot counts as filled. It is separate from contents: a slot backed by a
    // storage, or stored when no object answered, has this flag set but holds no records.
    char stored;
    char oldflag;
    // Owned by the slot and freed with it. One zero atom stands for empty; otherwise it holds the
    // records, whose second atom is an object pointer in memory and a box id in a freshly loaded
    // slot.
    t_atomarray *contents;
};

kivclass *g_preobj_class = nullptr;

// Makes an empty slot whose contents are a single zero, the same form preobj_empty gives. Stops
// with null when the allocation fails, which slots_grow passes on as false.
t_preobj *preobj_new()
{
    auto *x = (t_preobj *)object_alloc(g_preobj_class);
    if (!x)
        return nullptr;
    atom zero;
    atom_setlong(&zero, 0);
    x->contents = atomarray_new(1, &zero);
    return x;
}

void preobj_free(t_preobj *x)
{
    if (x->contents)
        object_free(x->contents);
}

// Resets the contents to the one-atom empty form and keeps the array object itself. It leaves the
// stored flag alone: jpreset_clear drops the flag afterwards, while jpreset_store sets it again.
void preobj_empty(t_preobj *x)
{
    atom zero;
    atom_setlong(&zero, 0);
    atomarray_setatoms(x->contents, 1, &zero);
}

// Contents with fewer than two atoms count as empty.
bool preobj_hascontents(t_preobj *x)
{
    return x && x->contents && atomarray_getsize(x->contents) >= 2;
}

// Hands out a copy, not the live array. Recall sends messages to other objects while walking these
// atoms, and the conversions rewrite them, so neither works on memory that a change to the slot
// could move. A null slot or a failed lookup gives an empty vector.
std::vector<atom> preobj_atoms(t_preobj *x)
{
    long n = 0;
    atom *a = nullptr;
    if (!x || !x->contents || atomarray_getatoms(x->contents, &n, &a) != 0 || !a)
        return {};
    return std::vector<atom>(a, a + n);
}

using SlotList = std::vector<t_preobj *>;

// Grows the list to hold slot n; false when memory runs out.
bool slots_grow(SlotList *list, long n)
{
    // Slots are added one by one, so storing slot 5 into an empty list also makes slots 1 to 4,
    // all empty. The list does not shrink here, and slots made before an allocation fails stay in
    // it.
    while ((long)list->size() < n) {
        t_preobj *s = preobj_new();
        if (!s)
            return false;
        list->push_back(s);
    }
    return true;
}

// Frees the slots and the list that owns them. Null is accepted because preset_new leaves a
// collector without a list once it has taken the slots over.
void slots_free(SlotList *list)
{
    if (!list)
        return;
    for (t_preobj *s : *list)
        object_free(s);
    delete list;
}

// ---- Records ----

// Calls fn(start, length) for each record of the atoms; stops at a length
// below the smallest record or beyond the atoms, so damaged data can neither
// loop nor read past its end.
template <typename Fn> void records_walk(const std::vector<atom> &atoms, Fn fn)
{
    // For the atoms [4, o, c, s, 5, o, c, s, 64] the walk calls fn(0, 4), then fn(4, 5), and ends
    // at index 9. The single zero of an empty slot stops it at once, as 0 is below the minimum.
    size_t i = 0;
    while (i < atoms.size()) {
        if (atom_gettype(&atoms[i]) != ATOM_LONG)
            return;
        int64_t len = atom_getlong(&atoms[i]);
        // The lower bound is tested first, so the cast to unsigned sees no negative length.
        // Comparing with the atoms left, not adding to i, avoids an overflow on a huge length.
        if (len < kMinRecord || (uint64_t)len > atoms.size() - i)
            return;
        fn(i, (size_t)len);
        // The length was read before fn ran, so a callback may rewrite the target atom in place.
        // It must not change the number of atoms, since i and the next bounds check depend on it.
        i += (size_t)len;
    }
}

// The buffer's messages as records: each message of m atoms ended by a
// semicolon becomes [m + 1, its atoms]; atoms after the last semicolon end
// the last record.
std::vector<atom> convert_binbuf(t_binbuf *b)
{
    std::vector<atom> out, msg;
    // Closes one message: writes the length in front of the collected atoms and starts afresh. Two
    // semicolons in a row leave msg empty and produce nothing. The message "o c set 64 ;" has four
    // atoms and becomes [5, o, c, set, 64]; a message needs at least three atoms to make a record
    // that records_walk accepts.
    auto flush = [&] {
        if (msg.empty())
            return;
        atom len;
        atom_setlong(&len, (int64_t)msg.size() + 1);
        out.push_back(len);
        out.insert(out.end(), msg.begin(), msg.end());
        msg.clear();
    };
    // Read positions that binbuf_getatom advances through the buffer; a nonzero result ends the
    // loop.
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(b, &ti, &vi, &a)) {
        if (atom_gettype(&a) == ATOM_SEMI)
            flush();
        else
            msg.push_back(a);
    }
    flush();
    return out;
}

// ---- The box ----

struct t_jpreset {
    t_jbox box;
    char embed;
    // Set while replay sends a slot's messages. Recall, store and clear return early while it is
    // set, so an object that answers by messaging this box cannot change the slots in the middle
    // of a recall.
    char recalling;
    // A shift press has chosen a slot to store, and the release carries it out. Until then the
    // pressed slot is drawn as pressed even if it is empty.
    char storepending;
    // The slots came from a collector and hold old-format atoms; pending_conversion turns them
    // into records before they are used.
    char olddata;
    // At least one slot was read with box ids in place of object pointers, and pending_conversion
    // has yet to resolve them.
    char loadeddata;
    // Number of the slot last recalled, counted from 1, with 0 for none. Storing to another slot
    // does not move it.
    long current;
    // Slot held down by the mouse, 0 for none. It affects how the slot is drawn and, with
    // storepending, which slot the release stores.
    long pressed;
    // Modifier keys at the last mouse event. Painting reads them to preview what a click on the
    // hovered slot would do, so a change of keys alone also asks for a redraw.
    long hovermods;
    long hover;
    // Slot n lives at index n - 1. The list must exist before attributes are processed, because
    // the "preset_data" setter grows it.
    SlotList *slots;
    // Set by the "name" message; its first four characters limit which files "read" looks for.
    symbol *filetype;
    outlet *recalled_out;
    outlet *stored_out;
    outlet *exclude_out;
    long spacing;
    long bubblesize;
    long margin;
    t_jrgba bgcolor;
    t_jrgba textcolor;
    t_jrgba emptycolor;
    t_jrgba stored1;
    t_jrgba active1;
    // The run-only program's shaded bubbles: the second colour of each
    // gradient, the pressed slot's pair, the hover ring and the border.
    t_jrgba stored2;
    t_jrgba active2;
    t_jrgba clicked1;
    t_jrgba clicked2;
    t_jrgba circlecolor;
    t_jrgba bordercolor;
    char showtrack;
    // Name of the bound storage's box, or the empty name when none is bound. It is kept for
    // finding the box again when detaching, rebinding and saving.
    symbol *storagename;
    // The object inside the storage's box, null when unbound. While it is set, recall, store,
    // clear and file messages go to it, and the local slots carry just the stored flags.
    object *storage;
    // Nonzero for the length of one write_slots call made by "write" with a slot number;
    // write_slots then skips the other slots.
    long singleslot;
    outlet *include_out;
};

kivclass *g_preset_class = nullptr;
kivclass *g_vpreset_class = nullptr;

object *preset_patcher(t_jpreset *x) { return x->box.b_patcher; }

// Turns a slot number counted from 1 into the slot. Zero, negative numbers and numbers past the
// end give null, so callers can pass numbers from messages or the grid unchecked.
t_preobj *slot_at(t_jpreset *x, long n)
{
    if (n < 1 || !x->slots || n > (long)x->slots->size())
        return nullptr;
    return (*x->slots)[(size_t)n - 1];
}

// An object pointer taken from a slot may be stale: it is trusted only while
// it is still a box of the patcher or the object such a box holds.
bool still_in_patcher(t_jpreset *x, object *o)
{
    // Only addresses are compared, so o itself is not read until it has been found among the boxes
    // that exist now. The search is linear in the number of boxes and runs for each record
    // replayed or saved.
    object *p = preset_patcher(x);
    for (object *b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b))
        if (b == o || jbox_get_object(b) == o)
            return true;
    return false;
}

// State of a slot for drawing and clicking: 0 pressed, 1 current, 2 stored, 3 empty. The order
// matters, as preset_int_msg treats values above 2 as nothing to recall. Pressed wins over
// current, and an empty slot reads as pressed only while a store is pending.
long jpreset_getstate(t_jpreset *x, long n)
{
    t_preobj *s = slot_at(x, n);
    bool stored = s && s->stored;
    if (n == x->pressed && n != 0 && (stored || x->storepending))
        return 0;
    if (stored && n == x->current)
        return 1;
    return stored ? 2 : 3;
}

void grid(t_jpreset *x, long *columns, long *rows)
{
    t_rect r;
    jbox_get_patching_rect(&x->box.b_ob, &r);
    // One cell is a bubble and the gap after it. With margin 4, bubble size 8 and spacing 4 the
    // cell is 12, so a box of 100 by 40 gets 96 / 12 = 8 columns and 36 / 12 = 3 rows. A box too
    // small for one cell still gets one row and one column, so later divisions by the column count
    // hold.
    double p = (double)(x->bubblesize + x->spacing);
    *columns = std::max(1L, (long)((r.width - (double)x->margin) / p));
    *rows = std::max(1L, (long)((r.height - (double)x->margin) / p));
}

t_rect jpreset_getbubblerect(t_jpreset *x, long n)
{
    long columns = 1, rows = 1;
    grid(x, &columns, &rows);
    double p = (double)(x->bubblesize + x->spacing);
    // Slots run left to right, then down. With 8 columns, margin 4 and a cell of 12, slot 10 falls
    // in row 1, column 1, and its corner is at (16, 16). n must be at least 1.
    long row = (n - 1) / columns, column = (n - 1) % columns;
    return t_rect{(double)x->margin + (double)column * p, (double)x->margin + (double)row * p,
                  (double)x->bubblesize, (double)x->bubblesize};
}

// The run-only program's layout, rebuilt from the current rectangle and attributes on each call,
// so a resized box needs no cached grid brought up to date.
t_preset_grid runonly_grid(t_jpreset *x)
{
    t_rect r;
    jbox_get_patching_rect(&x->box.b_ob, &r);
    t_preset_grid g{};
    preset_grid(r.width, r.height, x->bubblesize, x->spacing, x->margin, &g);
    return g;
}

// Finds the slot nearest the pointer rather than testing for a hit: the gap after a bubble belongs
// to that bubble, and points outside the grid are clamped to its edge slots. The result can be 0
// only in the run-only program, when its grid has no cell.
long jpreset_pt2index(t_jpreset *x, t_pt pt)
{
    if (kiv_isrunonly()) {
        t_preset_grid g = runonly_grid(x);
        return preset_pointtoslot(&g, pt.x, pt.y);
    }
    long columns = 1, rows = 1;
    grid(x, &columns, &rows);
    double p = (double)(x->bubblesize + x->spacing);
    // With margin 4, a cell of 12 and 8 columns, the point (30, 20) gives cx = 26 / 12 = 2.17, so
    // column 3, and cy = 16 / 12 = 1.33, so row 1. The slot is 1 * 8 + 3 = 11.
    double cx = (pt.x - (double)x->margin) / p, cy = (pt.y - (double)x->margin) / p;
    long column = cx <= 0 ? 1 : (long)std::floor(std::min(cx, (double)(columns - 1))) + 1;
    if (cy <= 0)
        return column;
    return (long)std::floor(std::min(cy, (double)(rows - 1))) * columns + column;
}

// ---- Saved and loaded forms ----

symbol *saved_id(t_jpreset *x, object *o)
{
    // The pointer is checked against the patcher's boxes first, so object_class is not asked about
    // an address that may no longer be an object.
    if (!o || !still_in_patcher(x, o) || !object_class(o))
        return sym("<invalid>");
    if (jbox_isbox(o))
        return jbox_get_id(o);
    // An object that is not a box itself is saved under the id of the box holding it, found
    // through its obex entry. from_saveformat reverses this for boxes of the newobj class.
    object *box = nullptr;
    object_obex_lookup(o, _sym_pound_B, &box);
    symbol *id = box ? jbox_get_id(box) : nullptr;
    return id ? id : sym("<invalid>");
}

// Swaps each record's object pointer for its box id in a copy, so the slot in memory keeps its
// pointers and can still be recalled after a save. A target that is not an object pointer is
// written as "<invalid>", which is why ids must have been resolved before this runs.
std::vector<atom> to_saveformat(t_jpreset *x, std::vector<atom> atoms)
{
    records_walk(atoms, [&](size_t at, size_t) {
        atom &a = atoms[at + 1];
        object *o = atom_gettype(&a) == ATOM_OBJ ? (object *)atom_getobj(&a) : nullptr;
        atom_setsym(&a, saved_id(x, o));
    });
    return atoms;
}

// Resolves the box ids of loaded slots to pointers in the present patcher. The boxes must exist by
// then: an id that finds no box is replaced by "<invalid>", so a later call cannot resolve it, and
// recall skips that record.
void from_saveformat(t_jpreset *x)
{
    object *patcher = preset_patcher(x);
    for (long n = 1; x->slots && n <= (long)x->slots->size(); n++) {
        t_preobj *s = slot_at(x, n);
        if (!s->stored || !preobj_hascontents(s))
            continue;
        std::vector<atom> atoms = preobj_atoms(s);
        records_walk(atoms, [&](size_t at, size_t) {
            atom &a = atoms[at + 1];
            // Records already in memory form (slots not from this load) stay.
            if (atom_gettype(&a) != ATOM_SYM)
                return;
            object *o = nullptr;
            // A newobj box stands for the object it holds, and that object is the target; for
            // other classes the box itself is.
            if (atom_getsym(&a) != sym("<invalid>") && patcher)
                if (object *box = jpatcher_getboxfromid(patcher, atom_getsym(&a)))
                    o = object_classname(box) == _sym_newobj ? jbox_get_object(box) : box;
            if (o)
                atom_setobj(&a, o);
            else
                atom_setsym(&a, sym("<invalid>"));
        });
        atomarray_setatoms(s->contents, (long)atoms.size(), atoms.data());
    }
}

// Old records are [object number, three dropped atoms, data...] separated by
// ";"; each becomes [M - 1, the box at that place, its class name, data].
void from_oldformat(t_jpreset *x)
{
    object *patcher = preset_patcher(x);
    for (long n = 1; x->slots && n <= (long)x->slots->size(); n++) {
        t_preobj *s = slot_at(x, n);
        if (!s->stored)
            continue;
        std::vector<atom> atoms = preobj_atoms(s), out, rec;
        for (const atom &a : atoms) {
            // A semicolon may come as its own atom type or as a plain symbol, and both end a
            // record.
            bool semi = atom_gettype(&a) == ATOM_SEMI ||
                        (atom_gettype(&a) == ATOM_SYM && atom_getsym(&a) == _sym_semicolon);
            if (!semi) {
                rec.push_back(a);
                continue;
            }
            // Number, three dropped atoms and a selector make five; anything shorter has no
            // message to send and is left out.
            if (rec.size() >= 5) {
                object *box = nullptr;
                if (atom_gettype(&rec[0]) == ATOM_LONG && patcher) {
                    int64_t k = atom_getlong(&rec[0]);
                    // The number counts boxes from 0 in the patcher's order, so 2 means the third
                    // box. k runs down to 0 at the wanted box, and the next step makes it negative
                    // and ends the loop. A negative or too large number leaves box null.
                    for (object *b = jpatcher_get_firstobject(patcher); b && k >= 0;
                         b = jbox_get_nextobject(b), k--)
                        if (k == 0)
                            box = b;
                }
                atom head[3];
                // Of the M old atoms, M - 4 are data and three head atoms go in front, giving M -
                // 1. The record [2, a, b, c, set, 64] has M = 6 and becomes [5, object, class,
                // set, 64].
                atom_setlong(head, (int64_t)rec.size() - 1);
                if (box) {
                    object *o = jbox_get_object(box);
                    atom_setobj(head + 1, o);
                    atom_setsym(head + 2, object_classname(o));
                } else {
                    atom_setsym(head + 1, sym("<invalid>"));
                    atom_setsym(head + 2, sym("<invalid>"));
                }
                out.insert(out.end(), head, head + 3);
                out.insert(out.end(), rec.begin() + 4, rec.end());
            }
            rec.clear();
        }
        if (!out.empty())
            atomarray_setatoms(s->contents, (long)out.size(), out.data());
    }
}

// Brings the slots to memory form once after a load; with no flag set it costs nothing. Recall,
// store, saving and "loadbang" all begin here, so whichever comes first after loading does the
// work.
void pending_conversion(t_jpreset *x)
{
    if (x->olddata) {
        x->olddata = 0;
        x->loadeddata = 0;
        from_oldformat(x);
    } else if (x->loadeddata) {
        x->loadeddata = 0;
        from_saveformat(x);
    }
}

// ---- Store, recall, clear ----

void redraw(t_jpreset *x) { jbox_redraw(&x->box); }

// Sends each record of the slot to its object as selector and arguments. A record is skipped on
// its own, without ending the recall, when its target is unresolved, has left the patcher or is
// now of another class.
void replay(t_jpreset *x, t_preobj *s)
{
    if (!preobj_hascontents(s))
        return;
    std::vector<atom> atoms = preobj_atoms(s);
    x->recalling = 1;
    records_walk(atoms, [&](size_t at, size_t len) {
        const atom &target = atoms[at + 1];
        if (atom_gettype(&target) != ATOM_OBJ || atom_gettype(&atoms[at + 2]) != ATOM_SYM ||
            atom_gettype(&atoms[at + 3]) != ATOM_SYM)
            return;
        auto *o = (object *)atom_getobj(&target);
        // Membership comes before any use of the object, since the pointer may be as old as the
        // slot.
        if (!still_in_patcher(x, o) || !object_class(o))
            return;
        symbol *cls = atom_getsym(&atoms[at + 2]);
        // The class must still match, so that a message is not sent to some other object that now
        // sits at the same address. Outside the run-only program the object's real class name is
        // accepted as well.
        if (object_classname(o) != cls &&
            (kiv_isrunonly() || object_attr_getsym(o, _sym_realclass) != cls))
            return;
        // The head takes four atoms, so the record [5, object, class, set, 64] sends "set" with
        // one argument, and a record of length 4 sends its selector alone.
        object_method_typed(o, atom_getsym(&atoms[at + 3]), (long)len - 4,
                            const_cast<atom *>(&atoms[at + 4]), nullptr);
    });
    x->recalling = 0;
}

// Recalls slot n through the bound storage or from the box's own records, then makes it current.
// The slot must exist but need not be stored; callers that should ignore empty slots test
// jpreset_getstate first.
void jpreset_recall(t_jpreset *x, long n)
{
    pending_conversion(x);
    if (x->recalling || n < 1 || !slot_at(x, n))
        return;
    if (x->storage) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, _sym_int, 1, &a, nullptr);
    } else {
        replay(x, slot_at(x, n));
    }
    // Set after the send: if the storage answers with a "slot_modified" notice, preset_notify
    // rebinds and resets current to 0, and this assignment has to come last to hold.
    x->current = n;
    redraw(x);
}

// Runs one collection: a fresh buffer is the collection buffer while fn
// asks objects for their state, and the records it gathered are appended to
// the slot. An outer collection under way gets its buffer back afterwards.
template <typename Fn> void collect_into(t_preobj *s, Fn fn)
{
    auto *b = (t_binbuf *)binbuf_new();
    if (!b)
        return;
    // The swap returns the buffer in use until now, null or that of an outer collection, and the
    // second swap puts it back. It must happen before the records are converted, so that nothing
    // more is written into b while it is read and freed.
    t_binbuf *outer = preset_swapcollection(b);
    fn();
    preset_swapcollection(outer);
    std::vector<atom> recs = convert_binbuf(b);
    object_free(b);
    if (recs.empty())
        return;
    // An empty slot still holds its placeholder zero. Appending after it would put that zero where
    // the first length belongs and stop every later walk, so the first batch replaces it.
    if (!preobj_hascontents(s))
        atomarray_setatoms(s->contents, (long)recs.size(), recs.data());
    else
        atomarray_appendatoms(s->contents, (long)recs.size(), recs.data());
}

// With nothing connected to the include outlet, the whole patcher is asked for its state. Boxes of
// the newobj class, patchers, this box itself and objects without a "preset" method are passed
// over, as are objects connected to the exclude outlet.
void store_wholepatcher(t_jpreset *x, t_preobj *s)
{
    object *patcher = preset_patcher(x);
    bool exclude = outlet_get(x->exclude_out) != nullptr;
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b)) {
        if (object_classname(b) == _sym_newobj)
            continue;
        object *o = jbox_get_object(b);
        if (!o || o == &x->box.b_ob || ispatcher(o) || !zgetfn(o, _sym_preset))
            continue;
        if (exclude && outlet_connected(x->exclude_out, o))
            continue;
        collect_into(s, [&] { object_method(o, _sym_preset); });
    }
}

// Takes a new snapshot into slot n, replacing what the slot held. Slot 0 means the current slot,
// or slot 1 when none is current, which then becomes current. A slot in which no object left a
// record still counts as stored, but write_slots leaves it out.
void jpreset_store(t_jpreset *x, long n)
{
    if (x->recalling || n < 0 || n > kMaxSlot)
        return;
    // Must come before new records go in: with old-format data still pending, from_oldformat would
    // later take the fresh records for old ones and break them up.
    pending_conversion(x);
    if (n == 0) {
        if (x->current == 0)
            x->current = 1;
        n = x->current;
    }
    if (!slots_grow(x->slots, n))
        return;
    t_preobj *s = slot_at(x, n);
    preobj_empty(s);
    if (x->storage) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, _sym_store, 1, &a, nullptr);
    } else if (outlet_get(x->include_out)) {
        // The connected objects receive one "preset" message and all write into the same
        // collection, so the slot gets their records in the order they answer.
        collect_into(s, [&] { outlet_anything_exact(x->include_out, _sym_preset, 0, nullptr); });
    } else {
        store_wholepatcher(x, s);
    }
    s->stored = 1;
    redraw(x);
}

// Clears slot n, or all slots for -1; 0 stands for the current slot when there is one. With a
// storage bound the request is passed on and the local flags stay as they are until a
// "slot_modified" notice rebuilds them.
void jpreset_clear(t_jpreset *x, long n)
{
    if (x->recalling || n < -1 || n > kMaxSlot)
        return;
    long given = n;
    if (n == 0)
        n = x->current;
    if (x->storage) {
        atom a;
        atom_setlong(&a, n);
        object_method_typed(x->storage, _sym_delete, n >= 1 ? 1 : 0, &a, nullptr);
    } else if (n >= 1) {
        if (t_preobj *s = slot_at(x, n)) {
            preobj_empty(s);
            s->stored = 0;
        }
    } else {
        for (t_preobj *s : *x->slots) {
            preobj_empty(s);
            s->stored = 0;
        }
    }
    // Once the current slot has been cleared, a "bang" must not recall it again.
    if (given == -1 || n == x->current)
        x->current = 0;
    redraw(x);
}

// ---- Messages ----

void preset_int_msg(t_jpreset *x, int64_t n)
{
    // States 0 to 2 are slots with something stored or held down; an empty or missing slot is
    // ignored and sends nothing out.
    if (jpreset_getstate(x, (long)n) > 2)
        return;
    jpreset_recall(x, (long)n);
    // Sent after the recall, so whatever reacts to the number finds the objects already set.
    outlet_int(x->recalled_out, n);
}

void preset_float_msg(t_jpreset *x, double f) { preset_int_msg(x, ctl::trunc_int(f)); }

void preset_bang(t_jpreset *x)
{
    if (x->current)
        jpreset_recall(x, x->current);
}

void preset_list(t_jpreset *x, symbol *, long, atom *) { preset_bang(x); }

void preset_storemsg(t_jpreset *x, int64_t n) { jpreset_store(x, (long)n); }
void preset_clearmsg(t_jpreset *x, int64_t n) { jpreset_clear(x, (long)n); }
void preset_clearall(t_jpreset *x) { jpreset_clear(x, -1); }

void preset_name(t_jpreset *x, symbol *s) { x->filetype = s ? s : _sym_nothing; }

// By this message the boxes of the patcher should be there for ids and box numbers to be looked
// up.
void preset_loadbang(t_jpreset *x) { pending_conversion(x); }

// ---- The box dictionary ----

// "preset_data": one {"number", "data"} per stored slot with contents, or
// only the slot of a single-slot write.
void write_slots(t_jpreset *x, t_dictionary *d)
{
    // Needed before saving: to_saveformat writes "<invalid>" for any target that is still an id
    // and not a pointer, so saving unconverted slots would lose their objects.
    pending_conversion(x);
    if (x->storage) {
        // With a storage bound the slots hold flags and no data of their own, so its name is all
        // there is to save.
        dictionary_appendsym(d, _sym_pattrstorage, x->storagename);
        return;
    }
    std::vector<atom> entries;
    for (long n = 1; x->slots && n <= (long)x->slots->size(); n++) {
        t_preobj *s = slot_at(x, n);
        if (x->singleslot && n != x->singleslot)
            continue;
        if (!s->stored || !preobj_hascontents(s))
            continue;
        std::vector<atom> data = to_saveformat(x, preobj_atoms(s));
        t_dictionary *e = dictionary_new();
        dictionary_appendlong(e, _sym_number, n);
        dictionary_appendatoms(e, _sym_data, (long)data.size(), data.data());
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    // The key is left out altogether when no slot qualifies, so no empty list is written.
    if (entries.empty())
        return;
    dictionary_appendatoms(d, _sym_preset_data, (long)entries.size(), entries.data());
}

void preset_jsave(t_jpreset *x, t_dictionary *d)
{
    if (d)
        write_slots(x, d);
}

bool is_dictionary(object *o) { return o && object_classname(o) == _sym_dictionary; }

// A saved slot holds numbers and names only. An array or dictionary nested
// in a damaged file's data belongs to the dictionary it was read into: a slot
// holding it would take it for a box on recall and hand it to a second owner
// on save.
bool plain_atoms(long count, const atom *data)
{
    for (long i = 0; i < count; i++) {
        long t = atom_gettype(data + i);
        if (t != ATOM_LONG && t != ATOM_FLOAT && t != ATOM_SYM)
            return false;
    }
    return true;
}

// Takes the {"number", "data"} entries into their slots; entries without a
// number or data, or with data that is not plain atoms, are ignored; slots
// not named keep their contents.
void read_slots(t_jpreset *x, long argc, atom *argv)
{
    std::vector<atom> items(argv, argv + std::max(0L, argc));
    // The entries may come as a single array object; its atoms are copied out and then treated
    // like a plain list.
    if (items.size() == 1 && atom_gettype(&items[0]) == ATOM_OBJ &&
        object_classname(atom_getobj(&items[0])) == _sym_atomarray) {
        long n = 0;
        atom *a = nullptr;
        atomarray_getatoms((t_atomarray *)atom_getobj(&items[0]), &n, &a);
        items.assign(a, a + n);
    }
    for (const atom &item : items) {
        auto *e = atom_gettype(&item) == ATOM_OBJ ? (object *)atom_getobj(&item) : nullptr;
        if (!is_dictionary(e))
            continue;
        int64_t number = 0;
        long count = 0;
        atom *data = nullptr;
        // The number is checked against 1 to 2048 before slots_grow sees it, so a damaged entry is
        // skipped and cannot cause a huge allocation. The data is checked in the same condition,
        // so a rejected entry leaves its slot untouched.
        if (dictionary_getlong((t_dictionary *)e, _sym_number, &number) != 0 || number < 1 ||
            number > kMaxSlot ||
            dictionary_getatoms((t_dictionary *)e, _sym_data, &count, &data) != 0 || count < 1 ||
            !data || !plain_atoms(count, data))
            continue;
        if (!slots_grow(x->slots, (long)number))
            return;
        t_preobj *s = slot_at(x, (long)number);
        atomarray_setatoms(s->contents, count, data);
        s->stored = 1;
        // The targets are still box ids. They are not looked up here because this also runs as an
        // attribute setter during creation, when other boxes may not exist yet.
        x->loadeddata = 1;
    }
    if (argc > 0)
        redraw(x);
}

long preset_data_set(t_jpreset *x, void *, long argc, atom *argv)
{
    read_slots(x, argc, argv);
    return 0;
}

// The slots reach the box dictionary through "jsave" only: the attribute
// answers no atoms (a caller's array is left as it is).
long preset_data_get(t_jpreset *, void *, long *argc, atom **)
{
    if (argc)
        *argc = 0;
    return 0;
}

// ---- Files ----

const t_fourcc kJSON = FOUR_CHAR_CODE('J', 'S', 'O', 'N');

bool ends_with(const char *s, const char *tail)
{
    size_t n = strlen(s), m = strlen(tail);
    return n >= m && strcmp(s + n - m, tail) == 0;
}

// The slot number and file name of a "read" or "write": an integer first
// atom is the slot, a symbol first or second atom the name.
void file_args(long argc, atom *argv, long *slot, symbol **name)
{
    *slot = 0;
    *name = nullptr;
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG)
        *slot = (long)atom_getlong(argv);
    // Looks at no more than two atoms, which is also as many as preset_file passes on. "read 3
    // foo" gives slot 3 and the name foo, "read foo" gives slot 0 and foo, and "write 3" gives
    // slot 3 with no name, so a dialog asks for one.
    for (long i = 0; i < argc && i < 2; i++)
        if (atom_gettype(argv + i) == ATOM_SYM && atom_getsym(argv + i) != _sym_nothing) {
            *name = atom_getsym(argv + i);
            break;
        }
}

// Preset files: this program's JSON dictionaries, named ".kivpresets" (or
// ".json").
const char *const kPresetSuffixes[] = {".kivpresets", ".json", nullptr};
// Judges by content alone and ignores the name it is given; the suffix list in kPresetKind covers
// names.
bool is_preset_file(const std::string &, const std::string &content)
{
    return ownfile_isdictjson(content);
}
const ownfile_kind kPresetKind = {"preset", kPresetSuffixes, is_preset_file};

// Writes one slot or all of them as a JSON dictionary of the same form the box dictionary uses. It
// runs deferred from preset_file because it may open a dialog.
void preset_dowrite(t_jpreset *x, symbol *, long argc, atom *argv)
{
    long slot = 0;
    symbol *given = nullptr;
    file_args(argc, argv, &slot, &given);
    char name[2048] = "untitled.kivpresets";
    short path = path_getdefault();
    if (!given) {
        t_fourcc type = 0;
        const t_fourcc types[] = {kJSON};
        // A nonzero result means no file was chosen. The dictionary has not been made yet, so
        // nothing needs freeing.
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0)
            return;
    }
    t_dictionary *d = dictionary_new();
    // Set just around the call to write_slots and reset right after, so that a later save of the
    // patcher writes all the slots again. Zero or a negative number means all.
    x->singleslot = slot > 0 ? slot : 0;
    write_slots(x, d);
    x->singleslot = 0;
    if (given) {
        // A name from a message: kept to the document's folder and to preset
        // files (see ownfile.h).
        object *self = &x->box.b_ob;
        // Produces the file's bytes when ownfile_write asks for them. It captures d by pointer, so
        // the dictionary is freed after that call and not before. The handle belongs to this
        // function, which copies its text and then frees it.
        auto make = [d](const std::string &, std::string *bytes) {
            t_handle h = nullptr;
            if (dictionary_serializeblob(d, &h) != 0 || !h)
                return false;
            *bytes = *h ? *h : "";
            sysmem_freehandle(h);
            return true;
        };
        ownfile_write(self, given->name, docfolder_get(self), kPresetKind, make);
    } else {
        dictionary_write(d, name, path);
    }
    object_free(d);
}

// Reads a preset file into the slots. Slots the file does not name keep their contents, and since
// conversion skips targets that are already pointers, they remain valid next to the newly loaded
// ones.
void preset_doread(t_jpreset *x, symbol *, long argc, atom *argv)
{
    long slot = 0;
    symbol *given = nullptr;
    file_args(argc, argv, &slot, &given);
    char name[2048] = "";
    short path = 0;
    t_fourcc type = 0;
    // A file-type name set by "name" limits the files to its four-character
    // code; otherwise any file is taken.
    t_fourcc wanted = 0;
    // Packs the first four characters into one code, first character highest, and fills a shorter
    // name with spaces: "AB" becomes 'A', 'B', space, space. With no name set the code is four
    // spaces, but ntypes is then 0 and the code does not count.
    const char *t = x->filetype ? x->filetype->name : "";
    for (int i = 0; i < 4; i++)
        wanted = (wanted << 8) | (unsigned char)(*t ? *t++ : ' ');
    long ntypes = x->filetype && *x->filetype->name ? 1 : 0;
    if (given) {
        snprintf(name, sizeof name, "%s", given->name);
        if (locatefile_extended(name, &path, &type, &wanted, ntypes) != 0) {
            object_error(&x->box.b_ob, "preset: file %s not found", given->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, &wanted, ntypes) != 0) {
        return;
    }
    // A file passes by its type or by its suffix, as a file with the right name may lack the JSON
    // type.
    if (type != kJSON && !ends_with(name, ".kivpresets") && !ends_with(name, ".json")) {
        object_error(&x->box.b_ob, "importing old preset files not implemented");
        return;
    }
    t_dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d)
        return;
    long count = 0;
    atom *entries = nullptr;
    if (dictionary_getatoms(d, _sym_preset_data, &count, &entries) == 0 && count > 0) {
        std::vector<atom> copy(entries, entries + count);
        read_slots(x, count, copy.data());
        // The patcher is already built when a "read" message arrives, so the ids can be resolved
        // at once.
        pending_conversion(x);
    }
    object_free(d);
}

void preset_file(t_jpreset *x, symbol *s, long argc, atom *argv)
{
    if (x->storage) {
        object_method_typed(x->storage, s, argc, argv, nullptr);
        return;
    }
    // "read" and "write" share this handler and differ by selector. The work is deferred because
    // it touches files and may open a dialog; a bound storage gets the message unchanged instead.
    method fn = s == _sym_write ? as_method(preset_dowrite) : as_method(preset_doread);
    defer(x, fn, s, (short)std::min(argc, 2L), argv);
}

// ---- The storage binding ----

void bind_storage(t_jpreset *x, symbol *name);

// Leaves the storage and empties the local slots. It does the latter even when nothing was bound,
// so storage_apply with an empty name also clears the box's own presets.
void unbind_storage(t_jpreset *x)
{
    if (x->storage) {
        object *patcher = preset_patcher(x);
        // The box is looked up by the stored name, so this has to run before storagename is reset
        // below.
        if (object *box = patcher ? jpatcher_getnamedbox(patcher, x->storagename) : nullptr)
            object_detach_byptr(x, box);
    }
    // Must be null before jpreset_clear runs. Otherwise the clear would be sent to the storage as
    // "delete" and wipe the storage's own presets instead of the local copies.
    x->storage = nullptr;
    x->storagename = _sym_nothing;
    jpreset_clear(x, -1);
}

// Attaches to the named storage box and marks the slots it reports as used. If no box has that
// name the preset stays unbound and works on its own slots.
void bind_storage(t_jpreset *x, symbol *name)
{
    object *patcher = preset_patcher(x);
    object *box = patcher ? jpatcher_getnamedbox(patcher, name) : nullptr;
    if (!box)
        return;
    object_attach_byptr_register(x, box, _sym_box);
    x->storagename = name;
    x->storage = jbox_get_object(box);
    atom rv{};
    // The reply is a list of slot numbers. Just the stored flags are set from it: the data stays
    // in the storage, and the slots here exist for drawing and for the checks in jpreset_getstate.
    // The reply's array is freed here once read.
    object_method_typed(x->storage, _sym_usedslotlist, 0, nullptr, &rv);
    if (atom_gettype(&rv) == ATOM_OBJ && object_classname(atom_getobj(&rv)) == _sym_atomarray) {
        auto *list = (t_atomarray *)atom_getobj(&rv);
        long n = 0;
        atom *a = nullptr;
        atomarray_getatoms(list, &n, &a);
        for (long i = 0; i < n; i++) {
            long slot = atom_gettype(a + i) == ATOM_LONG ? (long)atom_getlong(a + i) : 0;
            if (slot > 0 && slot <= kMaxSlot && slots_grow(x->slots, slot))
                slot_at(x, slot)->stored = 1;
        }
        object_free(list);
    }
    redraw(x);
}

void storage_apply(t_jpreset *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    if (name != _sym_nothing && preset_patcher(x)) {
        // The old binding goes first, so the box is not left attached to two storages and no flags
        // from the old one show among the new.
        unbind_storage(x);
        bind_storage(x, name);
    } else if (name == _sym_nothing) {
        unbind_storage(x);
    }
    object_notify(x, _sym_attr_modified, nullptr);
}

long storage_set(t_jpreset *x, void *, long argc, atom *argv)
{
    atom a;
    atom_setsym(&a, _sym_nothing);
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_SYM) {
            a = argv[i];
            break;
        }
    // The setter picks out the first symbol and leaves the binding for later. While a patcher
    // loads, the named box may not have been created yet, and bind_storage would not find it.
    defer_low(x, as_method(storage_apply), nullptr, 1, &a);
    return 0;
}

long preset_notify(t_jpreset *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_slot_modified && x->storage &&
        jbox_get_object((object *)sender) == x->storage) {
        // Kept before unbinding, because unbind_storage resets the name. Unbinding and binding
        // again rebuilds all the stored flags from the storage's present list and drops the
        // current slot.
        symbol *name = x->storagename;
        unbind_storage(x);
        bind_storage(x, name);
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

// ---- Mouse ----

constexpr long kShift = 2, kOption = 8;

void preset_mousemove(t_jpreset *x, object *, t_pt pt, long modifiers)
{
    long n = jpreset_pt2index(x, pt);
    // Redraws only on a change of slot or keys, as the pointer moves far more often than it
    // crosses into another slot.
    if (n != x->hover || modifiers != x->hovermods) {
        x->hover = n;
        x->hovermods = modifiers;
        redraw(x);
    }
}

void preset_mouseleave(t_jpreset *x, object *, t_pt, long)
{
    x->hovermods = 0;
    if (x->hover) {
        x->hover = 0;
        redraw(x);
    }
}

void preset_mousedown(t_jpreset *x, object *, t_pt pt, long modifiers)
{
    x->storepending = 0;
    // Reset before the state is asked for. With pressed at 0 jpreset_getstate cannot answer 0, so
    // a stored slot reads as 1 or 2 and the test below recognises it.
    x->pressed = 0;
    x->hovermods = modifiers;
    long n = jpreset_pt2index(x, pt);
    if (!(modifiers & kShift)) {
        long state = jpreset_getstate(x, n);
        if (state == 1 || state == 2) {
            jpreset_recall(x, n);
            outlet_int(x->recalled_out, n);
            x->pressed = n;
        }
    } else if (!(modifiers & kOption)) {
        // A store waits for the release; the slot is only marked here, and the redraw shows it as
        // pressed.
        x->pressed = n;
        x->storepending = 1;
        redraw(x);
    } else {
        jpreset_clear(x, n);
    }
}

void preset_mouseup(t_jpreset *x, object *, t_pt, long)
{
    x->hovermods = 0;
    // Stores the slot that was pressed, wherever the pointer is now. A pressed value of 0, from a
    // run-only grid without cells, stores nothing.
    if (x->storepending && x->pressed) {
        long n = x->pressed;
        jpreset_store(x, n);
        outlet_int(x->stored_out, n);
        x->storepending = 0;
    }
    if (x->pressed) {
        x->pressed = 0;
        redraw(x);
    }
}

// ---- Painting ----

t_jrgba state_colour(t_jpreset *x, long state)
{
    t_jrgba c = x->emptycolor;
    if (state == 0) {
        c = x->active1;
        jgraphics_jrgba_set_brightness(&c, 0.4);
    } else if (state == 1) {
        c = x->active1;
    } else if (state == 2) {
        c = x->stored1;
    }
    return c;
}

// A slot's caption: its number, and the name its storage gives it.
void slot_caption(t_jpreset *x, long n, char *text, size_t size)
{
    // Gives "3", or "3: verse" when the storage names slot 3 "verse". Both writes are bounded by
    // size, so a long name is cut.
    snprintf(text, size, "%ld", n);
    if (!x->storage)
        return;
    atom a, rv{};
    atom_setlong(&a, n);
    object_method_typed(x->storage, sym("slotname_get"), 1, &a, &rv);
    if (atom_gettype(&rv) == ATOM_SYM && atom_getsym(&rv) != _sym_nothing)
        snprintf(text + strlen(text), size - strlen(text), ": %s", atom_getsym(&rv)->name);
}

// Draws the hovered slot's caption inside the bubble if it fits, otherwise beside it, and keeps it
// within the box. A text colour with zero alpha turns captions off; that test comes before the
// font is made, so nothing is left to free.
void paint_label(t_jpreset *x, t_jgraphics *g, long n, t_rect sq, t_rect box)
{
    if (x->textcolor.alpha <= 0)
        return;
    char text[512];
    slot_caption(x, n, text, sizeof text);
    t_jfont *font = jbox_createfont(&x->box.b_ob);
    if (!font)
        return;
    double w = 0, h = 0;
    jfont_text_measure(font, text, &w, &h);
    double s = sq.width, sp = (double)x->spacing, W = box.width, H = box.height;
    t_rect r{sq.x, sq.y, s, s};
    long flags = 0;
    // Room to spare inside the bubble: r already is the bubble, so nothing changes.
    if (s > w + 1 && s > h + 2) {
    } else if (s > w && s > h) {
        // The text would fit but only tightly, so a square of the same size goes to the right, or
        // to the left when the right side has no room.
        r.x = w + sq.x + s + 5 > W - 2 ? sq.x - s - sp : sq.x + s + sp;
        if (r.y + h > H)
            r.y = H - h;
    } else {
        // Text larger than the bubble. It goes right at full width, then left, and failing both
        // onto the wider side, cut to fit. For a box 40 wide, a bubble of 8 at x = 4, spacing 4
        // and text 40 wide, right needs 57 of 38 and left starts at -40; 28 units lie to the right
        // against 4 to the left, so the label starts at 16 and is 22 wide.
        r = t_rect{sq.x + s + sp, sq.y, w, std::max(s, h)};
        if (sq.x + s + w + 5 > W - 2) {
            r.x = sq.x - w - sp;
            if (r.x < 5) {
                if (W - (sq.x + s) > sq.x)
                    r = t_rect{sq.x + s + sp, sq.y, W - 2 - (sq.x + s + sp), r.height};
                else
                    r = t_rect{2, sq.y, sq.x - 2 - sp, r.height};
            }
        }
        if (r.y + h > H)
            r.y = H - h;
        flags = 3;
    }
    // A half-clear panel behind the text, in a colour contrasting with it, keeps the caption
    // readable over the bubbles it covers. Its alpha follows the text's, so both fade together.
    t_jrgba back = jgraphics_jrgba_contrasting(&x->textcolor, 1.0);
    back.alpha = x->textcolor.alpha * 0.4;
    jgraphics_set_source_jrgba(g, &back);
    jgraphics_rectangle_rounded(g, r.x - 2, r.y - 2, r.width + 4, r.height + 4, 4, 4);
    jgraphics_fill(g);
    t_jtextlayout *tl = jtextlayout_create();
    jtextlayout_set(tl, text, font, r.x, r.y, r.width, r.height,
                    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, flags);
    jtextlayout_settextcolor(tl, &x->textcolor);
    jtextlayout_draw(tl, g);
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

void jpreset_paint(t_jpreset *x, t_jgraphics *g, long locked)
{
    t_rect box;
    jbox_get_patching_rect(&x->box.b_ob, &box);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, 0, 0, box.width, box.height);
    jgraphics_fill(g);
    long columns = 1, rows = 1;
    grid(x, &columns, &rows);
    for (long n = 1; n <= columns * rows; n++) {
        t_rect sq = jpreset_getbubblerect(x, n);
        t_jrgba c = state_colour(x, jpreset_getstate(x, n));
        // Hover effects belong to a locked view, where clicks act on the slots; while editing, all
        // slots are drawn plainly.
        bool hovering = locked && n == x->hover;
        if (!hovering) {
            jgraphics_set_source_jrgba(g, &c);
            jgraphics_rectangle(g, sq.x, sq.y, sq.width, sq.height);
            jgraphics_fill(g);
            continue;
        }
        t_jrgba fill = c;
        // Previews the click: shift with option shows the faint empty colour, as the slot would be
        // cleared, and shift alone the faint active colour, as it would be stored.
        if ((x->hovermods & kShift) && (x->hovermods & kOption)) {
            fill = x->emptycolor;
            fill.alpha *= 0.4;
        } else if (x->hovermods & kShift) {
            fill = x->active1;
            fill.alpha *= 0.4;
        }
        jgraphics_set_source_jrgba(g, &fill);
        jgraphics_rectangle(g, sq.x, sq.y, sq.width, sq.height);
        jgraphics_fill(g);
        // The outline contrasts with the slot's own colour and not with the preview fill, so it
        // looks the same whichever keys are held. The half-unit inset keeps the one-unit line
        // inside the square.
        t_jrgba edge = jgraphics_jrgba_contrasting(&c, 0.4);
        jgraphics_set_source_jrgba(g, &edge);
        jgraphics_set_line_width(g, 1);
        jgraphics_rectangle(g, sq.x + 0.5, sq.y + 0.5, sq.width - 1, sq.height - 1);
        jgraphics_stroke(g);
    }
    // Drawn after all the slots, since the caption may lie over neighbours that the loop would
    // otherwise paint on top of it.
    if (locked && x->hover >= 1 && x->hover <= columns * rows)
        paint_label(x, g, x->hover, jpreset_getbubblerect(x, x->hover), box);
}

// The run-only program's look: shaded bubbles, a ring round the hovered one
// and its caption; the background and border are the box's draw parameters.
void runonly_caption(t_jpreset *x, t_jgraphics *g, long n, const t_rect &bubble, const t_rect &box)
{
    char text[512];
    slot_caption(x, n, text, sizeof text);
    t_jfont *font = jbox_createfont(&x->box.b_ob);
    if (!font)
        return;
    double w = 0, h = 0;
    jfont_text_measure(font, text, &w, &h);
    t_rect r{};
    long ellipsis = 0;
    preset_captionrect(&bubble, w, h, box.width, box.height, x->spacing, &r, &ellipsis);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_rectangle(g, r.x, r.y, r.width, r.height);
    jgraphics_fill(g);
    t_jtextlayout *tl = jtextlayout_create();
    // Centred both ways; cut with an ellipsis on one line where it must be.
    jtextlayout_set(tl, text, font, r.x, r.y, r.width, r.height,
                    JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, ellipsis ? 3 : 0);
    jtextlayout_settextcolor(tl, &x->textcolor);
    jtextlayout_draw(tl, g);
    jtextlayout_destroy(tl);
    jfont_destroy(font);
}

// Paints the slots without a background, which preset_getdrawparams supplies instead. The state
// comes from preset_slotstate rather than jpreset_getstate. A grid with no cells makes the loop
// draw nothing.
void runonly_paint(t_jpreset *x, t_jgraphics *g)
{
    t_rect box;
    jbox_get_patching_rect(&x->box.b_ob, &box);
    t_preset_grid grid = runonly_grid(x);
    t_rect hovered{};
    bool hover = false;
    for (long n = 1; n <= grid.columns * grid.rows; n++) {
        t_rect b;
        preset_bubblerect(&grid, n, &b);
        t_preobj *slot = slot_at(x, n);
        long st =
            preset_slotstate(n, slot && slot->stored, x->pressed, x->current, x->storepending);
        // Adds the bubble's outline to the path; the source chosen below, flat or gradient, is
        // applied by the single fill that follows.
        jgraphics_ellipse(g, b.x, b.y, b.width, b.height);
        if (st == PRESET_EMPTY) {
            jgraphics_set_source_jrgba(g, &x->emptycolor);
        } else {
            const t_jrgba &top = st == PRESET_CLICKED  ? x->clicked1
                                 : st == PRESET_ACTIVE ? x->active1
                                                       : x->stored1;
            const t_jrgba &foot = st == PRESET_CLICKED  ? x->clicked2
                                  : st == PRESET_ACTIVE ? x->active2
                                                        : x->stored2;
            // Runs from the bubble's top edge to its foot, so each bubble is shaded over its own
            // height and not across the box.
            t_jpattern *p = jgraphics_pattern_create_linear(0, b.y, 0, b.y + b.height);
            jgraphics_pattern_add_color_stop_rgba(p, 0, top.red, top.green, top.blue, top.alpha);
            jgraphics_pattern_add_color_stop_rgba(p, 1, foot.red, foot.green, foot.blue,
                                                  foot.alpha);
            jgraphics_set_source(g, p);
            jgraphics_pattern_destroy(p);
        }
        jgraphics_fill(g);
        if (n == x->hover) {
            jgraphics_ellipse(g, b.x - 1, b.y - 1, b.width + 2, b.height + 2);
            jgraphics_set_source_jrgba(g, &x->circlecolor);
            jgraphics_set_line_width(g, (double)x->spacing);
            jgraphics_stroke(g);
            // Remembered for the caption, which waits until the loop is over so that later bubbles
            // do not cover it.
            hovered = b;
            hover = true;
        }
    }
    if (hover && x->showtrack)
        runonly_caption(x, g, x->hover, hovered, box);
}

// Registered in the run-only program alone; the main program's paint fills its own background.
void preset_getdrawparams(t_jpreset *x, object *, t_jboxdrawparams *p)
{
    p->d_cornersize = 8;
    p->d_borderthickness = 2;
    p->d_bordercolor = x->bordercolor;
    p->d_boxfillcolor = x->bgcolor;
}

void preset_paint(t_jpreset *x, object *view)
{
    t_jgraphics *g = view ? (t_jgraphics *)patcherview_get_jgraphics(view) : nullptr;
    if (g && kiv_isrunonly())
        runonly_paint(x, g);
    else if (g)
        jpreset_paint(x, g, view ? patcherview_get_locked(view) : 0);
}

// A test and tool entry: paints into the given context as a locked or
// unlocked view would show the box.
void preset_paintto(t_jpreset *x, t_jgraphics *g, long locked)
{
    if (g && kiv_isrunonly())
        runonly_paint(x, g);
    else if (g)
        jpreset_paint(x, g, locked);
}

long preset_getstate_msg(t_jpreset *x, long n) { return jpreset_getstate(x, n); }
long preset_pt2index_msg(t_jpreset *x, t_pt pt) { return jpreset_pt2index(x, pt); }

// The box dictionary of a box made from typed text: the rectangle from the
// numbers given (x, y, width, height; 100 by 40 when not given).
void preset_stdargs(t_dictionary *d, symbol *, long argc, atom *argv)
{
    const double fallback[4] = {0, 0, 100, 40};
    atom r[4];
    for (long i = 0; i < 4; i++) {
        // Each number falls back on its own, so typing "10 20" gives the rectangle 10, 20, 100,
        // 40. An atom that is not a number uses the fallback for its place.
        bool given = i < argc &&
                     (atom_gettype(argv + i) == ATOM_LONG || atom_gettype(argv + i) == ATOM_FLOAT);
        atom_setfloat(r + i, given ? atom_getfloat(argv + i) : fallback[i]);
    }
    dictionary_appendatoms(d, _sym_patching_rect, 4, r);
    // Layout values for a newly typed box. In the main program the margin and spacing reach
    // obsolete_set and change nothing, so the values from preset_new stay in force there.
    dictionary_appendlong(d, _sym_bubblesize, 8);
    dictionary_appendlong(d, _sym_margin, 4);
    dictionary_appendlong(d, _sym_spacing, 2);
}

// ---- Assistance, lifecycle ----

void preset_assist(t_jpreset *, void *, long kind, long n, char *out)
{
    // Outlet texts from left to right, the reverse of the order in which preset_new creates the
    // outlets. Reordering one means reordering the other.
    static const char *const outlets[] = {
        "Connect to Objects to Include in a Preset", "Preset Number When Recalled",
        "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    if (!out)
        return;
    const char *text = "";
    if (kind == 1 && n == 0)
        text = "Store or Recall Presets";
    else if (kind == 2 && n >= 0 && n < 4)
        text = outlets[n];
    // The caller's buffer must hold 512 characters. An unknown inlet or outlet gives the
    // translated empty text.
    snprintf(out, 512, "%s", str_tr(text));
}

struct t_vpreset {
    object ob;
    SlotList *slots;
};

// Builds the box from its dictionary. Defaults come first, then slots waiting in a collector, then
// the saved attributes over both. The order counts, because attribute setters write into fields
// and slots that must already exist.
void *preset_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_jpreset *)object_alloc(g_preset_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0x1004f, argc, argv);
    // The box is its own object, which lets store_wholepatcher recognise this box when it meets it
    // in the patcher.
    x->box.b_object = &x->box.b_ob;
    // Outlets are created from right to left, so this first one is the rightmost.
    x->stored_out = (outlet *)outlet_new(x, nullptr);
    x->exclude_out = (outlet *)outlet_new(x, "preset");
    x->recalled_out = (outlet *)outlet_new(x, nullptr);
    x->include_out = (outlet *)outlet_new(x, "preset");
    x->storagename = _sym_nothing;
    x->filetype = _sym_nothing;
    x->margin = 4;
    x->spacing = 4;
    x->bubblesize = 8;
    x->embed = 1;
    x->bgcolor = t_jrgba{.94, .94, .94, 1.};
    x->textcolor = t_jrgba{.5, .5, .5, 1.};
    x->stored1 = t_jrgba{.412, .412, .412, 1.};
    x->active1 = t_jrgba{.79, .83, 1., 1.};
    x->emptycolor = t_jrgba{.83, .83, .83, 1.};
    // The run-only look has its own layout and shading. These are set before the dictionary is
    // processed, so that saved values still win.
    if (kiv_isrunonly()) {
        x->margin = 3;
        x->spacing = 3;
        x->bubblesize = 9;
        x->showtrack = 1;
        x->bordercolor = t_jrgba{.5, .5, .5, 1.};
        x->circlecolor = t_jrgba{.2, .2, .2, .8};
        x->stored1 = t_jrgba{.8, .8, .8, 1.};
        x->stored2 = t_jrgba{.41, .41, .41, 1.};
        x->active2 = t_jrgba{.55, .568, .82, 1.};
        x->clicked1 = t_jrgba{.68, .937, .658, 1.};
        x->clicked2 = t_jrgba{.576, .733, .514, 1.};
    }
    // A collector bound to this symbol has gathered old-format slots for the box about to be made.
    // The class check matters because other objects may be bound there too.
    object *bound = _sym_pound_X->thing;
    if (bound && object_class(bound) == g_vpreset_class) {
        auto *v = (t_vpreset *)bound;
        x->slots = v->slots;
        // The list changes owner here. Without this reset vpreset_free would free the slots that
        // the new box has just taken.
        v->slots = nullptr;
        _sym_pound_X->thing = nullptr;
        object_free(v);
        x->olddata = 1;
    }
    // Needed before attributes are processed: the "preset_data" setter passes this list straight
    // to slots_grow.
    if (!x->slots)
        x->slots = new SlotList;
    attr_dictionary_process(x, d);
    // Interaction state starts clean after the attributes have been applied, so a loaded box shows
    // no slot as current until one is recalled.
    x->current = x->pressed = x->hover = 0;
    x->recalling = x->storepending = 0;
    jbox_ready(&x->box);
    return x;
}

void preset_free(t_jpreset *x)
{
    // Detaches here and does not call unbind_storage, which would also clear the slots and ask for
    // a redraw of a box that is going away.
    if (x->storage) {
        object *patcher = preset_patcher(x);
        if (object *box = patcher ? jpatcher_getnamedbox(patcher, x->storagename) : nullptr)
            object_detach_byptr(x, box);
        x->storage = nullptr;
    }
    slots_free(x->slots);
    x->slots = nullptr;
    jbox_free(&x->box);
}

// ---- The old-format collector ----

void *vpreset_create()
{
    auto *x = (t_vpreset *)object_alloc(g_vpreset_class);
    if (!x)
        return nullptr;
    x->slots = new SlotList;
    _sym_pound_X->thing = &x->ob;
    return x;
}

void vpreset_free(t_vpreset *x)
{
    // Unbinds only if the symbol still points to this collector, since a newer one may have taken
    // its place.
    if (_sym_pound_X->thing == &x->ob)
        _sym_pound_X->thing = nullptr;
    slots_free(x->slots);
}

// Takes a slot number, a flag and then a stretch of old-format atoms. Repeated calls for a slot
// add to it, so a long slot can arrive in pieces and a record may run across two calls; parsing
// waits for from_oldformat.
void vpreset_append(t_vpreset *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_LONG)
        return;
    long n = (long)atom_getlong(argv);
    if (n < 1 || n > kMaxSlot || !slots_grow(x->slots, n))
        return;
    t_preobj *s = (*x->slots)[(size_t)n - 1];
    s->stored = 1;
    s->oldflag = (char)atom_getlong(argv + 1);
    if (!preobj_hascontents(s))
        atomarray_setatoms(s->contents, argc - 2, argv + 2);
    else
        atomarray_appendatoms(s->contents, argc - 2, argv + 2);
}

// ---- Registration ----

using uiclass::add_attr;

// Registers a colour as four doubles at the given offset, along with its label, its default as
// text and a mark to save it with the patcher.
void add_colour(kivclass *c, const char *name, long offset, const char *label, const char *legacy)
{
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr,
                                      as_method(jgraphics_attr_setrgba), 0, offset));
    class_attr_addattr_parse(c, sym(name), "default", _sym_float64, 0, legacy);
    class_attr_addattr_parse(c, sym(name), "label", _sym_symbol, 0, label);
    class_attr_addattr_parse(c, sym(name), "category", _sym_symbol, 0, "Color");
    class_attr_addattr_parse(c, sym(name), "style", _sym_symbol, 0, "rgba");
    class_attr_addattr_parse(c, sym(name), "save", _sym_long, 0, "1");
}

long bubblesize_set(t_jpreset *x, void *, long argc, atom *argv)
{
    if (argc > 0)
        x->bubblesize = std::max(2L, (long)atom_getlong(argv));
    redraw(x);
    return 0;
}

// Accepts a value and drops it, so that old files naming these attributes load without changing
// how the box looks.
long obsolete_set(t_jpreset *, void *, long, atom *) { return 0; }

// One setter for margin, spacing and showtrack, told apart by the attribute's own name. Negative
// sizes become 0, and any nonzero showtrack becomes 1. An added attribute needs its own branch
// here, or setting it would store nothing.
long clipped_set(t_jpreset *x, void *attr, long argc, atom *argv)
{
    symbol *name = (symbol *)object_method(attr, _sym_getname);
    if (argc > 0 && argv) {
        long v = (long)atom_getlong(argv);
        if (name == _sym_margin)
            x->margin = std::max(0L, v);
        else if (name == _sym_spacing)
            x->spacing = std::max(0L, v);
        else if (name == gensym("showtrack"))
            x->showtrack = v != 0;
    }
    // A change of showtrack asks for no redraw and shows the next time the box is painted.
    if (name != gensym("showtrack"))
        redraw(x);
    return 0;
}

void add_number(kivclass *c, const char *name, symbol *type, long offset, const char *label,
                const char *deflt)
{
    add_attr(c, attr_offset_new(name, type, 0, nullptr, as_method(clipped_set), offset));
    class_attr_addattr_parse(c, sym(name), "label", _sym_symbol, 0, label);
    class_attr_addattr_parse(c, sym(name), "category", _sym_symbol, 0, "Appearance");
    class_attr_addattr_parse(c, sym(name), "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, sym(name), "default", type, 0, deflt);
}

// The run-only program's appearance attributes, where the main program
// keeps only their names for old files.
void add_runonly_look(kivclass *c)
{
    add_number(c, "showtrack", _sym_char, (long)offsetof(t_jpreset, showtrack),
               "Show Preset Number", "1");
    class_attr_addattr_parse(c, sym("showtrack"), "style", _sym_symbol, 0, "onoff");
    add_number(c, "margin", _sym_long, (long)offsetof(t_jpreset, margin), "Margin", "3");
    add_number(c, "spacing", _sym_long, (long)offsetof(t_jpreset, spacing), "Bubble Spacing", "3");
    struct Colour {
        const char *name, *label, *deflt;
        long offset;
    } colours[] = {
        {"bordercolor", "Border Color", "0.5 0.5 0.5 1.", (long)offsetof(t_jpreset, bordercolor)},
        {"circlecolor", "Circle Color", "0.2 0.2 0.2 0.8", (long)offsetof(t_jpreset, circlecolor)},
        {"stored2", "Stored Preset Color 2", ".41 .41 .41 1.", (long)offsetof(t_jpreset, stored2)},
        {"active2", "Active Preset Color 2", ".55 .568 .82 1.", (long)offsetof(t_jpreset, active2)},
        {"clicked1", "Clicked Preset Color 1", ".68 .937 .658 1.",
         (long)offsetof(t_jpreset, clicked1)},
        {"clicked2", "Clicked Preset Color 2", ".576 .733 .514 1.",
         (long)offsetof(t_jpreset, clicked2)},
    };
    for (const Colour &k : colours)
        add_colour(c, k.name, k.offset, k.label, k.deflt);
    class_addmethod(c, as_method(preset_getdrawparams), "getdrawparams", ATOM_CANT, 0);
}

}  // namespace

KIV_EXPORT void *vpreset_new(symbol *, long, atom *)
{
    // The legacy creation entry reaches here without a lookup by name.
    if (!g_vpreset_class)
        jpreset_initclass();
    return vpreset_create();
}

void jpreset_initclass(void)
{
    // g_preset_class is assigned as the last step below, so this test passes over a finished
    // registration only, and vpreset_new may call here freely.
    if (g_preset_class)
        return;
    // Registered ahead of the other two, as both the box and the collector create slots of this
    // class.
    g_preobj_class =
        class_new("preobj", nullptr, as_method(preobj_free), sizeof(t_preobj), nullptr, 0);
    g_vpreset_class = class_new("vpreset", as_method(vpreset_new), as_method(vpreset_free),
                                sizeof(t_vpreset), nullptr, ATOM_GIMME, 0);
    if (g_vpreset_class)
        class_addmethod(g_vpreset_class, as_method(vpreset_append), "append", ATOM_GIMME, 0);

    kivclass *c = class_new("preset", as_method(preset_new), as_method(preset_free),
                            sizeof(t_jpreset), nullptr, ATOM_GIMME, 0);
    if (!c || !g_preobj_class)
        return;
    // Makes the class constructor receive the box dictionary that preset_new requires as its
    // argument.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"int", as_method(preset_int_msg), ATOM_LONG},
        {"float", as_method(preset_float_msg), ATOM_FLOAT},
        {"bang", as_method(preset_bang), ATOM_NONE},
        {"list", as_method(preset_list), ATOM_GIMME},
        {"store", as_method(preset_storemsg), ATOM_LONG},
        {"clear", as_method(preset_clearmsg), ATOM_LONG},
        {"clearall", as_method(preset_clearall), ATOM_NONE},
        {"read", as_method(preset_file), ATOM_GIMME},
        {"write", as_method(preset_file), ATOM_GIMME},
        {"name", as_method(preset_name), ATOM_DEFSYM},
        {"loadbang", as_method(preset_loadbang), ATOM_CANT},
        {"jsave", as_method(preset_jsave), ATOM_CANT},
        {"stdargs", as_method(preset_stdargs), ATOM_CANT},
        {"notify", as_method(preset_notify), ATOM_CANT},
        {"paint", as_method(preset_paint), ATOM_CANT},
        {"paintto", as_method(preset_paintto), ATOM_CANT},
        {"getstate", as_method(preset_getstate_msg), ATOM_CANT},
        {"pt2index", as_method(preset_pt2index_msg), ATOM_CANT},
        {"mousedown", as_method(preset_mousedown), ATOM_CANT},
        {"mouseup", as_method(preset_mouseup), ATOM_CANT},
        {"mousemove", as_method(preset_mousemove), ATOM_CANT},
        {"mouseleave", as_method(preset_mouseleave), ATOM_CANT},
        {"assist", as_method(preset_assist), ATOM_CANT},
    };
    class_addmethods(c, messages);

    add_attr(c, attr_offset_new("embed", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_jpreset, embed)));
    class_attr_addattr_parse(c, _sym_embed, "label", _sym_symbol, 0, "Save Preset in Patcher");
    class_attr_addattr_parse(c, _sym_embed, "category", _sym_symbol, 0, "Behavior");
    class_attr_addattr_parse(c, _sym_embed, "style", _sym_symbol, 0, "onoff");
    class_attr_addattr_parse(c, _sym_embed, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, _sym_embed, "default", _sym_long, 0, "1");
    add_attr(c, attr_offset_new("bubblesize", _sym_long, 0, nullptr, as_method(bubblesize_set),
                                (long)offsetof(t_jpreset, bubblesize)));
    class_attr_addattr_parse(c, _sym_bubblesize, "label", _sym_symbol, 0, "Slot Size");
    class_attr_addattr_parse(c, _sym_bubblesize, "category", _sym_symbol, 0, "Appearance");
    class_attr_addattr_parse(c, _sym_bubblesize, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, _sym_bubblesize, "default", _sym_long, 0, "8");
    add_colour(c, "bgcolor", (long)offsetof(t_jpreset, bgcolor), "Background Color",
               ".94 .94 .94 1.");
    add_colour(c, "textcolor", (long)offsetof(t_jpreset, textcolor), "Text Color", ".5 .5 .5 1.");
    add_colour(c, "stored1", (long)offsetof(t_jpreset, stored1), "Stored Color",
               ".412 .412 .412 1.");
    add_colour(c, "active1", (long)offsetof(t_jpreset, active1), "Active Color", ".79 .83 1. 1.");
    add_colour(c, "emptycolor", (long)offsetof(t_jpreset, emptycolor), "Empty Color",
               ".83 .83 .83 1.");
    // The offset serves for reading the name; setting goes through storage_set, which leaves
    // storagename alone until bind_storage has found the box.
    add_attr(c, attr_offset_new("pattrstorage", _sym_symbol, 0, nullptr, as_method(storage_set),
                                (long)offsetof(t_jpreset, storagename)));
    class_attr_addattr_parse(c, _sym_pattrstorage, "label", _sym_symbol, 0, "Pattrstorage");
    add_attr(c, attribute_new("preset_data", _sym_atom, 0, as_method(preset_data_get),
                              as_method(preset_data_set)));
    class_attr_addattr_parse(c, _sym_preset_data, "invisible", _sym_long, 0, "1");
    if (kiv_isrunonly()) {
        add_runonly_look(c);
    } else {
        // In the main program these names stay known but hidden, with a setter that ignores its
        // value, so margin and spacing keep the values given by preset_new.
        for (const char *name : {"active2", "bordercolor", "circlecolor", "clicked1", "clicked2",
                                 "margin", "showtrack", "spacing", "stored2"}) {
            add_attr(c, attribute_new(name, _sym_atom, 0, nullptr, as_method(obsolete_set)));
            class_attr_addattr_parse(c, sym(name), "invisible", _sym_long, 0, "1");
        }
    }
    class_register(_sym_box, c);
    g_preset_class = c;
}

// ---- The run-only program's bubble rules ----
// The grid its slots are laid out in, the slot under the pointer, each
// slot's display state and where the hover caption of a bubble goes: plain
// geometry, shared by the box's paint and mouse handlers and its tests.

KIV_EXPORT void preset_grid(double w, double h, long bubblesize, long spacing, long margin,
                            t_preset_grid *g)
{
    g->bubblesize = std::max(2L, bubblesize);
    g->margin = std::max(0L, margin);
    g->cell = g->bubblesize + std::max(0L, spacing);
    g->columns = std::max(0L, (long)((w - g->margin) / g->cell));
    g->rows = std::max(0L, (long)((h - g->margin) / g->cell));
}

KIV_EXPORT void preset_bubblerect(const t_preset_grid *g, long s, t_rect *r)
{
    // At least one column for the division, since a grid with none can still be passed in. With 8
    // columns, a cell of 12 and margin 3, slot 10 is in column 1, row 1, at (15, 15).
    long columns = std::max(1L, g->columns);
    long col = (s - 1) % columns, row = (s - 1) / columns;
    *r = {(double)(col * g->cell + g->margin), (double)(row * g->cell + g->margin),
          (double)g->bubblesize, (double)g->bubblesize};
}

KIV_EXPORT long preset_pointtoslot(const t_preset_grid *g, double x, double y)
{
    // A grid without cells has no slot to offer, and the clamping below would otherwise work with
    // a highest index of -1.
    if (g->columns < 1 || g->rows < 1)
        return 0;
    double cx = (x - g->margin) / g->cell;
    // Clamped to the last column, and likewise for rows: with margin 3, a cell of 12 and 8
    // columns, x = 200 gives 16.4, cut to 7, so column 8.
    long column = cx <= 0 ? 1 : (long)std::min(cx, (double)(g->columns - 1)) + 1;
    double cy = (y - g->margin) / g->cell;
    if (cy <= 0)
        return column;
    return column + g->columns * (long)std::min(cy, (double)(g->rows - 1));
}

// For a stored slot pressed wins over current, and current over plain stored. An empty slot shows
// as clicked only while a store to it is pending.
KIV_EXPORT long preset_slotstate(long s, long stored, long pressed, long current, long storing)
{
    if (stored)
        return s == pressed ? PRESET_CLICKED : s == current ? PRESET_ACTIVE : PRESET_STORED;
    return storing && s == pressed ? PRESET_CLICKED : PRESET_EMPTY;
}

KIV_EXPORT void preset_captionrect(const t_rect *b, double tw, double th, double w, double h,
                                   long spacing, t_rect *r, long *ellipsis)
{
    double size = b->width;
    *ellipsis = 0;
    // The caption's top is the bubble's, moved up so that the text ends at
    // the box's foot.
    auto top = [&](double height) { return std::min(b->y, h - height); };
    // Roomy enough to write the caption in the bubble itself.
    if (size > tw + 1 && size > th + 2) {
        *r = *b;
        return;
    }
    if (tw < size && th < size) {
        // A tight fit moves to a square beside the bubble, on the left if the right would pass the
        // box's edge.
        double x = b->x + size + tw + 5 > w - 2 ? b->x - size - spacing : b->x + size + spacing;
        *r = {x, top(size), size, size};
        return;
    }
    *ellipsis = 1;
    // With a bubble of 9 at (87, 3), spacing 3 and text 30 by 12 in a box of 100 by 40, the right
    // side would need 131 of 98, so the caption goes left to 87 - 30 - 3 = 54. Its height is the
    // larger of 12 and 9, and its top stays at 3.
    double right = b->x + size;
    double height = std::max(th, size);
    double x = right + tw + 5 > w - 2 ? b->x - tw - spacing : right + spacing;
    double width = tw;
    // Neither side holds the full text, so the caption takes the wider side and is narrowed to
    // what is there, with 2 units kept free at the box's edge. The ellipsis flag set above lets
    // the text be cut.
    if (x < 5) {
        if (w - right > b->x) {
            x = right + spacing;
            width = w - 2 - x;
        } else {
            x = 2;
            width = b->x - 2 - spacing;
        }
    }
    *r = {x, top(height), width, height};
}
