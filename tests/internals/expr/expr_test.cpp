// The expression language and the "expr" box: the table of worked
// expressions (associativity, integer and float division, the functions),
// the error texts users see, table access against a stand-in "tabledata"
// object, the inlets an expression gets, and expr_new / expr_eval.

#include "internals/ctl_harness.h"
#include "kiv/console.h"
#include "kiv/expr.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ctltest::Atoms;
using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

// A stand-in for the table data object bound to a name.
struct TableData {
    object ob;
    int64_t *entries;
    int64_t **handle;
    long size;
};
void td_gettabhandle(TableData *t, int64_t ***out) { *out = t->handle; }
void td_getsize(TableData *t, long *out) { *out = t->size; }
void td_free(TableData *t) { delete[] t->entries; }

kivclass *tabledata_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("tabledata", nullptr, ctltest::fn(td_free), sizeof(TableData), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(td_gettabhandle), "gettabhandle", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(td_getsize), "getsize", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

struct NamedTable {
    symbol *name;
    TableData *t;
    NamedTable(const char *n, std::vector<int64_t> values) : name(gensym(n))
    {
        t = (TableData *)object_alloc(tabledata_class());
        t->size = (long)values.size();
        t->entries = new int64_t[values.size() + 1];
        std::copy(values.begin(), values.end(), t->entries);
        t->handle = &t->entries;
        name->thing = (object *)t;
    }
    ~NamedTable()
    {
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
    atom types[9];
    object *x = expr_new(1, &a, types);
    if (!x)
        return "none";
    Atoms in(inputs);
    atom r;
    long ok = expr_eval(x, in.count, in.atoms, &r);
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
    NamedTable t("t", {0, 10});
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
        kivtest::ConsoleCapture console;
        EXPECT_EQ(eval(c.text, c.inputs), c.result);
        if (c.console)
            EXPECT_TRUE(console.contains(c.console)) << testing::PrintToString(console.texts());
        else
            EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty())
                << testing::PrintToString(console.texts());
    }
}

TEST(ExprLanguage, StoreWritesIntoTheTableAndWrapsItsIndex)
{
    NamedTable t("st", {1, 2, 3});
    EXPECT_EQ(eval("store(\"st\", 4, 9)"), "int 9");
    EXPECT_EQ(t.t->entries[1], 9);
    EXPECT_EQ(eval("store(\"st\", -2, 7)"), "int 7");
    EXPECT_EQ(t.t->entries[0], 7);
    NamedTable empty("st0", {});
    EXPECT_EQ(eval("store(\"st0\", 3, 5)"), "int 5");
    EXPECT_EQ(eval("st0[2]"), "int 0");
}

TEST(ExprLanguage, MostNegativeByMinusOneIsDefined)
{
    EXPECT_EQ(eval("$i1 / -1", "-9223372036854775808"), "int -9223372036854775808");
    EXPECT_EQ(eval("$i1 % -1", "-9223372036854775808"), "int 0");
}

TEST(ExprLanguage, DeepNestingIsRefusedNotOverflowed)
{
    kivtest::ConsoleCapture console;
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
        int64_t v = std::stoll(r.substr(4));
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
    send(b.x, "3", 1);
    EXPECT_TRUE(cap.take().empty());
    send(b.x, "4");
    send(b.x, "bang");
    send(b.x, "2.7");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"int 7", "int 7", "int 5"}));
}

TEST(ExprBox, InletsReachTheHighestNamedOne)
{
    Box b("expr", "$f3 * 2");
    ASSERT_TRUE(b);
    EXPECT_EQ(inlet_count(b.x), 3);
    Capture cap;
    cap.watch(b.x);
    send(b.x, "1.5", 2);
    send(b.x, "9", 1);  // the placeholder inlet ignores its input
    send(b.x, "5");     // the left cell is not named, but numbers still evaluate
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 3"});
}

TEST(ExprBox, ConstantsAndFloatConversion)
{
    Box c("expr", "2 * 3"), f("expr", "$f1");
    Capture cap;
    cap.watch(c.x, 0, "c");
    cap.watch(f.x, 0, "f");
    send(c.x, "bang");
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
    Atoms a("$i1 + $f2 + $s3[0]");
    atom types[9];
    object *x = expr_new(a.count, a.atoms, types);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(atom_gettype(&types[0]), 1);
    EXPECT_EQ(atom_gettype(&types[1]), 2);
    EXPECT_EQ(atom_gettype(&types[2]), 3);
    EXPECT_EQ(atom_gettype(&types[3]), 0);
    object_free(x);

    kivtest::ConsoleCapture console;
    Box plus("+", "1");
    atom r;
    EXPECT_EQ(expr_eval(plus.x, 0, nullptr, &r), 0);
    EXPECT_TRUE(console.contains("invalid object for expr_eval"));
    atom bad;
    atom_setsym(&bad, gensym("1 +"));
    EXPECT_EQ(expr_new(1, &bad, types), nullptr);
    EXPECT_TRUE(console.contains("bad expression 1 + "));
}

}  // namespace
