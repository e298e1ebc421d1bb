// The object layer's start-up and its support classes: a repeated start-up,
// the matrix bridge, object references, the test classes and the console
// helpers that write on the main thread.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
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

// Hands the dictionary over as a single object atom. The tester does not take ownership: callers
// free the dictionary themselves after the object.
object *tester_new(const char *class_name, t_dictionary *d)
{
    atom arg;
    atom_setobj(&arg, d);
    return (object *)object_new_typed(S("nobox"), S(class_name), 1, &arg);
}

// The attribute-of-attribute's atoms as text, or "<none>".
std::string attr_attr_text(kivclass *c, const char *attr, const char *attrattr)
{
    long count = 0;
    atom *atoms = nullptr;
    if (class_attr_attr_getvalueof(c, S(attr), S(attrattr), &count, &atoms) != 0 || count == 0)
        return "<none>";
    char *text = nullptr;
    long size = 0;
    // text starts null and comes back as a block that must be released with sysmem_freeptr, like
    // the atoms. The std::string copy is made before either is freed.
    atom_gettext(count, atoms, &size, &text, 0);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    sysmem_freeptr(atoms);
    return out;
}

}  // namespace

TEST(ObexInit, SecondStartUpChangesNothing)
{
    const char *names[] = {"method_object", "attribute",  "reg_object",  "object_reference",
                           "string",        "dictionary", "obex_tester", "obex_tester_subclass",
                           "quickmap",      "symobject",  "graph"};
    // Keeps the class pointers and not just the names, since a second registration under the same
    // name would still be found by name.
    std::vector<kivclass *> before;
    for (const char *name : names) {
        before.push_back(class_findbyname(S("nobox"), S(name)));
        EXPECT_NE(before.back(), nullptr) << name;
    }
    ConsoleCapture console;
    EXPECT_EQ(obex_init(), 0);
    for (size_t i = 0; i < std::size(names); i++)
        EXPECT_EQ(class_findbyname(S("nobox"), S(names[i])), before[i]) << names[i];
    // The repeated start-up must also be silent: no line of any kind reaches the console.
    EXPECT_TRUE(console.texts().empty());
}

namespace {

// Fills the bridge entries that are never called here. Its address also serves as a pointer that
// is no object.
void *bridge_fn(void *) { return nullptr; }

// What the bound bridge's method call last saw.
struct bridge_call {
    void *target = nullptr;
    symbol *selector = nullptr;
    void *first = nullptr;
    // Counts calls across the life of the record, so a test can show that a later message did not
    // come this way.
    int calls = 0;
} g_bridge_call;

// Stands on the bridge side of a method call. It returns the address of the record, a value
// target_ping would not give, so the return value alone tells who answered.
void *bridge_object_method(void *x, symbol *s, void *a1, void *, void *, void *, void *, void *,
                           void *, void *)
{
    // The right side is evaluated before the assignment, so calls + 1 uses the old count.
    // Resetting with {} therefore makes the next call number 1.
    g_bridge_call = {x, s, a1, g_bridge_call.calls + 1};
    return (void *)&g_bridge_call;
}

void *bridge_found_method(void *) { return nullptr; }

// Answers one fixed function for any selector. As that differs from target_ping, the caller can
// see whether a method lookup went through the bridge.
method bridge_object_getmethod(void *, symbol *) { return as_method(bridge_found_method); }

// The order matters: anchor_with gives index 0 and index 1 their special functions and takes the
// first count names, so moving a name changes which function answers it.
constexpr const char *kBridgeNames[] = {"exp_rvl_object_method",
                                        "exp_rvl_object_getmethod",
                                        "exp_rvl_object_findregistered",
                                        "exp_kiv_rvl_obex_rvlob_get",
                                        "exp_kiv_rvl_method_is_attr",
                                        "exp_kiv_rvl_method_is_undocumented",
                                        "exp_kiv_rvl_method_is_groupreference",
                                        "exp_kiv_rvl_obex_attrlist_get",
                                        "exp_rvl_mop_ioproc_tosym",
                                        "exp_kiv_rvl_classex_get",
                                        "exp_kiv_defer_method",
                                        "exp_kiv_rvl_usurp_method"};

// An anchor object answering the first `count` bridge functions.
object *anchor_with(size_t count, const char *suffix)
{
    // Each call needs its own suffix within a test, as the class is registered under the name made
    // from it. count must not exceed the 12 names.
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    // With count 11 the last name, "exp_kiv_rvl_usurp_method", is left out. With 12 the anchor is
    // complete.
    for (size_t i = 0; i < count; i++) {
        method f = i == 0   ? as_method(bridge_object_method)
                   : i == 1 ? as_method(bridge_object_getmethod)
                            : as_method(bridge_fn);
        class_addmethod(c, f, kBridgeNames[i], ATOM_CANT, 0);
    }
    class_register(S("nobox"), c);
    return object_alloc(c);
}

}  // namespace

