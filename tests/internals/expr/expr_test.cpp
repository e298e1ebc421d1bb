// The expression language and the "expr" box: the table of worked
// expressions (associativity, integer and float division, the functions),
// the error texts users see, table access against a stand-in "tabledata"
// object, the inlets an expression gets, expr_new / expr_eval, and the
// node tree an evaluation runs held to the walk of the compiled list.

#include "internals/ctl_harness.h"
#include "kiv/console.h"
#include "kiv/expr.h"
#include "support/console_capture.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using ctltest::Atoms;
using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// A stand-in for the table data object bound to a name.
struct TableData {
    // The object header has to come first, because the pointer from object_alloc is cast straight
    // to TableData.
    object ob;
    int64_t *entries;
    // Points at the entries field of the same object, so a reader goes through two pointers and
    // sees the current array.
    int64_t **handle;
    long size;
};
void td_gettabhandle(TableData *t, int64_t ***out) { *out = t->handle; }
void td_getsize(TableData *t, long *out) { *out = t->size; }
// Runs as the class's free method when object_free is called on the table. It releases just the
// array, and the object's own memory is left to object_free.
void td_free(TableData *t) { delete[] t->entries; }

kivclass *tabledata_class()
{
    // The static local makes the class on first use and returns the same one afterwards, so
    // several tables can exist without registering the class again.
    static kivclass *c = [] {
        kivclass *k =
            class_new("tabledata", nullptr, ctltest::fn(td_free), sizeof(TableData), nullptr, 0, 0);
        // Both methods write through raw pointers instead of taking atoms, hence ATOM_CANT in
        // place of typed arguments.
        class_addmethod(k, ctltest::fn(td_gettabhandle), "gettabhandle", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(td_getsize), "getsize", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Binds a table to a name for the length of a scope. The binding is the symbol's thing pointer, so
// a second table of the same name would replace the first, and whichever is destroyed first would
// clear it.
struct NamedTable {
    symbol *name;
    TableData *t;
    NamedTable(const char *n, std::vector<int64_t> values) : name(gensym(n))
    {
        t = (TableData *)object_alloc(tabledata_class());
        t->size = (long)values.size();
        // One cell more than the values need, so entries points at a real cell even for an empty
        // table. The size does not count it and it is left unset.
        t->entries = new int64_t[values.size() + 1];
        std::copy(values.begin(), values.end(), t->entries);
        t->handle = &t->entries;
        name->thing = (object *)t;
    }
    ~NamedTable()
    {
        // Unbound before it is freed, so the name does not point at a dead object.
        name->thing = nullptr;
        object_free(t);
    }
};

// Evaluates text through expr_new / expr_eval: the result as text ("int 3",
// "float 3.5", "sym t"), "fail" after an evaluation error, "none" when the
// text does not compile.
std::string eval(const std::string &text, const std::string &inputs = "")
{
    // The whole text as one symbol, so the lexer sees it as written.
    atom a;
    atom_setsym(&a, gensym(text.c_str()));
    // One atom for each possible inlet, $1 to $9; an expression naming $i10 is refused.
    atom types[9];
    object *x = expr_new(1, &a, types);
    if (!x)
        return "none";
    Atoms in(inputs);
    atom r;
    // Fewer inputs than the expression names are accepted, so the count given here decides which
    // cells are filled.
    long ok = expr_eval(x, in.count, in.atoms, &r);
    // The result is a number or a symbol and does not point into the expression, so it can still
    // be read after this.
    object_free(x);
    if (!ok)
        return "fail";
    char buf[64];
    if (atom_gettype(&r) == ATOM_LONG)
        snprintf(buf, sizeof buf, "int %lld", (long long)atom_getlong(&r));
    else if (atom_gettype(&r) == ATOM_FLOAT)
        snprintf(buf, sizeof buf, "float %g", atom_getfloat(&r));
    else if (atom_gettype(&r) == ATOM_SYM)
        snprintf(buf, sizeof buf, "sym %s", atom_getsym(&r)->name);
    else
        snprintf(buf, sizeof buf, "type %ld", (long)atom_gettype(&r));
    return buf;
}

struct EvalCase {
    const char *text;
    const char *inputs;
    const char *result;
    const char *console;  // a line the console must show, or null for none at all
};

TEST(ExprLanguage, WorkedExpressions)
{
    // With entries 0 and 10, t[0.5] is halfway between them, 5, while t[1.5] stays at the last
    // entry, 10. Index 3 wraps to 3 mod 2 = 1. For -3 the remainder is -1, and adding the size 2
    // gives entry 1 again. The sum of size, sum and avg is 2 + 10 + 5 = 17.
    NamedTable t("t", {0, 10});
    // The type of the operands decides the arithmetic: 7 / 2 is 3 but 7 / 2. is 3.5. Remainder and
    // the logical operators work on integers, so 7 % 2.5 is 7 % 2 = 1, and 0.5 && 1 is 0 because
    // 0.5 becomes 0. Division by zero gives back the left operand. A shift count is taken modulo
    // 64, so 1 << 65 shifts by one and gives 2. Expected texts compare the type as well as the
    // value.
    const EvalCase cases[] = {
        {"1 - 2 - 3", "", "int -4", nullptr},
        {"2 * 3 + 4", "", "int 10", nullptr},
        {"2 + 3 * 4", "", "int 14", nullptr},
        {"-2 * 3", "", "int -6", nullptr},
        {"!0", "", "int 1", nullptr},
        {"7 / 2", "", "int 3", nullptr},
        {"7 / 2.", "", "float 3.5", nullptr},
        {"7 % 2.5", "", "int 1", nullptr},
        {"3 == 3.", "", "float 1", nullptr},
        {"3 == 3", "", "int 1", nullptr},
        {"5 / 0", "", "int 5", "divide by zero detected"},
        {"5. / 0", "", "float 5", nullptr},
        {"5 / 0.", "", "float 5", "divide by zero detected"},
        {"5 % 0.5", "", "int 0", "divide by zero detected"},
        {"0.5 && 1", "", "int 0", nullptr},
        {"-1 >> 1", "", "int -1", nullptr},
        {"1 << 65", "", "int 2", nullptr},
        {"6 ^ 3", "", "int 5", nullptr},
        {"~0", "", "int -1", nullptr},
        {"-(-4)", "", "int 4", nullptr},
        {"(1 + 2) * 3", "", "int 9", nullptr},
        {"fact(0)", "", "int 0", nullptr},
        {"fact(5)", "", "int 120", nullptr},
        {"fact(-3)", "", "int 0", nullptr},
        {"min(2, 2.)", "", "float 2", nullptr},
        {"min(1, 2)", "", "int 1", nullptr},
        {"vav(1, 2.5)", "", "float 2.5", nullptr},
        {"pow(2, -1)", "", "int 0", nullptr},
        {"pow(2., -1)", "", "float 0.5", nullptr},
        {"pow(2, 10)", "", "int 1024", nullptr},
        {"log(1) + ln(1)", "", "float 0", nullptr},
        {"int(3.9) + float(1)", "", "float 4", nullptr},
        {"abs(-3)", "", "int 3", nullptr},
        {"abs(-2.5)", "", "float 2.5", nullptr},
        {"sqrt(16)", "", "float 4", nullptr},
        {"atan2(0, 1)", "", "float 0", nullptr},
        {"bitfill(3) + bitfill(2)", "", "int 127", nullptr},
        {"0x1F", "", "int 31", nullptr},
        {"$i1 + $i2", "3 4", "int 7", nullptr},
        {"$f1 * 2", "1.25", "float 2.5", nullptr},
        {"$i1 + $i2", "3", "int 3", nullptr},  // cells past the count read as 0
        {"t[0.5]", "", "int 5", nullptr},
        {"t[1.5]", "", "int 10", nullptr},
        {"t[3]", "", "int 10", nullptr},
        {"t[-1]", "", "sym t", nullptr},
        {"t[-3]", "", "int 10", nullptr},  // a negative remainder wraps into the table
        {"Sum(\"t\", 0, 2)", "", "int 10", nullptr},
        {"Avg(\"t\", 0, 2)", "", "int 5", nullptr},
        {"size(\"t\") + sum(\"t\") + avg(\"t\")", "", "int 17", nullptr},
        {"$s1[1]", "t", "int 10", nullptr},
        {"nope[0]", "", "fail", "no such table \"nope\""},
        {"size(3)", "", "int 0", "size: need a table name"},
        {"store(\"t\", 1.5, 2)", "", "int 0", "store: arguments have to be integer"},
        {"1e3", "", "none", "expr: syntax error 1e3 "},
        {"foo(1)", "", "none", "function foo not found"},
        {"- - 1", "", "none", "missing operand"},
        {"min(1)", "", "none", "function \"min\" needs 2 arguments"},
        {"a + 1", "", "none", "bad string \"a\""},
        {"1 +", "", "none", "missing operand"},
        {"(1 + 2", "", "none", "open parenthesis not matched"},
        {"1 + 2)", "", "none", "parenthesis or brackets not matched"},
        {"()", "", "none", "empty \"()\""},
        {"$i10", "", "none", "inlet out of range: $i10 "},
        {"$i1 + $f1", "", "none", "inlets can only have one type: $f1 "},
        {"1 = 2", "", "none", " ="},
        {"1, 2", "", "none", "illegal comma"},
        {"\"t\" + 1", "", "none", "symbols allowed for functions only"},
        {"1 2", "", "none", "missing operation"},
    };
    for (const EvalCase &c : cases) {
        SCOPED_TRACE(c.text);
        // A capture for each row, so a message from one expression cannot satisfy the check of the
        // next.
        kivtest::ConsoleCapture console;
        EXPECT_EQ(eval(c.text, c.inputs), c.result);
        // A row with a message needs it somewhere in the console. A row without one is checked for
        // error messages alone, so other kinds of console text do not fail it.
        if (c.console)
            EXPECT_TRUE(console.contains(c.console)) << testing::PrintToString(console.texts());
        else
            EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty())
                << testing::PrintToString(console.texts());
    }
}

// An evaluation's result and messages, for comparing two ways of reaching it.
struct Outcome {
    long ok = 0;
    atom r{};
    std::vector<std::string> console;

    bool operator==(const Outcome &o) const
    {
        if (ok != o.ok || console != o.console)
            return false;
        // Both failed with the same messages, and a failed evaluation has no result worth
        // comparing.
        if (!ok)
            return true;
        if (atom_gettype(&r) != atom_gettype(&o.r))
            return false;
        switch (atom_gettype(&r)) {
        case ATOM_LONG:
            return atom_getlong(&r) == atom_getlong(&o.r);
        case ATOM_FLOAT: {
            double a = atom_getfloat(&r), b = atom_getfloat(&o.r);
            // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal. Two
            // not-a-numbers count as equal whatever their bits, since == would make them differ
            // even when both ways agree.
            return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
        }
        case ATOM_SYM:
            return atom_getsym(&r) == atom_getsym(&o.r);
        default:
            return true;
        }
    }
};

// Lets a failed comparison print both outcomes readably. It has to stay in the same namespace as
// Outcome for the test library to find it.
std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    out << (o.ok ? "ok " : "failed ");
    if (o.ok && atom_gettype(&o.r) == ATOM_LONG)
        out << "int " << atom_getlong(&o.r);
    else if (o.ok && atom_gettype(&o.r) == ATOM_FLOAT)
        out << "float " << atom_getfloat(&o.r);
    else if (o.ok && atom_gettype(&o.r) == ATOM_SYM)
        out << "sym " << atom_getsym(&o.r)->name;
    return out << " " << testing::PrintToString(o.console);
}

// The operands the comparison combines: every kind of leaf (inlet cells of
// each type, integer, float and zero constants) and of node below an
// operator (functions of either result type, tables by name and by inlet,
// groups, unary operators).
const char *const kOperands[] = {
    "$i1",  "$f2",      "$i3",           "7",      "0",        "-3",          "2.5",
    "0.",   "abs($i1)", "min($f2, $i3)", "t[$i3]", "$s4[$f2]", "($i1 - $f2)", "-$f2",
    "!$i3", "(2 * 3)",  "(1 / 0)",       "~$i1",
};
// Each operator is put between every pair of the 18 operands, so one entry more here adds 324
// texts.
const char *const kBinary[] = {"+",  "-",  "*",  "/",  "%",  "&", "|",  "^", "<<",
                               ">>", "&&", "||", "==", "!=", "<", "<=", ">", ">="};
const char *const kUnary[] = {"-", "~", "!"};
// Every function but random, whose next draw differs from the last.
const char *const kFunctionCalls[] = {
    "min(A, B)",
    "vav(A, B)",
    "int(A)",
    "float(A)",
    "pow(A, B)",
    "sqrt(A)",
    "exp(A)",
    "log10(A)",
    "ln(A)",
    "log(A)",
    "sin(A)",
    "cos(A)",
    "tan(A)",
    "asin(A)",
    "acos(A)",
    "atan(A)",
    "atan2(A, B)",
    "sinh(A)",
    "cosh(A)",
    "tanh(A)",
    "fact(A)",
    "abs(A)",
    "size(\"t\")",
    "sum(\"t\")",
    "Sum(\"t\", A, B)",
    "avg(\"t\")",
    "Avg(\"t\", A, B)",
    "store(\"t\", A, B)",
    "checksum(A, B, 1)",
    "bitfill(A)",
    "size($s4)",
    "min(\"t\", A)",
    "size(A)",
    "sum(\"$s4\")",
};

// The inputs of $i1, $f2, $i3 and $s4: zeros, signs, the ends of the
// integers, a fraction, infinities and not-a-number; the last sets only two
// cells (the others then read as the integer 0).
struct Inputs {
    int64_t i1;
    double f2;
    int64_t i3;
    // How many of the four cells are passed. With 2, the third and fourth are withheld from the
    // evaluation even though the argument array is filled in.
    long count;
};
const Inputs kInputs[] = {
    {5, 2.5, 3, 4},
    {0, 0.0, 0, 4},
    {-1, -0.5, -1, 4},
    {std::numeric_limits<int64_t>::min(), -0.0, -1, 4},
    {std::numeric_limits<int64_t>::max(), 1e300, 64, 4},
    {-7, std::numeric_limits<double>::infinity(), 65, 4},
    {9, std::numeric_limits<double>::quiet_NaN(), 1, 4},
    {2, 3.75, 0, 2},
};

std::string replaced(std::string text, const std::string &a, const std::string &b)
{
    // The search starts over after each replacement, so it ends only if the inserted text holds no
    // capital A. The same goes for B below, and a capital B inside the first operand would be
    // replaced in turn. The operands keep to lower-case letters.
    for (size_t at; (at = text.find('A')) != std::string::npos;)
        text.replace(at, 1, a);
    for (size_t at; (at = text.find('B')) != std::string::npos;)
        text.replace(at, 1, b);
    return text;
}

// Evaluates the text over every input set both ways; a difference fails.
// Texts that do not compile (a sign before a sign) count for nothing: false.
bool compareWays(const std::string &text)
{
    SCOPED_TRACE(text);
    atom a;
    atom_setsym(&a, gensym(text.c_str()));
    atom types[9];
    object *x;
    {
        // Swallows the messages of texts that do not compile. It ends before the evaluations,
        // which have captures of their own.
        kivtest::ConsoleCapture quiet;
        x = expr_new(1, &a, types);
    }
    if (!x)
        return false;
    for (const Inputs &in : kInputs) {
        atom args[4];
        atom_setlong(&args[0], in.i1);
        atom_setfloat(&args[1], in.f2);
        atom_setlong(&args[2], in.i3);
        atom_setsym(&args[3], gensym("t"));
        Outcome tree, list;
        {
            kivtest::ConsoleCapture console;
            // Has to come before the list walk: the inputs are passed here and the probe takes
            // none, so it works on the cells this call left in the expression.
            tree.ok = expr_eval(x, in.count, args, &tree.r);
            tree.console = console.texts();
        }
        {
            kivtest::ConsoleCapture console;
            // The table is not put back between the two runs. An expression that reads an entry
            // before storing to it could therefore differ here without either way being wrong; the
            // mixed text with store writes first and reads afterwards.
            list.ok = expr_listprobe(x, &list.r);
            list.console = console.texts();
        }
        EXPECT_EQ(tree, list) << "inputs " << in.i1 << " " << in.f2 << " " << in.i3 << " ("
                              << in.count << ")";
    }
    object_free(x);
    return true;
}

TEST(ExprLanguage, NodeTreeComputesWhatTheListWalkDoes)
{
    // Shared by all the texts, so stored values carry over from one to the next. That does no
    // harm, since no fixed result is expected and both ways see the same table.
    NamedTable t("t", {3, -8, 100});
    long compiled = 0, texts = 0;
    auto compare = [&](const std::string &text) {
        texts++;
        // The bool adds one for a text that compiled, which keeps the count honest: a text that
        // fails to compile compares nothing.
        compiled += compareWays(text);
    };
    // 18 operands with 3 unary operators give 54 texts, and 18 by 18 pairs with 18 binary
    // operators give 5832.
    for (const char *a : kOperands) {
        for (const char *op : kUnary)
            compare(std::string(op) + a);
        for (const char *b : kOperands)
            for (const char *op : kBinary)
                compare(std::string(a) + " " + op + " " + b);
    }
    // 34 calls, 18 first operands and 5 second ones give 3060 texts. Calls without a B are
    // repeated for each second operand.
    for (const char *call : kFunctionCalls)
        for (const char *a : kOperands)
            for (const char *b : {"$i1", "$f2", "2", "0.5", "t[1]"})
                compare(replaced(call, a, b));
    // Precedence, nesting and operators on constants alone, which the tree
    // works out once.
    const char *const mixed[] = {
        "1 - 2 - 3",
        "$i1 + 2 * $f2 - $i3 / 4 % 3",
        "-(-$i1) + ~~$i3 + !!$f2",
        "2 + 3 * 4 << 1 >> 2 & 255 | 3 ^ 5",
        "$i1 == 5 && $f2 < 3 || $i3 >= 2",
        "(((($i1 + 1) * 2) - 3) / 4)",
        "min(min($i1, $i3), vav($f2, 1)) + pow(2, $i3)",
        "t[t[$i1]] + $s4[$s4[0]]",
        "5 / 0 + 1",
        "5. / 0 + $i1",
        "7 % 0",
        "1 << 65",
        "-9223372036854775807 - 2",
        "3 == 3.",
        "-2.5 * -0.",
        "fact(5) + sqrt(16) * 0",
        "store(\"t\", 1, $i1) + t[1]",
    };
    for (const char *text : mixed)
        compare(text);
    // Only texts with a sign before a sign fail to compile.
    EXPECT_GT(compiled, texts * 9 / 10);
}

TEST(ExprLanguage, StoreWritesIntoTheTableAndWrapsItsIndex)
{
    NamedTable t("st", {1, 2, 3});
    // Index 4 in a table of three becomes 4 mod 3 = 1, and store returns the value it was given.
    EXPECT_EQ(eval("store(\"st\", 4, 9)"), "int 9");
    EXPECT_EQ(t.t->entries[1], 9);
    EXPECT_EQ(eval("store(\"st\", -2, 7)"), "int 7");
    // The store at index -2 is expected in entry 0.
    EXPECT_EQ(t.t->entries[0], 7);
    NamedTable empty("st0", {});
    // With no entries there is nothing to take a remainder by. The store still returns its value,
    // and a later read gives 0.
    EXPECT_EQ(eval("store(\"st0\", 3, 5)"), "int 5");
    EXPECT_EQ(eval("st0[2]"), "int 0");
}

TEST(ExprLanguage, MostNegativeByMinusOneIsDefined)
{
    // The true quotient, 9223372036854775808, is one more than the largest 64-bit integer, and C++
    // leaves that division undefined; on some processors it traps. The evaluator has to handle -1
    // apart: the quotient stays at the most negative value and the remainder is 0.
    EXPECT_EQ(eval("$i1 / -1", "-9223372036854775808"), "int -9223372036854775808");
    EXPECT_EQ(eval("$i1 % -1", "-9223372036854775808"), "int 0");
}

TEST(ExprLanguage, DeepNestingIsRefusedNotOverflowed)
{
    kivtest::ConsoleCapture console;
    // The parentheses balance, so the text is a correct expression for 1 and the null result comes
    // from its depth alone.
    std::string text(5000, '(');
    text += "1";
    text += std::string(5000, ')');
    object *x = nullptr;
    atom types[9];
    atom a;
    atom_setsym(&a, gensym(text.c_str()));
    x = expr_new(1, &a, types);
    EXPECT_EQ(x, nullptr);
}

TEST(ExprLanguage, RandomStaysWithinItsRange)
{
    for (int k = 0; k < 200; k++) {
        std::string r = eval("random(3, 7)");
        // Skips the "int " in front of the number. A "fail" or "none" would leave an empty string,
        // on which stoll throws, so a failed evaluation also fails the test.
        int64_t v = std::stoll(r.substr(4));
        // The lower bound can be drawn and the upper one cannot, which leaves 3 to 6.
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 7);
    }
}

