// The legacy class layer: definitions collected by setup and the add calls
// and installed as ordinary classes, the refusals and limits of the
// definition calls, the "#N" constructors of kernel-internal classes,
// aliases from the class name table, and the old support calls.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/legacy.h"
#include "kiv/mess.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"
#include "support/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::events;
using kivtest::SystemLogCapture;
using kivtest::unique_name;

namespace {

// The object header must come first, because the code casts between thing and object pointers in
// both directions.
struct thing {
    object ob;
    int64_t value;
    int64_t bangs;
    double real;
};

// setup is given the address of this variable and c_install fills it. Entry 0 then holds the class
// in its selector field and the messages start at entry 1. It is global because thing_new needs it
// long after the definition is finished.
messlist *g_thing_list = nullptr;

// Takes the raw argument list (ATOM_GIMME). A value of -1 marks an object made without arguments,
// so it can't be confused with a passed 0.
void *thing_new(symbol *, long argc, atom *argv)
{
    thing *x = (thing *)newobject(g_thing_list);
    if (x)
        x->value = argc > 0 ? atom_getlong(argv) : -1;
    return x;
}
// Leaves only a trace in the shared event list; it releases nothing itself.
void thing_free(thing *) { events().push_back("free"); }
void thing_int(thing *x, int64_t n) { x->value = n; }
void thing_float(thing *x, double f) { x->real = f; }
void thing_bang(thing *x) { x->bangs++; }
void thing_add(thing *x, int64_t a, int64_t b) { x->value = a + b; }
// Fills method slots in definitions where the entries themselves are under test and not what the
// methods do.
void *nothing() { return nullptr; }

bool has_message(kivclass *c, const char *name)
{
    // Starts at 1 because the selector field of entry 0 holds the class pointer. The null test
    // ends the walk at the closing entry, which message_count includes.
    for (long i = 1; i < c->message_count && c->message_list[i].selector; i++)
        if (c->message_list[i].selector == gensym(name))
            return true;
    return false;
}

// Defines a legacy class the way an external does; the class or null.
kivclass *define_thing(const std::string &name, messlist *destination, short path)
{
    // No class is passed to the add calls: they append to the definition that c_setup opened last.
    // So the order c_setup, setup, add calls, c_install must hold, and no other definition may
    // begin in between.
    destination->selector = gensym(name.c_str());
    c_setup(destination, gensym(name.c_str()), path, gensym(name.c_str()));
    setup(&g_thing_list, as_method(thing_new), as_method(thing_free), sizeof(thing), nullptr,
          ATOM_GIMME, 0);
    addint(as_method(thing_int));
    addfloat(as_method(thing_float));
    addbang(as_method(thing_bang));
    addmess(as_method(thing_add), "add", ATOM_LONG, ATOM_LONG, 0);
    EXPECT_EQ(c_install(nullptr), 0);
    // A refused definition leaves the list null, so it is tested before entry 0 is read.
    return g_thing_list ? (kivclass *)g_thing_list[0].selector : nullptr;
}

}  // namespace

