// The dictionary: storing in place and what a replaced value frees (also
// re-storing the value already held), notification of the hash table's
// clients and what its two tables show, string values turning into symbols
// on a typed read, the text forms of getstring, path lookups with their
// error texts, removing with and without freeing, cloning by the clone rule,
// keys, and the blob round trip.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Tracked {
    object ob;
    long id;
};

std::vector<long> g_freed;
std::vector<std::string> g_heard;

void tracked_free(Tracked *x) { g_freed.push_back(x->id); }

kivclass *tracked_class()
{
    static kivclass *c = class_new("dictionary_test.tracked", nullptr,
                                   kivtest::as_method(tracked_free), sizeof(Tracked), nullptr, 0);
    return c;
}

Tracked *tracked(long id)
{
    Tracked *t = (Tracked *)object_alloc(tracked_class());
    t->id = id;
    return t;
}

struct Listener {
    object ob;
};

void *listener_notify(Listener *, symbol *, symbol *msg, void *, void *data)
{
    g_heard.push_back(std::string(msg->name) + ":" + ((symbol *)data)->name);
    return nullptr;
}

Listener *listener()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("dictionary_test.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return (Listener *)object_alloc(c);
}

}  // namespace

TEST(Dictionary, StoringReplacesInPlaceAndFreesOnlyWhatItOwns)
{
    g_freed.clear();
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    dictionary_appendobject(d, S("b"), &tracked(1)->ob);
    dictionary_appendlong(d, S("c"), 3);
    Tracked *keep = tracked(2);
    dictionary_appendobject(d, S("b"), &keep->ob);  // the first value is owned: freed
    EXPECT_EQ(g_freed, std::vector<long>{1});
    dictionary_appendobject(d, S("b"), &keep->ob);  // the same value again: kept alive
    EXPECT_EQ(g_freed, std::vector<long>{1});
    object *got = nullptr;
    EXPECT_EQ(dictionary_getobject(d, S("b"), &got), 0);
    EXPECT_EQ(got, &keep->ob);

    long n = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(d, &n, &keys), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(keys[1], S("b"));  // the replaced key keeps its place
    dictionary_freekeys(d, n, keys);

    Tracked *shared = tracked(3);
    dictionary_appendobject_flags(d, S("shared"), &shared->ob, 1);
    EXPECT_EQ(dictionary_chuckentry(d, S("b")), 0);        // the caller keeps b's object
    EXPECT_EQ(dictionary_deleteentry(d, S("shared")), 0);  // not owned: not freed
    EXPECT_EQ(dictionary_deleteentry(d, S("missing")), -1);
    EXPECT_EQ(g_freed, std::vector<long>{1});
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    object_free(d);
    object_free(keep);
    object_free(shared);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2, 3}));
}

TEST(Dictionary, ClientsOfTheTableHearNewAndReplacedEntries)
{
    g_heard.clear();
    t_dictionary *d = dictionary_new();
    Listener *l = listener();
    ASSERT_EQ(dictionary_gethashtab(d), d->entries);
    ASSERT_EQ(object_attach_byptr_register(l, d->entries, S("nobox")), 0);
    dictionary_appendlong(d, S("k"), 1);
    dictionary_appendlong(d, S("k"), 2);
    dictionary_appendlong(d, S("j"), 3);
    dictionary_chuckentry(d, S("j"));
    dictionary_deleteentry(d, S("k"));
    dictionary_deleteentry(d, S("k"));  // missing: nothing to hear
    EXPECT_EQ(g_heard, (std::vector<std::string>{"hashtab_entry_new:k", "hashtab_entry_new:k",
                                                 "hashtab_entry_new:j", "hashtab_entry_free:j",
                                                 "hashtab_entry_free:k"}));
    object_detach_byptr(l, d->entries);
    object_free(d);
    object_free(l);
}

