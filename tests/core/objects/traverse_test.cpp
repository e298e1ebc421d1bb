// Patcher traversal: kinds of object, the sub-patchers an object holds, and
// the visit of every patcher reachable from the open windows, each once.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

void *new_nothing() { return nullptr; }

// A box holding one patcher, answering "subpatcher" directly or with a
// result atom.
struct holder {
    object ob;
    object *inner;
};

object *holder_subpatcher(holder *x, long index, void *) { return index == 0 ? x->inner : nullptr; }

long holder_subpatcher_gimmeback(holder *x, symbol *, long argc, atom *argv, atom *result)
{
    if (argc == 1 && atom_getlong(argv) == 0)
        atom_setobj(result, x->inner);
    return 0;
}

kivclass *holder_class(bool gimmeback)
{
    kivclass *c = class_new(unique_name(gimmeback ? "holder.back" : "holder").c_str(),
                            as_method(new_nothing), nullptr, sizeof(holder), nullptr, 0);
    if (gimmeback)
        class_addmethod(c, as_method(holder_subpatcher_gimmeback), "subpatcher", ATOM_GIMMEBACK, 0);
    else
        class_addmethod(c, as_method(holder_subpatcher), "subpatcher", ATOM_CANT, 0);
    return c;
}

holder *make_holder(kivclass *c, object *inner)
{
    holder *h = (holder *)object_alloc(c);
    h->inner = inner;
    return h;
}

// The windows: the window class "jwind" iterates over the patchers shown.
std::vector<object *> g_windows;

void *jwind_iterate(method fn, void *state)
{
    typedef void *(*per_window)(object *, void *);
    for (object *w : g_windows)
        reinterpret_cast<per_window>(reinterpret_cast<void (*)(void)>(fn))(w, state);
    return nullptr;
}

void make_window_class()
{
    kivclass *c = class_new("jwind", as_method(new_nothing), nullptr, sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(jwind_iterate), "iterate", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
}

struct visit {
    std::vector<object *> seen;
    object *stop_at = nullptr;
};

long record_visit(object *patcher, visit *v)
{
    v->seen.push_back(patcher);
    return patcher == v->stop_at;
}

std::vector<object *> visit_all(object *stop_at = nullptr)
{
    visit v;
    v.stop_at = stop_at;
    patcher_eachdo(as_method(record_visit), &v);
    return v.seen;
}

object *new_patcher() { return vpatcher_new(10, 20, 110, 220); }

}  // namespace

TEST(Traverse, KindsOfObjectFollowTheClassName)
{
    object *p = new_patcher();
    ASSERT_NE(p, nullptr);
    object *plain = object_alloc(holder_class(false));
    struct Case {
        object *x;
        long patcher;
    } cases[] = {{p, 1}, {plain, 0}, {nullptr, 0}};
    for (const Case &k : cases) {
        EXPECT_EQ(ispatcher(k.x), k.patcher);
        EXPECT_EQ(isbpatcher(k.x), 0);
        EXPECT_EQ(isnewex(k.x), 0);
        EXPECT_EQ(newex_knows(k.x, gensym("bang")), 0);  // no object box: nothing is asked
    }
    symbol *name = gensym("untouched");
    EXPECT_EQ(patcher_boxname(p, plain, nullptr), -1);
    EXPECT_EQ(patcher_boxname(p, nullptr, &name), -1);
    EXPECT_EQ(name, gensym("untouched"));
    object_free(plain);
    object_free(p);
}

