// The per-object extension: where an object keeps it, the keys held only in
// its record ("#P", "#B", "#S"), typed stores and lookups, sticky tables,
// per-object methods, the flag accessors, and the object layer's start-up.

#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::events;
using kivtest::unique_name;

namespace {

// An instance with one spare word after the header. The classes made here have this size whatever
// their obex_offset, so the cases differ by the offset and not by the layout.
struct with_slot {
    object ob;
    void *extension;
};

// Logs the class name rather than the address, so a release order can be compared as plain text.
// Two objects of one class leave identical lines.
void logged_free(object *x)
{
    events().push_back(std::string("free ") + object_classname(x)->name);
}

// offset > 0: the extension in the body; 0: through the first inlet;
// negative: none.
kivclass *make_class(const char *suffix, long offset, bool box = false)
{
    // The expectations rebuild this name by calling unique_name again with the same suffix, so
    // repeated calls within a test must give the same text.
    kivclass *c = class_new(unique_name(suffix).c_str(), nullptr, as_method(logged_free),
                            sizeof(with_slot), nullptr, 0);
    // Set before the first instance exists, since allocation and the extension calls go by the
    // class's offset.
    c->obex_offset = offset;
    class_register(gensym(box ? "box" : "nobox"), c);
    return c;
}

// Makes a header-only object whose release shows up as "free obex_test_value". The class is a
// function-local static, so it is created once and shared by the tests. The caller owns the result
// until a store takes it over.
object *make_value()
{
    static kivclass *c =
        class_new("obex_test_value", nullptr, as_method(logged_free), sizeof(object), nullptr, 0);
    return object_alloc(c);
}

// Never called here: the tests compare its address with what the method object reports.
void *answer(object *) { return (void *)42; }

}  // namespace

TEST(Obex, RecordKeysAreAnsweredFromTheRecordOnly)
{
    kivclass *c = make_class("c", offsetof(with_slot, extension));
    object *x = object_alloc(c);
    // "#B" of a fresh record: found, and null.
    object *value = x;
    EXPECT_EQ(object_obex_lookup(x, gensym("#B"), &value), 0);
    // value was preset to x, so null here shows that the lookup wrote its result and did not
    // merely leave the variable alone.
    EXPECT_EQ(value, nullptr);

    object *patcher = make_value();
    for (const char *key : {"#P", "#B", "#S"}) {
        ASSERT_EQ(object_obex_store(x, gensym(key), patcher), 0) << key;
        EXPECT_EQ(object_obex_lookup(x, gensym(key), &value), 0) << key;
        EXPECT_EQ(value, patcher) << key;
        // Not in the table: chucking finds nothing and the record keeps it.
        EXPECT_EQ(object_obex_chuck(x, gensym(key)), -1) << key;
        EXPECT_EQ(object_obex_lookup(x, gensym(key), &value), 0) << key;
        EXPECT_EQ(value, patcher) << key;
    }
    // The extension is itself a hashtab. A size of 0 after three successful stores shows that none
    // of them made a table entry.
    EXPECT_EQ(hashtab_getsize((t_hashtab *)object_obex_get(x)), 0);

    // The object's release does not free what "#P", "#B" and "#S" name.
    events().clear();
    object_free(x);
    EXPECT_EQ(events(), std::vector<std::string>{"free " + unique_name("c")});
    // Storing it under the three keys passed no ownership, so the test still has to free it.
    object_free(patcher);
}

TEST(Obex, TypedStoresAndLookups)
{
    kivclass *c = make_class("c", offsetof(with_slot, extension));
    object *x = object_alloc(c);
    ASSERT_EQ(object_obex_storelong(x, gensym("n"), -17), 0);
    ASSERT_EQ(object_obex_storesym(x, gensym("s"), gensym("hello")), 0);
    long n = 0;
    symbol *s = nullptr;
    EXPECT_EQ(object_obex_lookuplong(x, gensym("n"), &n), 0);
    EXPECT_EQ(n, -17);
    EXPECT_EQ(object_obex_lookupsym(x, gensym("s"), &s), 0);
    EXPECT_EQ(s, gensym("hello"));

    object *value = x;
    EXPECT_EQ(object_obex_lookup(x, gensym("missing"), &value), -1);
    EXPECT_EQ(value, nullptr);
    // "n" is held at this point, as the successful chuck below shows, so the -1 comes from the
    // null result pointer.
    EXPECT_EQ(object_obex_lookup(x, gensym("n"), nullptr), -1);
    EXPECT_EQ(object_obex_chuck(x, gensym("n")), 0);
    EXPECT_EQ(object_obex_lookuplong(x, gensym("n"), &n), -1);
    // n still held -17 from the earlier lookup. A failed typed lookup resets it to 0 and does not
    // leave the old value standing.
    EXPECT_EQ(n, 0);
    object_free(x);
}

