// Method lookup and invocation by name: word arguments, the free entry,
// attributes and decorators as fall-backs (a decorator that hands the call
// back stops), the default value, typed calls with atoms and a result atom,
// super and this calls, the hashed lookup of large classes, calls that follow
// a class's changes and meet a method object being made on another thread,
// and the list lookup of large classes made before method objects exist.

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::events;
using kivtest::unique_name;

namespace {

// The object header comes first, so a target pointer and a pointer to its ob name the same
// address. The tests cast freely between the two.
struct target {
    object ob;
    // make_target stores the offset of this field in the class as obex_offset, so the field may
    // move within the struct but has to stay a pointer member of it.
    void *extension;
    object *delegate;  // what the decorator answers
    long level;        // attribute value
};

// Shared record of the last handler that ran. Handlers overwrite it and nothing resets it between
// calls, so a test that expects no handler to run has to clear it first.
std::string g_ran;

// Takes eight full words and writes them all down, so a dropped, swapped or narrowed argument
// shows in the text. The fixed answer 42 shows that the return value came back too.
void *m_words(target *x, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f,
              intptr_t g, intptr_t h)
{
    (void)x;
    g_ran = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
            std::to_string(d) + " " + std::to_string(e) + " " + std::to_string(f) + " " +
            std::to_string(g) + " " + std::to_string(h);
    return (void *)42;
}
// Reads level from the receiver, so the text shows which object the call ended at, not just that
// some call was made.
void *m_only_there(target *x)
{
    g_ran = "only there " + std::to_string(x->level);
    return (void *)5;
}
// Answers the same delegate whatever message is asked for. Null means that nobody takes over the
// call.
object *m_decorator(target *x, symbol *) { return x->delegate; }
// Catch-all handler. It gets the name of the message that was sent, and recording it shows which
// message fell through to it.
void *m_anything(target *, symbol *s, long, atom *)
{
    g_ran = std::string("anything ") + s->name;
    return nullptr;
}
// Given to class_new as the class's free function, not added as a message. The entry in events()
// is how a test sees that an object was really released.
void m_free(target *) { events().push_back("freed"); }

// Returns a class that is already registered. Several tests still add methods or attributes to it
// afterwards, some of them after objects exist.
kivclass *make_target(const char *suffix, bool decorated)
{
    kivclass *c = class_new(unique_name(suffix).c_str(), nullptr, as_method(m_free), sizeof(target),
                            nullptr, 0);
    c->obex_offset = offsetof(target, extension);
    // ATOM_CANT keeps "words" to direct calls; the typed test below relies on a typed call of it
    // answering -1.
    class_addmethod(c, as_method(m_words), "words", ATOM_CANT, 0);
    if (decorated)
        class_addmethod(c, as_method(m_decorator), "decorator", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

TEST(ObjectMethod, PassesZeroToEightWordArgumentsInOrder)
{
    target *x = (target *)object_alloc(make_target("words", false));
    // n is the number of non-zero words. With n = 3 the call passes 1 2 3 followed by five zeros,
    // and the expected text is "1 2 3 0 0 0 0 0".
    for (int n = 0; n <= 8; n++) {
        SCOPED_TRACE(n);
        intptr_t a[8] = {};
        for (int i = 0; i < n; i++)
            a[i] = i + 1;
        void *result =
            object_method_imp(x, gensym("words"), (void *)a[0], (void *)a[1], (void *)a[2],
                              (void *)a[3], (void *)a[4], (void *)a[5], (void *)a[6], (void *)a[7]);
        EXPECT_EQ(result, (void *)42);
        std::string expected;
        for (int i = 0; i < 8; i++)
            expected += (i ? " " : "") + std::to_string(a[i]);
        EXPECT_EQ(g_ran, expected);
    }
    // The variadic form reads the same eight words.
    EXPECT_EQ(object_method(x, gensym("words"), (void *)9, (void *)8, (void *)7, (void *)6,
                            (void *)5, (void *)4, (void *)3, (void *)2),
              (void *)42);
    EXPECT_EQ(g_ran, "9 8 7 6 5 4 3 2");
    // Sending "free" is what releases x here, so there is no object_free at the end. Clearing
    // first makes the comparison prove exactly one release.
    events().clear();
    EXPECT_EQ(object_method(x, gensym("free")), nullptr);
    EXPECT_EQ(events(), std::vector<std::string>{"freed"});
}

TEST(ObjectMethod, RefusalsWarnWithoutAnObject)
{
    target *x = (target *)object_alloc(make_target("refusals", false));
    // An all-zero header that no allocation filled in. It has to be refused with the same warning
    // as a null receiver.
    object dead{};
    // One refused call each. The last case is a valid object with an unknown message, which
    // answers null without any warning.
    struct Case {
        void *x;
        symbol *s;
        std::string warning;  // "" = none
    } cases[] = {
        {x, nullptr, "trying to call NULL method"},
        {nullptr, gensym("words"), "method words called on invalid object"},
        {&dead, gensym("words"), "method words called on invalid object"},
        {x, gensym("nobody"), ""},
    };
    for (const Case &k : cases) {
        // A new capture for each case, so that a warning from one case is not counted in the next.
        ConsoleCapture console;
        EXPECT_EQ(object_method(k.x, k.s), nullptr);
        std::vector<std::string> expected;
        // With an empty warning the expected list stays empty, so the comparison also fails if
        // something is printed.
        if (!k.warning.empty())
            expected.push_back(k.warning);
        EXPECT_EQ(console.texts(CONSOLE_WARNING), expected);
        // The warnings carry no object pointer, even in the case where x itself is valid.
        for (const auto &line : console.lines())
            EXPECT_EQ(line.x, nullptr);
    }
    object_free(x);
}

TEST(ObjectMethod, DecoratorsForwardAndStopWhenTheCallComesBack)
{
    // The decorated class has no "onlythere", so a call on a or b can reach that method only
    // through the delegates.
    kivclass *decorated = make_target("decorated", true);
    kivclass *plain = make_target("plain", false);
    class_addmethod(plain, as_method(m_only_there), "onlythere", ATOM_CANT, 0);
    target *a = (target *)object_alloc(decorated);
    target *b = (target *)object_alloc(decorated);
    target *end = (target *)object_alloc(plain);
    end->level = 3;

    // Each case wires a and b anew. In the first, a hands over to b and b to end, whose level 3
    // gives "only there 3". In the last two the chain leads back to a, and the call has to stop
    // with null.
    struct Case {
        object *a_delegate, *b_delegate;
        void *result;
        std::string ran;
    } cases[] = {
        {&b->ob, &end->ob, (void *)5, "only there 3"},  // two hops
        {nullptr, nullptr, nullptr, ""},                // the decorator answers nothing
        {&a->ob, nullptr, nullptr, ""},                 // the object itself
        {&b->ob, &a->ob, nullptr, ""},                  // a cycle
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ran);
        a->delegate = k.a_delegate;
        b->delegate = k.b_delegate;
        // The first case leaves text behind that the later ones, which expect an empty string,
        // would otherwise read.
        g_ran.clear();
        EXPECT_EQ(object_method(a, gensym("onlythere")), k.result);
        EXPECT_EQ(g_ran, k.ran);
    }
    a->delegate = &end->ob;
    // The answer is the object that would take the message: end for "onlythere", but a itself for
    // "words", because its own class has that one and the decorator is not needed.
    EXPECT_EQ(object_method_direct_getobject(&a->ob, gensym("onlythere")), &end->ob);
    EXPECT_EQ(object_method_direct_getobject(&a->ob, gensym("words")), &a->ob);
    EXPECT_EQ(object_method_direct_getmethod(&a->ob, gensym("onlythere")), as_method(m_only_there));
    a->delegate = nullptr;
    // With no delegate there is no method to find, and the answer is nullfn.
    EXPECT_EQ(object_method_direct_getmethod(&a->ob, gensym("onlythere")), nullfn);
    for (target *t : {a, b, end})
        object_free(t);
}

TEST(ObjectMethod, GetvalueofWithoutAMethodAnswersTheClassName)
{
    kivclass *c = make_target("valued", false);
    target *x = (target *)object_alloc(c);
    const std::string expected = std::string("object (") + c->name->name + ")";

    long argc = 0;
    atom *argv = nullptr;
    // With no array passed in, the call allocates one and the caller has to free it with
    // sysmem_freeptr.
    EXPECT_EQ(object_getvalueof(x, &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(std::string(atom_getsym(argv)->name), expected);
    sysmem_freeptr(argv);

    // With an array passed in, the call writes into it and leaves the pointer alone. argc goes in
    // as the capacity, 2, and comes out as the number of atoms written, 1.
    atom mine[2];
    atom *given = mine;
    argc = 2;
    EXPECT_EQ(object_getvalueof(x, &argc, &given), 0);
    EXPECT_EQ(given, mine);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(std::string(atom_getsym(mine)->name), expected);

    // The default value needs both a place for the count and one for the atoms. Setting has no
    // such default, so without a method it answers the same error.
    EXPECT_EQ(object_getvalueof(x, nullptr, &given), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(object_setvalueof(x, 0, mine), KIV_ERR_INVALID_PTR);
    object_free(x);
}

// Record of the typed handlers, kept apart from g_ran. The typed test clears it before each case.
std::string g_typed;
// Added under two names, "list" and "named". The symbol it receives tells which of the two the
// dispatch chose.
void *m_gimme(target *, symbol *s, long argc, atom *argv)
{
    g_typed = std::string(s->name) + " " + std::to_string(argc);
    if (argc)
        g_typed += " first " + std::to_string(atom_getlong(argv));
    return nullptr;
}
// Answers in two ways at once: 7 as the return value and argc * 100 in the result atom, so the
// test can tell the two paths apart.
long m_gimmeback(target *, symbol *s, long argc, atom *, atom *result)
{
    atom_setlong(result, argc * 100);
    g_typed = s->name;
    return 7;
}
// Gets a converted number rather than atoms, so the 4.5 sent by the test arrives here as 4.
void *m_long(target *, int64_t v)
{
    g_typed = "long " + std::to_string(v);
    return nullptr;
}

TEST(ObjectMethod, TypedCallsByEntryKind)
{
    kivclass *c = make_target("typed", false);
    class_addmethod(c, as_method(m_gimme), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_gimme), "named", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_gimmeback), "back", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_long), "long", ATOM_LONG, 0);
    target *x = (target *)object_alloc(c);
    atom five_six[2];
    atom_setlong(&five_six[0], 5);
    atom_setlong(&five_six[1], 6);
    atom named_seven[2];
    atom_setsym(&named_seven[0], gensym("named"));
    atom_setlong(&named_seven[1], 7);
    atom four_point_five;
    atom_setfloat(&four_point_five, 4.5);

    // Without a symbol the atoms choose the message: 5 6 goes to "list" with both atoms, while
    // named 7 goes to "named" with the symbol taken off, leaving one. "back" needs a result atom;
    // without one it answers -1 and does not run.
    struct Case {
        symbol *s;
        long argc;
        atom *argv;
        bool with_result;
        long answer;
        std::string ran;
        int64_t result;
    } cases[] = {
        {nullptr, 2, five_six, false, 0, "list 2 first 5", 0},
        {nullptr, 2, named_seven, false, 0, "named 1 first 7", 0},
        {gensym("back"), 2, five_six, true, 7, "back", 200},
        {gensym("back"), 2, five_six, false, -1, "", 0},
        {gensym("words"), 0, nullptr, true, -1, "", 0},  // callable directly only
        {gensym("long"), 1, &four_point_five, true, 0, "long 4", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ran);
        g_typed.clear();
        atom result;
        // Preset to a value no case expects, so a call that leaves the result atom alone is
        // noticed.
        atom_setlong(&result, 99);
        EXPECT_EQ(object_method_typed(x, k.s, k.argc, k.argv, k.with_result ? &result : nullptr),
                  k.answer);
        EXPECT_EQ(g_typed, k.ran);
        if (k.with_result) {
            // An expected 0 stands for an empty atom: the type is ATOM_NONE and it reads as 0.
            // That also holds for the refused "words" call, so the result is cleared even on
            // failure.
            EXPECT_EQ(atom_gettype(&result), k.result ? ATOM_LONG : ATOM_NONE);
            EXPECT_EQ(atom_getlong(&result), k.result);
        }
    }
    ConsoleCapture console;
    EXPECT_EQ(object_method_typed(nullptr, gensym("list"), 0, nullptr, nullptr), -1);
    EXPECT_EQ(console.texts(CONSOLE_WARNING),
              std::vector<std::string>{"method list called on invalid object"});
    object_free(x);
}

// Three class levels with a "who" method each; the lower two call up.
kivclass *g_levels[3];

// The end of the climb. Its 1 is handed back through both super calls and becomes the answer of
// the first call.
void *who_base(target *)
{
    events().push_back("base");
    return (void *)1;
}
// Passes the same x upwards. The next method has to be looked up from the level now running, not
// from the class of x, or this method would find itself or who_top again.
void *who_middle(target *x)
{
    events().push_back("middle");
    return object_super_method(x, gensym("who"));
}
void *who_top(target *x)
{
    events().push_back("top");
    return object_super_method(x, gensym("who"));
}
void *ask_this(target *x) { return object_this_method(x, gensym("who")); }

TEST(ObjectMethod, SuperCallsClimbOneLevelEachAndComeBack)
{
    const char *names[3] = {"base", "middle", "top"};
    method whos[3] = {as_method(who_base), as_method(who_middle), as_method(who_top)};
    for (int i = 0; i < 3; i++) {
        g_levels[i] =
            class_new(unique_name(names[i]).c_str(), nullptr, nullptr, sizeof(target), nullptr, 0);
        // Each class is linked to the one above it before it gets its own methods and is
        // registered. The base has nothing above it.
        if (i)
            class_subclass(g_levels[i - 1], g_levels[i]);
        class_addmethod(g_levels[i], whos[i], "who", ATOM_CANT, 0);
        class_addmethod(g_levels[i], as_method(ask_this), "askthis", ATOM_CANT, 0);
        class_register(gensym("nobox"), g_levels[i]);
    }
    object *x = object_alloc(g_levels[2]);
    events().clear();
    EXPECT_EQ(object_method(x, gensym("who")), (void *)1);
    EXPECT_EQ(events(), (std::vector<std::string>{"top", "middle", "base"}));
    // Back at the object's own class afterwards.
    events().clear();
    // This call starts from whatever level the super calls left behind. If the climb were not
    // undone it would begin below "top".
    object_this_method(x, gensym("who"));
    EXPECT_EQ(events(), (std::vector<std::string>{"top", "middle", "base"}));

    // The base class has a "who" but no class above it, so the super call fails while a plain call
    // would succeed. Both failures are errors on the console and answer null.
    ConsoleCapture console;
    object *base = object_alloc(g_levels[0]);
    EXPECT_EQ(object_super_method(base, gensym("who")), nullptr);
    EXPECT_EQ(object_this_method(base, gensym("nothing")), nullptr);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{"object_super_method: no super class or method for who",
                                        "object_this_method: no method for nothing"}));
    object_free(base);
    object_free(x);
}

