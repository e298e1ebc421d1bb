// Typed dispatch: which method a message reaches and with which converted
// arguments, the refusals and their exact texts, the lookup order (the
// object's own methods, the class's list, typed wrappers, "anything"), the
// creation receiver, object arguments named by symbols, and the function
// lookups by name.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/mess.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// The header comes first so that a probe can be passed as an object. No method here touches
// extension; make_probe tells the class its offset, which gives per-object data such as added
// methods a place to hang from.
struct probe {
    object ob;
    void *extension;
};

// Written by each method together with g_self. Tests clear it before sending, so an empty text
// afterwards proves that no method ran.
std::string g_ran;
object *g_self = nullptr;

// Symbols are quoted, so that the symbol '1' and the number 1 give different texts.
std::string text_of(const atom &a)
{
    std::ostringstream out;
    switch (a.type) {
    case ATOM_LONG:
        out << a.value.integer;
        break;
    case ATOM_FLOAT:
        out << a.value.real;
        break;
    case ATOM_SYM:
        out << "'" << a.value.sym->name << "'";
        break;
    default:
        out << "?" << a.type;
        break;
    }
    return out.str();
}

// Each method returns its own small number as a pointer, so the result alone tells which one ran.
// The pointer is only compared, never followed.
void *m_int(probe *x, int64_t v)
{
    g_self = &x->ob;
    g_ran = "int " + std::to_string(v);
    return (void *)1;
}
void *m_float(probe *x, double v)
{
    g_self = &x->ob;
    // A stream prints 2.25 as it is, where std::to_string would give 2.250000.
    std::ostringstream out;
    out << "float " << v;
    g_ran = out.str();
    return (void *)2;
}
void *m_sym(probe *x, symbol *s)
{
    g_self = &x->ob;
    g_ran = std::string("sym '") + s->name + "'";
    return (void *)3;
}
void *m_obj(probe *x, object *o)
{
    // Must be set before the comparison below, which uses it as the receiver.
    g_self = &x->ob;
    g_ran = o == g_self ? "obj self" : "obj other";
    return (void *)4;
}
// The last two arguments may be left out. c is dereferenced regardless, so dispatch has to supply
// a real symbol for an omitted one, never null.
void *m_opt(probe *x, int64_t a, double b, symbol *c)
{
    g_self = &x->ob;
    std::ostringstream out;
    out << "opt " << a << " " << b << " '" << c->name << "'";
    g_ran = out.str();
    return (void *)5;
}
// Float before integer, the reverse of m_opt, so that mixed argument types are checked in both
// orders.
void *m_two(probe *x, double a, int64_t b)
{
    g_self = &x->ob;
    std::ostringstream out;
    out << "two " << a << " " << b;
    g_ran = out.str();
    return (void *)6;
}
// Uses a long argument list; the sum shows that all seven values arrived.
void *m_seven(probe *x, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f, int64_t g)
{
    g_self = &x->ob;
    g_ran = "seven " + std::to_string(a + b + c + d + e + f + g);
    return (void *)7;
}
// Common body of the two raw-list methods. what tells which of them ran and s is the selector that
// was sent, so a miss caught by "anything" reads "anything zap 1".
void *gimme_note(const char *what, probe *x, symbol *s, long argc, atom *argv)
{
    g_self = &x->ob;
    std::string t = std::string(what) + " " + s->name;
    for (long i = 0; i < argc; i++)
        t += " " + text_of(argv[i]);
    g_ran = t;
    return (void *)8;
}
void *m_list(probe *x, symbol *s, long argc, atom *argv)
{
    return gimme_note("gimme", x, s, argc, argv);
}
void *m_anything(probe *x, symbol *s, long argc, atom *argv)
{
    return gimme_note("anything", x, s, argc, argv);
}
// Takes no typed arguments and must not be reached by typedmess. The text "cant" in g_ran would
// show that it was.
void *m_cant(probe *x)
{
    g_self = &x->ob;
    g_ran = "cant";
    return (void *)9;
}
void *m_own_int(probe *x, int64_t v)
{
    g_self = &x->ob;
    g_ran = "own int " + std::to_string(v);
    return (void *)10;
}
void *m_wrapper(probe *x, int64_t v)
{
    g_self = &x->ob;
    g_ran = "wrapper " + std::to_string(v);
    return (void *)11;
}