// What an external reading the two tables with the container calls sees:
// every entry in the hash table under its key and in the list in insertion
// order, as keys are added (past the first blocks), replaced
// and removed, and after a blob replaces the contents.
TEST(Dictionary, TheTablesHoldTheEntries)
{
    t_dictionary *d = dictionary_new();
    auto key = [](int i) { return S(("t" + std::to_string(i)).c_str()); };
    auto check = [&](const std::vector<int> &expected) {
        ASSERT_EQ(hashtab_getsize(d->entries), (long)expected.size());
        ASSERT_EQ(linklist_getsize(d->order), (long)expected.size());
        ASSERT_EQ(dictionary_getentrycount(d), (long)expected.size());
        for (size_t at = 0; at < expected.size(); at++) {
            auto *e = (t_dictionary_entry *)linklist_getindex(d->order, (long)at);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->key, key(expected[at]));
            EXPECT_EQ(object_classname(e), S("dictionary_entry"));
            object *found = nullptr;
            ASSERT_EQ(hashtab_lookup(d->entries, e->key, &found), 0);
            EXPECT_EQ(found, &e->ob);
            EXPECT_EQ(linklist_objptr2index(d->order, found), (long)at);
        }
    };
    std::vector<int> expected;
    for (int i = 0; i < 2000; i++) {
        ASSERT_EQ(dictionary_appendlong(d, key(i), i), 0);
        expected.push_back(i);
    }
    check(expected);
    for (int i = 0; i < 2000; i += 3)
        ASSERT_EQ(dictionary_deleteentry(d, key(i)), 0);
    dictionary_appendlong(d, key(1), -1);  // replaced in place
    std::erase_if(expected, [](int i) { return i % 3 == 0; });
    check(expected);
    object *found = nullptr;
    EXPECT_EQ(hashtab_lookup(d->entries, key(0), &found), -1);

    ASSERT_EQ(dictionary_deserializeblob(d, 0, "{ \"t7\" : 1, \"t5\" : [ 1, 2 ] }"), 0);
    check({7, 5});
    for (long i = 0; i < d->entries->slotcount; i++) {
        t_linklist *slot = d->entries->slots[i];
        for (t_linklistelem *n = slot ? slot->head : nullptr; n; n = n->next) {
            EXPECT_EQ(((t_hashtab_entry *)n->object)->owner, d->entries);
        }
    }
    dictionary_clear(d);
    check({});
    object_free(d);
}

TEST(Dictionary, StringValuesBecomeSymbolsOnATypedRead)
{
    t_dictionary *d = dictionary_fromjson("{ \"s\" : \"word\", \"t\" : \"text\" }");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);  // asked before converting
    symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("word"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getstring(d, S("s"), &text), 0);
    EXPECT_STREQ(text, "word");
    object *o = nullptr;
    EXPECT_EQ(dictionary_getobject(d, S("s"), &o), -1);
    // getstring and hasentry never convert.
    EXPECT_EQ(dictionary_getstring(d, S("t"), &text), 0);
    EXPECT_EQ(dictionary_entryisstring(d, S("t")), 1);
    object_free(d);
}

TEST(Dictionary, TextFormsOfGetstring)
{
    t_dictionary *d = dictionary_new();
    atom a;
    a.type = ATOM_DOLLAR;
    a.value.integer = 12;
    dictionary_appendatom(d, S("d12"), &a);
    a.value.integer = 3;
    dictionary_appendatom(d, S("d3"), &a);
    a.type = ATOM_SEMI;
    dictionary_appendatom(d, S("semi"), &a);
    a.type = ATOM_DOLLSYM;
    a.value.sym = S("1x");
    dictionary_appendatom(d, S("ds"), &a);
    dictionary_appendlong(d, S("n"), 5);
    struct Case {
        const char *key, *text;
    };
    for (const Case &c : {Case{"d12", "$0"}, Case{"d3", "$3"}, Case{"semi", ";"}, Case{"ds", "$1x"},
                          Case{"n", ""}}) {
        const char *text = nullptr;
        EXPECT_EQ(dictionary_getstring(d, S(c.key), &text), 0);
        EXPECT_STREQ(text, c.text) << c.key;
    }
    const char *text = nullptr;
    EXPECT_EQ(dictionary_getdefstring(d, S("none"), &text, "dflt"), -1);
    EXPECT_STREQ(text, "dflt");
    object_free(d);
}

