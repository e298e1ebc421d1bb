// Objects: the header written by allocation, creation by class name, the
// superclass construction that gives a subclass instance its full size,
// reference counting, cloning and the order of the release sequence.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::events;
using kivtest::unique_name;

namespace {

// A class with its extension pointer inside the body.
struct thing {
    object ob;
    // Holds the extension. make_thing gives this field's offset to the class, and the tests read
    // it directly to see when the word is filled.
    void *extension;
    // One slot for each constructor argument, so a dropped or shifted argument can be told by its
    // index.
    long args[8];
    long seen_being_freed;
};

// A constructor is not told which class it is building, so it finds it here. make_thing replaces
// the pointer, and objects made through thing_new belong to the latest class.
kivclass *g_thing = nullptr;

// Takes eight words and copies them in order, so args[i] holds argument i + 1.
void *thing_new(long a1, long a2, long a3, long a4, long a5, long a6, long a7, long a8)
{
    thing *x = (thing *)object_alloc(g_thing);
    long args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    memcpy(x->args, args, sizeof args);
    return x;
}

void thing_free(thing *x)
{
    // Logs the nesting count during the release: "thing_free 1" means that one release was in
    // progress.
    events().push_back("thing_free " + std::to_string(within_freeobject()));
    // Writes a second line only if something is stored under "held", so tests that store nothing
    // there get one line per object.
    object *held = nullptr;
    // The extension is still there while the free method runs.
    if (object_obex_lookup(x, gensym("held"), &held) == 0 && held)
        events().push_back("held still alive");
}

// Generic cloning is not offered to object_clone by default. The class has to answer
// "object_clone" itself, which this does.
void *thing_clone(thing *x) { return object_clone_generic(&x->ob); }

// Makes a new class and points g_thing at it. Tests call it before allocating and free their
// objects before they end.
kivclass *make_thing()
{
    g_thing = class_new(unique_name("thing").c_str(), as_method(thing_new), as_method(thing_free),
                        sizeof(thing), nullptr, 0);
    g_thing->obex_offset = offsetof(thing, extension);
    class_addmethod(g_thing, as_method(thing_clone), "object_clone", 9, 0);
    class_register(gensym("nobox"), g_thing);
    return g_thing;
}

// A plain class whose free method only logs.
void held_free(object *) { events().push_back("held_free"); }

// The class is not registered, so its objects come from object_alloc and cannot be made by name.
// Whatever the class, its free method logs the same text, "held_free".
kivclass *make_logged(const char *suffix, long size, bool tiny = false)
{
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, as_method(held_free), size, nullptr, 0);
    c->tiny = tiny ? 1 : 0;
    return c;
}

// Three levels: base <- mid <- leaf, each constructor building its
// superclass part first, each free method logging its level.
struct base_t {
    // The header comes first, and each derived struct starts with its parent. One address is
    // therefore valid as leaf, mid, base and object.
    object ob;
    void *extension;
    long base_field;
};
struct mid_t {
    base_t base;
    long mid_field;
};
struct leaf_t {
    mid_t mid;
    long leaf_field;
    // Makes a leaf clearly larger than a base, and gives leaf_new bytes that no other constructor
    // writes, to check that the full size was zeroed.
    char tail[40];
};

// Each constructor needs its own class: base_new to allocate, the others to name the level whose
// superclass is to be built.
kivclass *g_base, *g_mid, *g_leaf;

// Allocates by g_base, but logs the size of the class the object really got. During
// super-construction that is the most derived class.
void *base_new(long v)
{
    base_t *x = (base_t *)object_alloc(g_base);
    events().push_back("base_new size " + std::to_string(object_class(x)->instance_size) +
                       " zero " + std::to_string(x->base_field));
    x->base_field = v;
    return x;
}

void *mid_new(long v)
{
    // Runs the superclass constructor, which returns an object already of the final size and
    // class. The level then fills in its own fields only.
    mid_t *x = (mid_t *)class_super_construct(g_mid, v);
    events().push_back("mid_new");
    x->mid_field = v + 1;
    return x;
}

void *leaf_new(long v)
{
    leaf_t *x = (leaf_t *)class_super_construct(g_leaf, v);
    // Checked before this level writes anything, so the bytes are as allocation left them.
    bool zeroed = true;
    for (char byte : x->tail)
        zeroed = zeroed && byte == 0;
    events().push_back(std::string("leaf_new zeroed ") + (zeroed ? "yes" : "no"));
    x->leaf_field = v + 2;
    return x;
}

