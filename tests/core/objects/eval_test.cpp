// Evaluation of message text: receivers named in the text, commas and
// semicolons, dollar arguments, the errors that cost one message, the array
// form's typed placeholders, a buffer that grows while it is evaluated, and
// old documents.

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/eval.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::unique_name;

namespace {

// Runs message text through the evaluators and compares what recorder objects write to g_log.
// SetUp makes three recorders: r1 and r2 are bound to their symbols, so text can name them, while
// target is reached through the evaluator's target argument. A test parses with text(), evaluates,
// and then checks the order and the spelling of the entries. The log is shared, so a test that
// evaluates twice clears it in between or looks at the last entry.
struct recorder {
    object ob;
    void *extension;
    const char *name;
};

std::vector<std::string> g_log;
// Must point to the buffer under evaluation before a grow message is sent, because r_grow inserts
// through it; it is put back to null afterwards.
t_binbuf *g_growing = nullptr;

// Spells atoms so that their type shows: a float gets an f, which tells the float 0 (0f) from the
// integer 0. Other types appear as a question mark and the type number, so an unexpected atom
// spoils the comparison.
std::string join(const char *head, long argc, atom *argv)
{
    std::ostringstream out;
    out << head;
    for (long i = 0; i < argc; ++i) {
        out << ' ';
        switch (argv[i].type) {
        case ATOM_LONG:
            out << argv[i].value.integer;
            break;
        case ATOM_FLOAT:
            out << argv[i].value.real << "f";
            break;
        case ATOM_SYM:
            out << argv[i].value.sym->name;
            break;
        default:
            out << "?" << argv[i].type;
            break;
        }
    }
    return out.str();
}

// Handlers return their receiver, which lets a test see from the result of an evaluation who
// answered last.
void *r_int(recorder *x, int64_t v)
{
    g_log.push_back(std::string(x->name) + " int " + std::to_string(v));
    return x;
}
void *r_float(recorder *x, double v)
{
    std::ostringstream out;
    out << x->name << " float " << v;
    g_log.push_back(out.str());
    return x;
}
void *r_list(recorder *x, symbol *, long argc, atom *argv)
{
    g_log.push_back(join((std::string(x->name) + " list").c_str(), argc, argv));
    return x;
}
// Takes selectors that have no method of their own, so foo 5 sent to r2 is logged as "r2 foo 5".
void *r_anything(recorder *x, symbol *s, long argc, atom *argv)
{
    g_log.push_back(join((std::string(x->name) + " " + s->name).c_str(), argc, argv));
    return x;
}
// Appends a message to the buffer being evaluated: enough atoms that the
// value area must move.
void *r_grow(recorder *x)
{
    g_log.push_back(std::string(x->name) + " grow");
    std::vector<atom> more(1);
    // The leading semicolon ends the buffer's last message, so what follows is a new one for r2.
    // With the semicolon, the two symbols and sixty integers, 63 atoms are inserted.
    more[0].type = ATOM_SEMI;
    atom a;
    atom_setsym(&a, gensym("r2"));
    more.push_back(a);
    atom_setsym(&a, gensym("tail"));
    more.push_back(a);
    for (int i = 1; i <= 60; ++i) {
        atom_setlong(&a, i);
        more.push_back(a);
    }
    binbuf_insq(g_growing, (long)more.size(), more.data(), 1, 1);
    return x;
}

class Eval : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        kivclass *c = class_new(unique_name("recorder").c_str(), nullptr, nullptr, sizeof(recorder),
                                nullptr, 0);
        c->obex_offset = offsetof(recorder, extension);
        class_addmethod(c, as_method(r_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(r_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(r_list), "list", ATOM_GIMME, 0);
        class_addmethod(c, as_method(r_grow), "grow", 0);
        class_addmethod(c, as_method(r_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        for (const char *name : {"r1", "r2", "target"}) {
            recorder *x = (recorder *)object_alloc(c);
            x->name = name;
            objects.push_back(&x->ob);
            // The thing of a symbol is what a receiver name in the text resolves to; target gets
            // no binding.
            if (std::string(name) != "target")
                gensym(name)->thing = &x->ob;
        }
        target = objects[2];
        buffer = (t_binbuf *)binbuf_new();
    }
    void TearDown() override
    {
        // Symbols outlive the test, so the bindings go before the recorders are freed; otherwise
        // r1 and r2 would still lead to freed objects.
        gensym("r1")->thing = nullptr;
        gensym("r2")->thing = nullptr;
        object_free(buffer);
        for (object *x : objects)
            object_free(x);
    }
    // Parsing replaces what the buffer held, so a test can call this repeatedly and evaluate just
    // the latest text. The parser gets the address of a local cursor, not of the string's own
    // pointer.
    void text(const std::string &t)
    {
        char *p = const_cast<char *>(t.data());
        ASSERT_EQ(binbuf_text(buffer, &p, (long)t.size()), 0);
    }
    std::vector<object *> objects;
    object *target = nullptr;
    t_binbuf *buffer = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(Eval, CommasAndSemicolonsReachTheNamedReceivers)
{
    text("r1 foo, bar; r2 baz");
    binbuf_eval(buffer, 0, nullptr, nullptr);
    EXPECT_EQ(g_log, (Log{"r1 foo", "r1 bar", "r2 baz"}));

    g_log.clear();
    // A comma keeps the receiver and a semicolon makes the next word name a new one. Without a
    // selector the values choose the message: a single integer goes to int, a single float to
    // float, and several values to list.
    text("r1 1 2; r2 3, 4; r1 1.5; r2 foo 5");
    binbuf_eval(buffer, 0, nullptr, nullptr);
    EXPECT_EQ(g_log, (Log{"r1 list 1 2", "r2 int 3", "r2 int 4", "r1 float 1.5", "r2 foo 5"}));
}

TEST_F(Eval, TargetReceivesTheFirstMessage)
{
    // With a target, the opening message carries no receiver name, and the part after the comma
    // still goes to the target. After the semicolon, names are looked up again.
    text("set 5, 6; r1 done");
    void *last = binbuf_eval(buffer, 0, nullptr, target);
    EXPECT_EQ(g_log, (Log{"target set 5", "target int 6", "r1 done"}));
    EXPECT_EQ(last, objects[0]);
}

TEST_F(Eval, DollarArgumentsArePaddedAndNumbered)
{
    atom args[2];
    atom_setsym(&args[0], gensym("r2"));
    atom_setlong(&args[1], 7);
    // $1 is args[0] here, so $2 gives 7, while $3 and $9 lie beyond the two arguments and become
    // 0. In receiver position $1 yields r2. $0 stands for a number that grows by one with the next
    // evaluation.
    text("r1 go $2 $3 $9; $1 hello; r1 $0-name");
    binbuf_eval(buffer, 2, args, nullptr);
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], "r1 go 7 0 0");
    EXPECT_EQ(g_log[1], "r2 hello");
    // Skips the three characters "r1 " and lets stol stop at the hyphen, which leaves the number.
    long first = std::stol(g_log[2].substr(3));
    EXPECT_EQ(g_log[2], "r1 " + std::to_string(first) + "-name");

    g_log.clear();
    binbuf_eval(buffer, 2, args, nullptr);
    EXPECT_EQ(g_log[2], "r1 " + std::to_string(first + 1) + "-name");
}

TEST_F(Eval, UnpaddedArgumentsOutOfRangeAreSentAsSymbols)
{
    ConsoleCapture console;
    atom args[3];
    atom_setlong(&args[0], 0);
    atom_setlong(&args[1], 10);
    atom_setlong(&args[2], 20);
    text("r1 foo $2 $3");
    // This call counts from args[0] as $0, unlike binbuf_eval: $2 reads args[2], which is 20. $3
    // is past the three arguments, so it is reported and sent as it stands.
    binbuf_make(buffer, 3, args, nullptr);
    EXPECT_EQ(g_log, (Log{"r1 foo 20 $3"}));
    EXPECT_TRUE(console.contains("\"$\" variable out of range"));
}

TEST_F(Eval, ReceiverErrorsCostOnlyTheirMessage)
{
    ConsoleCapture console;
    // Three of the five messages fail at the receiver: 5 is a number, nosuch is bound to nothing
    // and $4 has no argument. Evaluation resumes after the next semicolon, so r1 and r2 still get
    // theirs.
    text("5 foo; nosuch bar 1; r1 ok; $4 x; r2 fine");
    binbuf_make(buffer, 0, nullptr, nullptr);
    EXPECT_EQ(g_log, (Log{"r1 ok", "r2 fine"}));
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{"5: not a symbol", "nosuch: no such object",
                                        "$4: argument out of range"}));
}