TEST(Legacy, ADefinedClassIsMadeByNameAndAnswersItsMessages)
{
    std::string name = unique_name("thing");
    messlist destination{};
    kivclass *c = define_thing(name, &destination, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(name.c_str())), c);
    EXPECT_EQ(class_is_box(c), 1);
    // The class uses the very array stored in g_thing_list, which is how newobject can get from
    // the list to the class in thing_new.
    EXPECT_EQ(c->message_list, g_thing_list);
    EXPECT_EQ(c->new_entry->function, as_method(thing_new));
    // define_thing adds no such message; a box class receives it during installation.
    EXPECT_TRUE(has_message(c, "sendbox"));

    atom five;
    atom_setlong(&five, 5);
    thing *x = (thing *)object_new_typed(gensym("box"), gensym(name.c_str()), 1, &five);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), c);
    EXPECT_EQ(x->value, 5);

    atom a[2];
    atom_setlong(&a[0], 7);
    // The message name selects thing_int, and the atom arrives there as a plain integer.
    typedmess(&x->ob, gensym("int"), 1, a);
    EXPECT_EQ(x->value, 7);
    atom_setfloat(&a[0], 2.5);
    typedmess(&x->ob, gensym("float"), 1, a);
    EXPECT_EQ(x->real, 2.5);
    typedmess(&x->ob, gensym("bang"), 0, nullptr);
    typedmess(&x->ob, gensym("bang"), 0, nullptr);
    // thing_new never sets bangs, so a count of 2 also shows that a new object starts zeroed.
    EXPECT_EQ(x->bangs, 2);
    atom_setlong(&a[0], 3);
    atom_setlong(&a[1], 4);
    typedmess(&x->ob, gensym("add"), 2, a);
    EXPECT_EQ(x->value, 7);

    // The legacy creation receiver makes objects by constructor name.
    kivclass *creator = object_class(gensym("#N")->thing);
    ASSERT_NE(creator, nullptr);
    // newinstance looks up the class name as a message of this receiver. Once thing_new is added
    // under that name, the call below runs it with one atom, 9, and the object still belongs to c
    // because thing_new allocates from g_thing_list.
    class_addmethod(creator, as_method(thing_new), name.c_str(), ATOM_GIMME, 0);
    atom_setlong(&a[0], 9);
    thing *y = (thing *)newinstance(gensym(name.c_str()), 1, a);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_class(y), c);
    EXPECT_EQ(y->value, 9);
    EXPECT_EQ(newinstance(nullptr, 0, nullptr), nullptr);

    // The event list is shared with other tests, so it is emptied before the two frees that are
    // counted.
    events().clear();
    freeobject(&x->ob);
    freeobject(&y->ob);
    EXPECT_EQ(events(), (std::vector<std::string>{"free", "free"}));
}

// Three definitions in separate scopes, each with its own console capture, so the lines of one
// can't appear in the expectations of the next.
TEST(Legacy, DefinitionCallsRefuseAndClampAsDocumented)
{
    std::string name = unique_name("ui");
    messlist destination{};
    destination.selector = gensym(name.c_str());
    {
        ConsoleCapture console;
        c_setup(&destination, gensym(name.c_str()), 3, gensym(name.c_str()));
        messlist *list = nullptr;
        // The non-null fifth argument is what gets this definition refused. The refusal is not
        // visible in the result of c_install, which is still 0; the caller can tell from the list,
        // which stays null, and from the console line.
        setup(&list, as_method(nothing), nullptr, sizeof(object), as_method(nothing), 0);
        addbang(as_method(nothing));
        EXPECT_EQ(c_install(nullptr), 0);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(class_findbyname(gensym("box"), gensym(name.c_str())), nullptr);
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  std::vector<std::string>{name + ": old user interface objects not supported"});
    }
    {
        ConsoleCapture console;
        // Without a destination entry, a definition made through setup cannot be installed, and
        // c_install posts a bug line. The c_new definition further down has no destination either
        // and is accepted.
        c_setup(nullptr, gensym((name + ".none").c_str()), 0, nullptr);
        messlist *list = nullptr;
        setup(&list, as_method(nothing), nullptr, sizeof(object), nullptr, 0);
        c_install(nullptr);
        EXPECT_EQ(console.texts(CONSOLE_BUG),
                  std::vector<std::string>{"extern class install: no newmess defined"});
    }
    {
        ConsoleCapture console;
        messlist *list = nullptr;
        // c_setup returns the handle in which the messages are collected, so its size shows how
        // much room the definition has at each point.
        t_handle messages = c_setup(nullptr, gensym((name + ".inlets").c_str()), 0, nullptr);
        c_new(gensym((name + ".inlets").c_str()), nullptr, sizeof(object), 0, 0);
        // Inlet numbers run from 1 to 9. 12 and 0 are both reported and both become inlet 1,
        // giving in1 and ft1, while 9 is accepted as it is and gives in9.
        addinx(as_method(nothing), 12);
        addftx(as_method(nothing), 0);
        addinx(as_method(nothing), 9);
        // Three messages are in use, but room for ten was taken at once.
        EXPECT_EQ(sysmem_handlesize(messages), 10 * sizeof(messlist));
        for (int i = 0; i < 8; i++)
            addmess(as_method(nothing), ("m" + std::to_string(i)).c_str(), 0);
        EXPECT_EQ(sysmem_handlesize(messages), 20 * sizeof(messlist));  // grown once, at the 11th
        c_install(&list);
        EXPECT_EQ(
            console.texts(CONSOLE_ERROR),
            (std::vector<std::string>{"inlet method out of range", "inlet method out of range"}));
        ASSERT_NE(list, nullptr);
        kivclass *c = (kivclass *)list[0].selector;
        // Thirteen entries: the class at 0, the three inlet methods and the eight named ones at 1
        // to 11, and the closing entry at 12.
        EXPECT_EQ(c->message_count, 13);
        const char *expected[] = {"in1", "ft1", "in9"};
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(list[1 + i].selector, gensym(expected[i])) << i;
        // The inlet calls were given no types. They follow from the call itself: addinx takes an
        // integer, addftx a float.
        EXPECT_EQ(list[1].types[0], ATOM_LONG);
        EXPECT_EQ(list[2].types[0], ATOM_FLOAT);
        EXPECT_EQ(list[12].selector, nullptr);
        EXPECT_EQ(class_is_box(c), 0);  // c_new defines no box class
        EXPECT_EQ(class_findbyname(gensym("nobox"), c->name), c);
    }
}