TEST(ObexInit, MatrixBridgeBindsOnlyWhenEveryFunctionIsFound)
{
    // Binding lasts for the rest of the process, so this test expects to start before anything has
    // bound the bridge. The symbol is shared as well, hence the saved thing.
    symbol *ravlen = S("ravlen");
    object *kept = ravlen->thing;
    object *partial = anchor_with(11, "partial");
    object *full = anchor_with(12, "full");

    ravlen->thing = nullptr;
    EXPECT_EQ(obex_rvl_init(), 0) << "nothing bound to ravlen";
    // Points at code, not at an object. The start-up must recognise this before sending it a
    // message.
    ravlen->thing = (object *)&bridge_fn;  // not an object: never asked
    EXPECT_EQ(obex_rvl_init(), 0);
    ravlen->thing = partial;
    EXPECT_EQ(obex_rvl_init(), 0) << "one function missing";
    // A failed attempt is not final: each call looks again, which is what lets the complete anchor
    // succeed next.
    EXPECT_EQ(obex_rvl_init(), 0) << "tried again, still missing";
    ravlen->thing = full;
    EXPECT_EQ(obex_rvl_init(), 1);
    // Bound for good: the anchor is not asked again.
    ravlen->thing = nullptr;
    EXPECT_EQ(obex_rvl_init(), 1);

    ravlen->thing = kept;
    // The anchors can go although the bridge stays bound, because the bound functions are static
    // code of this test program and not part of the anchor.
    object_free(partial);
    object_free(full);
}

namespace {

struct target {
    object ob;
    // Running total of the pings, set to 0 by each test before use.
    long pinged;
};

// Returns the new total, so one result shows both that the call arrived and what earlier calls
// left behind.
void *target_ping(target *x, long n)
{
    x->pinged += n;
    return (void *)(intptr_t)x->pinged;
}

}  // namespace

TEST(ObexInit, ObjectReferenceForwardsToItsTargetAndClonesItself)
{
    kivclass *c =
        class_new(unique_name("target").c_str(), nullptr, nullptr, sizeof(target), nullptr, 0);
    class_addmethod(c, as_method(target_ping), "ping", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    auto *t = (target *)object_alloc(c);
    t->pinged = 0;

    // The target is borrowed: freeing the reference and its copy below leaves t usable, and the
    // test frees it last.
    object *ref = (object *)object_new(S("nobox"), S("object_reference"), t);
    ASSERT_NE(ref, nullptr);
    // The reference is sent "ping" and the target counts it: 0 + 3 gives 3, both as the answer and
    // in the field.
    EXPECT_EQ(object_method(ref, S("ping"), (void *)3), (void *)3);
    EXPECT_EQ(t->pinged, 3);
    // "decorator" is the reference's own message: it answers the target.
    EXPECT_EQ(object_method(ref, S("decorator"), S("ping")), (void *)t);

    auto *copy = (object *)object_clone(ref);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ref);
    EXPECT_EQ(object_classname(copy), S("object_reference"));
    // The original goes before the copy is used, so the copy cannot be leaning on it.
    object_free(ref);
    // 3 from the first ping plus 4 gives 7, which shows that both references reach the same
    // target.
    EXPECT_EQ(object_method(copy, S("ping"), (void *)4), (void *)7) << "the copy keeps the target";
    object_free(copy);
    object_free(t);
}

namespace {

// A kernel object dressed as a matrix object: its messages point into a copy
// of its class's list whose marker word reads "RVL!".
struct matrix_dress {
    // Two entries, because the one in front of the object's messages belongs to the class and is
    // found by stepping back from the pointer.
    messlist list[2];
    messlist *kept;
    object *x;