TEST_F(Eval, ArrayFormTurnsTypedPlaceholdersIntoZero)
{
    ConsoleCapture console;
    t_atombuf *box = (t_atombuf *)atombuf_new(0, nullptr);
    std::string t = "#i3 #f2 #i0 #x1 $1 $2";
    char *p = t.data();
    // The buffer is passed by address, so the call is able to replace it; later uses and the free
    // must go through box as it stands afterwards.
    atombuf_text(&box, &p, (long)t.size());
    atom arg;
    atom_setlong(&arg, 42);
    // #i3 becomes the integer 0 and #f2 the float 0, while #i0 and #x1 stay symbols. $1 is the one
    // argument, 42; $2 has none, so it is reported and kept.
    atombuf_eval(box, 1, &arg, target);
    EXPECT_EQ(g_log, (Log{"target list 0 0f #i0 #x1 42 $2"}));
    EXPECT_TRUE(console.contains("\"$\" variable out of range (2)"));

    // The message-buffer walk keeps them as symbols.
    g_log.clear();
    text("#i3 #f2");
    binbuf_eval(buffer, 0, nullptr, target);
    // Left as a symbol, #i3 serves as the message name and #f2 as its argument.
    EXPECT_EQ(g_log, (Log{"target #i3 #f2"}));
    atombuf_free(box);
}

