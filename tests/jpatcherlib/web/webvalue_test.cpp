// The bridge's values: atoms to values and back by the type rules, page JSON
// read with whole numbers as integers, nesting kept both ways, and JSON a
// hostile page sends (malformed, too deep) refused.

#include "jpatcherlib/web/web_support.h"
#include "jpatcherlib/web/webvalue.h"

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/jweb.h"
#include "kiv/stringobj.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The atoms a page's JSON array arrives as, as text.
std::string arrival(const std::string &json)
{
    WebValue list;
    if (!cefvalue_fromjson(json, list))
        return "refused";
    long count = 0;
    atom *atoms = nullptr;
    cefvalue_list_toatoms(list, &count, &atoms);
    std::string out;
    for (long i = 0; i < count; ++i) {
        out += (i ? " " : "") + webtest::atom_text(atoms[i]);
        // Opens one level of nesting: "[1, [2, 3]]" becomes "1 <atomarray>(2 3)", while an array
        // inside the inner one would show just its class name.
        if (atoms[i].type == ATOM_OBJ &&
            object_classname_compare(atoms[i].value.obj, gensym("atomarray"))) {
            long n = 0;
            atom *inner = nullptr;
            // Points at the atoms the atomarray holds, so it is read here and not freed.
            atomarray_getatoms((t_atomarray *)atoms[i].value.obj, &n, &inner);
            out += "(";
            for (long k = 0; k < n; ++k)
                out += (k ? " " : "") + webtest::atom_text(inner[k]);
            out += ")";
        }
    }
    // Two steps: the first lets go of what the atoms refer to, the second frees the block that
    // holds them. The text must be built before either.
    cefvalue_freeatoms(count, atoms);
    sysmem_freeptr(atoms);
    return out;
}

TEST(WebValue, PageValuesArriveAsAtoms)
{
    // 4294967296 does not fit in 32 bits and arrives as a float, and -0.0 keeps its sign. The
    // escaped surrogate pair joins into one four-byte UTF-8 character, while half a pair, a raw
    // line break in a string and text after the array are refused.
    struct Case {
        const char *json;
        std::string atoms;
    } cases[] = {
        {"[2.5, 3, true, false]", "2.5 3 1 0"},
        {"[1, [2, 3]]", "1 <atomarray>(2 3)"},
        {"[null, \"a b\"]", "<none> 'a b'"},
        {"[4294967296, -0.0, 1e3]", "4.29497e+09 -0 1000"},
        {"[\"\\u00e9\\ud83d\\ude00\"]", "'\xc3\xa9\xf0\x9f\x98\x80'"},
        {"[{}]", "<dictionary>"},
        {"[[]]", "<atomarray>()"},
        {"[1,]", "refused"},
        {"[\"\\ud800\"]", "refused"},
        {"[01x]", "refused"},
        {"[1] 2", "refused"},
        {"[\"a\nb\"]", "refused"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arrival(c.json), c.atoms) << c.json;
}

TEST(WebValue, NestingIsBounded)
{
    const int allowed = cefvalue_max_depth;
    WebValue v;
    EXPECT_TRUE(cefvalue_fromjson(std::string(allowed, '[') + std::string(allowed, ']'), v));
    EXPECT_FALSE(
        cefvalue_fromjson(std::string(allowed + 2, '[') + std::string(allowed + 2, ']'), v));
    // Input this deep must come back as a refusal. A parser that went one call deeper for each
    // bracket without a limit could run out of stack.
    EXPECT_FALSE(cefvalue_fromjson(std::string(100000, '['), v));
}

TEST(WebValue, AtomsBecomeValuesByTheirType)
{
    t_dictionary *inner = dictionary_new();
    dictionary_appendlong(inner, gensym("k"), 7);
    atom list_atoms[2];
    atom_setlong(list_atoms, 8);
    atom_setsym(list_atoms + 1, gensym("s"));
    t_atomarray *array = atomarray_new(2, list_atoms);
    t_string *text = string_new("text here");

    atom atoms[6];
    // This is 2 to the power 32 plus 1. The value side holds 32-bit integers, so the low half is
    // kept and the list shows 1.
    atom_setlong(atoms, 4294967297LL);
    atom_setfloat(atoms + 1, 0.25);
    atom_setobj(atoms + 2, text);
    atom_setobj(atoms + 3, array);
    atom_setobj(atoms + 4, inner);
    object *other = object_alloc(webtest::recorder_class());
    atom_setobj(atoms + 5, other);  // not an object of a listed class: nothing stored
    WebValue list = WebValue::make_list();
    // Filling starts at index 1, so index 0 was never set and reads as null. The unlisted object
    // at the end also reads as null, which leaves the other entries in their places.
    cefvalue_fromatoms(6, atoms, list, 1);
    EXPECT_EQ(cefvalue_tojson(list), "[null,1,0.25,\"text here\",[8,\"s\"],{\"k\":7},null]");
    // The list took no ownership of the objects it was filled from, so the test frees each of them
    // itself.
    object_free(other);
    object_free(text);
    object_free(array);
    object_free(inner);
}

TEST(WebValue, DictionariesKeepNestingAndDropUnlistedObjects)
{
    WebValue page;
    ASSERT_TRUE(cefvalue_fromjson(
        "{\"a\": {\"b\": [1, {\"c\": \"d\"}]}, \"f\": {}, \"n\": null, \"x\": 1.5}", page));
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("old"), 1);
    // The target is emptied before it is filled, so "old" does not survive beside the page's
    // entries.
    cefvalue_dict_todictionary(page, d);
    EXPECT_FALSE(dictionary_hasentry(d, gensym("old")));

    WebValue back;
    cefvalue_dictionary_todict(d, back);
    // null arrives as an empty atom, which has no value form on the way back.
    EXPECT_EQ(cefvalue_tojson(back), "{\"a\":{\"b\":[1,{\"c\":\"d\"}]},\"f\":{},\"x\":1.5}");

    t_dictionary *other = dictionary_new();
    dictionary_appendobject(other, gensym("patcher"), object_alloc(webtest::recorder_class()));
    dictionary_appendsym(other, gensym("keep"), gensym("yes"));
    WebValue out;
    cefvalue_dictionary_todict(other, out);
    // In a dictionary an unlisted object loses its key as well, unlike in a list, where its place
    // stays as null.
    EXPECT_EQ(cefvalue_tojson(out), "{\"keep\":\"yes\"}");
    object_free(other);
    object_free(d);
}

