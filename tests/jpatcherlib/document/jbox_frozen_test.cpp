// Boxes inside a patcher with arguments show the replaced values and save
// what the user wrote; frozen, instance and attribute-of-attribute values go
// through the box dictionary and back; older documents receive the class's
// legacy defaults.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/hashtab.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivtest;

namespace {

// The JSON text without layout (no text here holds blanks).
std::string compact(const std::string &json)
{
    // Blanks inside quoted strings go too, so a saved text of "print #2 #1" comes out as
    // "print#2#1"; an expected string compared with the result has to be written without any.
    std::string out;
    for (char ch : json)
        if (ch != ' ' && ch != '\t' && ch != '\n')
            out += ch;
    return out;
}

// A patcher with the arguments given, holding one box.
object *patcher_with(const char *arguments, const std::string &box)
{
    // Both parameters are spliced in as raw JSON, so arguments may be a list or a dictionary, and
    // box must be one complete object.
    std::string text = std::string(R"({"arguments":)") + arguments + R"(,"boxes":[{"box":)" + box +
                       "}],\"lines\":[]}";
    t_dictionary *d = dictionary_fromjson(text.c_str());
    EXPECT_NE(d, nullptr) << text;
    object *p = jpatcher_new_fromdictionary(d);
    // The document's dictionary is gone before the caller sees the patcher. Whatever a test reads
    // or saves afterwards must therefore be held by the patcher and its box, not by the loaded
    // text. The caller owns the returned patcher.
    object_free(d);
    return p;
}

// Saves the box into a fresh dictionary and returns that as compacted text. Every call is a new
// save, so two calls around a change show its effect on what is written.
std::string box_json(object *box)
{
    t_dictionary *d = dictionary_new();
    jbox_appendtodictionary((t_jbox *)box, d);
    std::string text = compact(json_text(d));
    object_free(d);
    return text;
}

// Owns the patcher and frees it at the end of the scope, also when an ASSERT leaves the test
// early. Copying is deleted because two owners would free the same object. The box from first() is
// borrowed and must not outlive this.
struct Patcher {
    object *p;
    explicit Patcher(object *made) : p(made) {}
    ~Patcher()
    {
        if (p)
            object_free(p);
    }
    Patcher(const Patcher &) = delete;
    Patcher &operator=(const Patcher &) = delete;
    object *first() const { return jpatcher_get_firstobject(p); }
};

class FrozenTest : public ::testing::Test
{
protected:
    // Runs before each test, since the documents name box classes that have to be registered
    // before a patcher is built from them.
    void SetUp() override { register_test_boxes(); }
};

TEST_F(FrozenTest, ObjectBoxTextShowsArgumentsAndSavesWhatWasWritten)
{
    ConsoleCapture console;
    // Argument 0 is the document's own; "#1" is the first given.
    Patcher doc(patcher_with(R"(["abs",5,"osc"])",
                             R"({"kivclass":"newobj","id":"obj-1","text":"print #2 #1"})"));
    ASSERT_NE(doc.first(), nullptr);
    // Counting from 0 in ["abs",5,"osc"], "#2" picks "osc" and "#1" picks 5, so "print #2 #1" is
    // shown as "print osc 5".
    EXPECT_STREQ(jbox_get_text(doc.first()), "print osc 5");
    EXPECT_FALSE(jbox_get_bogus(doc.first()));
    EXPECT_NE(box_json(doc.first()).find(R"("text":"print#2#1")"), std::string::npos)
        << box_json(doc.first());
    // The switch sits on the patcher, not the box, and takes effect at the next save without
    // reloading: the same box now writes its shown text in place of the placeholders.
    object_attr_setchar(doc.p, gensym("save_frozen_text"), 0);
    EXPECT_NE(box_json(doc.first()).find(R"("text":"printosc5")"), std::string::npos)
        << box_json(doc.first());
}

TEST_F(FrozenTest, TextWithoutArgumentsOrPlaceholdersKeepsNoFrozenText)
{
    ConsoleCapture console;
    // "[]" gives nothing to replace with, and "[3]" gives only argument 0 for a text that has no
    // placeholder. In both cases nothing was replaced, so the box must not carry a "frozen_text"
    // attribute.
    for (const char *args : {"[]", "[3]"}) {
        SCOPED_TRACE(args);
        Patcher doc(
            patcher_with(args, R"({"kivclass":"newobj","id":"obj-1","text":"print here"})"));
        EXPECT_STREQ(jbox_get_text(doc.first()), "print here");
        EXPECT_EQ(object_attr_get(doc.first(), gensym("frozen_text")), nullptr);
    }
}

TEST_F(FrozenTest, EntriesFromArgumentsAreAutoFrozenAndSaveUnreplaced)
{
    Patcher doc(patcher_with("[0,7]", R"({"kivclass":"kivtest.node","id":"obj-1","value":"#1"})"));
    ASSERT_NE(doc.first(), nullptr);
    // The entry is the string "#1" in the document, yet the attribute reads as the number 7:
    // replacement happens before the value reaches the box.
    EXPECT_EQ(object_attr_getlong(doc.first(), gensym("value")), 7);
    std::string saved = box_json(doc.first());
    EXPECT_NE(saved.find(R"("value":"#1")"), std::string::npos) << saved;
    // An entry frozen through an argument keeps its placeholder in the save but is not listed,
    // unlike one the user froze, which the save names in this list.
    EXPECT_EQ(saved.find("frozen_box_attributes"), std::string::npos) << saved;

    // A placeholder anywhere in a list is found.
    Patcher rect(patcher_with(
        "[0,7]",
        R"({"kivclass":"kivtest.node","id":"obj-1","patching_rect":[10.0,"#1",40.0,22.0]})"));
    ASSERT_NE(rect.first(), nullptr);
    t_rect r{};
    jbox_getrect(rect.first(), gensym("patching_rect"), &r);
    // The placeholder is the second of the four numbers, so 7 lands in y while its neighbours are
    // plain values.
    EXPECT_EQ(r.y, 7.0);
    saved = box_json(rect.first());
    EXPECT_NE(saved.find(R"("#1")"), std::string::npos) << saved;
}

TEST_F(FrozenTest, UserFrozenAttributesKeepTheirValueAndAreListed)
{
    Patcher doc(patcher_with(
        "[]",
        R"({"kivclass":"kivtest.node","id":"obj-1","value":3,"frozen_box_attributes":["value"]})"));
    ASSERT_NE(doc.first(), nullptr);
    // Changes the live value from 3 to 9 after loading. The save must still write 3, because a
    // frozen attribute is saved at its frozen value and not at its current one.
    object_attr_setlong(doc.first(), gensym("value"), 9);
    std::string saved = box_json(doc.first());
    EXPECT_NE(saved.find(R"("value":3)"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"("frozen_box_attributes":["value"])"), std::string::npos) << saved;

    // The written dictionary makes a box that writes the same again.
    Patcher again(patcher_with("[]", saved));
    // Compares the whole text, so the order of the entries has to survive the second load and save
    // as well as their values.
    EXPECT_EQ(box_json(again.first()), saved);
}

TEST_F(FrozenTest, InstanceAttributesRoundTrip)
{
    const std::string box =
        R"({"kivclass":"kivtest.node","id":"obj-1","instance_attributes":{"extra":[1,2]}})";
    Patcher doc(patcher_with("[]", box));
    ASSERT_NE(doc.first(), nullptr);
    long n = 0;
    atom *v = nullptr;
    // Starting from a count of 0 and a null pointer, the call supplies the memory for the values,
    // which the test then has to free with sysmem_freeptr.
    ASSERT_EQ(object_attr_getvalueof(doc.first(), gensym("extra"), &n, &v), 0);
    EXPECT_EQ(n, 2);
    sysmem_freeptr(v);
    // The attribute goes back inside "instance_attributes" rather than beside the box's ordinary
    // entries, so that the next load creates it again.
    EXPECT_NE(box_json(doc.first()).find(R"("instance_attributes":{"extra":[1,2]})"),
              std::string::npos)
        << box_json(doc.first());
}

TEST_F(FrozenTest, AnInstanceAttributeHoldingADictionaryIsNotKept)
{
    // The document's dictionaries are freed once it is read: an attribute
    // keeping one would be written from freed memory at the next save.
    const std::string box = R"({"kivclass":"kivtest.node","id":"obj-1",)"
                            R"("instance_attributes":{"nested":{"label":"e"},"extra":[1]}})";
    Patcher doc(patcher_with("[]", box));
    ASSERT_NE(doc.first(), nullptr);
    EXPECT_EQ(object_attr_get(doc.first(), gensym("nested")), nullptr);
    // Only the entry with the dictionary is dropped. Its neighbour "extra" is still created and
    // saved, so one unusable entry does not cost the box the others.
    EXPECT_NE(object_attr_get(doc.first(), gensym("extra")), nullptr);
    EXPECT_NE(box_json(doc.first()).find(R"("instance_attributes":{"extra":[1]})"),
              std::string::npos)
        << box_json(doc.first());
}

TEST_F(FrozenTest, SavedAttributeAttributesApplyAtReady)
{
    Patcher doc(patcher_with(
        "[]",
        R"({"kivclass":"kivtest.node","id":"obj-1","saved_attribute_attributes":{"value":{"label":"Level"}}})"));
    ASSERT_NE(doc.first(), nullptr);
    long n = 0;
    atom *v = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(doc.first(), gensym("value"), gensym("label"), &n, &v),
              0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(v), gensym("Level"));
    sysmem_freeptr(v);
    // Written back at their current values.
    atom gain;
    // Replaces the loaded "Level" on the live attribute. Finding "Gain" in the save shows that the
    // value is read from the attribute at that moment, not repeated from the document.
    atom_setsym(&gain, gensym("Gain"));
    object_attr_attr_setvalueof(doc.first(), gensym("value"), gensym("label"), 1, &gain);
    EXPECT_NE(
        box_json(doc.first()).find(R"("saved_attribute_attributes":{"value":{"label":"Gain"}})"),
        std::string::npos)
        << box_json(doc.first());
}

// A nested array or dictionary among an attribute's attributes was set on
// the attribute and written back after the document had freed it.
TEST_F(FrozenTest, SavedAttributeAttributesHoldingANestedValueAreLeftOut)
{
    // One case nests an array inside a list, the other gives a dictionary as the value itself.
    // Either way "units" is left off while "label" beside it is kept.
    for (const char *nested : {"[1,[2]]", R"({"x":1})"}) {
        SCOPED_TRACE(nested);
        Patcher doc(patcher_with(
            "[]", std::string(R"({"kivclass":"kivtest.node","id":"obj-1",)") +
                      R"("saved_attribute_attributes":{"value":{"label":"Level","units":)" +
                      nested + "}}}"));
        ASSERT_NE(doc.first(), nullptr);
        EXPECT_EQ(object_attr_attr_get(doc.first(), gensym("value"), gensym("units")), nullptr);
        EXPECT_NE(box_json(doc.first()).find(R"("label":"Level")"), std::string::npos)
            << box_json(doc.first());
    }
}

// Sub-patchers are given the patcher's arguments: a nested array or
// dictionary among them was handed to each, which freed it under the
// document.
TEST_F(FrozenTest, ArgumentsHoldingANestedValueAreIgnored)
{
    // The first case is a list with a nested array in it, where even the plain 1 is ignored; the
    // second is a dictionary in place of the list. Both leave the patcher with zero arguments.
    for (const char *arguments : {"[1,[2,3]]", R"({"a":1})"}) {
        SCOPED_TRACE(arguments);
        Patcher doc(patcher_with(
            arguments,
            R"({"kivclass":"newobj","id":"obj-1","text":"p","patcher":{"boxes":[],"lines":[]}})"));
        ASSERT_NE(doc.p, nullptr);
        // Starts at -1 so that a call which never writes the count cannot pass for the expected 0.
        long n = -1;
        atom *v = nullptr;
        ASSERT_EQ(object_attr_getvalueof(doc.p, gensym("arguments"), &n, &v), 0);
        EXPECT_EQ(n, 0);
        sysmem_freeptr(v);
        EXPECT_NE(write_document(doc.p).find("\"boxes\""), std::string::npos);
    }
}

// The entries "replaced_args" gives back were the atoms of that dictionary,
// freed as the entries were put back.
TEST_F(FrozenTest, ReplacedArgumentsHoldingNestedValuesComeBackWhole)
{
    Patcher doc(patcher_with("[]", R"({"kivclass":"kivtest.node","id":"obj-1"})"));
    // Unlike patcher_with, this test keeps the dictionary after the box is made, because what is
    // checked is the state in which jpatcher_newobject leaves it.
    t_dictionary *d =
        dictionary_fromjson(R"({"box":{"kivclass":"kivtest.node","id":"obj-2",)"
                            R"("replaced_args":{"list":[1,[2,3]],"shape":{"a":1}}}})");
    ASSERT_NE(d, nullptr);
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(doc.p, gensym("newobject"), 1, &arg, &rv);
    ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
    object *box = nullptr;
    // Despite its name, box is the inner dictionary here, not the new box. It belongs to d, so its
    // text has to be taken before d is freed.
    ASSERT_EQ(dictionary_getdictionary(d, gensym("box"), &box), 0);
    const std::string text = compact(json_text((t_dictionary *)box));
    EXPECT_NE(text.find(R"("list":[1,[2,3]])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"a":1})"), std::string::npos) << text;
    // The entries "list" and "shape" move up into the box's dictionary and the "replaced_args"
    // wrapper disappears.
    EXPECT_EQ(text.find("replaced_args"), std::string::npos) << text;
    object_free(d);
}

TEST_F(FrozenTest, LegacyDefaultsFillOnlyOlderDictionaries)
{
    kivclass *c = node_class_named("kivtest.legacy");
    class_attr_addattr_parse(c, gensym("value"), "legacydefault", gensym("long"), 0, "5");
    // Built once and never freed: the class is given this pointer and outlives the test, so a
    // table local to the test would leave it dangling.
    static t_hashtab *table = [] {
        t_hashtab *t = hashtab_new(0);
        hashtab_storesym(t, gensym("value"), gensym("value"));
        return t;
    }();
    // Stores the table only when the class has none, so running the test again in one process does
    // not store it twice.
    if (!class_extra_lookup(c, gensym("legacydefaults")))
        class_extra_store(c, gensym("legacydefaults"), (object *)table);

    Patcher doc(patcher_with("[]", R"({"kivclass":"kivtest.legacy","id":"obj-1"})"));
    t_jbox *b = (t_jbox *)doc.first();
    ASSERT_NE(b, nullptr);
    // The third case shows that a document with "modernui" set to 1 gets no defaults even when
    // flags is 1, which filled the same dictionary in the case before it.
    struct Case {
        const char *dict;
        long flags;
        const char *pd;  // the document being loaded, or null
        bool filled;
    } cases[] = {
        {R"({"text":"x"})", 0, nullptr, false},  // nothing marks it legacy
        {R"({"text":"x"})", 1, nullptr, true},   // forced
        {R"({"text":"x"})", 1, R"({"appversion":{"modernui":1}})", false},
        {R"({"value":2})", 0, nullptr, false},  // the entry it has stays
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.dict);
        t_dictionary *d = dictionary_fromjson(k.dict);
        t_dictionary *pd = k.pd ? dictionary_fromjson(k.pd) : nullptr;
        // "#PD" is a symbol shared by the whole process. Its old value is put back straight after
        // the call, before pd is freed, so that neither the next case nor another test finds a
        // stale dictionary there.
        object *saved = gensym("#PD")->thing;
        gensym("#PD")->thing = (object *)pd;
        jbox_processlegacydefaults(b, d, k.flags);
        gensym("#PD")->thing = saved;
        // Differs from the default 5, so an entry that was never added does not count as filled.
        // In the last case the value read is the entry's own 2.
        int64_t value = -1;
        dictionary_getlong(d, gensym("value"), &value);
        if (k.filled)
            EXPECT_EQ(value, 5);
        else
            EXPECT_NE(value, 5);
        object_free(d);
        if (pd)
            object_free(pd);
    }
}

}  // namespace