TEST(Dictionary, PathLookups)
{
    t_dictionary *d = dictionary_fromjson(
        "{ \"a\" : { \"b\" : [ 0, { \"c\" : [ 10, 11, 12 ] }, 2 ] }, \"x\" : [ 1, 2, 3 ] }");
    ASSERT_NE(d, nullptr);
    struct Case {
        const char *path;
        long result, count;
        int64_t first;
        const char *error;
    };
    const Case cases[] = {
        {"a::b[1]::c[2]", 0, 1, 12, ""},
        {"a::b[1]::c", 0, 3, 10, ""},
        {"x[5]", 0, 0, 0, ""},
        {"x[0]", 0, 1, 1, ""},
        {"q::c", -1, 0, 0, "no dictionary named q, cannot get value"},
        {"a::b[7]::c", -1, 0, 0, "index 7 out of range for dictionary named b"},
        // An element that is not a dictionary is never walked into.
        {"a::b[0]::c", -1, 0, 0, "index 0 for dictionary named b is not itself a dictionary"},
        {"x::c", -1, 0, 0, "no dictionary named x, cannot get value"},
    };
    for (const Case &c : cases) {
        long count = 0;
        atom *atoms = nullptr;
        char error[2048] = "";
        EXPECT_EQ(dictionary_get_ex(d, S(c.path), &count, &atoms, error), c.result) << c.path;
        EXPECT_EQ(count, c.count) << c.path;
        if (count) {
            EXPECT_EQ(atom_getlong(atoms), c.first) << c.path;
        }
        EXPECT_STREQ(error, c.error) << c.path;
    }
    object_free(d);
}

TEST(Dictionary, CloneMergeCopyAndKeys)
{
    g_freed.clear();
    t_dictionary *src = dictionary_fromjson("{ \"a\" : 1, \"sub\" : { \"z\" : [ 1, 2 ] } }");
    Tracked *shared = tracked(9);
    dictionary_appendobject_flags(src, S("shared"), &shared->ob, 1);
    t_dictionary *copy = dictionary_clone(src);
    object *sub1 = nullptr, *sub2 = nullptr, *sh = nullptr;
    dictionary_getdictionary(src, S("sub"), &sub1);
    dictionary_getdictionary(copy, S("sub"), &sub2);
    EXPECT_NE(sub1, sub2);  // owned values are cloned
    dictionary_getobject(copy, S("shared"), &sh);
    EXPECT_EQ(sh, &shared->ob);  // not owned: shared, flags kept

    t_dictionary *dst = dictionary_fromjson("{ \"a\" : 5, \"b\" : 6 }");
    dictionary_copyunique(dst, src);
    int64_t v = 0;
    dictionary_getlong(dst, S("a"), &v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(dictionary_hasentry(dst, S("sub")), 1);
    dictionary_merge_to_existing(src, dst);
    dictionary_getlong(dst, S("a"), &v);
    EXPECT_EQ(v, 1);

    long n = 0;
    symbol **keys = nullptr;
    t_dictionary *empty = dictionary_new();
    EXPECT_EQ(dictionary_getkeys(empty, &n, &keys), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(dictionary_getkeys(dst, &n, &keys), 0);
    EXPECT_EQ(n, 4);
    dictionary_freekeys(dst, n, keys);

    // copydefatoms gives a copy the caller may free.
    atom *atoms = nullptr;
    n = 0;
    object *subd = nullptr;
    dictionary_getdictionary(dst, S("sub"), &subd);
    ASSERT_EQ(dictionary_copydefatoms((t_dictionary *)subd, S("z"), &n, &atoms, nullptr), 0);
    EXPECT_EQ(n, 2);
    long stored_n = 0;
    atom *stored = nullptr;
    dictionary_getatoms((t_dictionary *)subd, S("z"), &stored_n, &stored);
    EXPECT_NE(atoms, stored);
    sysmem_freeptr(atoms);

    object_free(empty);
    object_free(dst);
    object_free(copy);
    object_free(src);
    EXPECT_TRUE(g_freed.empty());
    object_free(shared);
}

TEST(Dictionary, BlobsAndTextHelpers)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("n"), 3);
    dictionary_appendstring(d, S("s"), "a b");
    t_handle h = nullptr;
    ASSERT_EQ(dictionary_serializeblob(d, &h), 0);
    EXPECT_STREQ(*h, "{\n\t\"n\" : 3,\n\t\"s\" : \"a b\"\n}\n");
    t_dictionary *back = dictionary_new();
    dictionary_appendlong(back, S("old"), 1);
    EXPECT_EQ(dictionary_deserializeblob(back, 0, *h), 0);
    EXPECT_EQ(dictionary_hasentry(back, S("old")), 0);
    EXPECT_EQ(dictionary_hasentry(back, S("s")), 1);
    EXPECT_EQ(dictionary_deserializeblob(back, 0, "{ \"cut\" : "), -1);
    EXPECT_EQ(dictionary_hasentry(back, S("s")), 1);
    EXPECT_EQ(dictionary_fromjson("[ 1 ]"), nullptr);
    EXPECT_EQ(dictionary_fromjson("{ \"a\" : "), nullptr);
    sysmem_freehandle(h);
    object_free(back);
    object_free(d);

    t_dictionary *box = dictionary_fromboxtext("metro 100");
    ASSERT_NE(box, nullptr);
    symbol *s = nullptr;
    dictionary_getsym(box, S("kivclass"), &s);
    EXPECT_EQ(s, S("newobj"));
    dictionary_getsym(box, S("text"), &s);
    EXPECT_EQ(s, S("metro 100"));
    object_free(box);

    t_dictionary *f = dictionary_sprintf("@size %d %d @name %s", 3, 4, "foo");
    long n = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictionary_getatoms(f, S("size"), &n, &atoms), 0);
    EXPECT_EQ(n, 2);
    dictionary_getsym(f, S("name"), &s);
    EXPECT_EQ(s, S("foo"));
    object_free(f);

    t_binbuf *b = (t_binbuf *)binbuf_new();
    atom args[2];
    atom_setlong(&args[0], 1);
    atom_setsym(&args[1], S("two"));
    binbuf_append(b, nullptr, 2, args);
    t_dictionary *withb = dictionary_new();
    EXPECT_EQ(dictionary_appendbinbuf(withb, S("b"), b), 0);
    ASSERT_EQ(dictionary_getatoms(withb, S("b"), &n, &atoms), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(atom_getsym(&atoms[1]), S("two"));
    binbuf_clear(b);
    EXPECT_EQ(dictionary_appendbinbuf(withb, S("empty"), b), -1);
    object_free(b);
    object_free(withb);
}

