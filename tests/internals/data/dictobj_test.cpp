// Named dictionaries: the dict syntax against a table of texts (escaping
// included), key paths with and without creation, registering under a held
// name, sharing and freeing with the last reference, sending dictionaries by
// name, conversion to atoms and validation.

#include "internals/ctl_harness.h"
#include "kiv/dictobj.h"
#include "kiv/json.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using ctltest::Atoms;

// Checks dictionaries by printing them as one short line of text and comparing that line with the
// expected one. The two printing functions call each other, so nested dictionaries and arrays come
// out at full depth, and this declaration lets the atom printer call the dictionary printer ahead
// of its body. The syntax tests go from text or atoms to a dictionary, then to the printed form,
// and free the dictionary themselves. The naming tests count references instead: the order of
// registering, retaining and releasing is what they check, so moving a release changes their
// meaning.
std::string show(t_dictionary *d);

std::string show_atom(const atom *a)
{
    char buf[64];
    switch (atom_gettype(a)) {
    case ATOM_LONG:
        snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(a));
        return buf;
    case ATOM_FLOAT:
        snprintf(buf, sizeof buf, "%g", atom_getfloat(a));
        // The "f" keeps a float apart from an integer, since %g drops an empty fraction: 3.0
        // prints as "3f" and the integer 3 as "3".
        return std::string(buf) + "f";
    case ATOM_SYM:
        // Quotes tell text from numbers, so '-5' is a symbol and -5 an integer. String objects
        // print the same way, so an expected text does not say which of the two forms held the
        // value.
        return std::string("'") + atom_getsym(a)->name + "'";
    case ATOM_OBJ: {
        object *o = (object *)atom_getobj(a);
        if (object_classname(o) == gensym("dictionary"))
            return show((t_dictionary *)o);
        if (object_classname(o) == gensym("string"))
            return std::string("'") + string_getptr((t_string *)o) + "'";
        if (object_classname(o) == gensym("atomarray")) {
            long n = 0;
            atom *av = nullptr;
            // The atoms are read in place and not freed here, unlike the key list in show, which
            // has to go back through dictionary_freekeys.
            atomarray_getatoms((t_atomarray *)o, &n, &av);
            std::string s = "[";
            for (long i = 0; i < n; i++)
                s += (i ? "," : "") + show_atom(av + i);
            return s + "]";
        }
        return "<" + std::string(object_classname(o)->name) + ">";
    }
    default:
        return "?";
    }
}

// A compact picture of a dictionary: {key:value,...} in insertion order.
std::string show(t_dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::string s = "{";
    for (long i = 0; i < count; i++) {
        atom v;
        dictionary_getatom(d, keys[i], &v);
        s += (i ? "," : "") + std::string(keys[i]->name) + ":" + show_atom(&v);
    }
    dictionary_freekeys(d, count, keys);
    return s + "}";
}

// Gives "none" when no dictionary came back, which stays distinct from "{}" for an empty one. The
// return code and the error text are ignored; the buffer is passed so that a failure has somewhere
// to put its text other than the system log.
std::string parse_syntax(const char *text)
{
    t_dictionary *d = nullptr;
    char err[JSONREADER_ERRORSTRING_SIZE] = "";
    dictobj_dictionaryfromstring(&d, text, 0, err);
    if (!d)
        return "none";
    std::string s = show(d);
    object_free(d);
    return s;
}