// The handle form a C caller holds: a page's array through a list value into
// atoms, atoms through a list value to the page, and single entries both
// ways, with undefined and null storing nothing.
TEST(WebValue, HandlesCarryValuesBetweenPagesAndAtoms)
{
    // A page value that is not an array leaves the list empty, so the object in the last case
    // gives the same result as "[]".
    struct Case {
        const char *page;
        std::string atoms;
    } cases[] = {
        {"[2.5, 3, true, \"s\"]", "2.5 3 1 's'"},
        {"[1, [2, 3]]", "1 <atomarray>"},
        {"[null, {\"f\": {}}]", "<none> <dictionary>"},
        {"[]", ""},
        {"{\"not\": \"an array\"}", ""},
    };
    for (const Case &c : cases) {
        t_cefv8value *script = cefv8value_newfromjson(c.page);
        ASSERT_NE(script, nullptr) << c.page;
        t_cefvalue *list = cefvalue_newlist();
        cefvalue_v8array_tolist(script, list);
        // Starts at -1 so that the 0 expected for an empty list must really have been written by
        // the call.
        long count = -1;
        atom *atoms = nullptr;
        cefvalue_list_toatoms(list, &count, &atoms);
        EXPECT_EQ(count, cefvalue_getsize(list));
        std::string text;
        for (long i = 0; i < count; ++i)
            text += (i ? " " : "") + webtest::atom_text(atoms[i]);
        EXPECT_EQ(text, c.atoms) << c.page;
        cefvalue_freeatoms(count, atoms);
        sysmem_freeptr(atoms);
        cefvalue_free(list);
        cefv8value_free(script);
    }

    atom out[3];
    atom_setlong(out, 4294967297LL);
    atom_setfloat(out + 1, 0.5);
    atom_setsym(out + 2, gensym("x"));
    t_cefvalue *list = cefvalue_newlist();
    cefvalue_fromatoms(3, out, list, 1);
    t_cefv8value *array = cefv8value_newfromjson("[]");
    cefvalue_list_tov8array(array, list);
    char *json = cefv8value_tojsontext(array);
    EXPECT_STREQ(json, "[null,1,0.5,\"x\"]");
    sysmem_freeptr(json);
    // Index 1 is the first atom, as the filling above started there. The entry comes back as a
    // handle of its own, freed apart from the list.
    t_cefv8value *second = cefvalue_listentry_tov8(list, 1);
    json = cefv8value_tojsontext(second);
    EXPECT_STREQ(json, "1");
    sysmem_freeptr(json);
    cefv8value_free(second);
    second = cefvalue_listentry_tov8(list, 9);  // no such element: null
    json = cefv8value_tojsontext(second);
    EXPECT_STREQ(json, "null");
    sysmem_freeptr(json);
    cefv8value_free(second);

    t_cefvalue *dict = cefvalue_newdictionary();
    t_cefv8value *undefined = cefv8value_newfromjson("null");
    t_cefv8value *number = cefv8value_newfromjson("7");
    cefvalue_dictentry_fromv8(dict, "gone", undefined);
    cefvalue_dictentry_fromv8(dict, "n", number);
    // Two entries were offered and one is counted: the null one stored nothing, not even its key.
    EXPECT_EQ(cefvalue_getsize(dict), 1);
    atom a;
    cefvalue_dictentry_toatom(dict, "n", &a);
    EXPECT_EQ(webtest::atom_text(a), "7");
    t_cefv8value *object = cefv8value_newfromjson("{}");
    cefvalue_dict_tov8object(object, dict);
    // Going to the page, a missing key is written out as null. This differs from the other
    // direction, where a null leaves no entry at all.
    cefvalue_dictentry_tov8(dict, "missing", object);
    json = cefv8value_tojsontext(object);
    EXPECT_STREQ(json, "{\"n\":7,\"missing\":null}");
    sysmem_freeptr(json);
    EXPECT_EQ(cefvalue_newfromjson("{bad"), nullptr);
    // The handles held in "second" were freed right after use, so they must not be freed again
    // here.
    for (t_cefv8value *v : {array, undefined, number, object})
        cefv8value_free(v);
    cefvalue_free(dict);
    cefvalue_free(list);
}

}  // namespace