TEST(Dictionary, DumpLines)
{
    t_dictionary *d = dictionary_fromjson("{ \"a\" : 1, \"l\" : [ 2, { \"b\" : 3 } ] }");
    kivtest::ConsoleCapture console;
    dictionary_dump(d, 1, 0);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "key: a, type 1, value 1",
                                   console.texts()[1],
                                   "-> atomarray (2 items)",
                                   "0: 2",
                                   console.texts()[4],
                                   "--begin--",
                                   "key: b, type 1, value 3",
                                   "--end--",
                               }));
    object_free(d);
}

// Hundreds of keys span several entry blocks; removed entries are reused by
// later keys without disturbing the survivors or their order.
TEST(Dictionary, ManyKeysRemovedAndReAdded)
{
    t_dictionary *d = dictionary_new();
    auto key = [](int i) { return S(("k" + std::to_string(i)).c_str()); };
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(dictionary_appendlong(d, key(i), i), 0);
    // The keys in hash order are the entries there are, each once: none
    // just deleted, none twice once its record is used again.
    auto hash_order_keys = [&] {
        long count = 0;
        symbol **got = nullptr;
        EXPECT_EQ(dictionary_getkeys(d, &count, &got), 0);
        std::set<symbol *> distinct(got, got + count);
        dictionary_freekeys(d, count, got);
        EXPECT_EQ((long)distinct.size(), count);
        EXPECT_EQ(distinct.count(nullptr), 0u);
        for (symbol *k : distinct)
            EXPECT_TRUE(dictionary_hasentry(d, k)) << k->name;
        return count;
    };
    for (int i = 0; i < 300; i += 2) {
        ASSERT_EQ(dictionary_deleteentry(d, key(i)), 0);
        ASSERT_EQ(hash_order_keys(), 299 - i / 2);
    }
    for (int i = 300; i < 450; i++) {
        ASSERT_EQ(dictionary_appendlong(d, key(i), i), 0);
        ASSERT_EQ(hash_order_keys(), i - 149);
    }
    ASSERT_EQ(dictionary_getentrycount(d), 300);
    long n = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(d, &n, &keys), 0);
    ASSERT_EQ(n, 300);
    std::vector<int> expected;
    for (int i = 1; i < 300; i += 2)
        expected.push_back(i);
    for (int i = 300; i < 450; i++)
        expected.push_back(i);
    int at = 0;
    for (int i : expected) {
        EXPECT_EQ(keys[at++], key(i));
        int64_t v = -1;
        EXPECT_EQ(dictionary_getlong(d, key(i), &v), 0);
        EXPECT_EQ(v, i);
    }
    dictionary_freekeys(d, n, keys);
    EXPECT_FALSE(dictionary_hasentry(d, key(0)));
    object_free(d);
}