// The free methods do not call their superclass's. Running them in turn is left to the object
// layer.
void base_free(object *) { events().push_back("base_free"); }
void mid_free(object *) { events().push_back("mid_free"); }
void leaf_free(object *) { events().push_back("leaf_free"); }

void make_hierarchy()
{
    symbol *nobox = gensym("nobox");
    g_base = class_new(unique_name("base").c_str(), as_method(base_new), as_method(base_free),
                       sizeof(base_t), nullptr, ATOM_LONG, 0);
    g_base->obex_offset = offsetof(base_t, extension);
    g_base->flags |= CLASS_FLAG_NOZERO;  // super-construction zeroes anyway
    class_register(nobox, g_base);
    g_mid = class_new(unique_name("mid").c_str(), as_method(mid_new), as_method(mid_free),
                      sizeof(mid_t), nullptr, ATOM_LONG, 0);
    // The superclass is tied in before the subclass is registered, and the levels are made from
    // the base upwards, since each needs its parent to exist.
    class_subclass(g_base, g_mid);
    class_register(nobox, g_mid);
    g_leaf = class_new(unique_name("leaf").c_str(), as_method(leaf_new), as_method(leaf_free),
                       sizeof(leaf_t), nullptr, ATOM_LONG, 0);
    class_subclass(g_mid, g_leaf);
    class_register(nobox, g_leaf);
}

struct gimme_seen {
    symbol *selector = nullptr;
    // Starts at -1, so a constructor that was never called can be told from one called with no
    // atoms.
    long count = -1;
    std::vector<long> values;
};
gimme_seen g_gimme;
kivclass *g_gimme_class;

// Appends to the recorded values, so g_gimme must be reset before each creation that is checked.
void *gimme_new(symbol *s, long argc, atom *argv)
{
    g_gimme.selector = s;
    g_gimme.count = argc;
    for (long i = 0; i < argc; i++)
        g_gimme.values.push_back((long)atom_getlong(argv + i));
    return object_alloc(g_gimme_class);
}

}  // namespace

TEST(Object, AllocationWritesTheHeaderAndZeroesTheBody)
{
    make_thing();
    // Goes past thing_new on purpose: with no constructor run, the zeros in args come from
    // allocation.
    thing *x = (thing *)object_alloc(g_thing);
    ASSERT_NE(x, nullptr);
    // Messages start at entry 1 of the class's list. The entry before them is the class's own and
    // is reached from the object by stepping back one.
    EXPECT_EQ(x->ob.messages, &g_thing->message_list[1]);
    EXPECT_EQ(x->ob.magic, OBJECT_MAGIC);
    EXPECT_EQ(x->ob.inlets, nullptr);
    EXPECT_EQ(x->ob.outlets, nullptr);
    // The extension is made on its first use, and the word holds it from then.
    EXPECT_EQ(x->extension, nullptr);
    EXPECT_EQ(object_canfree(&x->ob), 0);  // the creator's reference, as with a record
    EXPECT_NE(object_obex_get(x), nullptr);
    EXPECT_NE(x->extension, nullptr);
    for (long a : x->args)
        EXPECT_EQ(a, 0);
    EXPECT_EQ(object_class(x), g_thing);
    EXPECT_EQ(object_classname(x), g_thing->name);
    EXPECT_EQ(object_classname_compare(x, g_thing->name), 1);
    object_free(x);
}

TEST(Object, AnUnzeroedBodyStillGetsAFreshExtension)
{
    kivclass *c = make_thing();
    // The body is now left as found, so the extension word could hold a stray value unless
    // allocation clears it separately.
    c->flags |= CLASS_FLAG_NOZERO;
    thing *x = (thing *)object_alloc(c);
    ASSERT_NE(x, nullptr);
    void *extension = object_obex_get(x);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(object_classname(extension), gensym("hashtab"));
    EXPECT_EQ(object_retain(&x->ob), 0);
    object_release(&x->ob);
    events().clear();
    object_free(x);
    // One line means that the balanced retain and release did not free x early, and that
    // object_free did so once.
    EXPECT_EQ(events().size(), 1u);
}