TEST(DictSyntax, TextsBecomeDictionaries)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // A word before a colon is a key. One value is stored bare, several become an array and none
    // gives '*'. The colon need not stand alone: in "path : C:\dir\" the "C:" starts a new key,
    // which leaves path without a value. A negative integer is a number as the sole value but
    // stays text in "-5 1.5 7". In the last row the bytes ed a0 80 are not valid UTF-8, so each
    // becomes its own two-byte character, while the valid c3 a9 before them is kept.
    const Case cases[] = {
        {"a : 1 b : foo bar c : { d : 2.5 } e :", "{a:1,b:['foo','bar'],c:{d:2.5f},e:'*'}"},
        {"x : -5", "{x:-5}"},
        {"x : -5 1.5 7", "{x:['-5',1.5f,7]}"},
        {"x : 1.5", "{x:1.5f}"},
        {"x : .5 y : 3.", "{x:0.5f,y:3f}"},
        {"x : 1.5abc 2", "{x:['1.5abc',2]}"},
        {"name : \"hello world\" k : \"a : b\"", "{name:'hello world',k:'a : b'}"},
        {"a : { b : { c : 1 } } z : 2", "{a:{b:{c:1}},z:2}"},
        {"just words", "none"},
        {"", "none"},
        // Every string is escaped: backslashes, quotes and control characters
        // stay text instead of ending or breaking the JSON string.
        {"path : C:\\dir\\", "{path:'*',C:'\\dir\\'}"},
        {"p : \"C:\\dir\\\"", "{p:'C:\\dir\\'}"},
        {"\"k\\\" : v", "{k\\:'v'}"},
        {"t : \"tab\there\"", "{t:'tab\there'}"},
        {"x : }", "{x:'}'}"},
        {"x : \"\"", "{x:''}"},
        {"x : 007 y : 1 007 -00.5", "{x:7,y:[1,7,-0.5f]}"},
        {"a : { } b : 1", "{a:{},b:1}"},
        // Text that is not well-formed UTF-8 still gives a dictionary: the
        // stray byte is read as the character of its number.
        {"a\xa0 : 1", "{a\xc2\xa0:1}"},
        {"k : caf\xc3\xa9 \xed\xa0\x80", "{k:['caf\xc3\xa9','\xc3\xad\xc2\xa0\xc2\x80']}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_syntax(c.text), c.expected) << c.text;
}

TEST(DictSyntax, JsonTextLayout)
{
    long length = 0;
    char *json = nullptr;
    // The text is allocated by the call and belongs to the caller, who frees it with
    // sysmem_freeptr. The length leaves out the terminating zero.
    EXPECT_EQ(dictobj_jsonfromstring(&length, &json, "a : 1 b : x y"), 0);
    ASSERT_NE(json, nullptr);
    EXPECT_STREQ(json, "{\n\t\"a\" : 1,\n\t\"b\" : [ \t\"x\", \t\"y\" ]\n}\n");
    EXPECT_EQ(length, (long)strlen(json));
    sysmem_freeptr(json);
}

TEST(DictSyntax, DeepNestingStaysBounded)
{
    std::string text;
    for (int i = 0; i < 5000; i++)
        text += "k : { ";
    text += "v : 1";
    for (int i = 0; i < 5000; i++)
        text += " }";
    // Either outcome passes, a dictionary or null. The test is about the call coming back from
    // 5000 levels, and about object_free coping with whatever depth was built.
    t_dictionary *d = nullptr;
    char err[JSONREADER_ERRORSTRING_SIZE];
    dictobj_dictionaryfromstring(&d, text.c_str(), 0, err);
    if (d)
        object_free(d);
}

TEST(DictSyntax, FailureWithoutBufferGoesToTheSystemLog)
{
    kivtest::SystemLogCapture log;
    t_dictionary *d = nullptr;
    // With null for the error buffer the message goes to the system log, so the capture has to
    // exist before this call.
    EXPECT_NE(dictobj_dictionaryfromstring(&d, "no colon here", 0, nullptr), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(
        log.text().find("dict_dictionaryfromstring(): json parsing failed to produce dictionary"),
        std::string::npos);
    // A null result pointer has its own code, -2, even though the text itself is well formed.
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "a : 1", 0, nullptr), -2);
}

TEST(DictSyntax, FromMessageAtoms)
{
    struct Case {
        const char *atoms;
        const char *expected;
    };
    // A single quoted atom is read as a whole text, either JSON or dict syntax. A number in front
    // of the colon gives no dictionary.
    const Case cases[] = {
        {"a : 1 b : foo bar", "{a:1,b:['foo','bar']}"},
        {"1 : 2", "none"},
        {"\"{\\\"j\\\": 3}\"", "{j:3}"},
        {"\"k : 5\"", "{k:5}"},
    };
    for (const Case &c : cases) {
        Atoms a(c.atoms);
        t_dictionary *d = nullptr;
        dictobj_dictionaryfromatoms_extended(&d, gensym("parse"), a.count, a.atoms);
        EXPECT_EQ(d ? show(d) : "none", c.expected) << c.atoms;
        if (d)
            object_free(d);
    }
}