// "_parameter" and "_parameter_hub" are read on every value change of a
// parameter and kept beside the table as well: stores, replacements, a null
// value and chucks must answer exactly as for any other key.
TEST(Obex, KeysKeptBesideTheTableAnswerAsTableKeys)
{
    object *a = make_value(), *b = make_value();
    // The cast and the L suffix give both elements the type long, which the braced list needs to
    // deduce one element type.
    for (long offset : {(long)offsetof(with_slot, extension), 0L}) {
        kivclass *c = make_class(offset ? "beside_slot" : "beside_inlet", offset);
        object *x = object_alloc(c);
        // Returns status and value together, because a held null (0, null) and an absent key (-1,
        // null) differ in the status alone. v starts as x, so a null in the pair was written by
        // the lookup.
        auto lookup = [x](const char *key) {
            object *v = x;
            long r = object_obex_lookup(x, gensym(key), &v);
            return std::make_pair(r, v);
        };
        // "plain" is the control: it goes through the same steps as the two special keys and must
        // give the same answers.
        for (const char *key : {"_parameter", "_parameter_hub", "plain"}) {
            symbol *k = gensym(key);
            SCOPED_TRACE(std::string(key) + (offset ? " in a slot" : " in an inlet"));
            EXPECT_EQ(lookup(key), std::make_pair(-1L, (object *)nullptr));
            // Stored as data, an entry does not own its object. That lets a and b be replaced,
            // chucked and reused for both offsets without being freed on the way.
            ASSERT_EQ(object_obex_storeflags(x, k, a, CONTAINER_FLAG_DATA), 0);
            EXPECT_EQ(lookup(key), std::make_pair(0L, a));
            object_obex_storeflags(x, k, b, CONTAINER_FLAG_DATA);
            EXPECT_EQ(lookup(key), std::make_pair(0L, b));
            object_obex_storeflags(x, k, nullptr, CONTAINER_FLAG_DATA);
            EXPECT_EQ(lookup(key), std::make_pair(0L, (object *)nullptr)) << "held, and null";
            object_obex_storeflags(x, k, a, CONTAINER_FLAG_DATA);
            EXPECT_EQ(object_obex_chuck(x, k), 0);
            EXPECT_EQ(lookup(key), std::make_pair(-1L, (object *)nullptr)) << "gone once chucked";
            EXPECT_EQ(object_obex_chuck(x, k), -1);
            object_obex_storeflags(x, k, a, CONTAINER_FLAG_DATA);  // kept for the next key
        }
        // Each key its own entry in the table, and the others untouched by a
        // chuck of one.
        EXPECT_EQ(hashtab_getsize((t_hashtab *)object_obex_get(x)), 3);
        // At this point the three keys hold a, so the next two lines can tell a chuck of one key
        // from a chuck that also disturbs its neighbour.
        object_obex_chuck(x, gensym("_parameter"));
        EXPECT_EQ(lookup("_parameter_hub"), std::make_pair(0L, a));
        EXPECT_EQ(lookup("_parameter").first, -1);
        object_free(x);  // its entries are data: a stays
    }
    // Drops the free lines of the two containers, so the log below holds just the releases of a
    // and b made by the test.
    events().clear();
    object_free(a);
    object_free(b);
    EXPECT_EQ(events(), (std::vector<std::string>{"free obex_test_value", "free obex_test_value"}));
}

TEST(Obex, WhereTheExtensionIsKept)
{
    struct Case {
        const char *suffix;
        long offset;
        bool tiny;
        bool holds;
    } cases[] = {
        {"slot", (long)offsetof(with_slot, extension), false, true},
        {"inlet", 0, false, true},
        {"none", -1, false, false},
        {"tiny", 0, true, false},
        {"outside", (long)sizeof(with_slot), false, false},  // no room in the instance
    };
    // "inlet" and "tiny" share offset 0 and differ in the tiny mark alone. "outside" puts the word
    // at sizeof(with_slot), the first byte past the instance, so no extension may be made there.
    for (const Case &k : cases) {
        kivclass *c = make_class(k.suffix, k.offset);
        c->tiny = k.tiny;
        object *x = object_alloc(c);
        ASSERT_NE(x, nullptr) << k.suffix;
        object *v = make_value();
        long stored = object_obex_store(x, gensym("v"), v);
        object *found = nullptr;
        object_obex_lookup(x, gensym("v"), &found);
        EXPECT_EQ(found, k.holds ? v : nullptr) << k.suffix;
        EXPECT_EQ(object_obex_enforce(x) != nullptr, k.holds) << k.suffix;
        // The reference count lives with the extension, so an object that has nowhere to keep one
        // answers -1.
        EXPECT_EQ(object_retain(x), k.holds ? 0 : -1) << k.suffix;
        if (k.holds) {
            EXPECT_EQ(stored, 0) << k.suffix;
            object_release(x);  // the retain above
        } else {
            // A refused store leaves v with the caller, who must free it. A successful one hands
            // it to the extension.
            EXPECT_EQ(stored, -1) << k.suffix;
            object_free(v);
        }
        // Cleared after the branch, so that freeing the rejected v does not count among the events
        // of x.
        events().clear();
        object_free(x);
        std::vector<std::string> expected{"free " + unique_name(k.suffix)};
        if (k.holds)
            expected.push_back("free obex_test_value");
        EXPECT_EQ(events(), expected) << k.suffix;
    }
}