// Filler whose address identifies it; the tests that use it do not depend on its answer.
void *numbered(target *) { return nullptr; }

TEST(ObjectMethod, LargeClassesAreSearchedThroughTheirMethodTable)
{
    // class_new gives two entries (header, "classname"); the terminator
    // makes three. 18 more messages give 21 entries.
    for (int added : {17, 18}) {
        SCOPED_TRACE(added);
        kivclass *c = class_new(unique_name(std::to_string(added).c_str()).c_str(), nullptr,
                                nullptr, sizeof(target), nullptr, 0);
        for (int i = 0; i < added; i++)
            class_addmethod(c, as_method(numbered), ("m" + std::to_string(i)).c_str(), ATOM_CANT,
                            0);
        class_register(gensym("nobox"), c);
        // The count includes the header and the terminator: 3 + 17 = 20 and 3 + 18 = 21, one on
        // each side of the limit.
        EXPECT_EQ(c->message_count, 3 + added);
        messlist *entry = class_fastmess(c, gensym("m5"));
        ASSERT_NE(entry, nullptr);
        // Tells the two lookups apart by where the entry lives. At 20 it points into the class's
        // own message list, at 21 it lies outside it.
        bool in_list = entry >= c->message_list && entry < c->message_list + c->message_count;
        EXPECT_EQ(in_list, c->message_count < 21);
        EXPECT_EQ(entry->function, as_method(numbered));
        EXPECT_EQ(class_fastmess(c, gensym("missing")), nullptr);
        // The class was made without a free function and no "free" was added, yet the message is
        // found and leads to object_free.
        EXPECT_EQ(class_mess(c, gensym("free"))->function, as_method(object_free));
        EXPECT_EQ(class_method(c, gensym("m5")), as_method(numbered));
        // A missing message and a null class answer the same function, so the test compares the
        // two instead of naming it.
        EXPECT_EQ(class_method(c, gensym("missing")), class_method(nullptr, gensym("m5")));
    }
}

