// The explorer icon palette's object record of the run-only program answers
// the name it was made with.

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

TEST(RunOnlyIconPaletteObjectInfo, AnswersItsName)
{
    const struct {
        symbol *made, *answered;
    } cases[] = {{gensym("metro"), gensym("metro")}, {nullptr, gensym("")}};
    for (const auto &c : cases) {
        object *info = iconpalette_objectinfo_new(c.made);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(object_classname(info), gensym("iconpalette_objectinfo"));
        EXPECT_EQ((symbol *)object_method(info, gensym("getname")), c.answered);
        object_free(info);
    }
}
