// "allowmod" on an abstraction read from the old text format warns with the
// clue file's text (an obtrusive error: the console, and the error bar of a
// window that shows it); one made from a dictionary gets no warning.

#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jclue.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AllowMod, AnAbstractionFromTheOldTextFormatIsWarnedAbout)
{
    char *headline = nullptr, *warning = nullptr;
    jclue_getmessage("jpatcher", "allowmodwarning", &headline, &warning);
    ASSERT_NE(warning, nullptr) << "the shipped clue file has the warning";
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(rect + i, i < 2 ? 0 : 100);
    struct Case {
        const char *made;
        object *patcher;
        bool warned;
    } const cases[] = {
        {"old text", (object *)object_new_typed(gensym("nobox"), gensym("jpatcher"), 4, rect),
         true},
        {"dictionary", jpatcher_new_fromdictionary(nullptr), false},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.patcher, nullptr) << c.made;
        kivtest::ConsoleCapture console;
        object_method(c.patcher, gensym("allowmod"));
        EXPECT_EQ(object_attr_getlong(c.patcher, gensym("editedabstraction")), 1) << c.made;
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  c.warned ? std::vector<std::string>{warning} : std::vector<std::string>{})
            << c.made;
        object_free(c.patcher);
    }
}

}  // namespace
