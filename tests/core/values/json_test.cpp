// JSON text of dictionaries: the writer's exact layout (a golden patcher
// file and the small worked example), reading it back to the same values,
// the reader's error texts with line and column, the values the reader makes
// of strings, numbers and literals, and the round trips that must never
// change data (floats, control bytes, separators, dollar-shaped texts,
// surrogate pairs, cut-off text).

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string write_dictionary(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

std::string write_atom(const atom &a)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writeatom(w, &a);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text(*h);
    object_free(w);
    return text;
}

// Parses a text; the result code, the value, and the error text.
struct Parsed {
    long result;
    atom value;
    std::string error;
};

Parsed parse(const std::string &text)
{
    t_jsonreader *r = jsonreader_new();
    Parsed p{};
    p.result = jsonreader_parse_len(r, text.data(), (long)text.size(), &p.value);
    char buffer[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(r, text.c_str(), buffer);
    p.error = buffer;
    object_free(r);
    return p;
}

void release(atom &a)
{
    if (a.type == ATOM_OBJ && a.value.obj)
        object_free(a.value.obj);
    a.type = ATOM_NONE;
}

// The one member "v" of a parsed object.
atom member_v(Parsed &p)
{
    atom out{};
    dictionary_getatom((t_dictionary *)p.value.value.obj, gensym("v"), &out);
    return out;
}

}  // namespace

TEST(Json, GoldenPatcherReadsAndWritesBackByteForByte)
{
    std::string golden = read_file(std::string(KIV_TEST_DATA) + "/patcher_golden.json");
    ASSERT_FALSE(golden.empty());
    t_dictionary *d = dictionary_fromjson(golden.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(write_dictionary(d), golden);

    object *patcher = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), &patcher), 0);
    t_dictionary *p = (t_dictionary *)patcher;
    int64_t big = 0;
    EXPECT_EQ(dictionary_getlong(p, gensym("big"), &big), 0);
    EXPECT_EQ(big, -9007199254740993LL);
    double tiny = 0, third = 0;
    dictionary_getfloat(p, gensym("tiny"), &tiny);
    dictionary_getfloat(p, gensym("third"), &third);
    EXPECT_EQ(tiny, 1e-7);
    EXPECT_EQ(third, 1.0 / 3.0);
    const char *unicode = nullptr;
    dictionary_getstring(p, gensym("unicode"), &unicode);
    EXPECT_STREQ(unicode, "caf\xc3\xa9 \xf0\x9f\x8e\xb9");

    // The same dictionary cloned and written again: still the golden text.
    t_dictionary *copy = dictionary_clone(d);
    EXPECT_EQ(write_dictionary(copy), golden);
    object_free(copy);
    object_free(d);
}

TEST(Json, WorkedLayoutAndEmptyDictionary)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    t_dictionary *b = dictionary_new();
    atom items[2];
    atom_setfloat(&items[0], 1.5);
    atom_setsym(&items[1], gensym("x"));
    dictionary_appendatoms(b, gensym("c"), 2, items);
    dictionary_appenddictionary(d, gensym("b"), &b->ob);
    EXPECT_EQ(write_dictionary(d),
              "{\n\t\"a\" : 1,\n\t\"b\" : \t{\n\t\t\"c\" : [ 1.5, \"x\" ]\n\t}\n\n}\n");
    object_free(d);

    t_dictionary *empty = dictionary_new();
    EXPECT_EQ(write_dictionary(empty), "{\n\n}\n");
    object_free(empty);
}

