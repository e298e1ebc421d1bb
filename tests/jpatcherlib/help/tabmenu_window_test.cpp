// The tab action menu of a code-generator patcher in a real window (the
// test runs itself again under Xvfb): the patcher's class name space names
// a dictionary of operator categories, and the menu lists its operators
// under their header, each with its digest, after the menu's own commands;
// shown for real and dismissed, it sends nothing. With KIV_SCREENSHOTS set, the
// window with the menu open is written there as tabmenu_operators.png
// (committed beside this file).

#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 420.0, 320.0],
  "boxes": [], "lines": []}})";

// Categories of operators, each operator with its digest, as a code
// generator's name space binds them.
t_dictionary *operators()
{
    struct Op {
        const char *category, *name, *digest;
    };
    const Op ops[] = {{"Math", "+", "Add two values"},
                      {"Math", "cos", "Cosine of the input"},
                      {"Compare", "==", "1 when the inputs are equal"}};
    t_dictionary *all = dictionary_new();
    for (const Op &op : ops) {
        object *category = nullptr;
        if (dictionary_getdictionary(all, gensym(op.category), &category) != 0) {
            category = (object *)dictionary_new();
            dictionary_appenddictionary(all, gensym(op.category), category);
        }
        t_dictionary *entry = dictionary_new();
        dictionary_appendsym(entry, gensym("digest"), gensym(op.digest));
        dictionary_appenddictionary((t_dictionary *)category, gensym(op.name), (object *)entry);
    }
    return all;
}

std::string boxes_of(object *patcher)
{
    std::string texts;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        texts += std::string(jbox_get_kivclass(b)->name) + ":" +
                 (jbox_get_text(b) ? jbox_get_text(b) : "") + ";";
    return texts;
}

}  // namespace

TEST(TabmenuWindow, ListsTheOperatorsOfACodeGeneratorPatcher)
{
    if (!kivtest::with_display())
        return;
    kivtest::ConsoleCapture console;
    symbol *ns = gensym("tabmenutest.gen");
    t_dictionary *ops = operators();
    ns->thing = (object *)ops;
    kivtest::LockedWindow window(kPatch);
    ASSERT_NE(window.view, nullptr);
    ASSERT_EQ(object_attr_setsym(window.patcher, gensym("classnamespace"), ns), 0);
    ASSERT_EQ(jpatcher_get_classnamespace(window.patcher), ns);

    char shown[2048] = "";
    tabmenu_popupprobe(window.view, nullptr, shown, sizeof shown);
    const std::string listed = shown;
    for (const char *item :
         {"#Operators\n", " + - Add two values\n", " cos - Cosine of the input\n",
          " == - 1 when the inputs are equal\n"}) {
        SCOPED_TRACE(item);
        EXPECT_NE(listed.find(item), std::string::npos) << listed;
    }
    // The menu's own commands come first, the operators after them.
    EXPECT_LT(listed.find("-\n"), listed.find("#Operators"));

    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(window.view, 20, 20, &sx, &sy);
    EXPECT_EQ(
        tabmenu_shownprobe(window.view, sx, sy, kivtest::shot("tabmenu_operators.png").c_str()), 0);
    EXPECT_EQ(boxes_of(window.patcher), "");  // dismissed: nothing chosen

    EXPECT_EQ(console.texts(CONSOLE_ERROR), std::vector<std::string>{});
    window.close();
    ns->thing = nullptr;
    object_free(ops);
}