namespace {

struct ChurnWalk {
    t_dictionary *d;
    std::vector<symbol *> old_keys, new_keys;
    int visits = 0;
};

// On its first visit the callback removes every old key, the visited one
// included, and adds as many new ones, which may take their records. The
// walk must step on without touching a reused record.
void churn(void *, ChurnWalk *w)
{
    if (w->visits++ == 0) {
        for (symbol *k : w->old_keys)
            dictionary_deleteentry(w->d, k);
        for (size_t i = 0; i < w->new_keys.size(); i++)
            dictionary_appendlong(w->d, w->new_keys[i], (long)i);
    }
}

}  // namespace

// Externals may walk and even change the two tables with the container
// calls. Walks of either table whose callbacks remove and add entries,
// removals from outside, flags set on the order's nodes and a foreign entry
// stored in the table must leave both tables whole and free nothing twice.
TEST(Dictionary, CallsFromOutsideOnTheTablesAreSafe)
{
    auto key = [](const char *prefix, int i) {
        return S((std::string(prefix) + std::to_string(i)).c_str());
    };
    auto order_keys = [](t_dictionary *d) {
        std::vector<symbol *> keys;
        for (long i = 0; i < linklist_getsize(d->order); i++)
            keys.push_back(((t_dictionary_entry *)linklist_getindex(d->order, i))->key);
        return keys;
    };
    auto tables_agree = [&](t_dictionary *d) {
        std::vector<symbol *> keys = order_keys(d);
        ASSERT_EQ(hashtab_getsize(d->entries), (long)keys.size());
        ASSERT_EQ(dictionary_getentrycount(d), (long)keys.size());
        for (symbol *k : keys) {
            object *found = nullptr;
            ASSERT_EQ(hashtab_lookup(d->entries, k, &found), 0) << k->name;
            EXPECT_EQ(((t_dictionary_entry *)found)->key, k);
        }
    };
    for (bool table_walk : {true, false}) {
        SCOPED_TRACE(table_walk ? "walking the table" : "walking the order");
        ChurnWalk w{dictionary_new(), {}, {}};
        for (int i = 0; i < 40; i++) {
            w.old_keys.push_back(key("old", i));
            w.new_keys.push_back(key("new", i));
            dictionary_appendlong(w.d, w.old_keys.back(), i);
        }
        auto fn = (method)(void (*)(void))churn;
        if (table_walk)
            hashtab_funall(w.d->entries, fn, &w);
        else
            linklist_funall(w.d->order, fn, &w);
        EXPECT_EQ(order_keys(w.d), w.new_keys);
        tables_agree(w.d);
        // Once the walk is over, records are reused.
        for (int i = 0; i < 200; i++)
            dictionary_appendlong(w.d, key("more", i), i);
        tables_agree(w.d);
        object_free(w.d);
    }

    t_dictionary *d = dictionary_new();
    for (int i = 0; i < 4; i++)
        dictionary_appendlong(d, key("k", i), i);
    auto *third = (t_dictionary_entry *)linklist_getindex(d->order, 2);
    linklist_objptrflags(d->order, third, 0);
    EXPECT_EQ(linklist_getobjptrflags(d->order, third), 0);
    EXPECT_EQ(linklist_chuckindex(d->order, 0), 0);
    EXPECT_EQ(hashtab_chuckkey(d->entries, key("k", 1)), 0);
    // The table does not own its values: the foreign one outlives it.
    g_freed.clear();
    Tracked *foreign = tracked(7);
    hashtab_store(d->entries, S("foreign"), &foreign->ob);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(dictionary_deleteentry(d, key("k", i)), 0) << i;
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_EQ(linklist_getsize(d->order), 0);
    dictionary_appendlong(d, S("after"), 1);
    EXPECT_EQ(order_keys(d), std::vector<symbol *>{S("after")});
    object_free(d);
    EXPECT_TRUE(g_freed.empty());
    object_free(foreign);

    // Reordering the order list from outside reorders what is written; an
    // item substituted for an entry takes the entry's place in the list but
    // is no entry of the dictionary.
    d = dictionary_new();
    for (const char *k : {"a", "b", "c", "d"})
        dictionary_appendlong(d, S(k), 1);
    auto written = [&] {
        t_handle h = nullptr;
        EXPECT_EQ(dictionary_serializeblob(d, &h), 0);
        std::string text = h ? *h : "";
        sysmem_freehandle(h);
        return text;
    };
    linklist_swap(d->order, 0, 2);
    linklist_swap(d->order, 2, 3);
    EXPECT_EQ(order_keys(d), (std::vector<symbol *>{S("c"), S("b"), S("d"), S("a")}));
    EXPECT_EQ(written(), "{\n\t\"c\" : 1,\n\t\"b\" : 1,\n\t\"d\" : 1,\n\t\"a\" : 1\n}\n");
    g_freed.clear();
    Tracked *stranger = tracked(8);
    linklist_substitute(d->order, linklist_getindex(d->order, 1), stranger);
    EXPECT_EQ(linklist_getindex(d->order, 1), stranger);
    EXPECT_EQ(written(), "{\n\t\"c\" : 1,\n\t\"d\" : 1,\n\t\"a\" : 1\n}\n");
    EXPECT_EQ(dictionary_deleteentry(d, S("b")), 0);
    linklist_chuckobject(d->order, stranger);
    tables_agree(d);
    object_free(d);
    EXPECT_TRUE(g_freed.empty());
    object_free(stranger);
}

