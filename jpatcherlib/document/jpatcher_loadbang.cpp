// Loadbang of a patcher: its boxes hear "loadbang" in three passes (preset
// boxes, then every other class but the load-reacting ones, then
// "loadbang", "loadmess" and "patcherargs"), each pass from the back of the
// box list to the front, once per service of the low-priority queue; and
// the walk that reaches nested patchers innermost first. A box freed during
// a pass is skipped. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_services.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/defer.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <unordered_map>
#include <vector>

namespace {

// The boxes of a pass; jpatcher_unlinkbox takes a freed box out of every
// walk under way, leaving null where it stood. Where each box stands is
// found only once a box goes: most walks lose none, and a patcher holds
// tens of thousands of boxes.
struct BoxWalk {
    std::vector<object *> order;
    std::unordered_multimap<object *, size_t> where;

    void forget(object *box)
    {
        if (where.empty())
            for (size_t i = 0; i < order.size(); i++)
                if (order[i])
                    where.emplace(order[i], i);
        auto [from, to] = where.equal_range(box);
        for (auto it = from; it != to; ++it)
            order[it->second] = nullptr;
        where.erase(from, to);
    }
};
std::vector<BoxWalk *> g_walks;

int pass_of(object *box)
{
    const jpatcher_symbols &S = jpatcher_syms();
    object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
    symbol *name = o ? object_classname(o) : nullptr;
    if (name == _sym_preset)
        return 0;
    if (name == _sym_loadbang || name == S.loadmess || name == S.patcherargs)
        return 2;
    return 1;
}

// What zgetfn answers for one message and the objects of the class asked
// last. A walk asks every box, and the object in it, twice, and most boxes
// of a patcher are of a few classes: the answer stands while the class's
// objects have no methods of their own and the send generation, which
// every change of a class's messages raises, reads as it did.
class MethodMemo
{
public:
    explicit MethodMemo(symbol *message) : message_(message) {}

    bool answers(object *x)
    {
        if (!atom_objectvalid(x))
            return zgetfn(x, message_) != nullptr;
        kivclass *c = object_class_inline(x);
        if (c && (c->flags & CLASS_FLAG_OBJECT_METHODS))
            return zgetfn(x, message_) != nullptr;
        const uint64_t generation = send_generation();
        if (c != class_ || generation != generation_ || !class_) {
            class_ = c;
            generation_ = generation;
            found_ = zgetfn(x, message_) != nullptr;
        }
        return found_;
    }

private:
    symbol *message_;
    kivclass *class_ = nullptr;
    uint64_t generation_ = 0;
    bool found_ = false;
};

// A message's memos for the boxes and for the objects in them.
struct SendMemo {
    explicit SendMemo(symbol *sent) : message(sent), box(sent), inside(sent) {}
    symbol *message;
    MethodMemo box, inside;
};

void send_to_box(object *box, SendMemo &memo)
{
    if (memo.box.answers(box)) {
        object_method(box, memo.message);
        return;
    }
    object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr;
    if (o && o != box && memo.inside.answers(o))
        object_method(o, memo.message);
}

}  // namespace

void jpatcher_walk_forget(object *box)
{
    for (BoxWalk *w : g_walks)
        w->forget(box);
}

void jpatcher_loadbang(jpatcher_record *p)
{
    const jpatcher_symbols &S = jpatcher_syms();
    // The patcher's serial starts below every value of the counter, so the
    // first loadbang of a run is never taken for a repeat.
    long serial = sched_serialno();
    if (serial == p->loadbang_serial)
        return;
    p->loadbang_serial = serial;
    object *patcher = &p->ob;
    for (const char *note : {"loadbang_start", "loadbang_parameter", "loadbang_pattr"})
        object_notify(patcher, gensym(note), nullptr);
    for (object *box : jpatcher_items(p->boxes))
        if (jbox_isbox(box))
            jbox_frozen_settle((t_jbox *)box);
    BoxWalk walk;
    walk.order = jpatcher_items(p->boxes);
    g_walks.push_back(&walk);
    static const char *const kBefore[3] = {nullptr, "loadbang_internal", "loadbang_loadbang"};
    SendMemo loadbang(_sym_loadbang);
    for (int pass = 0; pass < 3; pass++) {
        if (kBefore[pass])
            object_notify(patcher, gensym(kBefore[pass]), nullptr);
        for (object *box : walk.order)
            if (box && pass_of(box) == pass)
                send_to_box(box, loadbang);
    }
    object_notify(patcher, gensym("loadbang_end"), nullptr);
    jpatcher_snapshot_loadrestore(patcher);
    object_notify(patcher, S.aftersnapshotrestore, nullptr);
    SendMemo restored(S.aftersnapshotrestore);
    for (object *box : walk.order)
        if (box)
            send_to_box(box, restored);
    g_walks.pop_back();
}

KIV_EXPORT void loadbang_patcher(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    std::vector<object *> subs;
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
        long index = 0;
        while (object *sub = object_subpatcher(o, &index, nullptr))
            if (sub != patcher && jpatcher_cast(sub))
                subs.push_back(sub);
    }
    for (object *sub : subs)
        loadbang_patcher(sub);
    typedmess(patcher, _sym_loadbang, 0, nullptr);
}

KIV_EXPORT void jpatcher_dopupdate(symbol *filename)
{
    if (!filename || filename == _sym_nothing)
        return;
    // Every patcher, nested ones included, is in the patcher-id table; an
    // update may free patchers, so the walk takes each by its id.
    for (symbol *id : jpatcher_allids()) {
        jpatcher_record *p = jpatcher_cast(jpatcher_frompatcherid(id));
        if (!p)
            continue;
        for (object *box : jpatcher_items(p->boxes)) {
            if (jpatcher_cast(jpatcher_frompatcherid(id)) != p)
                break;
            // An earlier update may have freed this box: only a box still in
            // the list is looked at.
            if (linklist_objptr2index(p->boxes, box) < 0 || !jbox_isbox(box))
                continue;
            object *o = jbox_get_object(box);
            long index = 0;
            while (object *sub = o ? object_subpatcher(o, &index, nullptr) : nullptr) {
                jpatcher_record *q = jpatcher_cast(sub);
                if (!q || q == p || q->filename != filename)
                    continue;
                if (zgetfn(o, _sym_pupdate))
                    object_method(o, _sym_pupdate, box, sub);
                // The update replaced the object: its sub-patchers are gone.
                if (jbox_get_object(box) != o)
                    break;
            }
        }
    }
}
