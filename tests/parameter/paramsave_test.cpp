// Parameter settings through their document: a parameter box saves its
// settings as they stand under "saved_attribute_attributes"/"valueof", an
// untouched file saves the settings it was read from, a changed file reads
// back to the same bytes on a second save, and a saved file opens with its
// settings and initial values in place before the first loadbang output.

#include "parameter/hub_fixture.h"

#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/temp_tree.h"

#include "kiv/atomtext.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jpatcher_save.h"
#include "kiv/json.h"

namespace {

using namespace hubtest;
using kivtest::TempTree;

// Three sliders and a number box in parameter mode (the last slider's
// settings name only the parameter); the second slider opens at its initial
// value 64, and a loadbang makes it print its value.
std::string fixture()
{
    return kivtest::read_text(std::string(KIV_TEST_DATA) + "/parameters/settings.kivpat");
}

struct Document {
    t_dictionary *d;
    explicit Document(const std::string &text) : d(dictionary_fromjson(text.c_str()))
    {
        EXPECT_NE(d, nullptr);
    }
    ~Document()
    {
        if (d)
            object_free(d);
    }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    t_dictionary *patcher() const
    {
        object *p = nullptr;
        if (d)
            dictionary_getdictionary(d, S("patcher"), &p);
        return (t_dictionary *)p;
    }
    // An entry of the patcher, or of the box with that id, as compact JSON;
    // "none" when it is missing.
    std::string entry(const char *key, const char *id = nullptr) const
    {
        t_dictionary *from = patcher();
        if (from && id) {
            from = nullptr;
            long n = 0;
            atom *boxes = nullptr;
            dictionary_getatoms(patcher(), S("boxes"), &n, &boxes);
            for (long i = 0; i < n; i++) {
                object *wrap = (object *)atom_getobj(boxes + i), *box = nullptr;
                dictionary_getdictionary((t_dictionary *)wrap, S("box"), &box);
                symbol *boxid = nullptr;
                if (box && dictionary_getsym((t_dictionary *)box, S("id"), &boxid) == 0 &&
                    boxid == S(id))
                    from = (t_dictionary *)box;
            }
        }
        object *found = nullptr;
        if (!from || dictionary_getdictionary(from, S(key), &found) || !found)
            return "none";
        return kivtest::compact((t_dictionary *)found);
    }
};

object *owner(object *patcher, const char *id)
{
    object *box = jpatcher_getboxfromid(patcher, S(id));
    EXPECT_NE(box, nullptr) << id;
    return box ? jbox_get_object(box) : nullptr;
}

object *param_of(object *patcher, const char *id)
{
    object *p = nullptr;
    if (object *o = owner(patcher, id))
        object_obex_lookup(o, S("_parameter"), &p);
    EXPECT_NE(p, nullptr) << id;
    return p;
}

double value_of(object *patcher, const char *id)
{
    long n = 0;
    atom *av = nullptr;
    object_method(owner(patcher, id), S("getvalueof"), &n, &av);
    double v = av && n > 0 ? atom_getfloat(av) : -1;
    if (av)
        sysmem_freeptr(av);
    return v;
}

// Sets an owner's inspector entry for a setting, as the inspector does.
void set_setting(object *patcher, const char *id, const char *setting, const char *text)
{
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(atom_setparse(&n, &av, text), 0);
    EXPECT_EQ(object_attr_setvalueof(owner(patcher, id), S(setting), n, av), 0) << setting;
    sysmem_freeptr(av);
}

void send_float(object *patcher, const char *id, double f)
{
    atom a;
    atom_setfloat(&a, f);
    object_method_typed(owner(patcher, id), S("float"), 1, &a, nullptr);
}

std::string save(object *patcher, const TempTree &tree, const char *name)
{
    EXPECT_EQ(jpatcher_saveto(patcher, nullptr, name, tree.id(), 0), 0);
    return kivtest::read_text((tree.root / name).string());
}

struct Opened {
    object *p;
    Opened(const char *name, const TempTree &tree) : p(fileload(name, tree.id()))
    {
        EXPECT_NE(p, nullptr) << name;
        sched_dequeue();
    }
    ~Opened()
    {
        if (p)
            object_free(p);
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
};

const char *const kParameterBoxes[] = {"obj-1", "obj-2", "obj-3", "obj-6"};

TEST(ParamSave, AnUntouchedFileSavesTheSettingsItWasReadFrom)
{
    TempTree tree;
    tree.file("settings.kivpat", fixture());
    Opened doc("settings.kivpat", tree);
    ASSERT_NE(doc.p, nullptr);
    // Values are not settings: sending them leaves the file as it was.
    send_float(doc.p, "obj-1", 12.5);
    send_float(doc.p, "obj-3", 0.25);
    sched_dequeue();

    const Document given(fixture());
    const Document saved(save(doc.p, tree, "untouched.kivpat"));
    for (const char *id : kParameterBoxes)
        EXPECT_EQ(saved.entry("saved_attribute_attributes", id),
                  given.entry("saved_attribute_attributes", id))
            << id;

    // A setting changed and changed back is no change either.
    set_setting(doc.p, "obj-3", "_parameter_unitstyle", "1");
    EXPECT_NE(
        Document(save(doc.p, tree, "changed.kivpat")).entry("saved_attribute_attributes", "obj-3"),
        given.entry("saved_attribute_attributes", "obj-3"));
    set_setting(doc.p, "obj-3", "_parameter_unitstyle", "4");
    EXPECT_EQ(
        Document(save(doc.p, tree, "back.kivpat")).entry("saved_attribute_attributes", "obj-3"),
        given.entry("saved_attribute_attributes", "obj-3"));
}

TEST(ParamSave, ChangedSettingsAreSavedAndReadBackToTheSameBytes)
{
    TempTree tree;
    tree.file("settings.kivpat", fixture());
    std::string first;
    {
        Opened doc("settings.kivpat", tree);
        ASSERT_NE(doc.p, nullptr);
        set_setting(doc.p, "obj-1", "_parameter_longname", "brightness");
        set_setting(doc.p, "obj-1", "_parameter_range", "0. 50.");
        set_setting(doc.p, "obj-1", "_parameter_unitstyle", "5");
        set_setting(doc.p, "obj-1", "_parameter_initial", "25.");
        set_setting(doc.p, "obj-1", "_parameter_initial_enable", "1");
        set_setting(doc.p, "obj-3", "_parameter_exponent", "2.");
        send_float(doc.p, "obj-1", 33);
        send_float(doc.p, "obj-3", 2.5);
        sched_dequeue();
        first = save(doc.p, tree, "changed.kivpat");
    }
    const Document saved(first);
    // Every saved setting that is not at its default, in the inspector's
    // order; the initial value stays a list.
    EXPECT_EQ(saved.entry("saved_attribute_attributes", "obj-1"),
              R"({"valueof":{"parameter_longname":"brightness","parameter_shortname":"cut",)"
              R"("parameter_type":0,"parameter_mmax":50.0,"parameter_initial_enable":1,)"
              R"("parameter_initial":[25.0],"parameter_unitstyle":5}})");
    EXPECT_EQ(saved.entry("saved_attribute_attributes", "obj-3"),
              R"({"valueof":{"parameter_longname":"gain","parameter_shortname":"gain",)"
              R"("parameter_type":0,"parameter_unitstyle":4,"parameter_exponent":2.0}})");
    EXPECT_EQ(saved.entry("saved_attribute_attributes", "obj-2"),
              Document(fixture()).entry("saved_attribute_attributes", "obj-2"));
    const std::string params = saved.entry("parameters");
    EXPECT_NE(params.find(R"("obj-1":["brightness","cut",0])"), std::string::npos) << params;

    Opened again("changed.kivpat", tree);
    ASSERT_NE(again.p, nullptr);
    object *p = param_of(again.p, "obj-1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(longname(p), "brightness");
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmin")), 0.0);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 50.0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_unitstyle")), 5);
    EXPECT_EQ(object_attr_getfloat(param_of(again.p, "obj-3"), S("parameter_exponent")), 2.0);
    // The initial value is restored where it is enabled; a value without
    // one is not kept by the file.
    EXPECT_EQ(value_of(again.p, "obj-1"), 25.0);
    EXPECT_EQ(value_of(again.p, "obj-2"), 64.0);
    EXPECT_EQ(value_of(again.p, "obj-3"), 0.0);