// Runs in a fresh process: it needs the "#N" receiver and the box classes as
// start-up left them, which earlier tests add to.
TEST(Legacy, KernelClassesNamedLikeACreationConstructorBecomeThatBox)
{
    kivtest::in_fresh_process([&] {
        // The first box lookup makes the "#N" receiver; its constructors count
        // from its fourth entry on, after "anything" and "vpatcher".
        class_findbyname(gensym("box"), gensym("nothing registered under this name"));
        // The lookup above was needed for its side effect: without it, nothing would be bound to
        // the symbol here.
        kivclass *creator = object_class(gensym("#N")->thing);
        ASSERT_NE(creator, nullptr);
        // This name is in the receiver's list too, but at entry 2, before the constructors begin.
        // It shows that being listed is not enough to become a box.
        std::string early = "vpatcher";
        std::string named = unique_name("picture");
        // Added behind the built-in entries, so it counts as a constructor.
        class_addmethod(creator, as_method(thing_new), named.c_str(), ATOM_LONG, 0);

        // Both classes are defined in exactly the same way, so a different outcome can only come
        // from where their names stand in the receiver's list.
        for (const std::string &name : {early, named}) {
            messlist *list = nullptr;
            c_setup(nullptr, gensym(name.c_str()), 0, nullptr);
            c_new(gensym(name.c_str()), nullptr, sizeof(object), 0, 0);
            addbang(as_method(nothing));
            c_install(&list);
        }
        kivclass *picture = class_findbyname(gensym("box"), gensym(named.c_str()));
        ASSERT_NE(picture, nullptr);
        // c_new was given no constructor. The box takes over both the function and the argument
        // types of the receiver's entry.
        EXPECT_EQ(picture->new_entry->function, as_method(thing_new));
        EXPECT_EQ(picture->new_entry->types[0], ATOM_LONG);
        // The other class stays an ordinary one: found under nobox, and no box of that name is
        // loaded.
        EXPECT_NE(class_findbyname(gensym("nobox"), gensym(early.c_str())), nullptr);
        EXPECT_EQ(class_getifloaded(gensym("box"), gensym(early.c_str())), nullptr);
    });
}

TEST(Legacy, AnExternalsOtherClassNamesBecomeAliases)
{
    std::string name = unique_name("main");
    std::string second = unique_name("second");
    std::string requested = unique_name("asked");
    // Both rows name the same external in their second argument. The row whose first name differs
    // from the class gives the alias; the row for the class itself must not.
    nametab_add(gensym(name.c_str()), gensym(name.c_str()), gensym(""));
    nametab_add(gensym(second.c_str()), gensym(name.c_str()), gensym(""));

    messlist destination{};
    destination.selector = gensym(name.c_str());
    c_setup(&destination, gensym(name.c_str()), 5, gensym((name + ".kvo").c_str()));
    messlist *list = nullptr;
    setup(&list, as_method(thing_new), nullptr, sizeof(thing), nullptr, ATOM_GIMME, 0);
    addbang(as_method(thing_bang));
    // Made while the definition is still open. The suffix is stripped first, so the alias is the
    // bare requested name.
    check_alias((requested + ".kvo").c_str(), name.c_str());
    check_alias((name + ".kvo").c_str(), name.c_str());  // the same once stripped: no alias
    c_install(nullptr);

    ASSERT_NE(list, nullptr);
    kivclass *c = (kivclass *)list[0].selector;
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(name.c_str())), c);
    // The path number given to c_setup is kept by the class.
    EXPECT_EQ(class_getpath(c), 5);
    for (const std::string &alias_name : {second, requested}) {
        kivclass *a = class_findbyname(gensym("box"), gensym(alias_name.c_str()));
        ASSERT_NE(a, nullptr) << alias_name;
        // An alias is a class record of its own, marked by a flag, but it points to the same
        // message array as the main class and not to a copy.
        EXPECT_NE(a, c);
        EXPECT_TRUE(a->flags & CLASS_FLAG_ALIAS) << alias_name;
        EXPECT_EQ(a->message_list, c->message_list);
    }
    // Looks through every box class name, so a name registered with its suffix would be found even
    // if nobody asked for it.
    long count = 0;
    symbol **keys = nullptr;
    class_namespace_getclassnames(gensym("box"), &count, &keys);
    long with_suffix = 0;
    for (long i = 0; i < count; i++)
        with_suffix += std::string(keys[i]->name).find(".kvo") != std::string::npos;
    // Only the array belongs to the caller; the names in it are symbols and are left alone.
    sysmem_freeptr(keys);
    EXPECT_EQ(with_suffix, 0);
}