// Every call defines a fresh class under a unique name, so methods added in one test can't show up
// in another. There is no constructor: tests make their objects with object_alloc. Without
// "anything", an unknown message has nothing to fall back on.
kivclass *make_probe(bool with_anything, const char *suffix = "probe")
{
    kivclass *c =
        class_new(unique_name(suffix).c_str(), nullptr, nullptr, sizeof(probe), nullptr, 0);
    // Set before any object of the class exists, since object_addmethod is later used on such
    // objects.
    c->obex_offset = offsetof(probe, extension);
    class_addmethod(c, as_method(m_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(m_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(m_sym), "sym", ATOM_SYM, 0);
    class_addmethod(c, as_method(m_obj), "obj", ATOM_OBJ, 0);
    class_addmethod(c, as_method(m_opt), "opt", ATOM_LONG, ATOM_DEFFLOAT, ATOM_DEFSYM, 0);
    class_addmethod(c, as_method(m_two), "two", ATOM_FLOAT, ATOM_LONG, 0);
    class_addmethod(c, as_method(m_seven), "seven", ATOM_LONG, ATOM_LONG, ATOM_LONG, ATOM_LONG,
                    ATOM_LONG, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(m_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(m_cant), "cant", ATOM_CANT, 0);
    if (with_anything)
        class_addmethod(c, as_method(m_anything), "anything", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    return c;
}

// This and the next two return atoms by value, so that the case tables can hold them inline.
atom L(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}
atom F(double v)
{
    atom a;
    atom_setfloat(&a, v);
    return a;
}
atom SA(const char *v)
{
    atom a;
    atom_setsym(&a, gensym(v));
    return a;
}

// Expected console texts by kind. An empty list is an expectation too: nothing of that kind may be
// posted.
struct Lines {
    std::vector<std::string> errors, warnings, bugs;
};

TEST(Typedmess, MessagesReachTheirMethodWithConvertedArguments)
{
    kivclass *c = make_probe(true);
    object *x = object_alloc(c);
    std::string cls = c->name->name;
    // Floats are cut toward zero for integer parameters: 3.9 gives 3 and -3.9 gives -3. A symbol
    // beginning with # passes as 0 where a number is wanted, while x is refused. Extra atoms cost
    // only a warning and the method still runs; too few or unsuitable ones post an error, run
    // nothing and return null.
    struct Case {
        const char *selector;
        std::vector<atom> atoms;
        std::string ran;  // "" = nothing ran
        void *result;
        Lines lines;
    } cases[] = {
        {"int", {L(7)}, "int 7", (void *)1, {}},
        {"int", {F(3.9)}, "int 3", (void *)1, {}},
        {"int", {F(-3.9)}, "int -3", (void *)1, {}},
        {"int", {SA("#1")}, "int 0", (void *)1, {}},
        {"float", {L(7)}, "float 7", (void *)2, {}},
        {"float", {F(2.25)}, "float 2.25", (void *)2, {}},
        {"float", {SA("#x")}, "float 0", (void *)2, {}},
        {"sym", {SA("foo")}, "sym 'foo'", (void *)3, {}},
        {"opt", {L(1)}, "opt 1 0 ''", (void *)5, {}},
        {"opt", {L(1), L(2), SA("z")}, "opt 1 2 'z'", (void *)5, {}},
        {"two", {F(1.5), L(2)}, "two 1.5 2", (void *)6, {}},
        {"seven", {L(1), L(2), L(3), L(4), L(5), L(6), F(7.9)}, "seven 28", (void *)7, {}},
        {"list", {L(1), SA("a")}, "gimme list 1 'a'", (void *)8, {}},
        {"zap", {L(1)}, "anything zap 1", (void *)8, {}},
        {"int",
         {L(1), L(2)},
         "int 1",
         (void *)1,
         {{}, {cls + ": extra arguments for message \"int\""}, {}}},
        {"two", {F(1.5)}, "", nullptr, {{"missing arguments for message \"two\""}, {}, {}}},
        {"int", {}, "", nullptr, {{"missing arguments for message \"int\""}, {}, {}}},
        {"int", {SA("x")}, "", nullptr, {{"bad arguments for message \"int\""}, {}, {}}},
        {"sym", {L(1)}, "", nullptr, {{"bad arguments for message \"sym\""}, {}, {}}},
        {"float", {SA("x")}, "", nullptr, {{"bad arguments for message \"float\""}, {}, {}}},
        {"cant", {}, "", nullptr, {{"missing arguments for message \"cant\""}, {}, {}}},
        {"cant",
         {L(1)},
         "",
         nullptr,
         {{"bad arguments for message \"cant\""}, {}, {"unknown message argument type"}}},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(std::string(k.selector) + " -> " + k.ran);
        // Kept for the byte comparison at the end: conversions such as 3.9 to 3 must not be
        // written back into the caller's array.
        std::vector<atom> given = k.atoms;
        g_ran.clear();
        // Reset so that the receiver left by the previous case can't satisfy the check.
        g_self = nullptr;
        ConsoleCapture console;
        void *result = typedmess(x, gensym(k.selector), (short)k.atoms.size(), k.atoms.data());
        EXPECT_EQ(g_ran, k.ran);
        EXPECT_EQ(result, k.result);
        // When nothing was meant to run, g_self stays null and there is no receiver to compare.
        if (!k.ran.empty()) {
            EXPECT_EQ(g_self, x);
        }
        EXPECT_EQ(console.texts(CONSOLE_ERROR), k.lines.errors);
        EXPECT_EQ(console.texts(CONSOLE_WARNING), k.lines.warnings);
        EXPECT_EQ(console.texts(CONSOLE_BUG), k.lines.bugs);
        // Each error line also carries the receiver, not just the text.
        for (const auto &line : console.lines()) {
            if (line.kind == CONSOLE_ERROR) {
                EXPECT_EQ(line.x, x);
            }
        }
        // The caller's atoms are never changed.
        for (size_t i = 0; i < given.size(); i++)
            EXPECT_EQ(memcmp(&given[i], &k.atoms[i], sizeof(atom)), 0);
    }
    object_free(x);
}

TEST(Typedmess, WithoutAnythingAMissIsNotUnderstood)
{
    object *x = object_alloc(make_probe(false));
    ConsoleCapture console;
    g_ran.clear();
    EXPECT_EQ(typedmess(x, gensym("zap"), 0, nullptr), nullptr);
    EXPECT_EQ(g_ran, "");
    // Exactly one line is expected, so a miss is not reported twice on its way through the lookup
    // steps.
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].kind, CONSOLE_ERROR);
    EXPECT_EQ(console.lines()[0].text, "doesn't understand \"zap\"");
    EXPECT_EQ(console.lines()[0].x, x);
    object_free(x);
}

TEST(Typedmess, CorruptReceiversAreReportedAndDropped)
{
    // Zeroed, so its message list pointer is null: the magic has to be tested before the list is
    // used. A null receiver takes the same path and gives the same text.
    probe fake{};
    fake.ob.magic = 0x1234;
    for (object *x : {(object *)nullptr, &fake.ob}) {
        ConsoleCapture console;
        EXPECT_EQ(typedmess(x, gensym("int"), 0, nullptr), nullptr);
        EXPECT_EQ(console.texts(CONSOLE_BUG),
                  std::vector<std::string>{"typedmess: int: corrupt object"});
    }
}

TEST(Typedmess, OwnMethodsComeBeforeTheClassListAndAnythingStillAnswers)
{
    kivclass *c = make_probe(true);
    object *own = object_alloc(c);
    object *plain = object_alloc(c);
    // Gives the method to this one object only. The flag checked next is set on the class that
    // both objects share, so plain must still get the class's own int method.
    object_addmethod(own, as_method(m_own_int), "int", ATOM_LONG, 0);
    ASSERT_TRUE(c->flags & CLASS_FLAG_OBJECT_METHODS);
    // An object with own methods is searched in three steps: own int is found at once, float comes
    // from the class list, and zap is in neither and ends at "anything".
    struct Case {
        object *x;
        const char *selector;
        std::string ran;
    } cases[] = {
        {own, "int", "own int 4"},
        {plain, "int", "int 4"},
        {own, "float", "float 4"},
        {own, "zap", "anything zap 4"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.ran);
        atom a = L(4);
        g_ran.clear();
        typedmess(k.x, gensym(k.selector), 1, &a);
        EXPECT_EQ(g_ran, k.ran);
        EXPECT_EQ(g_self, k.x);
    }
    object_free(own);
    object_free(plain);
}

TEST(Typedmess, ACantMethodIsReachedThroughItsTypedWrapper)
{
    kivclass *c =
        class_new(unique_name("wrapped").c_str(), nullptr, nullptr, sizeof(probe), nullptr, 0);
    class_addmethod(c, as_method(m_cant), "cant", ATOM_CANT, 0);
    // Shares the name of the untyped method but declares an argument type, so typedmess has
    // something to convert to: 5.5 arrives as 5.
    class_addtypedwrapper(c, as_method(m_wrapper), "cant", ATOM_LONG, 0);
    class_register(gensym("nobox"), c);
    object *x = object_alloc(c);
    atom a = F(5.5);
    g_ran.clear();
    // 11 is the wrapper's result; m_cant would have returned 9.
    EXPECT_EQ(typedmess(x, gensym("cant"), 1, &a), (void *)11);
    EXPECT_EQ(g_ran, "wrapper 5");
    object_free(x);
}

// A symbol given for an object parameter stands for whatever its thing field points to. That
// pointer may be stale or no object at all, so it must be checked without relying on the memory
// behind it.
TEST(Typedmess, ObjectArgumentsNamedBySymbolsMustBeLiveObjects)
{
    kivclass *c = make_probe(true);
    object *x = object_alloc(c);
    // Kept only as an address after the free; the test itself never reads through it again.
    object *freed = object_alloc(c);
    object_free(freed);
    // A record that looks like an object but was never made as one.
    auto lookalike = std::make_unique<probe>();
    // Carries the message list and magic of a real object, so a check of the header alone would
    // accept it. Refusing it takes knowledge of which objects were really made.
    lookalike->ob.messages = x->messages;
    lookalike->ob.magic = OBJECT_MAGIC;
    // Two bytes of text: reading an object header from it would overrun.
    std::unique_ptr<char[]> text(new char[2]{'a', 0});

    std::string self = unique_name("self"), unbound = unique_name("unbound"),
                str = unique_name("text"), gone = unique_name("gone"), look = unique_name("look");
    // Each symbol is bound to a different kind of pointer; unbound is left without one on purpose.
    gensym(self.c_str())->thing = x;
    gensym(str.c_str())->thing = (object *)text.get();
    gensym(gone.c_str())->thing = freed;
    gensym(look.c_str())->thing = &lookalike->ob;
    // An unbound symbol is the user's mistake and gives an error line, while a symbol bound to
    // something that isn't a live object gives a bug line. In both cases the bad arguments error
    // follows and the method doesn't run.
    struct Case {
        atom arg;
        std::string ran;
        Lines lines;
    } cases[] = {
        {[&] {
             atom a;
             atom_setobj(&a, x);
             return a;
         }(),
         "obj self",
         {}},
        {SA(self.c_str()), "obj self", {}},
        {SA(unbound.c_str()),
         "",
         {{unbound + ": no such object", "bad arguments for message \"obj\""}, {}, {}}},
        {SA(str.c_str()),
         "",
         {{"bad arguments for message \"obj\""}, {}, {str + ": garbage object"}}},
        {SA(gone.c_str()),
         "",
         {{"bad arguments for message \"obj\""}, {}, {gone + ": garbage object"}}},
        {SA(look.c_str()),
         "",
         {{"bad arguments for message \"obj\""}, {}, {look + ": garbage object"}}},
        {L(3), "", {{"bad arguments for message \"obj\""}, {}, {}}},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.ran);
        ConsoleCapture console;
        g_ran.clear();
        typedmess(x, gensym("obj"), 1, &k.arg);
        EXPECT_EQ(g_ran, k.ran);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), k.lines.errors);
        EXPECT_EQ(console.texts(CONSOLE_BUG), k.lines.bugs);
    }
    // Symbols outlive this test, while the memory they point to is released at its end, so the
    // bindings have to go first.
    for (const std::string *name : {&self, &str, &gone, &look})
        gensym(name->c_str())->thing = nullptr;
    object_free(x);
}