TEST(Object, FirstRetainsOnSeveralThreadsAreAllCounted)
{
    // The record is made by whichever retain comes first; none is lost.
    make_thing();
    // Each round needs a fresh object, since the contest is over which thread makes the record and
    // happens once per object.
    for (int round = 0; round < 20; ++round) {
        thing *x = (thing *)object_alloc(g_thing);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([x] { object_retain(&x->ob); });
        for (std::thread &t : threads)
            t.join();
        events().clear();
        // Four releases match the four retains. If two threads had each made a record and one
        // count were lost, the object would be freed within this loop.
        for (int t = 0; t < 4; ++t)
            object_release(&x->ob);
        EXPECT_EQ(events(), std::vector<std::string>{});  // the creator's reference holds it
        // Drops the creator's reference, the last one left, so the free method runs here.
        object_free(x);
        EXPECT_EQ(events(), std::vector<std::string>{"thing_free 1"});
    }
}

TEST(Object, TinyClassWithoutOffsetHasNoExtensionAndABodyAfterTwoWords)
{
    // A tiny object has just the message pointer and the magic in front of its body, without
    // inlets and outlets.
    struct tiny_t {
        messlist *messages;
        int64_t magic;
        long body;
    };
    kivclass *c = make_logged("tiny", sizeof(tiny_t), true);
    tiny_t *x = (tiny_t *)object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(offsetof(tiny_t, body), (size_t)OBJECT_TINY_HEADER_SIZE);
    EXPECT_EQ(x->body, 0);
    EXPECT_EQ(object_obex_get(x), nullptr);
    EXPECT_EQ(object_obex_enforce(x), nullptr);
    // With no extension there is no count, so a retain is refused. For the same reason the object
    // may be freed at any time, which the next line reads as 1.
    EXPECT_EQ(object_retain((object *)x), -1);
    EXPECT_EQ(object_canfree((object *)x), 1);
    events().clear();
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"held_free"});
}

TEST(Object, CreationByNamePassesTheArgumentsOn)
{
    make_thing();
    // The L suffix makes each argument a long, the type thing_new reads.
    thing *x = (thing *)object_new(gensym("nobox"), g_thing->name, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L);
    ASSERT_NE(x, nullptr);
    for (long i = 0; i < 8; i++)
        EXPECT_EQ(x->args[i], i + 1);
    object_free(x);

    // With no namespace given, the class is still found under "nobox". The first and last
    // arguments, 9 and 10, must arrive in args[0] and args[7].
    x = (thing *)object_new_imp(nullptr, g_thing->name, (void *)9, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, (void *)10);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->args[0], 9);
    EXPECT_EQ(x->args[7], 10);
    object_free(x);

    EXPECT_EQ(object_new(gensym("nobox"), gensym("no such class here")), nullptr);
    // The name exists in "nobox" only, so a search in "box" must not find it.
    EXPECT_EQ(object_new(gensym("box"), g_thing->name), nullptr);
    EXPECT_EQ(
        object_new_menufun(gensym("nobox"), g_thing->name, nullptr, nullptr, nullptr, nullptr),
        nullptr);  // no menu constructor
}

TEST(Object, CreationFromAtomsCallsAGimmeConstructor)
{
    g_gimme_class = class_new(unique_name("g").c_str(), as_method(gimme_new), nullptr,
                              sizeof(object), nullptr, ATOM_GIMME, 0);
    class_register(gensym("nobox"), g_gimme_class);
    atom av[3];
    atom_setlong(av, 4);
    atom_setlong(av + 1, 5);
    atom_setlong(av + 2, 6);
    // Clears the record of any earlier creation, whose values would otherwise stay in the list.
    g_gimme = {};
    object *x = (object *)object_new_typed(gensym("nobox"), g_gimme_class->name, 3, av);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_gimme.selector, g_gimme_class->name);
    EXPECT_EQ(g_gimme.count, 3);
    EXPECT_EQ(g_gimme.values, (std::vector<long>{4, 5, 6}));
    object_free(x);

    g_gimme = {};
    x = (object *)object_new_typed(gensym("nobox"), g_gimme_class->name, 0, nullptr);
    ASSERT_NE(x, nullptr);
    // 0 and not -1: the constructor ran and was told that there were no atoms.
    EXPECT_EQ(g_gimme.count, 0);
    object_free(x);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("no such class here"), 0, nullptr), nullptr);
}