TEST_F(Eval, MessageThatGrowsTheBufferLeavesTheRestIntact)
{
    text("r1 grow; r1 foo 1 2.5 x; r2 bar 3");
    g_growing = buffer;
    long before = (long)buffer->valoffset;
    binbuf_eval(buffer, 0, nullptr, nullptr);
    g_growing = nullptr;
    // Proves that the value area really moved; without this the test could pass on a buffer that
    // had room to spare.
    EXPECT_GT((long)buffer->valoffset, before);
    std::string tail = "r2 tail";
    for (int i = 1; i <= 60; ++i)
        tail += " " + std::to_string(i);
    // The messages behind grow come out unchanged, and the appended one is sent last within the
    // same evaluation.
    EXPECT_EQ(g_log, (Log{"r1 grow", "r1 foo 1 2.5f x", "r2 bar 3", tail}));
}

TEST_F(Eval, DynamicCapacityBoundsTheMessage)
{
    ConsoleCapture console;
    text("r1 a b c d e f; r2 g");
    // Six arguments do not fit a capacity of 3, so the message to r1 is dropped whole and not cut
    // short; the one to r2 fits.
    binbuf_eval_dynamic(buffer, 0, nullptr, nullptr, 3);
    EXPECT_EQ(g_log, (Log{"r2 g"}));
    EXPECT_TRUE(console.contains("Message stack overflow"));
    g_log.clear();
    // A capacity of 0 does not mean room for nothing: both messages go out.
    binbuf_eval_dynamic(buffer, 0, nullptr, nullptr, 0);
    EXPECT_EQ(g_log, (Log{"r1 a b c d e f", "r2 g"}));
    g_log.clear();
    binbuf_eval_dynamic(buffer, 0, nullptr, nullptr, 1000);
    EXPECT_EQ(g_log.size(), 2u);
}