void *m_named(probe *x, symbol *name)
{
    g_self = &x->ob;
    g_ran = std::string("named '") + name->name + "'";
    return (void *)12;
}

TEST(Typedmess, RegisteredNamesReachTheMethodNamedAfterTheirClass)
{
    kivclass *registered_class = make_probe(false, "registered");
    object *registered = object_alloc(registered_class);
    std::string name_space = unique_name("ns");
    ASSERT_EQ(object_register(gensym(name_space.c_str()), gensym("u1"), registered), registered);
    // The parts are a fixed prefix, the name space and the registered name. Dispatch finds the
    // object through the last two, takes the name of its class as the message and passes the
    // registered name as the argument.
    std::string selector = "obj:" + name_space + ":u1";

    kivclass *c = make_probe(true, "asker");
    // The method is named after the registered object's class, and that alone makes the asker
    // answer the selector.
    class_addmethod(c, as_method(m_named), registered_class->name->name, ATOM_SYM, 0);
    object *x = object_alloc(c);
    // Its class has only the standard probe methods, so here the whole selector falls through to
    // "anything".
    object *other = object_alloc(make_probe(true, "other"));

    g_ran.clear();
    EXPECT_EQ(typedmess(x, gensym(selector.c_str()), 0, nullptr), (void *)12);
    EXPECT_EQ(g_ran, "named 'u1'");
    // A receiver without such a method gets the selector as it came.
    EXPECT_EQ(typedmess(other, gensym(selector.c_str()), 0, nullptr), (void *)8);
    EXPECT_EQ(g_ran, "anything " + selector);
    // Registered objects stay registered until the process ends.
}

