// Change notification of a patcher: what happens to its boxes, cords and
// itself reaches the patcher's clients (its views among them) as the name
// of the change with the object it concerns. Notifications made on the main
// thread are delivered at once, or held while a bulk bracket is open and
// then delivered once each, in the order first made. Notifications from
// other threads are deferred to the main thread.

#include "jpatcherlib/document/cordorder.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/commonsyms.h"
#include "core/internal/callcast.h"

#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The kinds a note can hold, by the number kept in its name's low bits.
symbol *note_kind(uintptr_t k)
{
    return k == 0 ? _sym_boxnotify : k == 1 ? _sym_linenotify : _sym_patchernotify;
}

// The note of (kind, what, about); false for a kind it cannot hold.
bool note_make(symbol *kind, symbol *what, object *about, jpatcher_note *n)
{
    static_assert(alignof(symbol) >= 4, "two low bits of a symbol's address are free");
    uintptr_t k = kind == _sym_boxnotify ? 0 : kind == _sym_linenotify ? 1 : 2;
    if (note_kind(k) != kind)
        return false;
    *n = {(uintptr_t)what | k, about};
    return true;
}

symbol *note_what(const jpatcher_note &n) { return (symbol *)(n.what_kind & ~(uintptr_t)3); }

size_t note_hash(const jpatcher_note &n)
{
    uint64_t h = (uint64_t)(uintptr_t)n.about ^ ((uint64_t)n.what_kind * 0x9E3779B97F4A7C15u);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return (size_t)(h ^ (h >> 32));
}

// The slot of n in the table: the one holding it, or the free one where it
// goes.
uint32_t &note_slot(std::vector<uint32_t> &slots, const std::vector<jpatcher_note> &held,
                    const jpatcher_note &n)
{
    const size_t mask = slots.size() - 1;
    for (size_t at = note_hash(n) & mask;; at = (at + 1) & mask)
        if (!slots[at] || held[slots[at] - 1] == n)
            return slots[at];
}

// Sizes the table for the held notes and one more (at most half full) and
// enters them all when it has to grow or after notes were taken out.
void index_notes(std::vector<uint32_t> &slots, const std::vector<jpatcher_note> &held, bool rebuild)
{
    size_t size = slots.size() < 64 ? 64 : slots.size();
    while (size < 2 * (held.size() + 1))
        size *= 2;
    if (!rebuild && size == slots.size())
        return;
    slots.assign(size, 0);
    for (size_t i = 0; i < held.size(); i++)
        note_slot(slots, held, held[i]) = (uint32_t)(i + 1);
}

// Holds n unless it is held already.
void hold(jpatcher_record *p, const jpatcher_note &n)
{
    if (!p->deferred) {
        p->deferred = new std::vector<jpatcher_note>();
        p->deferred_seen = new std::vector<uint32_t>();
    }
    index_notes(*p->deferred_seen, *p->deferred, false);
    uint32_t &slot = note_slot(*p->deferred_seen, *p->deferred, n);
    if (!slot) {
        p->deferred->push_back(n);
        slot = (uint32_t)p->deferred->size();
    }
}

// Whether n is held.
bool holds(jpatcher_record *p, const jpatcher_note &n)
{
    if (!p->deferred || p->deferred->empty())
        return false;
    index_notes(*p->deferred_seen, *p->deferred, false);
    return note_slot(*p->deferred_seen, *p->deferred, n) != 0;
}

void drop(jpatcher_record *p, const jpatcher_note &n)
{
    auto &v = *p->deferred;
    v.erase(std::remove(v.begin(), v.end(), n), v.end());
    index_notes(*p->deferred_seen, v, true);
}

void deliver(object *patcher, symbol *kind, symbol *what, object *about)
{
    object_notify(patcher, what, about);
    if (jpatcher_record *p = jpatcher_cast(patcher))
        jpatcher_forwardtoviews(p, kind, what, about);
}