namespace {
struct typed_thing {
    object ob;
    long number;
    double real;
    symbol *name;
};
kivclass *g_typed_class;
// The floating-point argument sits between two word-sized ones, so a call that passed them all the
// same way would give wrong fields.
void *typed_new(long number, double real, symbol *name)
{
    auto *x = (typed_thing *)object_alloc(g_typed_class);
    if (x) {
        x->number = number;
        x->real = real;
        x->name = name;
    }
    return x;
}
}  // namespace

// A constructor with declared types gets its atoms converted to them; missing
// optional arguments come as zero and the empty symbol.
TEST(Object, CreationFromAtomsConvertsToTheDeclaredTypes)
{
    g_typed_class =
        class_new(unique_name("t").c_str(), as_method(typed_new), nullptr, sizeof(typed_thing),
                  nullptr, ATOM_DEFLONG, ATOM_DEFFLOAT, ATOM_DEFSYM, 0);
    class_register(gensym("nobox"), g_typed_class);
    atom av[3];
    // Given as a float where a long is declared: 7.9 is cut to 7, not rounded to 8. The 2 after it
    // goes the other way and becomes 2.0.
    atom_setfloat(av, 7.9);
    atom_setlong(av + 1, 2);
    atom_setsym(av + 2, gensym("named"));
    auto *x = (typed_thing *)object_new_typed(gensym("nobox"), g_typed_class->name, 3, av);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->number, 7);
    EXPECT_DOUBLE_EQ(x->real, 2.0);
    EXPECT_EQ(x->name, gensym("named"));
    object_free(x);

    x = (typed_thing *)object_new_typed(gensym("nobox"), g_typed_class->name, 0, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->number, 0);
    EXPECT_DOUBLE_EQ(x->real, 0.0);
    // A missing symbol comes as the empty symbol, so a constructor need not test for null.
    EXPECT_EQ(x->name, gensym(""));
    object_free(x);
}

TEST(Object, SuperConstructionBuildsTheMostDerivedInstance)
{
    make_hierarchy();
    events().clear();
    // The argument 10 goes down the chain unchanged, and each level adds its own offset: 10 in
    // base, 11 in mid, 12 in leaf.
    leaf_t *x = (leaf_t *)object_new(gensym("nobox"), g_leaf->name, 10L);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), g_leaf);
    EXPECT_EQ(x->mid.base.base_field, 10);
    EXPECT_EQ(x->mid.mid_field, 11);
    EXPECT_EQ(x->leaf_field, 12);
    EXPECT_NE(object_obex_get(x), nullptr);
    std::string size = std::to_string(sizeof(leaf_t));
    // The base constructor runs first and already sees the size of a leaf, with its own field zero
    // although its class asks for no zeroing.
    EXPECT_EQ(events(), (std::vector<std::string>{"base_new size " + size + " zero 0", "mid_new",
                                                  "leaf_new zeroed yes"}));

    // Free methods run nearest first, up the superclass chain.
    events().clear();
    object_free(x);
    EXPECT_EQ(events(), (std::vector<std::string>{"leaf_free", "mid_free", "base_free"}));

    // The inheritance value is gone: a plain superclass object is its own size.
    base_t *b = (base_t *)object_new(gensym("nobox"), g_base->name, 1L);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_class(b), g_base);
    object_free(b);
    // Super-construction on a class without a superclass has nothing to run and gives null.
    EXPECT_EQ(class_super_construct(g_base, 1L), nullptr);  // no superclass
}

TEST(Object, RetainedObjectSurvivesOneRelease)
{
    make_thing();
    thing *x = (thing *)object_alloc(g_thing);
    EXPECT_EQ(object_canfree(&x->ob), 0);
    // The count goes from 1, the creator's, to 2. The first release brings it back to 1 and the
    // second to 0, which frees the object.
    ASSERT_EQ(object_retain(&x->ob), 0);
    events().clear();
    EXPECT_EQ(object_release(&x->ob), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(x->ob.magic, OBJECT_MAGIC);
    EXPECT_EQ(object_release(&x->ob), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"thing_free 1"});
    // The count of releases in progress is back to 0, so a completed release leaves no trace for
    // the next.
    EXPECT_EQ(within_freeobject(), 0);
}