// The fixture owns the root dictionary. Whatever a path creates or a test appends below it goes
// away with it, so the tests free nothing themselves.
struct KeyPaths : ::testing::Test {
    t_dictionary *d = dictionary_new();
    ~KeyPaths() override { object_free(d); }
    long parse(const char *key, long create, t_dictionary **where, symbol **k, long *index)
    {
        atom a;
        atom_setsym(&a, gensym(key));
        return dictobj_key_parse(nullptr, d, &a, create, where, k, index);
    }
};

TEST_F(KeyPaths, MissingPartsFailOrAreMade)
{
    kivtest::ConsoleCapture console;
    t_dictionary *where = nullptr;
    symbol *k = nullptr;
    // The exact comparison below shows that the walk stops at the first missing part: a is
    // reported and b is not.
    EXPECT_EQ(parse("a::b::c", 0, &where, &k, nullptr), -1);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"no dictionary named a, cannot access values"}));
    // Creation makes a and b but leaves out c. The last part comes back as the key, together with
    // the dictionary that should hold it, and the append below puts the value there.
    EXPECT_EQ(parse("a::b::c", 1, &where, &k, nullptr), 0);
    EXPECT_EQ(k, gensym("c"));
    dictionary_appendlong(where, k, 7);
    EXPECT_EQ(show(d), "{a:{b:{c:7}}}");
}

TEST_F(KeyPaths, IndexSuffixAndArrayMembers)
{
    t_dictionary *where = nullptr;
    symbol *k = nullptr;
    long index = 0;
    // This succeeds although the dictionary has no x, because the last part of a path is split
    // into name and index without being looked up.
    ASSERT_EQ(parse("x[2]", 0, &where, &k, &index), 0);
    EXPECT_EQ(k, gensym("x"));
    EXPECT_EQ(index, 2);
    ASSERT_EQ(parse("plain", 0, &where, &k, &index), 0);
    // Without a suffix the index becomes -1, which also overwrites the 2 left by the call before.
    EXPECT_EQ(index, -1);

    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("deep"), 1);
    atom list[2];
    atom_setlong(list, 5);
    atom_setobj(list + 1, inner);
    dictionary_appendatoms(d, gensym("arr"), 2, list);
    // Member 1 is the inner dictionary, so the walk goes on into it. Member 0 is the integer 5,
    // which cannot be entered, and the same path through it fails.
    ASSERT_EQ(parse("arr[1]::deep", 0, &where, &k, nullptr), 0);
    EXPECT_EQ(where, inner);
    EXPECT_EQ(parse("arr[0]::deep", 0, &where, &k, nullptr), -1);

    atom f;
    atom_setfloat(&f, 1.5);
    EXPECT_EQ(dictobj_key_parse(nullptr, d, &f, 0, &where, &k, nullptr), -1);
}

TEST(NamedDictionaries, SharedByNameAndFreedWithTheLastReference)
{
    symbol *name = gensym("dictobj_test_shared");
    // Registering takes over the dictionary, so the returned pointer is the one to use from here
    // on. The references count up to three: this one, the retain and the second registration. Two
    // releases leave one, and the name is still found; the last release of d removes it.
    t_dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictobj_namefromptr(d), name);
    t_dictionary *again = dictobj_findregistered_retain(name);
    EXPECT_EQ(again, d);
    // A second dictionary under the held name is freed; the holder comes back.
    symbol *same = name;
    t_dictionary *other = dictobj_register(dictionary_new(), &same);
    EXPECT_EQ(other, d);
    dictobj_release(other);
    dictobj_release(again);
    EXPECT_EQ(object_findregistered(gensym("dictionary"), name), d);
    // The clone is a separate dictionary outside the name's count, so it is freed directly instead
    // of released.
    t_dictionary *copy = dictobj_findregistered_clone(name);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, d);
    object_free(copy);
    dictobj_release(d);
    EXPECT_EQ(object_findregistered(gensym("dictionary"), name), nullptr);
    EXPECT_EQ(dictobj_findregistered_retain(name), nullptr);
}