TEST(ExprBox, RightInletStoresLeftInletEvaluates)
{
    Box b("expr", "$i1 + $i2");
    ASSERT_TRUE(b);
    Capture cap;
    cap.watch(b.x);
    // A number in the right inlet is stored without any output.
    send(b.x, "3", 1);
    EXPECT_TRUE(cap.take().empty());
    send(b.x, "4");
    send(b.x, "bang");
    // The inlet holds an integer, so 2.7 is cut to 2 and the sum with the stored 3 is 5. The bang
    // before it reused the 4 already held, giving 7 again.
    send(b.x, "2.7");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 7", "int 7", "int 5"}));
}

TEST(ExprBox, InletsReachTheHighestNamedOne)
{
    Box b("expr", "$f3 * 2");
    ASSERT_TRUE(b);
    // Only the third input is named, but the inlets before it are made as well so that positions
    // match the numbers.
    EXPECT_EQ(inlet_count(b.x), 3);
    Capture cap;
    cap.watch(b.x);
    send(b.x, "1.5", 2);
    send(b.x, "9", 1);  // the placeholder inlet ignores its input
    send(b.x, "5");     // the left cell is not named, but numbers still evaluate
    // One output for three messages: just the left inlet triggers an evaluation, and it uses the
    // stored 1.5 to give 3.
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 3"});
}