// The tables take the dictionary's own lock: a reader of the table and the
// order on one thread (through the calls that lock) and a writer through the
// dictionary calls on another never see a table half changed (the
// ThreadSanitizer run shows any race).
TEST(Dictionary, TablesReadOnAnotherThreadWhileItChanges)
{
    t_dictionary *d = dictionary_new();
    std::vector<symbol *> keys;
    for (int i = 0; i < 64; i++)
        keys.push_back(S(("thread" + std::to_string(i)).c_str()));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 40; round++) {
            for (symbol *k : keys)
                dictionary_appendlong(d, k, round);
            for (size_t i = 0; i < keys.size(); i += 2)
                dictionary_deleteentry(d, keys[i]);
        }
        done = true;
    });
    while (!done) {
        object *found = nullptr;
        if (hashtab_lookup(d->entries, keys[1], &found) == 0) {
            EXPECT_NE(found, nullptr);
        }
        long count = dictionary_getentrycount(d);
        EXPECT_LE(count, 64);
        linklist_getindex(d->order, 0);
        linklist_getindex(d->order, 40);
    }
    writer.join();
    EXPECT_EQ(hashtab_getsize(d->entries), 32);
    EXPECT_EQ(linklist_getsize(d->order), 32);
    object_free(d);
}

// A store's memory goes back to the pool and comes out again for the next
// dictionary; its lock must not carry over. Here the same two pieces of
// memory serve a parent and its child, then the child's parent: each writer
// holds the parent's lock while it takes the child's, which is only an
// inversion if the locks outlive their dictionaries (the thread checker
// would report it).
TEST(Dictionary, ALocksOrderIsNotPassedOnWithItsMemory)
{
    for (int turn = 0; turn < 4; turn++) {
        t_dictionary *a = dictionary_new();
        t_dictionary *b = dictionary_new();
        dictionary_appendlong(a, S("a"), 1);
        dictionary_appendlong(b, S("b"), 2);
        t_dictionary *parent = turn % 2 ? b : a;
        t_dictionary *child = turn % 2 ? a : b;
        ASSERT_EQ(dictionary_appenddictionary(parent, S("child"), (object *)child), 0);
        t_handle h = nullptr;
        ASSERT_EQ(dictionary_serializeblob(parent, &h), 0);
        ASSERT_TRUE(h && *h);
        const std::string text(*h);
        EXPECT_NE(text.find("\"child\""), std::string::npos) << text;
        sysmem_freehandle(h);
        object_free(parent);
    }
}