TEST(Object, ReleaseRunsFreeMethodsBeforeTheExtensionGoes)
{
    make_thing();
    thing *x = (thing *)object_alloc(g_thing);
    object *held = object_alloc(make_logged("held", sizeof(object)));
    // The extension now owns held, so the test does not free it.
    ASSERT_EQ(object_obex_store(x, gensym("held"), held), 0);
    // An object the console holds lines about is released all the same.
    ASSERT_EQ(object_obex_posted_set(x, 1), 0);
    events().clear();
    EXPECT_EQ(object_free(x), 0);
    // The free method runs first and can still look held up. The extension and what it owns go
    // after that.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"thing_free 1", "held still alive", "held_free"}));
}

TEST(Object, BadPointersAreReportedAndLeftAlone)
{
    EXPECT_EQ(object_free(nullptr), -2);
    object no_messages{};
    EXPECT_EQ(object_free(&no_messages), -2);

    make_thing();
    object fake{};
    // The messages are real and just the magic is wrong, so the report below comes from the magic
    // check. An object without messages already fails with -2.
    fake.messages = &g_thing->message_list[1];
    fake.magic = 12345;
    ConsoleCapture console;
    // The bad object is reported on the console and the call still answers 0, unlike the two cases
    // above.
    EXPECT_EQ(object_free(&fake), 0);
    char expected[64];
    snprintf(expected, sizeof expected, "freeobject: %lx: bad object", (unsigned long)&fake);
    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{expected});
    EXPECT_EQ(fake.magic, 12345);

    EXPECT_EQ(object_class(nullptr), nullptr);
    EXPECT_EQ(object_class(&fake), nullptr);
    EXPECT_EQ(object_classname(nullptr), gensym(""));
    // A null object has the empty symbol as its class name, so it matches that symbol. A null name
    // matches nothing.
    EXPECT_EQ(object_classname_compare(nullptr, gensym("")), 1);
    EXPECT_EQ(object_classname_compare(nullptr, nullptr), 0);
    EXPECT_EQ(object_alloc(nullptr), nullptr);
    EXPECT_EQ(object_clone(nullptr), nullptr);
    EXPECT_EQ(object_clone_generic(nullptr), nullptr);
}

TEST(Object, CloneCopiesTheBodyButNotTheExtension)
{
    make_thing();
    thing *x = (thing *)object_new(gensym("nobox"), g_thing->name, 7L, 8L, 0L, 0L, 0L, 0L, 0L, 0L);
    object_obex_store(x, gensym("mine"), object_alloc(make_logged("held", sizeof(object))));
    thing *copy = (thing *)object_clone(&x->ob);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, x);
    EXPECT_EQ(object_class(copy), g_thing);
    EXPECT_EQ(copy->args[0], 7);
    EXPECT_EQ(copy->args[1], 8);
    EXPECT_NE(x->extension, nullptr);
    // The body is copied, but this word must not be: two objects holding one extension would both
    // release it.
    EXPECT_NE(copy->extension, x->extension);
    object *mine = nullptr;
    EXPECT_EQ(object_obex_lookup(copy, gensym("mine"), &mine), -1);
    events().clear();
    object_free(copy);
    object_free(x);
    // One "held_free" for two things: the stored object belonged to x alone and was freed with it.
    EXPECT_EQ(events(), (std::vector<std::string>{"thing_free 1", "thing_free 1", "held_free"}));

    kivclass *plain = make_logged("plain", sizeof(object));
    object *p = object_alloc(plain);
    EXPECT_EQ(object_clone(p), nullptr);  // no "object_clone" message
    object *generic = object_clone_generic(p);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(object_class(generic), plain);
    object_free(generic);
    object_free(p);

    // An extension word said to lie past the instance is never written.
    kivclass *outside = make_logged("outside", sizeof(object));
    // The offset equals the instance size, so the word would begin just past the block. Both
    // allocation and cloning have to leave it alone.
    outside->obex_offset = sizeof(object);
    object *o = object_alloc(outside);
    object *o_copy = object_clone_generic(o);
    ASSERT_NE(o_copy, nullptr);
    object_free(o_copy);
    object_free(o);
}

TEST(Object, AHeaderWrittenIntoAMemoryBlockIsFreedAsThatBlock)
{
    // Allocation's objects are plain blocks; an object header someone wrote
    // into a block of their own still goes back as that block.
    kivclass *c = make_logged("handmade", sizeof(object));
    // The block comes from the memory layer and not from object_alloc, so it was never entered as
    // an object when it was made.
    auto *x = (object *)sysmem_newptrclear(sizeof(object));
    ASSERT_NE(x, nullptr);
    x->messages = &c->message_list[1];
    x->magic = OBJECT_MAGIC;
    events().clear();
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"held_free"});
}