TEST(Legacy, HeapsRecycleBlocksAndCountBytes)
{
    // The report below gives totals, so the counters must start from zero here.
    utils_resetcount();
    // Sizes are rounded up to a multiple of 16, so 20 takes a block of 32. That is why the request
    // for 32 below can get the same block back.
    char *a = getbytes16(20);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ((uintptr_t)a % 16, 0u);
    // The size has to be passed again on freeing, because it determines which size class takes the
    // block.
    freebytes16(a, 20);
    char *b = getbytes16(32);  // the same size class: the freed block again
    EXPECT_EQ(b, a);
    char *large = getbytes16(100000);  // too large for the classes
    ASSERT_NE(large, nullptr);
    // Writes the last byte to show that the full size can be used.
    large[99999] = 1;
    freebytes16(large, 100000);
    freebytes16(b, 32);
    freebytes16(nullptr, 64);  // ignored, not counted

    ConsoleCapture console;
    utils_report();
    // 20 and 32 count as 32 each, and 100000 is already a multiple of 16: 32 + 32 + 100000 =
    // 100064 on both sides. The first heap stays at 0 because only the 16-byte calls were used.
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"s_util_heap_vav_mem: gb 0, fb 0",
                                        "s_util_heap_vav_16mem: gb 100064, fb 100064"}));
    utils_resetcount();

    SystemLogCapture log;
    // The pointer passed below has 16 bytes of this array in front of it, so looking at what
    // precedes the block stays within memory the test owns.
    int64_t fake[4] = {0, 0, 0, 0};
    dofreebytes(&fake[2], 8);
    EXPECT_NE(log.text().find("freebytes: trying to free bad ptr"), std::string::npos);
}