TEST(Json, AtomFormsOfTheWriter)
{
    struct Case {
        atom value;
        const char *text;
    };
    auto sym = [](const char *s) {
        atom a;
        atom_setsym(&a, gensym(s));
        return a;
    };
    auto flt = [](double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    };
    atom semi{ATOM_SEMI, {0}}, comma{ATOM_COMMA, {0}}, dollar{ATOM_DOLLAR, {3}};
    atom dollsym{ATOM_DOLLSYM, {0}}, dollsym_escaped{ATOM_DOLLSYM, {0}};
    dollsym.value.sym = gensym("foo");
    dollsym_escaped.value.sym = gensym("a\"b");
    const Case cases[] = {
        {flt(2.0), "2.0"},
        {flt(100.0), "100.0"},
        {flt(1.5), "1.5"},
        {flt(-0.0), "-0.0"},
        {flt(1e-7), "1e-07"},  // shortest digits, not "%f"'s 0.0
        {flt(0.1), "0.1"},
        {flt(123456789.123), "123456789.123"},
        {sym(";"), "\"\\u003b\""},
        {sym(","), "\"\\u002c\""},
        {sym("$"), "\"\\u0024\""},
        {sym("$1"), "\"\\u00241\""},  // would read back as a dollar argument
        {sym("$1abc"), "\"\\u00241abc\""},
        {sym("$12"), "\"$12\""},
        {sym(""), "\"\""},
        {sym("a\tb\"c"), "\"a\\tb\\\"c\""},
        {sym("\x01\x0c"), "\"\\u0001\\u000c\""},
        {semi, "\";\""},
        {comma, "\",\""},
        {dollar, "\"$3\""},
        {dollsym, "\"$foo\""},
        {dollsym_escaped, "\"$a\\\"b\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(write_atom(c.value), c.text) << c.text;

    kivtest::ConsoleCapture console;
    EXPECT_EQ(write_atom(flt(NAN)), "0.");
    EXPECT_TRUE(console.contains(
        "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0"));
}

// Each call appends to the one text, which is whole and terminated after
// every call, whatever the calls before it wrote; the writer's length and
// depth say where it stands.
TEST(Json, SuccessiveWritesAppendToOneText)
{
    t_jsonwriter *w = jsonwriter_new();
    atom n;
    atom_setlong(&n, 5);
    atom items[2];
    atom_setfloat(&items[0], 1.5);
    atom_setsym(&items[1], gensym("x"));
    t_atomarray *array = atomarray_new(2, items);
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    // Long enough that the output grows many times over.
    std::string long_text(100000, 'q');
    t_string *long_string = string_new(long_text.c_str());
    atom text;
    atom_setobj(&text, long_string);

    std::string expected;
    auto check = [&](long result, const std::string &piece) {
        EXPECT_EQ(result, 0);
        expected += piece;
        t_handle h = nullptr;
        ASSERT_EQ(jsonwriter_getoutput(w, &h), 0);
        // Compared whole, not printed: the text is long.
        EXPECT_TRUE(std::string(*h) == expected) << "after " << piece.substr(0, 20);
        EXPECT_EQ(w->length, (int64_t)expected.size());
        EXPECT_EQ(w->depth, 1);
    };
    w->depth = 1;
    check(jsonwriter_writeatom(w, &n), "5");
    check(jsonwriter_writeatomarray(w, array), "[ 1.5, \"x\" ]");
    check(jsonwriter_writedictionary(w, d), "\t{\n\t\t\"a\" : 1\n\t}\n");
    check(jsonwriter_writeatom(w, &text), "\"" + long_text + "\"");
    check(jsonwriter_writeatom(w, &n), "5");

    object_free(w);
    object_free(array);
    object_free(d);
    object_free(long_string);
}

// Floats are written as the shortest text that reads back the same, the
// fixed or the exponent form whichever is shorter (as the general
// conversion gives it), with ".0" where the text would read as an integer:
// swept over the values documents hold and the edges where the forms meet.
TEST(Json, FloatsAreWrittenAsTheirShortestText)
{
    auto expected = [](double v) {
        char buf[64];
        char *end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        std::string text(buf, end);
        if (text.find_first_of(".e") == std::string::npos)
            text += ".0";
        return text;
    };
    std::vector<double> values = {
        0.0001, 0.00012, 0.001,     0.5,         1e6,  1.5e6,
        1e10,   1e11,    99999.5,   123456.0001, 1e-5, 12345678901.5,
        0.3,    2.675,   1.0000001, 100000.0,    1e15, 4503599627370496.5};
    for (int i = -2000; i <= 2000; i++) {
        values.push_back(i / 4.0);
        values.push_back(i / 100.0);
        values.push_back(i * 0.001);
        values.push_back(i * 1000.0);
    }
    uint64_t seed = 7;
    for (int i = 0; i < 4000; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        int places = (int)(seed >> 60) % 6;
        double v = (double)(int64_t)((seed >> 20) % 100000000000ull) / std::pow(10.0, places);
        values.push_back(v);
        values.push_back(-v * 1e-3);
        // Any bits at all, not only short decimals.
        double raw;
        uint64_t bits = seed ^ (seed << 17);
        memcpy(&raw, &bits, sizeof raw);
        if (std::isfinite(raw))
            values.push_back(raw);
    }
    int wrong = 0;
    for (double v : values) {
        atom a;
        atom_setfloat(&a, v);
        if (write_atom(a) != expected(v) && wrong++ < 10)
            ADD_FAILURE() << write_atom(a) << " for " << expected(v);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Json, ReaderValues)
{
    Parsed p = parse("[1, [2], []]");
    ASSERT_EQ(p.result, 0);
    ASSERT_TRUE(atomisatomarray(&p.value));
    t_atomarray *a = (t_atomarray *)p.value.value.obj;
    ASSERT_EQ(a->count, 3);
    EXPECT_EQ(atom_getlong(&a->atoms[0]), 1);
    ASSERT_TRUE(atomisatomarray(&a->atoms[1]));
    EXPECT_EQ(atomarray_getsize((t_atomarray *)a->atoms[1].value.obj), 1);
    EXPECT_EQ(atomarray_getsize((t_atomarray *)a->atoms[2].value.obj), 0);
    release(p.value);

    p = parse("{\"a\":1, \"a\":2, \";\": 3}");
    ASSERT_EQ(p.result, 0);
    t_dictionary *d = (t_dictionary *)p.value.value.obj;
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    int64_t v = 0;
    dictionary_getlong(d, gensym("a"), &v);
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(dictionary_hasentry(d, gensym(";")));
    release(p.value);

    // A key given again keeps its first place and takes the last value.
    p = parse("{\"a\":1, \"b\":2, \"a\":3}");
    ASSERT_EQ(p.result, 0);
    d = (t_dictionary *)p.value.value.obj;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(keys[0], gensym("a"));
    EXPECT_EQ(keys[1], gensym("b"));
    dictionary_freekeys(d, count, keys);
    dictionary_getlong(d, gensym("a"), &v);
    EXPECT_EQ(v, 3);
    release(p.value);

    struct Case {
        const char *text;
        long type;
    };
    const Case cases[] = {
        {"{\"v\":\";\"}", ATOM_SEMI},      {"{\"v\":\"\\u003b\"}", ATOM_OBJ},
        {"{\"v\":\",\"}", ATOM_COMMA},     {"{\"v\":\"$1\"}", ATOM_DOLLAR},
        {"{\"v\":\"$10\"}", ATOM_DOLLSYM}, {"{\"v\":\"$12\"}", ATOM_OBJ},
        {"{\"v\":\"$a\"}", ATOM_OBJ},      {"{\"v\":1.}", ATOM_FLOAT},
        {"{\"v\":-5}", ATOM_LONG},         {"{\"v\":2e3}", ATOM_FLOAT},
        {"{\"v\":true}", ATOM_LONG},       {"{\"v\":null}", ATOM_NONE},
    };
    for (const Case &c : cases) {
        Parsed q = parse(c.text);
        ASSERT_EQ(q.result, 0) << c.text;
        t_dictionary *qd = (t_dictionary *)q.value.value.obj;
        EXPECT_EQ(dictionary_entryisstring(qd, gensym("v")), c.type == ATOM_OBJ) << c.text;
        atom m = member_v(q);
        if (c.type != ATOM_OBJ) {
            EXPECT_EQ(m.type, c.type) << c.text;
        }
        release(q.value);
    }

    // Escapes: \u00e9 is two UTF-8 bytes, \u0000 ends the text, a lone 0xA0
    // between tokens is blank, after 0xC3 it is a character.
    p = parse("{\"v\":\"\\u00e9\\u0000zz\", \xa0 \"w\":\"\xc3\xa0\"}");
    ASSERT_EQ(p.result, 0) << p.error;
    const char *text = nullptr;
    dictionary_getstring((t_dictionary *)p.value.value.obj, gensym("v"), &text);
    EXPECT_STREQ(text, "\xc3\xa9");
    dictionary_getstring((t_dictionary *)p.value.value.obj, gensym("w"), &text);
    EXPECT_STREQ(text, "\xc3\xa0");
    release(p.value);
}

// Decimals are read to the very double the general conversion gives, the
// short ones documents hold as well as those at the edge of exactness
// (fifteen and sixteen digits, negative zero, a bare point).
TEST(Json, ReaderDecimalsAreTheNearestDouble)
{
    const char *texts[] = {"0.1",
                           "-0.0",
                           "1.",
                           "34.5",
                           "0.3",
                           "-87.25",
                           "123456789.012345",
                           "0.000000000000001",
                           "999999999999999.9",
                           "9007199254740993.0",
                           "0.1234567890123456789",
                           "-1.7976931348623157",
                           "2.2250738585072014"};
    std::string text = "[";
    for (const char *t : texts)
        text += std::string(text.size() > 1 ? ", " : " ") + t;
    text += " ]";
    Parsed p = parse(text);
    ASSERT_EQ(p.result, 0) << p.error;
    t_atomarray *a = (t_atomarray *)p.value.value.obj;
    ASSERT_EQ(a->count, (long)(sizeof texts / sizeof texts[0]));
    for (long i = 0; i < a->count; i++) {
        double expected = 0;
        std::from_chars(texts[i], texts[i] + strlen(texts[i]), expected);
        ASSERT_EQ(a->atoms[i].type, ATOM_FLOAT) << texts[i];
        double got = a->atoms[i].value.real;
        EXPECT_EQ(memcmp(&got, &expected, sizeof got), 0) << texts[i] << " read as " << got;
    }
    release(p.value);
}

// Keys alike at both ends and of one length stay apart, however often they
// alternate, and a key cut by a \u0000 escape is the text before it.
TEST(Json, ReaderKeysAlikeAtBothEndsStayApart)
{
    std::string text = "{";
    for (int i = 0; i < 40; i++)
        text += std::string(i ? ", " : " ") + "\"parameter_" + (char)('a' + i % 20) +
                "_initial\" : " + std::to_string(i);
    text += ", \"cut\\u0000off\" : 7 }";
    Parsed p = parse(text);
    ASSERT_EQ(p.result, 0) << p.error;
    t_dictionary *d = (t_dictionary *)p.value.value.obj;
    EXPECT_EQ(dictionary_getentrycount(d), 21);
    for (int i = 0; i < 20; i++) {
        int64_t v = -1;
        std::string key = std::string("parameter_") + (char)('a' + i) + "_initial";
        dictionary_getlong(d, gensym(key.c_str()), &v);
        EXPECT_EQ(v, i + 20) << key;
    }
    int64_t v = -1;
    dictionary_getlong(d, gensym("cut"), &v);
    EXPECT_EQ(v, 7);
    release(p.value);
}

TEST(Json, ReaderErrorTexts)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"{\"v\":0e1}", "parsing number: line=1, char=8, text='...{\"v\":0e'"},
        {"{\"v\":\"a\tb\"}",
         "parsing string, possible missing quote: line=1, char=9, text='...{\"v\":\"a '"},
        {"{} x", "',' or ']' or '}' character expected: line=1, char=5, text='...{} x'"},
        {"x",
         "parsing object, possible missing initial '{' character: line=1, char=2, text='...x'"},
        {"{\"a\" 1}", "':' character expected after key: line=1, char=7, text='...{\"a\" 1'"},
        {"{\"a\":}", "value expected for key 'a': line=1, char=7, text='...{\"a\":}'"},
        {"[1,]", "value expected in array, possible extra comma or missing ']': line=1, char=5, "
                 "text='...[1,]'"},
        {"{\"a\":1,}",
         "key expected, possible extra comma or missing '}': line=1, char=9, text='...{\"a\":1,}'"},
        {"{\"a\":1 2}", "',' or '}' character expected after value for key 'a': line=1, char=9, "
                        "text='...{\"a\":1 2'"},
        {"[1 2]", "',' or ']' character expected in array: line=1, char=5, text='...[1 2'"},
        {"{\"a\":1]", "']' character unexpected: line=1, char=8, text='...{\"a\":1]'"},
        {"{\"a\":1.5]", "']' character unexpected: line=1, char=10, text='...{\"a\":1.5]'"},
        {"{\"a\":-20]", "']' character unexpected: line=1, char=10, text='...{\"a\":-20]'"},
        {"{\"a\":1e3]", "']' character unexpected: line=1, char=10, text='...{\"a\":1e3]'"},
        {"{ \"a\" : \"x\" ]", "',' or '}' character expected after value for key 'a': line=1, "
                              "char=14, text='...{ \"a\" : \"x\" ]'"},
        {"{\"a\":true]", "',' or '}' character expected after value for key 'a': line=1, "
                         "char=11, text='...{\"a\":true]'"},
        {"{\"a\":[1]]", "',' or '}' character expected after value for key 'a': line=1, "
                        "char=10, text='...{\"a\":[1]]'"},
        {"{\"a\":{}]", "',' or '}' character expected after value for key 'a': line=1, "
                       "char=9, text='...{\"a\":{}]'"},
        {"[\"x\"}", "',' or ']' character expected in array: line=1, char=6, text='...[\"x\"}'"},
        {"{\"a\":{\"b\":2]",
         "']' character unexpected: line=1, char=13, text='...{\"a\":{\"b\":2]'"},
        {"{\"a\":tru }", "parsing boolean: line=1, char=10, text='...{\"a\":tru '"},
        {"{\"a\":nul}", "parsing null: line=1, char=10, text='...{\"a\":nul}'"},
        {"{\"a\":\"\\x\"}",
         "parsing string, possible missing quote: line=1, char=9, text='...{\"a\":\"\\x'"},
        {"{\"a\":\"\\u12g4\"}",
         "parsing unicode escape: line=1, char=12, text='...{\"a\":\"\\u12g'"},
        {"{\n  \"a\" :\r\n\t 1 x", "',' or '}' character expected after value for key 'a': line=3, "
                                   "char=6, text='...{ \"a\" : 1 x'"},
        {"{\"a\":1}}",
         "',' or ']' or '}' character expected: line=1, char=9, text='...{\"a\":1}}'"},
        {"{\"a\":[}", "parsing array: line=1, char=8, text='...{\"a\":[}'"},
        {"{a:1}", "parsing object: line=1, char=3, text='...{a'"},
        {"{\"a\tb\":1}", "parsing key, possible missing quote: line=1, char=5, text='...{\"a '"},
        {"\"x\"",
         "parsing object, possible missing initial '{' character: line=1, char=2, text='...\"'"},
        {"[1x]", "parsing number: line=1, char=4, text='...[1x'"},
        {"{\"a\":-}", "parsing number: line=1, char=8, text='...{\"a\":-}'"},
        {"[1}", "'}' character unexpected: line=1, char=4, text='...[1}'"},
        {"{\"a\":1,\"b\"}",
         "':' character expected after key: line=1, char=12, text='...{\"a\":1,\"b\"}'"},
        {"{\"a\":[1,2", "unexpected end of text: line=1, char=10, text='...{\"a\":[1,2'"},
        {"{\"a\":1", "unexpected end of text: line=1, char=7, text='...{\"a\":1'"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.result, -1) << c.text;
        EXPECT_EQ(p.value.type, ATOM_NONE) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
    }
    Parsed ok = parse("{}   ");
    EXPECT_EQ(ok.result, 0);
    EXPECT_EQ(ok.error, "error: none");
    release(ok.value);
    for (const char *blank : {"", "  \n\t"}) {
        Parsed p = parse(blank);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.value.type, ATOM_NONE);
    }
    // The context is the 64 bytes before the fault, blanks folded.
    std::string longtext = "[" + std::string(100, '1') + " x";
    Parsed far = parse(longtext);
    EXPECT_EQ(far.error, "',' or ']' character expected in array: line=1, char=104, text='..." +
                             std::string(63, '1') + " x'");
}