// A message box evaluates with the capacity its text needs. Whatever way a
// text takes (one plain message goes without a padded argument list), what
// reaches the receivers and the console is what the padded evaluation gives,
// and each evaluation takes one unique number.
TEST_F(Eval, DynamicEvaluationSendsWhatThePaddedOneSends)
{
    struct Case {
        const char *text;
        std::vector<atom> args;
    };
    auto num = [](int64_t n) {
        atom a;
        atom_setlong(&a, n);
        return a;
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    atom half;
    atom_setfloat(&half, 0.5);
    // The values run from 10 to 120, so $9 has an argument and $10 can be tried with more than
    // nine present.
    std::vector<atom> twelve;
    for (int k = 1; k <= 12; ++k)
        twelve.push_back(num(k * 10));
    // No expected output is listed, because the padded run supplies it. The texts vary the type of
    // a lone value, a dollar sign as selector, missing arguments, $0, and commas or semicolons.
    const Case cases[] = {
        {"1", {}},
        {"2.5", {}},
        {"foo", {}},
        {"$1 $1", {num(5)}},
        {"$1 $2 $3", {sym("x"), num(7), half}},
        {"bar $1 2", {num(5)}},
        {"$2", {num(5)}},
        {"$9 $1", {}},
        {"$9", twelve},
        {"$1", {sym("word")}},
        {"$10", twelve},
        {"$0", {num(1)}},
        {"1 2, 3", {}},
        {"4; r1 x $1", {num(6)}},
        {"r1-$1", {num(3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        text(c.text);
        atom *args = const_cast<atom *>(c.args.data());
        short argc = (short)c.args.size();
        Log padded;
        std::vector<std::string> padded_errors;
        {
            // The inner scope ends this capture before the second one starts, so the errors of the
            // two runs stay apart.
            ConsoleCapture console;
            g_log.clear();
            binbuf_eval(buffer, argc, args, target);
            padded = g_log;
            padded_errors = console.texts(CONSOLE_ERROR);
        }
        ConsoleCapture console;
        g_log.clear();
        binbuf_eval_dynamic(buffer, argc, args, target, binbuf_countatoms(buffer));
        EXPECT_EQ(g_log, padded);
        EXPECT_EQ(console.texts(CONSOLE_ERROR), padded_errors);
    }

    text("r1 $0-name");
    binbuf_eval(buffer, 0, nullptr, nullptr);
    long first = std::stol(g_log.back().substr(3));
    text("$1 $1");
    atom five = num(5);
    // This text has no $0 but must still use up a number: if the first evaluation took 100, this
    // one takes 101 and the last one shows 102.
    binbuf_eval_dynamic(buffer, 1, &five, target, 2);
    text("r1 $0-name");
    binbuf_eval(buffer, 0, nullptr, nullptr);
    EXPECT_EQ(g_log.back(), "r1 " + std::to_string(first + 2) + "-name");
}

TEST(Getdollsym, ReplacesTheLeadingDigit)
{
    atom args[3];
    atom_setlong(&args[0], 1000);
    atom_setlong(&args[1], 440);
    atom_setsym(&args[2], gensym("abc"));
    // The digit indexes args directly, so 1 reads args[1], the 440, and 0 reads args[0]. With
    // three arguments the digit 3 is out of range and gives null, as does a name without a digit.
    EXPECT_EQ(getdollsym(gensym("1-foo"), 3, args), gensym("440-foo"));
    EXPECT_EQ(getdollsym(gensym("2-foo"), 3, args), gensym("abc-foo"));
    EXPECT_EQ(getdollsym(gensym("0"), 3, args), gensym("1000"));
    EXPECT_EQ(getdollsym(gensym("3-foo"), 3, args), nullptr);
    EXPECT_EQ(getdollsym(gensym("x"), 3, args), nullptr);
    EXPECT_EQ(getdollsym(gensym("1"), 0, args), nullptr);
}

TEST(Ispound, OnlyHashAndDigit)
{
    atom a;
    atom_setsym(&a, gensym("#1"));
    EXPECT_EQ(ispound(&a), 1);
    atom_setsym(&a, gensym("#x"));
    EXPECT_EQ(ispound(&a), 0);
    atom_setlong(&a, 1);
    EXPECT_EQ(ispound(&a), 0);
}

TEST(OldDocument, TableDocumentsBecomeTables)
{
    ConsoleCapture console;
    t_binbuf *b = (t_binbuf *)binbuf_new();
    std::string t = "table 1 2 3";
    char *p = t.data();
    binbuf_text(b, &p, (long)t.size());
    EXPECT_EQ(binbuf_chkload(b), 1);
    void *table = binbuf_loadeval(b, 0, nullptr, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(object_classname(table), gensym("table"));
    object_free(table);

    t = "table 1 x";
    // The cursor is set again for each text, since assigning to the string may move its
    // characters.
    p = t.data();
    binbuf_text(b, &p, (long)t.size());
    int64_t **values = nullptr;
    long count = -1;
    // Success is 0 and a text that does not begin with the given word yields 1. Reading stops at
    // x, which is not a number, so one value is returned and the rest is reported.
    EXPECT_EQ(binbuf_gethandle(b, &values, &count, gensym("table")), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ((*values)[0], 1);
    sysmem_freehandle((t_handle)values);
    EXPECT_TRUE(console.contains("extra baggage after table"));

    t = "foo table";
    p = t.data();
    binbuf_text(b, &p, (long)t.size());
    EXPECT_EQ(binbuf_chkload(b), 0);
    EXPECT_EQ(binbuf_gethandle(b, &values, &count, gensym("table")), 1);
    object_free(b);
}

}  // namespace