std::string g_made;
// Has no receiver parameter: the first argument is already the converted atom. Called like an
// ordinary method, it would take the object pointer for n. The result is a marker address that is
// only compared.
void *make_counted(int64_t n)
{
    g_made = "made " + std::to_string(n);
    return (void *)0x77;
}
void *make_gimme(symbol *s, long argc, atom *)
{
    g_made = std::string("gimme ") + s->name + " " + std::to_string(argc);
    return (void *)0x78;
}

TEST(Typedmess, TheCreationReceiverCallsConstructorsWithoutAReceiver)
{
    kivclass *c =
        class_new(unique_name("creator").c_str(), nullptr, nullptr, sizeof(probe), nullptr, 0);
    class_addmethod(c, as_method(make_counted), "counted", ATOM_LONG, 0);
    class_addmethod(c, as_method(make_gimme), "gimmemade", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    object *creator = object_alloc(c);
    // A receiver counts as the creation receiver when it is the object bound to this symbol, so
    // the test puts its own there for a while.
    symbol *n = gensym("#N");
    object *saved = n->thing;
    n->thing = creator;
    atom a = F(3.7);
    EXPECT_EQ(typedmess(creator, gensym("counted"), 1, &a), (void *)0x77);
    // Arguments are converted as for ordinary methods, 3.7 to 3; only the receiver is left out of
    // the call.
    EXPECT_EQ(g_made, "made 3");
    EXPECT_EQ(typedmess(creator, gensym("gimmemade"), 1, &a), (void *)0x78);
    EXPECT_EQ(g_made, "gimme gimmemade 1");
    // Restored before the creator is freed, so the symbol never points to a dead object and later
    // tests find the real receiver again.
    n->thing = saved;
    object_free(creator);
}

TEST(Typedmess, FunctionLookupsByName)
{
    kivclass *c = make_probe(true);
    object *x = object_alloc(c);
    probe fake{};
    fake.ob.magic = 7;
    // On a miss zgetfn quietly returns null, while the other two return nullfn. The three calls
    // together post just one error, so only one of them reports a miss. For a corrupt object all
    // three return nullfn, and each posts a bug line under its own name.
    struct Case {
        object *x;
        const char *selector;
        method z, e, g;  // zgetfn, egetfn, getfn
        Lines lines;     // what all three post together
    } cases[] = {
        {x, "int", as_method(m_int), as_method(m_int), as_method(m_int), {}},
        // "anything" is not a fall-back of these lookups.
        {x, "zap", nullptr, nullfn, nullfn, {{"doesn't understand \"zap\""}, {}, {}}},
        {nullptr,
         "int",
         nullfn,
         nullfn,
         nullfn,
         {{},
          {},
          {"zgetfn (int): corrupt object", "egetfn (int): corrupt object",
           "getfn (int): corrupt object"}}},
        {&fake.ob,
         "int",
         nullfn,
         nullfn,
         nullfn,
         {{},
          {},
          {"zgetfn (int): corrupt object", "egetfn (int): corrupt object",
           "getfn (int): corrupt object"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.selector);
        // Covers all three lookups of a case, which is why the expected lines list them together
        // and in call order.
        ConsoleCapture console;
        symbol *s = gensym(k.selector);
        EXPECT_EQ(zgetfn(k.x, s), k.z);
        EXPECT_EQ(egetfn(k.x, s), k.e);
        EXPECT_EQ(getfn(k.x, s), k.g);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), k.lines.errors);
        EXPECT_EQ(console.texts(CONSOLE_BUG), k.lines.bugs);
    }
    // Own methods answer for classes that have them, without falling back
    // to the class list.
    object_addmethod(x, as_method(m_own_int), "int", ATOM_LONG, 0);
    // The class still lists m_int under this name, but the method added to the object wins.
    EXPECT_EQ(zgetfn(x, gensym("int")), as_method(m_own_int));
    // nullfn takes whatever arguments it is given and returns null, so a caller may call the
    // result of egetfn or getfn without testing it first.
    EXPECT_EQ(nullfn(x, 1, 2.0), nullptr);
    object_free(x);
}

}  // namespace
