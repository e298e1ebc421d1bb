// Parameters through their document: a file of parameter boxes opens,
// registers its parameters under unique names, saves their names and orders
// under "parameters", reads back to the same bytes, and a second open hands
// the saved names and orders to the parameters before any box's loadbang.

#include "parameter/hub_fixture.h"

#include "support/console_capture.h"
#include "support/file_text.h"
#include "support/temp_tree.h"

#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jpatcher_save.h"
#include "kiv/json.h"

#include <set>

namespace {

using namespace hubtest;
using kivtest::TempTree;

std::string slider(const char *id, int y, const char *valueof)
{
    std::string box = std::string(R"({"box":{"kivclass":"slider","id":")") + id +
                      R"(","patching_rect":[10.0,)" + std::to_string(y) +
                      R"(.0,20.0,100.0],"parameter_enable":1)";
    if (valueof)
        box += std::string(R"(,"saved_attribute_attributes":{"valueof":{)") + valueof + "}}";
    return box + "}}";
}

std::string document(const std::vector<std::string> &boxes, const std::string &extra = "")
{
    std::string text = R"({"patcher":{"fileversion":1,"rect":[0.0,0.0,400.0,400.0],"boxes":[)";
    for (size_t i = 0; i < boxes.size(); i++)
        text += (i ? "," : "") + boxes[i];
    return text + R"(],"lines":[])" + extra + "}}";
}

// The "parameters" entry of a saved document as compact JSON.
std::string parameters_of(const std::string &text)
{
    t_dictionary *doc = dictionary_fromjson(text.c_str());
    EXPECT_NE(doc, nullptr);
    object *P = nullptr, *params = nullptr;
    dictionary_getdictionary(doc, S("patcher"), &P);
    if (P)
        dictionary_getdictionary((t_dictionary *)P, S("parameters"), &params);
    std::string out = params ? kivtest::compact((t_dictionary *)params) : "none";
    object_free(doc);
    return out;
}

object *param_of_box(object *patcher, const char *id)
{
    object *box = jpatcher_getboxfromid(patcher, S(id));
    object *p = nullptr;
    if (box)
        object_obex_lookup(jbox_get_object(box), S("_parameter"), &p);
    return p;
}

std::string save(object *patcher, const TempTree &tree, const char *name)
{
    EXPECT_EQ(jpatcher_saveto(patcher, nullptr, name, tree.id(), 0), 0);
    return kivtest::read_text((tree.root / name).string());
}

TEST(ParamDocument, OpenChangeSaveAndReadBackTheSameParameters)
{
    TempTree tree;
    tree.file(
        "sliders.kivpat",
        document({slider("obj-1", 10, R"("parameter_longname":"vol")"),
                  slider("obj-2", 130, R"("parameter_longname":"vol")"),
                  slider("obj-3", 250, R"("parameter_longname":"pan","parameter_order":2)")}));
    object *p = fileload("sliders.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    sched_dequeue();
    // The two that asked for the same name got it and its first number.
    const std::string one = longname(param_of_box(p, "obj-1"));
    const std::string two = longname(param_of_box(p, "obj-2"));
    EXPECT_EQ(std::set<std::string>({one, two}), std::set<std::string>({"vol", "vol[1]"}));
    EXPECT_EQ(longname(param_of_box(p, "obj-3")), "pan");
    for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
        object *box = jpatcher_getboxfromid(p, S(id));
        atom v;
        atom_setlong(&v, 40);
        object_method_typed(jbox_get_object(box), S("int"), 1, &v, nullptr);
    }
    sched_dequeue();

    const std::string first = save(p, tree, "saved.kivpat");
    const std::string params = parameters_of(first);
    // In the order of the long names, so that the same patcher always
    // writes the same bytes.
    EXPECT_EQ(params, R"({"obj-3":["pan","pan",2],")" +
                          std::string(one == "vol" ? "obj-1" : "obj-2") + R"(":["vol","vol",0],")" +
                          (one == "vol" ? "obj-2" : "obj-1") + R"(":["vol[1]","vol[1]",0]})");
    object_free(p);

    object *again = fileload("saved.kivpat", tree.id());
    ASSERT_NE(again, nullptr);
    sched_dequeue();
    EXPECT_EQ(longname(param_of_box(again, "obj-1")), one);
    EXPECT_EQ(longname(param_of_box(again, "obj-2")), two);
    const std::string second = save(again, tree, "again.kivpat");
    EXPECT_EQ(parameters_of(second), params);
    EXPECT_EQ(second, first);
    object_free(again);
}

// Records, at its loadbang, the names and order the parameter of box
// "obj-1" of its patcher holds then.
std::vector<std::string> g_seen;

void watch_loadbang(object *x)
{
    object *patcher = nullptr;
    object_obex_lookup(x, S("#P"), &patcher);
    object *p = patcher ? param_of_box(patcher, "obj-1") : nullptr;
    if (!p)
        return;
    g_seen.push_back(longname(p) + " " + object_attr_getsym(p, S("parameter_shortname"))->name +
                     " " + std::to_string(object_attr_getlong(p, S("parameter_order"))));
}

void *watch_new(symbol *, long, atom *)
{
    return object_alloc(class_findbyname(S("box"), S("paramdoc.watch")));
}

TEST(ParamDocument, ASecondOpenRestoresSavedNamesBeforeAnyLoadbang)
{
    if (!class_findbyname(S("box"), S("paramdoc.watch"))) {
        kivclass *c = class_new("paramdoc.watch", kivtest::as_method(watch_new), nullptr,
                                sizeof(object), nullptr, ATOM_GIMME, 0);
        class_addmethod(c, kivtest::as_method(watch_loadbang), "loadbang", 0);
        class_register(S("box"), c);
    }
    TempTree tree;
    // The hub's saved entry names the parameter apart from the box's own
    // settings, as a host's rename leaves it.
    tree.file("renamed.kivpat",
              document({slider("obj-1", 10, R"("parameter_longname":"vol")"),
                        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"paramdoc.watch",)"
                        R"("patching_rect":[200.0,10.0,80.0,22.0]}})"},
                       R"(,"parameters":{"obj-1":["level","lvl",3]})"));
    g_seen.clear();
    object *p = fileload("renamed.kivpat", tree.id());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"level lvl 3"}));
    object_free(p);
}

}  // namespace
