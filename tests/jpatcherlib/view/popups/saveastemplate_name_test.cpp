// The save-as-template popup's proposed name: the patcher's file name less
// its document extension, else its window name, then "_template". The popup
// starts from it, so an untouched name field never saves an empty name.

#include "kiv/atomtext.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/saveastemplate.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveAsTemplateName, FromTheFileNameOrTheWindowName)
{
    struct Case {
        const char *message, *argument, *proposed;
    } cases[] = {
        {"setname", "synth.kivpat", "synth_template"},
        {"setname", "take.2", "take.2_template"},
        {"settitle", "Lead", "Lead_template"},
    };
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_new();
        object *patcher = jpatcher_new_fromdictionary(d);
        object_free(d);
        ASSERT_NE(patcher, nullptr);
        object_method_parse(patcher, gensym(c.message), c.argument, nullptr);
        char name[256] = "untouched";
        saveastemplate_proposedname(patcher, name, sizeof name);
        EXPECT_STREQ(name, c.proposed) << c.argument;
        object_free(patcher);
    }
    char name[16] = "untouched";
    saveastemplate_proposedname(nullptr, name, sizeof name);
    EXPECT_STREQ(name, "");
}

}  // namespace