// The deferred form: the patcher, then (what, about) as atoms.
void deliver_deferred(object *patcher, symbol *, short argc, atom *argv)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || argc < 3)
        return;
    jpatcher_notifyviews(patcher, atom_getsym(argv), atom_getsym(argv + 1),
                         (object *)atom_getobj(argv + 2));
}

}  // namespace

void jpatcher_notifyviews(object *patcher, symbol *kind, symbol *what, object *about)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p) {
        if (patcher)
            object_notify(patcher, what, about);
        return;
    }
    if (!systhread_ismainthread()) {
        atom a[3];
        atom_setsym(a, kind);
        atom_setsym(a + 1, what);
        atom_setobj(a + 2, about);
        defer(patcher, as_method(deliver_deferred), nullptr, 3, a);
        return;
    }
    // An object that goes away is announced at once, and nothing held about
    // it is delivered later.
    if (what == _sym_free) {
        jpatcher_forget(p, about);
        // Inside a bulk update the object may still be touched on its way
        // out (the views hearing of it close its text editor, which sizes
        // the box): its own "free", held as a mark, keeps what is said of it
        // from now on from the update's end, when it is gone. The mark
        // itself is never delivered.
        jpatcher_note gone;
        if (p->bulk > 0 && note_make(kind, what, about, &gone))
            hold(p, gone);
        // A box that goes takes its cords with it, so no cord is left
        // plugged into freed memory.
        if (kind == _sym_boxnotify)
            jpatcher_freeconnectedlines(patcher, about);
        deliver(patcher, kind, what, about);
        return;
    }
    jpatcher_note n;
    if (p->bulk > 0 && note_make(kind, what, about, &n)) {
        jpatcher_note gone;
        note_make(kind, _sym_free, about, &gone);
        if (holds(p, gone)) {
            // A new object made where a freed one was is another object.
            if (what != _sym_newobject)
                return;
            drop(p, gone);
        }
        // A box moved inside a bulk update is marked; its cords hear of it
        // once, when the update finishes.
        if (kind == _sym_boxnotify && what == _sym_patching_rect && p->markmask)
            jpatcher_box_settemp(patcher, about, 1);
        hold(p, n);
        return;
    }
    deliver(patcher, kind, what, about);
    // A cord is drawn between its boxes' places: when one box moves on its
    // own, its cords hear it at once (inside a bulk update, at its end).
    if (kind == _sym_boxnotify && what == _sym_patching_rect && p->lines)
        for (object *line : jpatcher_cordsof(p, about))
            jpatcher_linenotify(patcher, line, _sym_linechanged);
}

void jpatcher_forget(jpatcher_record *p, object *about)
{
    if (!p || !p->deferred)
        return;
    auto &v = *p->deferred;
    // The mark of an object gone stays: it is what keeps later notes out.
    auto gone = std::remove_if(v.begin(), v.end(), [&](const jpatcher_note &m) {
        return m.about == about && note_what(m) != _sym_free;
    });
    if (gone == v.end())
        return;
    v.erase(gone, v.end());
    index_notes(*p->deferred_seen, v, true);
}

KIV_EXPORT void jpatcher_bulkbegin(object *patcher)
{
    if (jpatcher_record *p = jpatcher_cast(patcher))
        p->bulk++;
}

KIV_EXPORT void jpatcher_bulkend(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || p->bulk <= 0 || --p->bulk > 0)
        return;
    cordorder_flush(patcher);
    if (!p->deferred)
        return;
    std::vector<jpatcher_note> held;
    held.swap(*p->deferred);
    // The table goes too: a load leaves the patcher without its held notes.
    std::vector<uint32_t>().swap(*p->deferred_seen);
    for (const jpatcher_note &n : held)
        if (note_what(n) != _sym_free)
            deliver(patcher, note_kind(n.what_kind & 3), note_what(n), n.about);
}