TEST(ExprBox, ConstantsAndFloatConversion)
{
    Box c("expr", "2 * 3"), f("expr", "$f1");
    Capture cap;
    // One capture watches both boxes, and the labels tell their outputs apart.
    cap.watch(c.x, 0, "c");
    cap.watch(f.x, 0, "f");
    send(c.x, "bang");
    // A constant expression has no cell for this number, so it acts as a bang and the result is
    // still 6.
    send(c.x, "17");
    send(f.x, "2");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"c: int 6", "c: int 6", "f: float 2"}));
}

TEST(ExprBox, SymbolInletNamesATable)
{
    NamedTable t("tab", {42, 7});
    Box b("expr", "$s1[0]");
    ASSERT_TRUE(b);
    Capture cap;
    cap.watch(b.x);
    send(b.x, "symbol tab");
    // Sets the table name without evaluating, so the single expected output comes from the symbol
    // message before it.
    send(b.x, "set tab");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"int 42"});
}

TEST(ExprBox, CreationErrors)
{
    {
        kivtest::ConsoleCapture console;
        Box b("expr", "");
        EXPECT_FALSE(b);
        EXPECT_TRUE(console.contains("missing an expression"));
    }
    {
        kivtest::ConsoleCapture console;
        std::string longtext;
        // Makes 201 atoms, more than the box accepts. Only the message is checked, not whether a
        // box results from the shortened text.
        for (int k = 0; k < 100; k++)
            longtext += "1 + ";
        longtext += "1";
        Box b("expr", longtext);
        EXPECT_TRUE(console.contains("expr: args truncated"));
    }
}