    // Saves the object's real message pointer first, since the destructor needs it to undo the
    // change.
    explicit matrix_dress(object *ob) : kept(ob->messages), x(ob)
    {
        // kept[-1] is the class's leading entry and kept[0] its first message. Copying both keeps
        // that neighbourhood intact around the new pointer.
        list[0] = kept[-1];
        list[1] = kept[0];
        int64_t marker = 0x52564C21;
        // Overwrites the first eight bytes of the types in the copy. The class's own list stays
        // unmarked, so other instances are not affected.
        memcpy(list[0].types, &marker, sizeof marker);
        ob->messages = &list[1];
    }
    // Must run before the object is freed or used as a kernel object again, as the list it points
    // into dies with the dress.
    ~matrix_dress() { x->messages = kept; }
};

}  // namespace

TEST(ObexInit, MatrixObjectsGoThroughTheBridgeOnceBound)
{
    kivclass *c =
        class_new(unique_name("matrix").c_str(), nullptr, nullptr, sizeof(target), nullptr, 0);
    class_addmethod(c, as_method(target_ping), "ping", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    auto *t = (target *)object_alloc(c);
    t->pinged = 0;
    symbol *ravlen = S("ravlen");
    object *kept = ravlen->thing;
    object *anchor = nullptr;
    {
        // The inner scope ends the dress, so the checks after it see the same object with its
        // normal messages.
        matrix_dress dress((object *)t);
        // True when this test runs on its own. If the bridge was bound earlier in the process, the
        // block is skipped and anchor stays null.
        if (!obex_rvl_init()) {
            // Unbound: the object is called like any other.
            EXPECT_EQ(object_method(t, S("ping"), (void *)2), (void *)2);
            EXPECT_EQ(object_getmethod(t, S("ping")), as_method(target_ping));
            anchor = anchor_with(12, "anchor");
            // Nothing calls obex_rvl_init again after this. The method call below has to find the
            // anchor and bind the bridge by itself.
            ravlen->thing = anchor;
        }
        g_bridge_call = {};
        // The answer is the record's address and not a total of pings, so the target's own method
        // did not produce it.
        EXPECT_EQ(object_method(t, S("ping"), (void *)5), (void *)&g_bridge_call);
        EXPECT_EQ(g_bridge_call.calls, 1);
        EXPECT_EQ(g_bridge_call.target, (void *)t);
        EXPECT_EQ(g_bridge_call.selector, S("ping"));
        EXPECT_EQ(g_bridge_call.first, (void *)5);
        // Looking a method up for a marked object goes through the bridge too, and gives the
        // bridge's function in place of target_ping.
        EXPECT_EQ(object_getmethod(t, S("ping")), as_method(bridge_found_method));
    }
    // Kernel objects never reach the bridge.
    long before = t->pinged;
    // The total is 2 if the unbound branch ran and 0 if it did not, so the expected answer is
    // taken relative to before.
    EXPECT_EQ(object_method(t, S("ping"), (void *)1), (void *)(intptr_t)(before + 1));
    // Still 1: with the marker gone the object is called directly, even though the bridge is now
    // bound.
    EXPECT_EQ(g_bridge_call.calls, 1);
    EXPECT_EQ(object_getmethod(t, S("ping")), as_method(target_ping));

    ravlen->thing = kept;
    object_free(t);
    // Null when the bridge had been bound before this test, in which case no anchor was made.
    if (anchor)
        object_free(anchor);
}

TEST(ObexInit, TesterNeedsADictionaryAndStartsFromItsValues)
{
    // Without its dictionary argument the constructor gives no object.
    EXPECT_EQ(object_new_typed(S("nobox"), S("obex_tester"), 0, nullptr), nullptr);

    t_dictionary *empty = dictionary_new();
    object *x = tester_new("obex_tester", empty);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("attrint")), 0);
    // The default is the empty symbol and not a null pointer.
    EXPECT_EQ(object_attr_getsym(x, S("attrsym")), S(""));
    // Preset to -1, so the 0 in the first element is known to have been written by the call.
    int64_t values[4] = {-1, -1, -1, -1};
    EXPECT_EQ(object_attr_getlong_array(x, S("attrintarray"), 4, values), 4);
    EXPECT_EQ(std::vector<int64_t>(values, values + 4), (std::vector<int64_t>{0, 10, 20, 30}));
    // "attrchar" reads and writes its character as an integer.
    EXPECT_EQ(object_attr_setlong(x, S("attrchar"), 65), 0);
    EXPECT_EQ(object_attr_getlong(x, S("attrchar")), 65);
    object_free(x);

    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("attrint"), 12);
    dictionary_appendsym(d, S("attrsym"), S("given"));
    // The two entries replace the defaults seen above: attrint becomes 12 in place of 0, attrsym
    // "given" in place of the empty symbol.
    x = tester_new("obex_tester", d);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("attrint")), 12);
    EXPECT_EQ(object_attr_getsym(x, S("attrsym")), S("given"));
    object_free(x);
    // The dictionary outlives the tester built from it and is still the test's to free.
    object_free(d);
    object_free(empty);
}