    const std::string second = save(again.p, tree, "again.kivpat");
    EXPECT_EQ(Document(second).entry("parameters"), params);
    for (const char *id : kParameterBoxes)
        EXPECT_EQ(Document(second).entry("saved_attribute_attributes", id),
                  saved.entry("saved_attribute_attributes", id))
            << id;
    EXPECT_EQ(second, first);
}

// The lines the print box showed, with the name it shows beside them.
std::vector<std::string> printed(const kivtest::ConsoleCapture &console)
{
    std::vector<std::string> out;
    for (const kivtest::ConsoleLine &line : console.lines())
        if (line.source == "seen")
            out.push_back(line.source + " " + line.text);
    return out;
}

TEST(ParamSave, ASavedInitialValueIsInPlaceBeforeTheFirstLoadbangOutput)
{
    TempTree tree;
    tree.file("settings.kivpat", fixture());
    {
        kivtest::ConsoleCapture console;
        Opened doc("settings.kivpat", tree);
        ASSERT_NE(doc.p, nullptr);
        // Restoring the initial value sends it, and so does the loadbang's
        // bang after it: no output shows the value the slider was made with.
        EXPECT_EQ(printed(console), (std::vector<std::string>{"seen 64", "seen 64"}));
        set_setting(doc.p, "obj-2", "_parameter_initial", "90");
        save(doc.p, tree, "initial.kivpat");
    }
    kivtest::ConsoleCapture console;
    Opened again("initial.kivpat", tree);
    ASSERT_NE(again.p, nullptr);
    EXPECT_EQ(printed(console), (std::vector<std::string>{"seen 90", "seen 90"}));
}

// A box made in the editor has no loaded form: switching parameter mode on
// and naming the parameter is what it saves.
TEST_F(HubFixture, AParameterBoxMadeInTheEditorSavesItsSettings)
{
    object *box = kivtest::make_box(
        patcher, R"({"kivclass":"slider","id":"obj-7","patching_rect":[0,0,20,100]})");
    ASSERT_NE(box, nullptr);
    object *o = jbox_get_object(box);
    auto saved = [&] {
        t_dictionary *d = dictionary_new();
        jbox_appendtodictionary((t_jbox *)box, d);
        object *saa = nullptr;
        dictionary_getdictionary(d, S("saved_attribute_attributes"), &saa);
        std::string text = saa ? kivtest::compact((t_dictionary *)saa) : "none";
        object_free(d);
        return text;
    };
    EXPECT_EQ(saved(), "none");
    object_attr_setlong(o, S("parameter_enable"), 1);
    object_attr_setsym(o, S("_parameter_longname"), S("fresh"));
    object_attr_setsym(o, S("_parameter_shortname"), S("fr"));
    EXPECT_EQ(saved(), R"({"valueof":{"parameter_longname":"fresh","parameter_shortname":"fr",)"
                       R"("parameter_type":0}})");
}

}  // namespace