TEST(Traverse, AnObjectBoxTellsWhatItsObjectUnderstandsAndItsName)
{
    object *p = new_patcher();
    ASSERT_NE(p, nullptr);
    object *trigger = newobject_sprintf(p, "@kivclass newobj @text \"t b\" @varname trig");
    object *unnamed = newobject_sprintf(p, "@kivclass newobj @text \"t b\"");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(isnewex(trigger), 1);
    EXPECT_EQ(newex_knows(trigger, gensym("bang")), -1);
    EXPECT_EQ(newex_knows(trigger, gensym("nosuchmessage")), 0);
    struct Case {
        object *box;
        symbol *expected;
    } cases[] = {{trigger, gensym("trig")}, {unnamed, gensym("")}};
    for (const Case &c : cases) {
        symbol *name = nullptr;
        EXPECT_EQ(patcher_boxname(p, c.box, &name), 0);
        EXPECT_EQ(name, c.expected);
    }
    object_free(p);
}

TEST(Traverse, SubpatchersAreAskedByIndexUntilTheFirstNull)
{
    object *inner = new_patcher();
    holder *direct = make_holder(holder_class(false), inner);
    holder *back = make_holder(holder_class(true), inner);
    for (object *box : {&direct->ob, &back->ob}) {
        long index = 0;
        EXPECT_EQ(object_subpatcher(box, &index, nullptr), inner);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(object_subpatcher(box, &index, nullptr), nullptr);
        EXPECT_EQ(index, 2);  // advanced also for the null answer
    }
    object *nothing = object_alloc(class_new(unique_name("none").c_str(), as_method(new_nothing),
                                             nullptr, sizeof(object), nullptr, 0));
    long index = 0;
    EXPECT_EQ(object_subpatcher(nothing, &index, nullptr), nullptr);
    EXPECT_EQ(index, 0);  // no "subpatcher" method: the index stays
    object_free(nothing);
    object_free(&direct->ob);
    object_free(&back->ob);
    object_free(inner);
}

TEST(Traverse, EveryReachablePatcherIsVisitedOnce)
{
    make_window_class();
    // top holds a nested patcher directly and a box holding another; that
    // one holds a third through a result-atom box.
    object *top = new_patcher();
    object *nested = new_patcher();
    object *held = new_patcher();
    object *deep = new_patcher();
    object *alone = new_patcher();
    ASSERT_EQ(jpatcher_addbox(held, &make_holder(holder_class(true), deep)->ob), 0);
    ASSERT_EQ(jpatcher_addbox(top, nested), 0);
    ASSERT_EQ(jpatcher_addbox(top, &make_holder(holder_class(false), held)->ob), 0);
    EXPECT_EQ(jpatcher_get_toppatcher(deep), top);
    EXPECT_EQ(jpatcher_get_toppatcher(top), top);
    EXPECT_EQ(jpatcher_get_parentpatcher(nested), top);
    EXPECT_EQ(jpatcher_get_toppatcher(nullptr), nullptr);
    // A box stands in one patcher; patchers do not nest in a loop.
    EXPECT_EQ(jpatcher_addbox(alone, nested), -2);
    EXPECT_EQ(jpatcher_addbox(deep, top), -2);
    EXPECT_EQ(jpatcher_addbox(top, top), -2);

    // Windows on a sub-patcher (reached from its top, not first), on top
    // twice, and on a patcher of its own.
    g_windows = {deep, top, top, alone};
    EXPECT_EQ(visit_all(), (std::vector<object *>{top, nested, held, deep, alone}));

    // A non-zero answer ends that window's visit; the next window goes on.
    EXPECT_EQ(visit_all(nested), (std::vector<object *>{top, nested, alone}));

    g_windows.clear();
    EXPECT_TRUE(visit_all().empty());
    object_free(top);  // frees its boxes, and through them the patchers they hold
    object_free(alone);
}

TEST(Traverse, PreparedPatchersAreTakenOnce)
{
    object *prepared = new_patcher();
    gensym("#PO")->thing = prepared;
    EXPECT_EQ(vpatcher_new(0, 0, 10, 10), prepared);
    EXPECT_EQ(gensym("#PO")->thing, nullptr);
    object *fresh = vpatcher_new(0, 0, 10, 10);
    EXPECT_NE(fresh, prepared);
    EXPECT_EQ(ispatcher(fresh), 1);
    object_free(fresh);
    object_free(prepared);
}