TEST(Obex, AnObjectWithoutInletsGetsAContainerAsItsFirstInlet)
{
    kivclass *c = make_class("c", 0);
    object *x = object_alloc(c);
    EXPECT_EQ(x->inlets, nullptr);
    // Asking for the extension does not make one for this object: the inlet list stays empty until
    // the store below.
    EXPECT_EQ(object_obex_get(x), nullptr);
    ASSERT_EQ(object_obex_storelong(x, gensym("n"), 3), 0);
    ASSERT_NE(x->inlets, nullptr);
    EXPECT_EQ(object_classname(x->inlets), gensym("obex_container"));
    void *extension = object_obex_get(x);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(object_classname(extension), gensym("hashtab"));

    // A second extension for the same first inlet is refused.
    t_hashtab *other = hashtab_new(3);
    ConsoleCapture console;
    // The refusal must leave the first extension in place and other in the hands of the test,
    // which frees it below.
    EXPECT_EQ(object_obex_set(x, other), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"object_obex_set_sneaky: already existing outlet object "
                                       "hashtab for " +
                                       unique_name("c")});
    EXPECT_EQ(object_obex_get(x), extension);
    object_free(other);
    object_free(x);  // frees the container too; the sanitizers see no leak
}

TEST(Obex, BoxClassesRecordThePatcherBeingBuilt)
{
    kivclass *box = make_class("box", offsetof(with_slot, extension), true);
    kivclass *plain = make_class("plain", offsetof(with_slot, extension));
    object *patcher = make_value();
    symbol *hash_p = gensym("#P");
    // Symbols are shared by the whole process, so the former binding is kept and put back for
    // later tests.
    object *before = hash_p->thing;
    hash_p->thing = patcher;
    // Both objects are allocated under the same "#P" binding, so the namespace of their classes is
    // what separates them.
    object *in_box = object_alloc(box);
    object *not_box = object_alloc(plain);
    // Restored before the lookups: the patcher found afterwards must have been recorded at
    // allocation, not read from the symbol.
    hash_p->thing = before;
    object *found = nullptr;
    EXPECT_EQ(object_obex_lookup(in_box, hash_p, &found), 0);
    EXPECT_EQ(found, patcher);
    EXPECT_EQ(object_obex_lookup(not_box, hash_p, &found), 0);
    // found still held the patcher from the lookup above, so null is a fresh answer.
    EXPECT_EQ(found, nullptr);
    object_free(in_box);
    object_free(not_box);
    object_free(patcher);
}

TEST(Obex, StickyTables)
{
    kivclass *c = make_class("c", offsetof(with_slot, extension));
    object *x = object_alloc(c);
    symbol *table = gensym("sticky_attr");
    // A null value is refused with -2 and leaves nothing behind, as the clear that follows finds
    // no entry.
    EXPECT_EQ(object_sticky(x, table, gensym("a"), nullptr), -2);
    EXPECT_EQ(object_sticky_clear(x, table, gensym("a")), -1);
    // The sticky table takes the value over: nothing here keeps a pointer to it, and clearing the
    // entry frees it.
    ASSERT_EQ(object_sticky(x, table, gensym("a"), make_value()), 0);
    ASSERT_EQ(object_sticky(x, table, gensym("b"), make_value()), 0);
    events().clear();
    EXPECT_EQ(object_sticky_clear(x, table, gensym("a")), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"free obex_test_value"});
    EXPECT_EQ(object_sticky_clear(x, table, nullptr), 0);  // the whole table, b included
    // The log was not cleared in between: one line is from "a" and the second from "b".
    EXPECT_EQ(events().size(), 2u);
    object *gone = x;
    EXPECT_EQ(object_obex_lookup(x, table, &gone), -1);
    object_free(x);
}