TEST(Json, RoundTripsKeepData)
{
    // Each value written, read back and written again: same text, same value.
    t_dictionary *d = dictionary_new();
    const double floats[] = {1e-7, 0.1, 1.0 / 3.0, 1e300, -2.5e-300, 100.0, 123456789012.5};
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; i++)
        dictionary_appendfloat(d, gensym(("f" + std::to_string(i)).c_str()), floats[i]);
    const char *symbols[] = {"$1", "$1abc", ";", ",", "$", "\x01\x02 ctl \x1f", "", "0x10"};
    for (size_t i = 0; i < sizeof symbols / sizeof symbols[0]; i++)
        dictionary_appendsym(d, gensym(("s" + std::to_string(i)).c_str()), gensym(symbols[i]));
    dictionary_appendstring(d, gensym("str"), "$2");
    std::string text = write_dictionary(d);

    t_dictionary *back = dictionary_fromjson(text.c_str());
    ASSERT_NE(back, nullptr) << text;
    EXPECT_EQ(write_dictionary(back), text);
    for (size_t i = 0; i < sizeof floats / sizeof floats[0]; i++) {
        atom a{};
        dictionary_getatom(back, gensym(("f" + std::to_string(i)).c_str()), &a);
        EXPECT_EQ(a.type, ATOM_FLOAT);
        EXPECT_EQ(a.value.real, floats[i]);
    }
    for (size_t i = 0; i < sizeof symbols / sizeof symbols[0]; i++) {
        symbol *s = nullptr;
        EXPECT_EQ(dictionary_getsym(back, gensym(("s" + std::to_string(i)).c_str()), &s), 0)
            << symbols[i];
        EXPECT_EQ(s, gensym(symbols[i]));
    }
    const char *str = nullptr;
    dictionary_getstring(back, gensym("str"), &str);
    EXPECT_STREQ(str, "$2");
    object_free(back);
    object_free(d);

    // Surrogate pairs become one four-byte sequence; lone halves U+FFFD.
    Parsed p = parse("{\"v\":\"\\ud83c\\udfb9|\\ud83c|\\udfb9|\\ud83cx\"}");
    ASSERT_EQ(p.result, 0);
    const char *t = nullptr;
    dictionary_getstring((t_dictionary *)p.value.value.obj, gensym("v"), &t);
    EXPECT_STREQ(t, "\xf0\x9f\x8e\xb9|\xef\xbf\xbd|\xef\xbf\xbd|\xef\xbf\xbdx");
    release(p.value);
}