TEST(ExprBox, StoringErrors)
{
    Box b("expr", "$i1 + $s2[0]");
    ASSERT_TRUE(b);
    kivtest::ConsoleCapture console;
    atom one;
    atom_setlong(&one, 1);
    // The messages are sent by name, which reaches inlet numbers the box does not have. Those
    // names count from 0 and the error texts from 1, so in9 is reported as inlet 10 and both sm1
    // and in1 concern inlet 2, the symbol $s2.
    typedmess(b.x, gensym("in9"), 1, &one);
    typedmess(b.x, gensym("sm1"), 1, &one);
    typedmess(b.x, gensym("in1"), 1, &one);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              (std::vector<std::string>{"expr_integer: inlet out of range 10",
                                        "list: inlet 2 expects a symbol",
                                        "expr_integer: bad type for inlet 2"}));
}

TEST(ExprEval, TypesAndRefusals)
{
    // Here the expression arrives as separate atoms, as from a box, and not as the single symbol
    // that eval uses.
    Atoms a("$i1 + $f2 + $s3[0]");
    atom types[9];
    object *x = expr_new(a.count, a.atoms, types);
    ASSERT_NE(x, nullptr);
    // The types come back as plain codes in the atoms' type field: 1 for $i, 2 for $f, 3 for $s
    // and 0 for an inlet the expression does not name.
    EXPECT_EQ(atom_gettype(&types[0]), 1);
    EXPECT_EQ(atom_gettype(&types[1]), 2);
    EXPECT_EQ(atom_gettype(&types[2]), 3);
    EXPECT_EQ(atom_gettype(&types[3]), 0);
    object_free(x);

    kivtest::ConsoleCapture console;
    Box plus("+", "1");
    atom r;
    // An object of another class is refused with 0 and a message instead of being read as an
    // expression.
    EXPECT_EQ(expr_eval(plus.x, 0, nullptr, &r), 0);
    EXPECT_TRUE(console.contains("invalid object for expr_eval"));
    atom bad;
    atom_setsym(&bad, gensym("1 +"));
    // A text that does not compile gives null, so there is nothing to free, and the message
    // repeats the text with a space after it.
    EXPECT_EQ(expr_new(1, &bad, types), nullptr);
    EXPECT_TRUE(console.contains("bad expression 1 + "));
}

}  // namespace