TEST(Object, UndersizedInstanceStillHoldsItsHeader)
{
    // Four bytes cannot hold the header, so allocation must enlarge the block or the magic would
    // be written past its end. A negative size is refused outright.
    kivclass *c = make_logged("small", 4);
    object *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->magic, OBJECT_MAGIC);
    EXPECT_EQ(object_class(x), c);
    object_free(x);
    kivclass *negative = make_logged("negative", -8);
    EXPECT_EQ(object_alloc(negative), nullptr);
}

// The set of live objects answers "is this an object" for a pointer of
// unknown origin (here a symbol's thing passed where an object is declared):
// every object made and not yet freed, and nothing else -- neither a freed
// object, nor an address inside a live one, nor a neighbour of a freed one
// in the same page.
struct taker {
    object ob;
    // A pointer and not a vector, because object_alloc only provides bytes and runs no C++
    // constructor.
    std::vector<object *> *taken;
};

void taker_take(taker *x, object *o) { x->taken->push_back(o); }

TEST(Object, OnlyLiveObjectsAreTakenForObjectArguments)
{
    std::vector<object *> taken;
    kivclass *takers =
        class_new(unique_name("taker").c_str(), nullptr, nullptr, sizeof(taker), nullptr, 0);
    // The ATOM_OBJ argument is what makes the layer decide whether the symbol's thing is an object
    // before calling taker_take.
    class_addmethod(takers, as_method(taker_take), "take", ATOM_OBJ, 0);
    taker *t = (taker *)object_alloc(takers);
    t->taken = &taken;
    // Sizes that put many objects in a page, a few, and one over several.
    const long sizes[] = {sizeof(object), 48, 112, 400, 5000};
    std::vector<kivclass *> classes;
    for (long size : sizes)
        classes.push_back(make_logged("sized", size));
    std::vector<object *> made;
    // The index mixes the five sizes in allocation order: for i from 0 to 5 it gives classes 0, 2,
    // 4, 1, 3, 1.
    for (int i = 0; i < 6000; i++)
        made.push_back(object_alloc(classes[(size_t)(i * 7 + i / 5) % classes.size()]));
    // Free a scattered half, so that pages keep some objects and lose others.
    std::vector<bool> freed(made.size());
    // A fixed seed makes the choice the same in every run. The unsigned arithmetic wraps at 32
    // bits by definition.
    uint32_t seed = 12345;
    // Draws 3000 indices out of 6000. Some repeat, and the freed mark keeps an object from being
    // freed twice, so somewhat fewer than 3000 go.
    for (size_t n = 0; n < made.size() / 2; n++) {
        seed = seed * 1664525u + 1013904223u;
        // Uses the upper bits, since the lowest bits of such a generator repeat with short
        // periods.
        size_t i = (seed >> 8) % made.size();
        if (!freed[i]) {
            freed[i] = true;
            object_free(made[i]);
        }
    }
    symbol *s = gensym(unique_name("thing_holder").c_str());
    // Sends "take" with a symbol whose thing is the pointer under test. The answer is true only if
    // the method ran once and received exactly that pointer.
    auto accepted = [&](void *thing) {
        s->thing = (object *)thing;
        atom a;
        atom_setsym(&a, s);
        taken.clear();
        ConsoleCapture quiet;
        typedmess(&t->ob, gensym("take"), 1, &a);
        return taken.size() == 1 && taken[0] == thing;
    };
    // Mistakes are counted and checked once at the end, so a broken lookup gives one failure and
    // not thousands.
    size_t wrong = 0;
    for (size_t i = 0; i < made.size(); i++) {
        // A live object must be accepted and a freed one refused, so equal values of the two flags
        // mean a wrong answer.
        if (accepted(made[i]) == freed[i])
            wrong++;
        // An address inside an object is not one.
        if (!freed[i] && object_class(made[i])->instance_size >= 48 &&
            accepted((char *)made[i] + 16))
            wrong++;
    }
    EXPECT_EQ(wrong, 0u);
    // The symbol outlives the test, so it must not keep pointing at an object about to be freed.
    s->thing = nullptr;
    for (size_t i = 0; i < made.size(); i++)
        if (!freed[i])
            object_free(made[i]);
    object_free(t);
}