TEST(Json, SkipSectionHonoursEscapes)
{
    const char *text = "{\"a\":\"}\\\"}\", \"b\":[1]} tail";
    const char *end = json_skipobject(text);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, " tail");
    EXPECT_STREQ(json_skiparray("[[1],\"]\"]x"), "x");
    EXPECT_EQ(json_skipobject("[1]"), nullptr);
    EXPECT_EQ(json_skipobject("{\"a\":1"), nullptr);
    EXPECT_EQ(json_skipobject(""), nullptr);
}

TEST(Json, DeepNestingIsAnErrorNotACrash)
{
    std::string deep(200000, '[');
    Parsed p = parse(deep + std::string(200000, ']'));
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.error.rfind("values nested too deeply", 0), 0u) << p.error;
    Parsed ok = parse(std::string(500, '[') + std::string(500, ']'));
    EXPECT_EQ(ok.result, 0);
    release(ok.value);
}

// A dictionary read from text keeps room for just the members it was read
// with; growing and shrinking it afterwards must behave as for one made key
// by key: the same order, lookups through both tables, and the same text.
TEST(Json, ReadDictionariesChangeLikeMadeOnes)
{
    auto key = [](int i) { return gensym(("k" + std::to_string(i)).c_str()); };
    for (int members : {0, 1, 2, 3, 5, 7, 12, 16, 17, 40, 70}) {
        std::string text = "{";
        t_dictionary *made = dictionary_new();
        for (int i = 0; i < members; i++) {
            text += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
            dictionary_appendlong(made, key(i), i);
        }
        Parsed p = parse(text + "}");
        ASSERT_EQ(p.result, 0) << members;
        t_dictionary *read = (t_dictionary *)p.value.value.obj;
        for (t_dictionary *d : {read, made}) {
            for (int i = members; i < members + 20; i++)
                dictionary_appendlong(d, key(i), i);
            for (int i = 0; i < members + 20; i += 3)
                dictionary_deleteentry(d, key(i));
            for (int i = 0; i < members + 20; i += 6)
                dictionary_appendlong(d, key(i), -i);
        }
        EXPECT_EQ(write_dictionary(read), write_dictionary(made)) << members;
        long count = dictionary_getentrycount(made);
        EXPECT_EQ(dictionary_getentrycount(read), count) << members;
        EXPECT_EQ(hashtab_getsize(read->entries), count) << members;
        for (int i = 0; i < members + 20; i++) {
            object *found = nullptr;
            bool there = i % 3 != 0 || i % 6 == 0;
            EXPECT_EQ(hashtab_lookup(read->entries, key(i), &found) == 0, there) << members << i;
        }
        object_free(made);
        release(p.value);
    }
}