TEST(Legacy, SupportCallsAnswerAsDocumented)
{
    EXPECT_EQ(getbytes(0), nullptr);
    char *block = getbytes(10);
    ASSERT_NE(block, nullptr);
    // Unlike freebytes16, this call is not told the size.
    freebytes(block);

    t_handle h = newhandle(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(growhandle(h, 64), 0);
    EXPECT_EQ(sysmem_handlesize(h), 64u);
    // A refused size leaves the handle in place, so it still has to be disposed of.
    EXPECT_EQ(growhandle(h, -1), -1);
    disposhandle(h);

    EXPECT_EQ(kivversion(), 0x701);
    EXPECT_EQ(clock_getextfmt(), 0);
    EXPECT_EQ(lockout_set(1), 0);

    // Only differences are compared, since earlier tests may have moved the counter.
    long main_before = evnum_get();
    evnum_incr();
    evnum_incr();
    EXPECT_EQ(evnum_get(), main_before + 2);
    long other = -1;
    // Each thread has its own event number: one step here doesn't show in the main thread, which
    // stays at its two. Joining at once makes it valid to read other below.
    std::thread([&] {
        long before = evnum_get();
        evnum_incr();
        other = evnum_get() - before;
    }).join();
    EXPECT_EQ(other, 1);
    EXPECT_EQ(evnum_get(), main_before + 2);
}

namespace {

// Never cleared, so the final size check also sees everything the first run recorded.
std::vector<std::string> &ran()
{
    static std::vector<std::string> r;
    return r;
}
void task_a(void *arg) { ran().push_back(std::string("a") + (const char *)arg); }
void task_b(void *arg) { ran().push_back(std::string("b") + (const char *)arg); }

}  // namespace

TEST(Legacy, QuitTasksRunNewestFirstOnceAndCanBeRemoved)
{
    // Arrays and not literals, because the argument is passed as a non-const pointer; static, so
    // that the pointers stay valid while a task is installed.
    static char one[] = "1", two[] = "2", three[] = "3";
    ASSERT_NE(quittask_install(as_method(task_a), one), nullptr);
    quittask_install(as_method(task_b), one);
    quittask_install(as_method(task_a), two);
    quittask_install(as_method(task_a), three);
    quittask_install(as_method(task_b), two);
    // Needs both function and argument to match, so a2 goes while a1 and a3 stay.
    quittask_remove2(as_method(task_a), two);
    quittask_remove(as_method(task_b));  // the newest task with that function
    quittask_exec();
    // Installed were a1, b1, a2, a3, b2. Removing a2 and the newest b leaves a1, b1, a3, which run
    // in reverse.
    EXPECT_EQ(ran(), (std::vector<std::string>{"a3", "b1", "a1"}));
    // The first run used up the tasks, so a second one adds nothing.
    quittask_exec();
    EXPECT_EQ(ran().size(), 3u);
}

namespace {

std::vector<std::string> &received()
{
    static std::vector<std::string> r;
    return r;
}

// Puts a space before each atom, so the result can be appended directly to a message name and is
// empty for no atoms.
std::string text_of(long argc, atom *argv)
{
    std::string out;
    for (long i = 0; i < argc; i++)
        out += std::string(" ") + atom_string(&argv[i]);
    return out;
}

void rec_int(object *, int64_t n) { received().push_back("int " + std::to_string(n)); }
// std::to_string prints six decimals and atom_string two, which is why the cases below expect
// 1.500000 for a single float but 1.50 within a list.
void rec_float(object *, double f) { received().push_back("float " + std::to_string(f)); }
void rec_list(object *, symbol *, long argc, atom *argv)
{
    received().push_back("list" + text_of(argc, argv));
}
// Gets the selector as it was sent, so a leading symbol shows up as the message name.
void rec_anything(object *, symbol *s, long argc, atom *argv)
{
    received().push_back(std::string(s->name) + text_of(argc, argv));
}

}  // namespace

TEST(Legacy, OutletAtomsPicksTheMessageFromTheFirstAtom)
{
    // One class serves both ends; only the receiver is ever sent anything.
    kivclass *c = class_new(unique_name("receiver").c_str(), as_method(nothing), nullptr,
                            sizeof(object), nullptr, 0);
    class_addmethod(c, as_method(rec_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(rec_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(rec_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(rec_anything), "anything", ATOM_GIMME, 0);
    object *sender = object_alloc(c);
    object *receiver = object_alloc(c);
    outlet *out = (outlet *)listout(sender);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(outlet_add(out, receiver), 0);

    struct Case {
        std::vector<atom> atoms;
        std::vector<std::string> expected;
    };
    atom f, n, s1, s2, o;
    atom_setfloat(&f, 1.5);
    atom_setlong(&n, 3);
    atom_setsym(&s1, gensym("go"));
    atom_setsym(&s2, gensym("now"));
    atom_setobj(&o, receiver);
    // A single number goes out as float or int. A leading symbol becomes the message, with the
    // rest as its arguments. A leading number with more atoms behind it makes a list. A leading
    // object, or no atoms at all, sends nothing.
    Case cases[] = {
        {{f}, {"float 1.500000"}}, {{n}, {"int 3"}}, {{s1}, {"go"}}, {{s1, s2}, {"go now"}},
        {{n, f}, {"list 3 1.50"}}, {{o, n}, {}},     {{}, {}},
    };
    for (Case &k : cases) {
        // Each case must see only its own messages, and for the last two an empty list is the
        // expected result.
        received().clear();
        outlet_atoms(out, (short)k.atoms.size(), k.atoms.empty() ? nullptr : k.atoms.data());
        EXPECT_EQ(received(), k.expected) << k.atoms.size();
    }
    object_free(sender);
    object_free(receiver);
}