TEST(NamedDictionaries, UniqueNamesForAnonymousOnes)
{
    symbol *name = nullptr;
    // A null name asks for a generated one, which is written back through the pointer.
    t_dictionary *d = dictobj_register(dictionary_new(), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(strlen(name->name), 10u);
    EXPECT_EQ(name->name[0], 'u');
    dictobj_release(d);
}

TEST(NamedDictionaries, SendingByName)
{
    struct Src {
        object ob;
    };
    kivclass *k = class_new("dictobj_test.src", nullptr, nullptr, sizeof(Src), nullptr, 0, 0);
    object *src = object_alloc(k);
    outlet *o = (outlet *)outlet_new(src, nullptr);
    t_dictionary *d = dictionary_new();
    t_atomarray *arr = atomarray_new(0, nullptr);
    {
        ctltest::Capture cap;
        cap.watch(src, 0);
        atom a;
        atom_setobj(&a, d);
        // The dictionary was not registered before this. Sending it gives it a name, which is why
        // the lookup that follows succeeds.
        dictobj_outlet_atoms(o, 1, &a);
        symbol *name = dictobj_namefromptr(d);
        ASSERT_NE(name, nullptr);
        atom list[2];
        atom_setlong(list, 3);
        atom_setobj(list + 1, d);
        dictobj_outlet_atoms(o, 2, list);
        atom_setobj(&a, arr);
        dictobj_outlet_atoms(o, 1, &a);
        EXPECT_EQ(cap.take(),
                  (std::vector<std::string>{"dictionary " + std::string(name->name),
                                            "list 3 obj:dictionary:" + std::string(name->name),
                                            "<atomarray-object>"}));
        // The name stays with the dictionary until its owner frees it.
        EXPECT_EQ(object_findregistered(gensym("dictionary"), name), d);
        object_free(d);
        EXPECT_EQ(object_findregistered(gensym("dictionary"), name), nullptr);
    }
    object_free(arr);
    object_free(src);
}

TEST(NamedDictionaries, ToAtomsAndValidation)
{
    t_dictionary *d = nullptr;
    dictobj_dictionaryfromstring(&d, "a : 1 b : x y c : { d : 2 }", 0, nullptr);
    ASSERT_NE(d, nullptr);
    long count = 0;
    atom *atoms = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &count, &atoms), 0);
    // Braces become atoms of their own and an array is written out flat, so b gives "x y" with no
    // brackets.
    EXPECT_EQ(ctltest::describe("", count, atoms), " a : 1 b : x y c : { d : 2 }");
    sysmem_freeptr(atoms);

    struct Case {
        const char *schema;
        bool valid;
    };
    // A schema lists what must be present: * accepts any value, and keys it leaves out are not
    // checked. The array x y satisfies the shorter "b : x" but not the longer "b : x y z".
    const Case cases[] = {
        {"a : 1", true},      {"a : * c : *", true}, {"b : x", true},
        {"b : x y z", false}, {"a : 2", false},      {"missing : *", false},
    };
    for (const Case &c : cases) {
        t_dictionary *s = nullptr;
        dictobj_dictionaryfromstring(&s, c.schema, 0, nullptr);
        ASSERT_NE(s, nullptr) << c.schema;
        EXPECT_EQ(dictobj_validate(s, d), c.valid ? 1 : 0) << c.schema;
        object_free(s);
    }
    EXPECT_EQ(dictobj_validate(nullptr, d), 0);
    t_dictionary *empty = dictionary_new();
    count = 0;
    atoms = nullptr;
    // An empty dictionary is reported as a failure, not as zero atoms.
    EXPECT_EQ(dictobj_dictionarytoatoms(empty, &count, &atoms), -1);
    object_free(empty);
    object_free(d);
}

}  // namespace