TEST(ObexInit, TesterAttributesCarryTheStickyAttributesOfTheirTurn)
{
    kivclass *c = class_findbyname(S("nobox"), S("obex_tester"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags, (uint64_t)0x6);
    // Going down the table, "category" changes from group1 to group2 at attrfloat and is gone at
    // attrintarray, while "anotherthing" still holds there and ends one attribute later. Values
    // are compared as text, so a float default of 27 reads "27.".
    struct Case {
        const char *attr, *attrattr, *expected;
    } cases[] = {
        {"attrchar", "category", "group1"},
        {"attrchar", "anotherthing", "so damn sticky"},
        {"attrchar", "default", "5"},
        {"attrchar", "save", "1"},
        {"attrint", "category", "group1"},
        {"attrint", "save", "1"},
        {"attrfloat", "category", "group2"},
        {"attrfloat", "anotherthing", "so damn sticky"},
        {"attrfloat", "default", "27."},
        {"attrsym", "category", "group2"},
        {"attrintarray", "category", "<none>"},
        {"attrintarray", "anotherthing", "so damn sticky"},
        {"attratomarray", "category", "<none>"},
        {"attratomarray", "anotherthing", "<none>"},
        {"attratomarray", "default", "wacky 2 39. stuff"},
        {"attratomarray", "squigglestuff", "0 1. 2. 3. 4. five 6 seven 8."},
    };
    for (const Case &k : cases)
        EXPECT_EQ(attr_attr_text(c, k.attr, k.attrattr), k.expected) << k.attr << " " << k.attrattr;

    // Marks on messages are attributes of the method object, so they are read from there and not
    // from the class.
    struct Mark {
        const char *selector, *mark;
    } marks[] = {
        {"myhiddenmess", "undocumented"}, {"myhiddenmess", "obsolete"}, {"cant", "documentable"}};
    for (const Mark &m : marks) {
        object *method_object = class_getmethod_object(c, S(m.selector));
        ASSERT_NE(method_object, nullptr) << m.selector;
        EXPECT_EQ(object_attr_getlong(method_object, S(m.mark)), 1) << m.selector << " " << m.mark;
    }
}

TEST(ObexInit, TesterAnswersItsMessages)
{
    t_dictionary *d = dictionary_new();
    object *x = tester_new("obex_tester", d);
    ASSERT_NE(x, nullptr);
    ConsoleCapture console;

    atom seven, result;
    atom_setlong(&seven, 7);
    // One atom is answered with its square, 7 * 7 = 49, and a call without atoms with -1. The log
    // below has a single gimmeback line, so the empty call posts nothing.
    EXPECT_EQ(object_method_typed(x, S("gimmeback"), 1, &seven, &result), 0);
    EXPECT_EQ(atom_getlong(&result), 49);
    EXPECT_EQ(object_method_typed(x, S("gimmeback"), 0, nullptr, &result), 0);
    EXPECT_EQ(atom_getlong(&result), -1);

    // The two atoms are reused: 3 goes to "int" and 1.5 to "float", then the first is overwritten
    // with foo. "gimme" therefore receives foo and 1.5, a count of 2.
    atom args[2];
    atom_setlong(args, 3);
    atom_setfloat(args + 1, 1.5);
    typedmess(x, S("bang"), 0, nullptr);
    typedmess(x, S("int"), 1, args);
    typedmess(x, S("float"), 1, args + 1);
    atom_setsym(args, S("foo"));
    typedmess(x, S("symbol"), 1, args);
    typedmess(x, S("gimme"), 2, args);
    // No method has this name, so the message lands in "anything", which is given the selector to
    // print.
    typedmess(x, S("zork"), 0, nullptr);
    typedmess(x, S("myhiddenmess"), 0, nullptr);
    // Called directly by name with object_method, unlike the typed messages above.
    object_method(x, S("cant"));
    EXPECT_EQ(console.texts(CONSOLE_POST),
              (std::vector<std::string>{"obex tester gimmeback av = 7", "obex tester bang",
                                        "obex tester int 3", "obex tester float 1.500000",
                                        "obex tester symbol foo", "obex tester gimme: ac 2",
                                        "obex tester anything: zork",
                                        "obex tester anything: myhiddenmess", "obex tester CANT"}));

    // "complete" frees the tester (a leak would fail the run).
    console.clear();
    // x is gone after this message, so no object_free(x) follows. The dictionary is separate and
    // still has to be freed.
    typedmess(x, S("complete"), 0, nullptr);
    EXPECT_EQ(console.texts(CONSOLE_POST),
              (std::vector<std::string>{"obex tester backgroundtask COMPLETE"}));
    object_free(d);
}

TEST(ObexInit, SubclassCallsItsSuperclassAndItself)
{
    // The superclass part applies the dictionary to the superclass's
    // attributes.
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("attrint"), 12);
    object *x = tester_new("obex_tester_subclass", d);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("obex_tester_subclass"));
    // 93 is the subclass's own default; the attribute is not in the dictionary.
    EXPECT_EQ(object_attr_getlong(x, S("anotherattrint")), 93);
    EXPECT_EQ(object_attr_getlong(x, S("attrint")), 12);
    // Inherited messages keep their marks and name their class of origin.
    kivclass *c = object_class(x);
    // Looked up on the subclass, so what comes back is the inherited message as the subclass sees
    // it.
    object *hidden = class_getmethod_object(c, S("myhiddenmess"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(object_attr_getlong(hidden, S("undocumented")), 1);
    EXPECT_EQ(object_attr_getsym(hidden, S("derived")), S("obex_tester"));

    ConsoleCapture console;
    atom four;
    atom_setlong(&four, 4);
    typedmess(x, S("int"), 1, &four);
    // The order traces the calls: the subclass gets 4, passes it to the superclass's int, then
    // calls fakebang on itself, which ends in the superclass's bang.
    EXPECT_EQ(console.texts(CONSOLE_POST),
              (std::vector<std::string>{"SUBCLASS int 4", "SUBCLASS calling super int",
                                        "obex tester int 4", "SUBCLASS calling fakebang",
                                        "obex tester bang"}));
    object_free(x);
    object_free(d);
}

TEST(ObexInit, SymbolLinesAreWrittenOnTheMainThread)
{
    kivclass *c =
        class_new(unique_name("poster").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(S("nobox"), c);
    object *x = object_alloc(c);
    ConsoleCapture console;

    // Sent from the main thread, so the line must be there as soon as the call returns.
    post_sym(x, S("said at once"));
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].x, x);
    EXPECT_EQ(console.lines()[0].kind, CONSOLE_POST);
    console.clear();

    std::thread other([x] {
        post_sym(x, S("posted from elsewhere"));
        error_sym(x, S("failed elsewhere"));
    });
    // Joined before looking, so an empty console means the lines were held back and not that the
    // thread had yet to run.
    other.join();
    EXPECT_TRUE(console.lines().empty()) << "nothing is written off the main thread";
    // The queue is drained on this thread. Several turns are taken so that the test does not
    // depend on how many lines one turn handles.
    for (int i = 0; i < 10; i++)
        sched_dequeue();
    EXPECT_EQ(console.texts(CONSOLE_POST), (std::vector<std::string>{"posted from elsewhere"}));
    EXPECT_EQ(console.texts(CONSOLE_ERROR), (std::vector<std::string>{"failed elsewhere"}));
    for (const auto &line : console.lines())
        EXPECT_EQ(line.x, x);
    // The waiting lines name x as their sender, so it is kept alive until they have been written
    // and checked.
    object_free(x);
}

TEST(ObexInit, RegistrationRecordCountIsReadableButNotByTheUser)
{
    kivclass *c =
        class_new(unique_name("registered").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(S("nobox"), c);
    object *x = object_alloc(c);
    object *record = (object *)object_new(S("nobox"), S("reg_object"), x, S("some name"));
    ASSERT_NE(record, nullptr);
    // Code can read the count, which starts at 1 for a new record. The two checks below concern
    // the user's access, and both refuse it.
    EXPECT_EQ(object_attr_getlong(record, S("refcount")), 1);
    EXPECT_EQ(object_attr_usercanget(record, S("refcount")), 0);
    EXPECT_EQ(object_attr_usercanset(record, S("refcount")), 0);
    // The record goes first, as it was made for x.
    object_free(record);
    object_free(x);
}
