// The light and bold variants of the system font's name: "Regular" is
// replaced, a name of several words is quoted, and each keeps its own
// result.

#include "kiv/preferences.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/systemfont.h"

#include <gtest/gtest.h>

#include <string>

TEST(SystemFont, LightAndBoldReplaceRegularAndKeepTheirOwnResults)
{
    ASSERT_STREQ(preferences_defaultsystemfontname()->name, "Lato Regular");
    const char *light = systemfontsym_light();
    const char *bold = systemfontsym_bold();
    quotestring("something else entirely");
    EXPECT_STREQ(light, "\"Lato Light\"");
    EXPECT_STREQ(bold, "\"Lato Bold\"");
}