namespace {

// A value as text that tells every atom's type: a string value and a symbol
// with the same text differ, and so do an integer and a float.
std::string described(const atom &a)
{
    if (atomisdictionary(&a)) {
        t_dictionary *d = (t_dictionary *)a.value.obj;
        long count = 0;
        symbol **keys = nullptr;
        dictionary_getkeys(d, &count, &keys);
        std::string out = "{";
        for (long i = 0; i < count; i++) {
            atom v{};
            bool string = dictionary_entryisstring(d, keys[i]) != 0;
            if (string) {
                const char *text = nullptr;
                dictionary_getstring(d, keys[i], &text);
                out += std::string(keys[i]->name) + "=s:" + (text ? text : "") + ";";
                continue;
            }
            dictionary_getatom(d, keys[i], &v);
            out += std::string(keys[i]->name) + "=" + described(v) + ";";
        }
        dictionary_freekeys(d, count, keys);
        return out + "}";
    }
    if (atomisatomarray(&a)) {
        t_atomarray *array = (t_atomarray *)a.value.obj;
        std::string out = "[";
        for (long i = 0; i < array->count; i++)
            out += described(array->atoms[i]) + ",";
        return out + "]";
    }
    if (atomisstring(&a))
        return "s:" + write_atom(a);
    return std::to_string(a.type) + ":" + write_atom(a);
}

}  // namespace