// Dictionaries of every size made and freed on several threads at once,
// each reusing memory others gave up: each shows only its own entries, in
// order, in both tables and through its lookups.
TEST(Dictionary, ManyMadeAndFreedOnSeveralThreadsKeepTheirOwnEntries)
{
    constexpr int kThreads = 4;
    std::vector<std::vector<symbol *>> keys(kThreads);
    for (int t = 0; t < kThreads; t++)
        for (int i = 0; i < 150; i++)
            keys[t].push_back(S(("own" + std::to_string(t) + "." + std::to_string(i)).c_str()));
    std::atomic<int> wrong{0};
    auto work = [&](int t) {
        for (int round = 0; round < 20; round++) {
            for (int size : {1, 3, 9, 40, 150}) {
                t_dictionary *d = dictionary_new();
                for (int i = 0; i < size; i++)
                    dictionary_appendlong(d, keys[t][i], round * 1000 + i);
                long at = 0;
                for (t_linklistelem *n = d->order->head; n; n = n->next, at++) {
                    auto *e = (t_dictionary_entry *)n->object;
                    if (at >= size || e->key != keys[t][at] ||
                        e->value.value.integer != round * 1000 + at)
                        wrong++;
                }
                int64_t v = -1;
                object *found = nullptr;
                if (at != size || hashtab_getsize(d->entries) != size ||
                    dictionary_getlong(d, keys[t][size - 1], &v) != 0 ||
                    v != round * 1000 + size - 1 ||
                    hashtab_lookup(d->entries, keys[t][0], &found) != 0 ||
                    dictionary_hasentry(d, keys[(t + 1) % kThreads][0]))
                    wrong++;
                object_free(d);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back(work, t);
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Enough dictionaries that their entries fill many slabs of memory: once
// they are freed most of that memory is given back, and the dictionaries
// made next take it again. Each reads back only its own entries, whether it
// was made on given-back memory or lived beside memory given back.
TEST(Dictionary, MemoryGivenBackAndTakenAgainHoldsOnlyItsNewEntries)
{
    constexpr int kCount = 2000, kEntries = 40;
    std::vector<symbol *> keys;
    for (int i = 0; i < kEntries; i++)
        keys.push_back(S(("slab" + std::to_string(i)).c_str()));
    auto make = [&](int id) {
        t_dictionary *d = dictionary_new();
        for (int i = 0; i < kEntries; i++)
            dictionary_appendlong(d, keys[i], id * 100 + i);
        return d;
    };
    auto wrong = [&](t_dictionary *d, int id) {
        int bad = 0;
        for (int i = 0; i < kEntries; i++) {
            int64_t v = -1;
            bad += dictionary_getlong(d, keys[i], &v) != 0 || v != id * 100 + i;
        }
        return bad + (hashtab_getsize(d->entries) != kEntries);
    };
    std::vector<t_dictionary *> kept, made;
    for (int id = 0; id < kCount; id++)
        (id < kCount / 10 ? kept : made).push_back(make(id));
    for (t_dictionary *d : made)
        object_free(d);
    made.clear();
    for (int id = 0; id < kCount; id++)
        made.push_back(make(kCount + id));
    int bad = 0;
    for (size_t i = 0; i < kept.size(); i++)
        bad += wrong(kept[i], (int)i);
    for (size_t i = 0; i < made.size(); i++)
        bad += wrong(made[i], kCount + (int)i);
    EXPECT_EQ(bad, 0);
    for (t_dictionary *d : kept)
        object_free(d);
    for (t_dictionary *d : made)
        object_free(d);
}
