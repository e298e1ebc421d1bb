// Classes: the message list and its header entry, constructor and method type
// lists, replacement of messages, the extra table and sticky tables, aliases,
// copies, subclasses, registration in name spaces and lookup by name.

#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/hashtab.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// The two methods differ both in address and in result, so a test can check which one is stored in
// an entry and, by calling it, which one ran.
void *m_one(object *) { return (void *)1; }
void *m_two(object *) { return (void *)2; }
// Serves as a recognisable constructor address. The tests make their instances with object_alloc,
// so its null result does not matter.
void *new_plain() { return nullptr; }

// The class is returned unregistered. Within one test the same suffix gives the same name again,
// which the registration test uses to make twins. With the default size an instance is just the
// object header.
kivclass *make_class(const char *suffix, long size = sizeof(object))
{
    return class_new(unique_name(suffix).c_str(), as_method(new_plain), nullptr, size, nullptr, 0);
}

// The result covers all the type bytes, unused ones included, so the expected lists show the zeros
// too. Going through unsigned char keeps a code above 127 from turning negative where char is
// signed.
std::vector<int> types_of(const messlist &entry)
{
    std::vector<int> out;
    for (char t : entry.types)
        out.push_back((unsigned char)t);
    return out;
}

}  // namespace

TEST(Class, NewClassHasHeaderClassnameAndTerminator)
{
    kivclass *c = make_class("c");
    ASSERT_NE(c, nullptr);
    // The count includes the header entry, "classname" and the terminator, so the first message
    // added later lands at index 2 and a class with n added messages counts n + 3.
    EXPECT_EQ(c->message_count, 3);
    EXPECT_EQ(c->name, gensym(unique_name("c").c_str()));
    EXPECT_EQ(c->file_name, c->name);
    EXPECT_EQ(c->reserved, nullptr);
    EXPECT_EQ(c->flags, 0u);
    EXPECT_EQ(c->obex_offset, 0);
    EXPECT_EQ(c->superclass, nullptr);

    const messlist *list = c->message_list;
    // Entry 0 is not a message: its selector slot holds the class itself. Code that walks the
    // messages has to start at index 1.
    EXPECT_EQ((kivclass *)list[0].selector, c);
    // types is an array of bytes, so the marker is copied out instead of being read through a cast
    // pointer, which could break alignment and aliasing rules.
    int64_t marker;
    memcpy(&marker, list[0].types, sizeof marker);
    EXPECT_EQ(marker, 0x6F626578);
    EXPECT_EQ(list[1].selector, gensym("classname"));
    EXPECT_EQ(types_of(list[1]), (std::vector<int>{9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list[2].selector, nullptr);
    EXPECT_EQ(c->new_entry->selector, c->name);
    EXPECT_EQ(c->new_entry->function, as_method(new_plain));
}

// Codes 8, 9 and 14 are kept but end the list, so {1, 14, 2, 0} leaves 1 and 14 and drops the 2.
// Without such a code or a zero the list stops after six, so eight ones become six.
TEST(Class, ConstructorTypeListsEndAtZeroAtListCodesAndAfterSix)
{
    struct Case {
        std::vector<int> given;  // the codes passed after the menu function
        std::vector<int> kept;
    } cases[] = {
        {{0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 2, 3, 0}, {1, 2, 3, 0, 0, 0, 0, 0}},
        {{8, 1, 1, 0}, {8, 0, 0, 0, 0, 0, 0, 0}},
        {{9, 3, 0}, {9, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 14, 2, 0}, {1, 14, 0, 0, 0, 0, 0, 0}},
        {{1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 0, 0}},
    };
    int n = 0;
    for (const Case &k : cases) {
        std::vector<int> a = k.given;
        // Padding with zeros makes a[0] to a[8] exist for the call below and guarantees that the
        // argument list is terminated.
        a.resize(9, 0);
        // The counter keeps the names of the classes made in this loop apart.
        std::string name = unique_name("t") + std::to_string(n++);
        kivclass *c =
            class_new(name.c_str(), as_method(new_plain), nullptr, sizeof(object), nullptr,
                      (short)a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(types_of(*c->new_entry), k.kept) << name;
    }
}

TEST(Class, AddedMessagesAppendAndReplacementsStayInPlace)
{
    kivclass *c = make_class("c");
    ASSERT_EQ(class_addmethod(c, as_method(m_one), "first", 1, 0), 0);
    // The new message takes the terminator's old place at index 2 and the terminator moves on to
    // index 3.
    EXPECT_EQ(c->message_count, 4);
    EXPECT_EQ(c->message_list[2].selector, gensym("first"));
    EXPECT_EQ(c->message_list[3].selector, nullptr);

    ASSERT_EQ(class_addmethod(c, as_method(m_one), "second", 0), 0);
    ASSERT_EQ(class_addmethod(c, as_method(m_two), "first", 3, 3, 0), 0);
    // Three calls have added two entries: the second "first" overwrote function and types at index
    // 2, so the count is 3 + 2, and "second" kept its index.
    EXPECT_EQ(c->message_count, 5);
    EXPECT_EQ(c->message_list[2].selector, gensym("first"));
    EXPECT_EQ(c->message_list[2].function, as_method(m_two));
    EXPECT_EQ(types_of(c->message_list[2]), (std::vector<int>{3, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c->message_list[3].selector, gensym("second"));
    EXPECT_EQ(c->message_list[4].selector, nullptr);
}

// Methods have room for one type more than constructors. Six types pass silently, a seventh is
// stored but reported, and of nine just seven are stored, so the last type byte stays 0 as the end
// mark.
TEST(Class, SevenMethodTypesAreKeptAndReportedAsABug)
{
    struct Case {
        std::vector<int> given;
        std::vector<int> kept;
        bool reported;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6, 0, 0}, false},
        {{1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 0}, true},
        {{2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, {2, 2, 2, 2, 2, 2, 2, 0}, true},
    };
    kivclass *c = make_class("c");
    int n = 0;
    for (const Case &k : cases) {
        std::vector<int> a = k.given;
        a.resize(10, 0);
        std::string name = "m" + std::to_string(n++);
        // Created anew for each case, so a report from one case is not counted in the next.
        ConsoleCapture console;
        class_addmethod(c, as_method(m_one), name.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                        a[7], a[8], a[9]);
        // The last counted entry is the terminator, so the message just added sits one before it:
        // after the first case the count is 4 and the index 2.
        messlist *entry = &c->message_list[c->message_count - 2];
        ASSERT_EQ(entry->selector, gensym(name.c_str()));
        EXPECT_EQ(types_of(*entry), k.kept) << name;
        std::vector<std::string> bugs = console.texts(CONSOLE_BUG);
        if (k.reported)
            EXPECT_EQ(bugs, std::vector<std::string>{"class_addmethod: too many args!"}) << name;
        else
            EXPECT_TRUE(bugs.empty()) << name;
    }
}

// Calls that change something answer a null class with -2, while queries return a neutral value:
// null, 0 or, for the name space, a symbol that can still be read.
TEST(Class, NullClassArgumentsAreRefused)
{
    EXPECT_EQ(class_addmethod(nullptr, as_method(m_one), "x", 0), -2);
    EXPECT_EQ(class_addtypedwrapper(nullptr, as_method(m_one), "x", 0), -2);
    EXPECT_EQ(class_addadornment(nullptr, nullptr), -2);
    EXPECT_EQ(class_extra_storeflags(nullptr, gensym("k"), nullptr, 2), -2);
    EXPECT_EQ(class_extra_lookup(nullptr, gensym("k")), nullptr);
    EXPECT_EQ(class_sticky(nullptr, gensym("t"), gensym("n"), nullptr), -2);
    EXPECT_EQ(class_register(gensym("nobox"), nullptr), -2);
    EXPECT_EQ(class_free(nullptr), -2);
    EXPECT_EQ(class_subclass(nullptr, nullptr), -2);
    EXPECT_EQ(class_nameget(nullptr), nullptr);
    EXPECT_EQ(class_is_box(nullptr), 0);
    EXPECT_EQ(class_is_ui(nullptr), 0);
    EXPECT_EQ(class_obexoffset_get(nullptr), 0);
    EXPECT_EQ(class_getpath(nullptr), 0);
    EXPECT_EQ(class_namespace(nullptr), gensym(""));
    EXPECT_EQ(class_getmethod_object(nullptr, gensym("x")), nullptr);
}

// Instances point into their class's message list; a list that grows later
// must leave them able to find their class.
TEST(Class, InstancesKeepTheirClassWhileTheMessageListGrows)
{
    kivclass *c = make_class("c");
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    // Allocated while the list has three entries; the additions below bring it to 43. The block
    // this instance points into has to stay valid even after the class has moved on to a larger
    // one.
    object *early = object_alloc(c);
    ASSERT_NE(early, nullptr);
    for (int i = 0; i < 40; i++)
        class_addmethod(c, as_method(m_one), ("grow" + std::to_string(i)).c_str(), 0);
    EXPECT_EQ(c->message_count, 43);
    EXPECT_EQ(object_class(early), c);
    EXPECT_EQ(object_classname(early), c->name);
    object *late = object_alloc(c);
    // An instance points at entry 1, so the header entry with its class pointer lies directly in
    // front. That is why a block cannot be released or moved while instances still refer to it.
    EXPECT_EQ(late->messages, &c->message_list[1]);
    // Calls by name from the outgrown block find the messages added since.
    EXPECT_EQ(object_method(early, gensym("grow39")), (void *)1);
    EXPECT_EQ(object_method(late, gensym("grow39")), (void *)1);
    EXPECT_EQ(object_free(early), 0);
    EXPECT_EQ(object_free(late), 0);
}

TEST(Class, MethodObjectsMirrorEntriesOnceRegistered)
{
    kivclass *c = make_class("c");
    class_addmethod(c, as_method(m_one), "ping", 1, 2, 0);
    // Before registration the answer is null even though the message already exists, so callers
    // have to register the class first.
    EXPECT_EQ(class_getmethod_object(c, gensym("ping")), nullptr);  // not registered yet
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    object *m = class_getmethod_object(c, gensym("ping"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(object_classname(m), gensym("method_object"));
    EXPECT_EQ(method_object_getname(m), gensym("ping"));
    EXPECT_EQ(method_object_getmethod(m), as_method(m_one));
    EXPECT_EQ(types_of(*method_object_getmesslist(m)), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));

    // The clone belongs to the test and is freed by it, while m stays with the class.
    object *copy = (object *)object_clone(m);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, m);
    EXPECT_EQ(method_object_getname(copy), gensym("ping"));
    object_free(copy);

    // Replacing the message replaces (and frees) its method object; later
    // additions are seen through the same table.
    class_addmethod(c, as_method(m_two), "ping", 0);
    // Fetched again because the pointer held in m went out of date with the replacement above.
    m = class_getmethod_object(c, gensym("ping"));
    EXPECT_EQ(method_object_getmethod(m), as_method(m_two));
    class_addmethod(c, as_method(m_one), "later", 0);
    EXPECT_NE(class_getmethod_object(c, gensym("later")), nullptr);

    // A null method gives an object without a name, not a null result, so a caller has to check
    // the name and not just the pointer.
    object *empty = method_object_new(nullptr, "x", 1, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(method_object_getname(empty), nullptr);
    object_free(empty);
}

// A class's method objects are made when something first asks for them; what
// it then sees is what it would have seen had each been made as its message
// was added: the marks of the sticky table as it stood at that moment, one
// object per message, and the table of objects in the order the messages
// came, with later messages added to it. Lookup by name answers the same
// entries before and after the objects exist.
TEST(Class, MethodObjectsMadeOnDemandCarryWhatTheirMessagesWereAddedWith)
{
    kivclass *c = make_class("c");
    symbol *sticky = gensym("sticky_method");
    symbol *mark = gensym("undocumented");
    std::vector<symbol *> names;
    // The names are collected in the order of adding, and both the lookups and the comparison of
    // key order further down use that list.
    auto add = [&](int i, void *(*f)(object *)) {
        std::string name = "m" + std::to_string(i);
        names.push_back(gensym(name.c_str()));
        class_addmethod(c, as_method(f), name.c_str(), 0);
    };
    // 0-9 marked 1, 10-19 marked 2, 20-299 unmarked; 5 is replaced
    // (unmarked) once the sticky table is gone. Enough messages for the
    // records to fill several of their blocks.
    ASSERT_EQ(class_sticky(c, sticky, mark,
                           (object *)attribute_new_parse("undocumented", gensym("long"), 0, "1")),
              0);
    for (int i = 0; i < 10; i++)
        add(i, m_one);
    // Storing under the same name again replaces the mark for messages added from now on; the
    // first ten are expected to keep the value 1.
    ASSERT_EQ(class_sticky(c, sticky, mark,
                           (object *)attribute_new_parse("undocumented", gensym("long"), 0, "2")),
              0);
    for (int i = 10; i < 20; i++)
        add(i, m_one);
    // A null name clears the whole sticky table, so the messages added after this carry no mark.
    ASSERT_EQ(class_sticky_clear(c, sticky, nullptr), 0);
    for (int i = 20; i < 300; i++)
        add(i, m_one);
    // Added directly and not through the helper, because the replacement keeps its place and must
    // not appear twice in names. It is made while no sticky table exists, so "m5" loses the mark 1
    // it was first added with.
    class_addmethod(c, as_method(m_two), "m5", 0);
    ASSERT_GE(c->message_count, 21) << "large enough to be looked up by hashing";
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);

    // Run once before the first method object is asked for and once after the table of objects
    // exists, so both ways of answering are held to the same results. Index 5 is the replaced
    // message.
    auto lookups_answer = [&](const char *when) {
        SCOPED_TRACE(when);
        for (size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(class_method(c, names[i]), as_method(i == 5 ? m_two : m_one))
                << names[i]->name;
        EXPECT_EQ(class_mess(c, gensym("missing")), nullptr);
    };
    lookups_answer("plain records");

    // Asked for before the table of objects is, so that the table can later be checked for holding
    // this very object.
    object *early = class_getmethod_object(c, gensym("m3"));
    ASSERT_NE(early, nullptr);
    // The names sit at the edges of the three ranges, 9 and 10 as well as 19 and 20, where a mark
    // taken from the wrong moment would show.
    struct Case {
        const char *name;
        int64_t mark;  // -1: no mark
        method fn;
    } cases[] = {{"m0", 1, as_method(m_one)},  {"m5", -1, as_method(m_two)},
                 {"m9", 1, as_method(m_one)},  {"m10", 2, as_method(m_one)},
                 {"m19", 2, as_method(m_one)}, {"m20", -1, as_method(m_one)},
                 {"m29", -1, as_method(m_one)}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *m = class_getmethod_object(c, gensym(k.name));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(class_getmethod_object(c, gensym(k.name)), m) << "one object per message";
        EXPECT_EQ(method_object_getmethod(m), k.fn);
        if (k.mark < 0)
            EXPECT_EQ(object_attr_get(m, mark), nullptr);
        else
            EXPECT_EQ(object_attr_getlong(m, mark), k.mark);
    }

    // The table of objects, in the order a table filled message by message has.
    t_hashtab *reference = hashtab_new(0);
    hashtab_flags(reference, CONTAINER_FLAG_DATA);
    for (symbol *s : names)
        hashtab_storeflags(reference, s, (object *)s, CONTAINER_FLAG_DATA);
    auto keys_of = [](t_hashtab *t) {
        long count = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(t, &count, &keys);
        // The keys are copied before the array is released. The array belongs to the caller.
        std::vector<symbol *> out(keys, keys + count);
        sysmem_freeptr(keys);
        return out;
    };
    auto *table = (t_hashtab *)class_extra_lookup(c, _sym_methods);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(c->methods, table);
    EXPECT_EQ(keys_of(table), keys_of(reference));
    object *held = nullptr;
    EXPECT_EQ(hashtab_lookup(table, gensym("m3"), &held), 0);
    EXPECT_EQ(held, early) << "an object made before the table is the one it holds";
    object_free(reference);
    lookups_answer("objects");

    // An object's entry is what lookup answers, and later messages join the table.
    method_object_setmethod(class_getmethod_object(c, gensym("m7")), as_method(m_two));
    EXPECT_EQ(class_method(c, gensym("m7")), as_method(m_two));
    class_addmethod(c, as_method(m_two), "later", 0);
    EXPECT_EQ(hashtab_lookup(table, gensym("later"), &held), 0);
    EXPECT_EQ(class_method(c, gensym("later")), as_method(m_two));
    // The class goes with its method objects, so the pointers gathered in this test are not used
    // after this point.
    class_free(c);
}

TEST(Class, ExtraTableAndStickyTables)
{
    kivclass *c = make_class("c");
    symbol *key = gensym("somekey");
    EXPECT_EQ(class_extra_lookup(c, key), nullptr);
    EXPECT_EQ(class_extra_storeflags(c, key, (object *)gensym("v"), 2), 0);
    EXPECT_EQ(class_extra_lookup(c, key), (void *)gensym("v"));

    class_setpath(c, -3);
    EXPECT_EQ(class_getpath(c), -3);
    EXPECT_EQ(class_isexternal(c), 1);

    symbol *table = gensym("sticky_attr");
    // The sticky table takes over both objects; clearing an entry or the table frees them, and the
    // test does not free them itself.
    object *a = object_alloc(c);
    object *b = object_alloc(c);
    ASSERT_EQ(class_sticky(c, table, gensym("a"), a), 0);
    ASSERT_EQ(class_sticky(c, table, gensym("b"), b), 0);
    auto *sticky = (t_hashtab *)class_extra_lookup(c, table);
    ASSERT_NE(sticky, nullptr);
    EXPECT_EQ(hashtab_getsize(sticky), 2);
    EXPECT_EQ(class_sticky_clear(c, table, gensym("a")), 0);  // frees a
    EXPECT_EQ(hashtab_getsize(sticky), 1);
    // The name "all" removes the table as a whole and not just its entries. The lookup after it
    // therefore finds null, and clearing a single name in the missing table gives -1.
    EXPECT_EQ(class_sticky_clear(c, table, gensym("all")), 0);  // frees the table and b
    EXPECT_EQ(class_extra_lookup(c, table), nullptr);
    EXPECT_EQ(class_sticky_clear(c, table, gensym("b")), -1);
}

TEST(Class, TypedWrappersAndAdornments)
{
    kivclass *c = make_class("c");
    EXPECT_EQ(class_typedwrapper_get(c, gensym("new")), nullptr);
    // Before this call the lookup gave null, so an ordinary constructor entry does not count as a
    // typed wrapper.
    ASSERT_EQ(class_addtypedwrapper(c, as_method(m_one), "new", 8, 0), 0);
    messlist *w = class_typedwrapper_get(c, gensym("new"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->function, as_method(m_one));
    EXPECT_EQ(w->types[0], 8);

    kivclass *kind = make_class("kind");
    // An adornment is filed under the name of its own class, so kind->name finds it and no
    // separate key is passed.
    object *adornment = object_alloc(kind);
    ASSERT_EQ(class_addadornment(c, adornment), 0);
    EXPECT_EQ(class_adornment_get(c, kind->name), adornment);
    EXPECT_EQ(class_adornment_get(c, gensym("other")), nullptr);
}

// The superclass has to be complete before class_subclass is called, since flags, offset,
// constructor and free method are taken over at that point. Messages are added to the subclass
// afterwards, so that they can replace inherited ones.
TEST(Class, SubclassTakesTheSuperclassRecordAndMessages)
{
    kivclass *base = make_class("base", 64);
    class_addmethod(base, as_method(m_one), "shared", 0);
    class_addmethod(base, as_method(m_one), "kept", 0);
    base->flags |= CLASS_FLAG_NOZERO;
    base->obex_offset = 40;
    base->free_method = as_method(m_one);
    ASSERT_EQ(class_register(gensym("nobox"), base), 0);

    // Made without a constructor, so the one found in new_entry later must come from the
    // superclass.
    kivclass *sub = class_new(unique_name("sub").c_str(), nullptr, nullptr, 80, nullptr, 0);
    ASSERT_EQ(class_subclass(base, sub), 0);
    class_addmethod(sub, as_method(m_two), "shared", 0);
    class_addmethod(sub, as_method(m_two), "own", 0);

    EXPECT_EQ(sub->superclass, base);
    EXPECT_EQ(sub->flags, base->flags);
    EXPECT_EQ(sub->obex_offset, 40);
    EXPECT_EQ(sub->new_entry->function, base->new_entry->function);
    EXPECT_EQ(sub->free_method, base->free_method);
    // Three fixed entries, two inherited messages and "own" make six. The subclass's "shared"
    // takes over the inherited entry at index 2 and adds nothing to the count.
    ASSERT_EQ(sub->message_count, 6);
    struct {
        const char *selector;
        method function;
    } expected[] = {
        {"shared", as_method(m_two)}, {"kept", as_method(m_one)}, {"own", as_method(m_two)}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(sub->message_list[2 + i].selector, gensym(expected[i].selector)) << i;
        EXPECT_EQ(sub->message_list[2 + i].function, expected[i].function) << i;
    }
    EXPECT_EQ(base->message_list[2].function, as_method(m_one));  // the superclass is untouched
}

TEST(Class, RegistrationAndLookupByName)
{
    symbol *nobox = gensym("nobox");
    symbol *box = gensym("box");
    kivclass *c = make_class("c");
    ASSERT_EQ(class_register(nobox, c), 0);
    EXPECT_EQ(class_findbyname(nobox, c->name), c);
    EXPECT_EQ(class_findbyname(nullptr, c->name), c);  // null means "nobox"
    EXPECT_EQ(class_findbyname(box, c->name), nullptr);
    // The ".kvo" ending is ignored when a class is looked up, so a file name finds the class as
    // well.
    EXPECT_EQ(class_findbyname(nobox, gensym((unique_name("c") + ".kvo").c_str())), c);
    EXPECT_EQ(class_findbyname(nobox, gensym("no such class at all")), nullptr);
    EXPECT_EQ(class_findbyname(nobox, nullptr), nullptr);
    EXPECT_EQ(class_namespace(c), nobox);

    // A taken name: refused outside "box", ignored in "box"; the first stays.
    kivclass *twin = make_class("c");
    EXPECT_EQ(class_register(nobox, twin), -3);
    EXPECT_EQ(class_findbyname(nobox, c->name), c);
    kivclass *boxed = make_class("b");
    kivclass *boxed_twin = make_class("b");
    EXPECT_EQ(class_register(box, boxed), 0);
    // The result is 0 although the second record is not the one found by name afterwards. In "box"
    // the return value does not tell whether the class took the name.
    EXPECT_EQ(class_register(box, boxed_twin), 0);
    EXPECT_EQ(class_findbyname(box, boxed->name), boxed);
    EXPECT_EQ(class_is_box(boxed), 1);
    EXPECT_EQ(class_namespace(boxed), box);

    // The same record in a second name space moves its "namespace" entry.
    ConsoleCapture console;
    EXPECT_EQ(class_register(gensym("elsewhere"), c), 0);
    std::string warning = "warning duplicate class registration for " + unique_name("c") +
                          " (was nobox, registering elsewhere)";
    EXPECT_TRUE(console.contains(warning));
    // One record keeps one "namespace" entry, so after two registrations it reports the later name
    // space.
    EXPECT_EQ(class_namespace(c), gensym("elsewhere"));
}

// The flag depends on three things together: "getvalueof", "setvalueof" and the "box" name space.
// One class lacks the second message and another has both but goes elsewhere. The messages are
// added first, so that registration can find them.
TEST(Class, BoxClassWithValueMessagesBecomesParameterCapable)
{
    kivclass *both = make_class("both");
    class_addmethod(both, as_method(m_one), "getvalueof", 9, 0);
    class_addmethod(both, as_method(m_one), "setvalueof", 9, 0);
    kivclass *one = make_class("one");
    class_addmethod(one, as_method(m_one), "getvalueof", 9, 0);
    kivclass *nobox = make_class("nobox");
    class_addmethod(nobox, as_method(m_one), "getvalueof", 9, 0);
    class_addmethod(nobox, as_method(m_one), "setvalueof", 9, 0);
    class_register(gensym("box"), both);
    class_register(gensym("box"), one);
    class_register(gensym("nobox"), nobox);
    EXPECT_TRUE(both->flags & CLASS_FLAG_PARAMETER);
    EXPECT_FALSE(one->flags & CLASS_FLAG_PARAMETER);
    EXPECT_FALSE(nobox->flags & CLASS_FLAG_PARAMETER);
}

TEST(Class, AliasAndCopyShareTheOriginalsMessages)
{
    kivclass *c = make_class("c");
    class_addmethod(c, as_method(m_one), "ping", 0);
    ASSERT_EQ(class_register(gensym("box"), c), 0);

    symbol *alias = gensym(unique_name("alias").c_str());
    // The alias is a record of its own with its own name, but it points at the same message list
    // as the original. Freeing one record must therefore not release the list the other still
    // uses.
    ASSERT_EQ(class_alias(c, alias), 0);
    kivclass *a = class_findbyname(gensym("box"), alias);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->name, alias);
    EXPECT_EQ(a->flags & (CLASS_FLAG_BOX | CLASS_FLAG_ALIAS),
              (uint64_t)(CLASS_FLAG_BOX | CLASS_FLAG_ALIAS));
    EXPECT_EQ(a->message_list, c->message_list);
    EXPECT_EQ(class_namespace(a), gensym("box"));

    symbol *copy_name = gensym(unique_name("copy").c_str());
    // The copy is placed in "nobox" and still carries the box flag, which comes from the original.
    // The flag therefore does not tell in which name space a copy is found.
    ASSERT_EQ(class_copy(gensym("box"), c->name, gensym("nobox"), copy_name), 0);
    kivclass *copy = class_findbyname(gensym("nobox"), copy_name);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags & (CLASS_FLAG_BOX | CLASS_FLAG_ALIAS),
              (uint64_t)(CLASS_FLAG_BOX | CLASS_FLAG_ALIAS));
    EXPECT_EQ(class_copy(gensym("box"), gensym("not registered anywhere"), nullptr, copy_name), -1);

    // Releasing an alias leaves the original's shared lists alone, and the
    // alias is no longer found by its name.
    EXPECT_EQ(class_free(a), 0);
    EXPECT_EQ(class_getifloaded(gensym("box"), alias), nullptr);
    EXPECT_EQ(class_getifloaded(gensym("box"), c->name), c);
    // Allocating from the original after the alias is gone uses the shared list, so this fails if
    // freeing the alias released it.
    object *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), c);
    EXPECT_EQ(c->message_list[2].selector, gensym("ping"));
    object_free(x);
}

TEST(Class, FreeingAClassReleasesItsTables)
{
    kivclass *c = make_class("c");
    class_addmethod(c, as_method(m_one), "ping", 0);
    // The class takes over the stored object; the test keeps no pointer to it.
    class_extra_store(c, gensym("held"), object_alloc(make_class("held")));
    EXPECT_EQ(class_free(c), 0);  // the sanitizers check nothing leaks or is freed twice

    // Lists outgrown by a class and by its alias (both from the block they
    // shared) go with the class, each once.
    kivclass *grown = make_class("grown");
    auto add = [](kivclass *k, const char *prefix, int count) {
        for (int i = 0; i < count; i++)
            class_addmethod(k, as_method(m_one), (prefix + std::to_string(i)).c_str(), 0);
    };
    add(grown, "m", 20);
    ASSERT_EQ(class_register(gensym("nobox"), grown), 0);
    symbol *alias = gensym(unique_name("grown_alias").c_str());
    // The alias is made when the class already has 20 messages, so both records start from the
    // same block. The ten messages added to each afterwards send them to separate blocks, which
    // the comparison of the lists confirms.
    ASSERT_EQ(class_alias(grown, alias), 0);
    kivclass *a = class_findbyname(gensym("nobox"), alias);
    ASSERT_NE(a, nullptr);
    add(a, "a", 10);
    add(grown, "g", 10);
    EXPECT_NE(a->message_list, grown->message_list);
    EXPECT_EQ(class_free(a), 0);
    EXPECT_EQ(class_free(grown), 0);
}

// The comparison goes by character code and not alphabetically: "Z" is 90 and "a" is 97, so
// "Zebra" comes before "apple".
TEST(Class, SymbolArraysSortByName)
{
    symbol *s[] = {gensym("pear"), gensym("apple"), gensym("Zebra"), gensym("banana")};
    ASSERT_EQ(symbolarray_sort(4, s), 0);
    EXPECT_STREQ(s[0]->name, "Zebra");
    EXPECT_STREQ(s[1]->name, "apple");
    EXPECT_STREQ(s[2]->name, "banana");
    EXPECT_STREQ(s[3]->name, "pear");
}

TEST(Class, MethodObjectsAskedForOnTwoThreadsAreMadeOnce)
{
    kivclass *c = make_class("c");
    symbol *mark = gensym("undocumented");
    // The mark lets the test check at the end that each object was fully made, with its sticky
    // attribute, and not just that one exists.
    ASSERT_EQ(class_sticky(c, gensym("sticky_method"), mark,
                           (object *)attribute_new_parse("undocumented", gensym("long"), 0, "1")),
              0);
    std::vector<symbol *> names;
    for (int i = 0; i < 40; i++) {
        std::string name = "m" + std::to_string(i);
        names.push_back(gensym(name.c_str()));
        class_addmethod(c, as_method(m_one), name.c_str(), 0);
    }
    // Registered before the second thread starts, since unregistered classes answer null for a
    // method object.
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);

    // The first sends to a class's messages can come from the scheduler's
    // thread and the main thread at once.
    std::vector<object *> seen[2];
    auto ask = [&](int side) {
        for (symbol *name : names)
            seen[side].push_back(class_getmethod_object(c, name));
    };
    std::thread other(ask, 1);
    // The main thread asks for the same names in the same order while the other one runs, which
    // makes it likely that both want an object that does not exist yet.
    ask(0);
    // The results are read after the join, when the other thread has finished writing its vector.
    other.join();
    for (size_t i = 0; i < names.size(); i++) {
        ASSERT_NE(seen[0][i], nullptr) << names[i]->name;
        // The same address on both sides means that one object was made and handed to both
        // threads, and not one for each.
        EXPECT_EQ(seen[0][i], seen[1][i]) << names[i]->name;
        EXPECT_EQ(object_attr_getlong(seen[0][i], mark), 1) << names[i]->name;
    }
}