// Text is read first by descent and, where that gives up, by the table. A
// control byte in front, which the table skips, makes the descent give up:
// both ways must give the same value, or both fail.
TEST(Json, PlainDescentReadsAsTheTableDoes)
{
    const std::string nested = std::string(70, '[') + "1" + std::string(70, ']');
    const std::string texts[] = {
        "{\"box\": {\"kivclass\": \"newobj\", \"id\": \"obj-1\", \"text\": \"+ 1\", "
        "\"patching_rect\": [0.0, 0.0, 50.0, 22.0], \"numinlets\": 2}}",
        "  {\n\t\"a\" :\r\n [ 1 , -2 , 3.5 , -0 , 1. , 1.e5 , 2E-3 , 7e+2 , 0.25 ] }  ",
        "{\"v\": [true, false, null, {}, [], \"\", {\"\": \"\"}]}",
        "{\"v\": \";\", \"w\": \",\", \"x\": \"$1\", \"y\": \"$10\", \"z\": \"$12\"}",
        "{\"a\": 1, \"a\": 2.5, \"b\": {\"a\": [\"x\"]}}",
        "{\"big\": 123456789012345678901234567890, \"small\": -9223372036854775809}",
        "{\"f\": 1234567890.12345678, \"g\": 1e400, \"h\": 0.1234567890123456789}",
        // Integers of 18 digits and past them, decimals of 15 digits and
        // past them, each side of where the descent stops taking them as
        // it reads their digits.
        "[123456789012345678, -999999999999999999, 1000000000000000000, -1234567890123456789, "
        "9223372036854775807, -9223372036854775808, 0, -0, 100]",
        "[123456789012345.6, -12345678901234.56, 1234567890123456.7, 0.00000000000001, "
        "0.000000000000001, 99.990, -0.0, 5e0, 1.5E+2, 0.5e-1]",
        "{\"u\": \"caf\xc3\xa9 \xe2\x82\xac\"}",
        "[1, [2, [3]], \"x\"]",
        // Given up by the descent, read by the table.
        "{\"v\": \"a\\nb\\u00e9\\u0000c\"}",
        "{\"v\": \"\xc3\xa0\", \xa0 \"w\": 1}",
        "{\"v\": 1\x01}",
        "{\"v\": \"a\x01b\"}",
        std::string("{\"v\": 1}\0junk", 13),
        nested,
        // Refused by both.
        "{\"v\": 01}",
        "{\"v\": 0e5}",
        "{\"v\": 1e}",
        "{\"v\": -}",
        "{\"v\": +1}",
        "{\"v\": .5}",
        "{\"v\": tru}",
        "{\"v\": truex}",
        "{\"v\": 1,}",
        "{\"v\" 1}",
        "{\"v\": [1 2]}",
        "{\"v\": 1} x",
        "{\"v\": \"open}",
        "{\"v\": [1, 2}",
        "{\"v\": 1",
        "[1]]",
        "\"top\"",
        "{,}",
        "{\"v\": \"\xa0\"}",
    };
    for (const std::string &text : texts) {
        Parsed got = parse(text);
        Parsed want = parse("\x01" + text);
        EXPECT_EQ(got.result, want.result) << text;
        if (got.result == 0 && want.result == 0) {
            EXPECT_EQ(described(got.value), described(want.value)) << text;
        }
        release(got.value);
        release(want.value);
    }
    // The place a read leaves at the end: lines by CR, LF and CR LF, the
    // column counted from the last of them, as the table counts them.
    struct Place {
        const char *text;
        int64_t line, column;
    } places[] = {{"{}", 1, 3}, {"{\n\"a\":\r\n1,\r\"b\": 2}", 4, 8}, {"[1]\n", 2, 1}};
    for (const Place &k : places) {
        for (bool plain : {true, false}) {
            std::string text = plain ? k.text : std::string("\x01") + k.text;
            t_jsonreader *r = jsonreader_new();
            atom a{};
            ASSERT_EQ(jsonreader_parse_len(r, text.data(), (long)text.size(), &a), 0) << k.text;
            EXPECT_EQ(r->line, k.line) << k.text << plain;
            bool first_line = !strpbrk(k.text, "\r\n");
            EXPECT_EQ(r->column, k.column + (!plain && first_line ? 1 : 0)) << k.text << plain;
            release(a);
            object_free(r);
        }
    }
}