TEST(Obex, PerObjectMethodsMarkTheClass)
{
    kivclass *c = make_class("c", offsetof(with_slot, extension));
    object *x = object_alloc(c);
    EXPECT_FALSE(c->flags & CLASS_FLAG_OBJECT_METHODS);
    ASSERT_EQ(object_addmethod(x, as_method(answer), "own", 9, 0), 0);
    // The flag is set on the class although the method belongs to x alone, so other instances of
    // the class see it too.
    EXPECT_TRUE(c->flags & CLASS_FLAG_OBJECT_METHODS);
    object *methods = nullptr;
    ASSERT_EQ(object_obex_lookup(x, gensym("methods"), &methods), 0);
    object *m = nullptr;
    // The "methods" entry is a table inside the extension, keyed by method name, whose values are
    // method objects.
    ASSERT_EQ(hashtab_lookup((t_hashtab *)methods, gensym("own"), &m), 0);
    EXPECT_EQ(method_object_getmethod(m), as_method(answer));

    // Chucking takes the entry out and gives the method object back to the caller, so m can still
    // be read and must be freed by hand.
    EXPECT_EQ(object_chuckmethod(x, gensym("own")), 0);  // m is not freed
    EXPECT_EQ(method_object_getname(m), gensym("own"));
    object_free(m);
    ASSERT_EQ(object_addmethod(x, as_method(answer), "other", 0), 0);
    EXPECT_EQ(object_deletemethod(x, gensym("other")), 0);
    // The table itself stays in the extension after its last method goes, so the pointer fetched
    // earlier can still be used.
    EXPECT_EQ(hashtab_getsize((t_hashtab *)methods), 0);

    object *y = object_alloc(c);
    // The class is already marked, but y has no methods of its own. That is -1, while a null
    // object below is -2.
    EXPECT_EQ(object_deletemethod(y, gensym("other")), -1);  // no "methods" table
    EXPECT_EQ(object_addmethod(nullptr, as_method(answer), "x", 0), -2);
    EXPECT_EQ(object_deletemethod(nullptr, gensym("x")), -2);
    EXPECT_EQ(object_chuckattr(y, gensym("x")), -1);
    object_free(y);
    object_free(x);
}

TEST(Obex, FlagAccessors)
{
    kivclass *c = make_class("c", 0);
    object *x = object_alloc(c);
    // Before the extension exists only the enforcing setters act.
    EXPECT_EQ(object_obex_posted_set(x, 1), -1);
    object_obex_registered_set(x, 1);
    // Neither call left a trace: a flag set before the extension exists is not remembered for
    // later.
    EXPECT_EQ(object_obex_flags_get(x), 0);

    struct Case {
        long (*set)(void *, long);
        long bit;
    } enforcing[] = {
        {object_obex_autostimulate_set, OBEX_FLAG_AUTOSTIMULATE},
        {object_obex_needsschedpurge_set, OBEX_FLAG_PURGE_CLOCKS},
        {object_obex_needsqueuepurge_set, OBEX_FLAG_PURGE_QELEMS},
        {object_obex_posted_set, OBEX_FLAG_POSTED},
    };
    // The order of the table matters. The first setter makes the extension, which is why
    // object_obex_posted_set, refused with -1 above, answers 0 in the last turn. Each bit is
    // cleared again before the next turn.
    for (const Case &k : enforcing) {
        ASSERT_EQ(k.set(x, 1), 0) << k.bit;
        EXPECT_EQ(object_obex_flags_get(x) & k.bit, k.bit);
        ASSERT_EQ(k.set(x, 0), 0) << k.bit;
        EXPECT_EQ(object_obex_flags_get(x) & k.bit, 0) << k.bit;
    }
    object_obex_registered_set(x, 1);
    object_obex_has_clients_set(x, 1);
    object_obex_posted_set(x, 1);
    // Compared as a whole, so a bit left over from the loop would show.
    EXPECT_EQ(object_obex_flags_get(x),
              OBEX_FLAG_REGISTERED | OBEX_FLAG_HAS_CLIENTS | OBEX_FLAG_POSTED);
    EXPECT_EQ(object_obex_registered_get(x), 1);
    EXPECT_EQ(object_obex_posted_get(x), 1);
    EXPECT_EQ(object_obex_flags_get(nullptr), 0);
    EXPECT_EQ(object_obex_autostimulate_set(nullptr, 1), -1);

    ConsoleCapture console;
    object_obex_quickref(x, nullptr, nullptr);
    EXPECT_EQ(console.texts(CONSOLE_WARNING),
              std::vector<std::string>{"object_obex_quickref obsolete"});
    object_free(x);
}

TEST(Obex, StartUpHappensOnce)
{
    // Calling it again is allowed and reports success.
    EXPECT_EQ(obex_init(), 0);  // the kernel already started it
    EXPECT_NE(class_namespace_fromsym(gensym("box")), nullptr);
    EXPECT_NE(class_namespace_fromsym(gensym("nobox")), nullptr);
    for (const char *name : {"linklist", "hashtab", "hashtab_entry", "method_object"})
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(name)), nullptr) << name;
}