// Three answers with different values, so the result alone tells which version of "answer" was
// called.
void *first_answer(target *) { return (void *)1; }
void *second_answer(target *) { return (void *)2; }
void *own_answer(target *) { return (void *)3; }
// Writes a different text from m_free, so the test sees whether a "free" message could take the
// place of the real release.
void *free_message(target *)
{
    events().push_back("free message");
    return nullptr;
}

// Both entry points, which must agree: what a call of "answer" returns.
void *answer_of(target *x)
{
    symbol *answer = gensym("answer");
    void *variadic = object_method(x, answer);
    void *words = object_method_imp(x, answer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
    EXPECT_EQ(variadic, words);
    return variadic;
}

// A call by name finds what the class holds at the time of the call: a
// message added or replaced after the first calls, one whose method object
// has been made, an object's own method before its class's. "free" releases
// the object whatever messages the class has, and a released object is
// called for nothing. Small classes are scanned and large ones hashed: both
// kinds are tried.
TEST(ObjectMethod, CallsFindWhatTheClassHoldsNow)
{
    // Without fillers the class stays small. With 20, and "words" besides, it is past the 18 added
    // messages that bring a class to 21 entries.
    for (int fillers : {0, 20}) {
        SCOPED_TRACE(fillers);
        kivclass *c = make_target(("now" + std::to_string(fillers)).c_str(), false);
        for (int i = 0; i < fillers; i++)
            class_addmethod(c, as_method(numbered), ("f" + std::to_string(i)).c_str(), ATOM_CANT,
                            0);
        // Both objects exist before "answer" is added, so they have to see changes made to their
        // class later.
        target *x = (target *)object_alloc(c);
        target *other = (target *)object_alloc(c);

        EXPECT_EQ(answer_of(x), nullptr);
        class_addmethod(c, as_method(first_answer), "answer", ATOM_CANT, 0);
        EXPECT_EQ(answer_of(x), (void *)1);
        // Once the method object exists the lookup still has to give the function, and adding the
        // message again below has to replace it.
        ASSERT_NE(object_getmethod_object(&x->ob, gensym("answer")), nullptr);
        EXPECT_EQ(answer_of(x), (void *)1);
        class_addmethod(c, as_method(second_answer), "answer", ATOM_CANT, 0);
        EXPECT_EQ(answer_of(x), (void *)2);

        // A copy with its magic cleared looks like x in every other way. The call has to be
        // refused on the magic alone, and x stays usable.
        target released = *x;
        released.ob.magic = 0;
        g_ran.clear();
        EXPECT_EQ(object_method(&released, gensym("words"), (void *)1), nullptr);
        EXPECT_EQ(g_ran, "");

        class_addmethod(c, as_method(free_message), "free", ATOM_CANT, 0);
        events().clear();
        // Releases other through the class's free function, although "free" has just been added as
        // an ordinary message. The variable is given a new object further down.
        object_method(other, gensym("free"));
        EXPECT_EQ(events(), std::vector<std::string>{"freed"});

        // Belongs to x alone: x now answers 3, while a new object of the same class still answers
        // 2.
        object_addmethod(x, as_method(own_answer), "answer", ATOM_CANT, 0);
        EXPECT_EQ(answer_of(x), (void *)3);
        other = (target *)object_alloc(c);
        EXPECT_EQ(answer_of(other), (void *)2);
        for (target *t : {x, other})
            object_free(t);
    }
}

// A call on another thread while the main thread makes the method object of
// the message it calls reaches the method every time.
TEST(ObjectMethod, CallsMeetTheirMethodObjectBeingMade)
{
    kivclass *c = make_target("made", false);
    // With these fillers the class is large enough to be searched by hash.
    for (int i = 0; i < 20; i++)
        class_addmethod(c, as_method(numbered), ("f" + std::to_string(i)).c_str(), ATOM_CANT, 0);
    class_addmethod(c, as_method(first_answer), "answer", ATOM_CANT, 0);
    target *x = (target *)object_alloc(c);
    symbol *answer = gensym("answer");
    std::atomic<bool> started{false};
    // A plain int is enough: only the caller thread writes it, and it is read here after join.
    int answered = 0;
    std::thread caller([&] {
        for (int i = 0; i < 20000; i++) {
            answered += object_method(x, answer) == (void *)1;
            started.store(true);
        }
    });
    // Waits for the first call to finish, so that the method object is made while the thread is
    // running, not before it starts.
    while (!started.load())
        std::this_thread::yield();
    // EXPECT rather than ASSERT matters here: an early return would destroy a thread that is still
    // joinable, and that ends the process.
    EXPECT_NE(object_getmethod_object(&x->ob, answer), nullptr);
    // Has to come before reading answered and before freeing x, which the thread uses until its
    // last call.
    caller.join();
    EXPECT_EQ(answered, 20000);
    object_free(x);
}

// The list and table classes are made before method objects exist and have
// more than 20 messages: they are found by their message lists, and so
// answer by name like any other class.
TEST(ObjectMethod, ContainersMadeBeforeMethodObjectsAnswerByName)
{
    t_linklist *list = linklist_new();
    t_hashtab *table = hashtab_new(0);
    // Appended twice so that the list's size, 2, differs from the table's, 1.
    linklist_append(list, (object *)table);
    linklist_append(list, (object *)table);
    // The list holds the same table twice and the test frees the table itself, so the list may
    // only refer to it and must not free it.
    linklist_flags(list, CONTAINER_FLAG_REFERENCE);
    hashtab_storelong(table, gensym("a"), 7);
    struct Case {
        void *receiver;
        const char *message;
        intptr_t answer;
    };
    const Case cases[] = {
        {list, "getsize", 2},
        {list, "class_hashtab", 0},  // a list is no table
        {table, "class_hashtab", 1},
        {table, "getsize", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ((intptr_t)object_method(c.receiver, gensym(c.message)), c.answer);
    }
    EXPECT_EQ(object_method(list, gensym("getindex"), (void *)1), (void *)table);
    // The lookup gives the very function that implements the message, not a wrapper around it.
    EXPECT_EQ(object_getmethod(list, gensym("getsize")), as_method(linklist_getsize));
    object_free(list);
    object_free(table);
}

TEST(ObjectMethod, GetmethodAnswersNoMethodWithTheSameFunction)
{
    target *x = (target *)object_alloc(make_target("getmethod", false));
    // What a failed lookup answers, taken from a null object and used below as the value to
    // compare with.
    method none = object_getmethod(nullptr, gensym("words"));
    EXPECT_EQ(object_getmethod(x, gensym("words")), as_method(m_words));
    EXPECT_EQ(object_getmethod(x, gensym("missing")), none);
    // "free" leads to object_free, not to the class's own m_free.
    EXPECT_EQ(object_getmethod(x, gensym("free")), as_method(object_free));
    // For a null object the name does not matter: both answers are equal. A valid object without
    // the message answers null.
    EXPECT_EQ(object_mess(nullptr, gensym("x")), object_mess(nullptr, gensym("y")));
    EXPECT_EQ(object_mess(&x->ob, gensym("missing")), nullptr);
    // The answer of a failed lookup can be called like a method and gives null, so it is a real
    // function and not a null pointer.
    EXPECT_EQ(((void *(*)(void *))none)(x), nullptr);
    object_free(x);
}

// A least attribute: its name, whether the user may set it, and the
// target's "level" as its value.
struct fake_attr {
    object ob;
    symbol *name;
    long usercanset;
};
// Made by the first make_attr and shared by later ones. The class has a fixed name, so it is
// created only once.
kivclass *g_fake_attr = nullptr;

// Allocates the atom array when the caller passes none, and then the caller has to free it, as the
// test does with sysmem_freeptr.
long level_get(target *x, fake_attr *, long *argc, atom **argv)
{
    atom_alloc(argc, argv, nullptr);
    atom_setlong(*argv, x->level);
    g_ran = "got " + std::to_string(x->level);
    return 0;
}
// Without arguments the level becomes -1. The text is built from the stored value, so it shows
// what was really set.
long level_set(target *x, fake_attr *, long argc, atom *argv)
{
    x->level = argc ? (long)atom_getlong(argv) : -1;
    g_ran = "set " + std::to_string(x->level);
    return 0;
}
void *fa_getname(fake_attr *a) { return a->name; }
// Answers the getter for "get" and the setter for any other symbol.
void *fa_getmethod(fake_attr *, symbol *which)
{
    return (void *)(which == gensym("get") ? as_method(level_get) : as_method(level_set));
}
void *fa_usercanget(fake_attr *) { return (void *)1; }
// The flag travels as a pointer-sized answer: 0 becomes null and 1 a non-null pointer.
void *fa_usercanset(fake_attr *a) { return (void *)a->usercanset; }

object *make_attr(const char *name, long usercanset)
{
    if (!g_fake_attr) {
        g_fake_attr =
            class_new("method_test_attr", nullptr, nullptr, sizeof(fake_attr), nullptr, 0);
        class_addmethod(g_fake_attr, as_method(fa_getname), "getname", ATOM_CANT, 0);
        class_addmethod(g_fake_attr, as_method(fa_getmethod), "getmethod", ATOM_CANT, 0);
        class_addmethod(g_fake_attr, as_method(fa_usercanget), "usercanget", ATOM_CANT, 0);
        class_addmethod(g_fake_attr, as_method(fa_usercanset), "usercanset", ATOM_CANT, 0);
        class_register(gensym("nobox"), g_fake_attr);
    }
    fake_attr *a = (fake_attr *)object_alloc(g_fake_attr);
    a->name = gensym(name);
    a->usercanset = usercanset;
    return &a->ob;
}

// Laid out like target: header first, then the pointer whose offset goes into obex_offset.
struct listener {
    object ob;
    void *extension;
};
std::vector<std::string> g_heard;
// Keeps only the third argument, the name of the notification, and the number of entries shows how
// often it was called.
void *heard(listener *, symbol *, symbol *message, void *, void *)
{
    g_heard.push_back(message->name);
    return nullptr;
}

TEST(ObjectMethod, AttributeNamesAreMessagesAndSettersNotify)
{
    kivclass *c = make_target("attributed", false);
    class_addmethod(c, as_method(m_anything), "anything", ATOM_GIMME, 0);
    // Both attributes share one setter, so if "fixed" got through, g_ran would read "set 9"
    // instead of the catch-all's text.
    class_addattr(c, make_attr("level", 1));
    class_addattr(c, make_attr("fixed", 0));
    target *x = (target *)object_alloc(c);

    kivclass *lc =
        class_new(unique_name("listener").c_str(), nullptr, nullptr, sizeof(listener), nullptr, 0);
    lc->obex_offset = offsetof(listener, extension);
    class_addmethod(lc, as_method(heard), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), lc);
    object *client = object_alloc(lc);
    // Registers x and attaches the client to it in one step. It has to come before the first set,
    // or the notification would reach no one.
    ASSERT_EQ(object_attach_byptr_register(client, x, gensym("method_test")), 0);

    atom four;
    atom_setlong(&four, 4);
    g_heard.clear();
    // An untyped call to a setter passes the count and the atoms as two plain words.
    object_method(x, gensym("level"), (void *)1, &four);
    EXPECT_EQ(g_ran, "set 4");
    EXPECT_EQ(g_heard, std::vector<std::string>{"attr_modified"});

    g_heard.clear();
    long argc = 0;
    atom *argv = nullptr;
    // "get" in front of the attribute's name asks for the value. The addresses of argc and argv
    // are passed, and since argv is null the getter allocates.
    object_method(x, gensym("getlevel"), &argc, &argv);
    EXPECT_EQ(g_ran, "got 4");
    // Reading a value must not notify; only the setter call above did.
    EXPECT_TRUE(g_heard.empty());
    sysmem_freeptr(argv);

    // Typed dispatch reaches the setter through the attribute entry; an
    // attribute the user may not set falls through to "anything".
    atom nine;
    atom_setlong(&nine, 9);
    typedmess(&x->ob, gensym("level"), 1, &nine);
    EXPECT_EQ(x->level, 9);
    typedmess(&x->ob, gensym("fixed"), 1, &nine);
    EXPECT_EQ(g_ran, "anything fixed");

    // x stays registered (and client attached) until the process ends.
}

}  // namespace
