// The old menu interface over the native menu layer: rows are numbered from
// 1, a missing row does nothing and reads as nothing, appended texts are
// kept from becoming separators, and the entries with no work left answer
// as they always did.

#include "kiv/sysinfo.h"
#include "kiv/sysmenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SysMenu, RowsAreNumberedFromOneAndMissingRowsDoNothing)
{
    void *menu = sysmenu_new(7, "Tools");
    ASSERT_NE(menu, nullptr);
    char text[256] = "";
    sysmenu_gettitle(menu, text);
    EXPECT_STREQ(text, "Tools");
    EXPECT_EQ(sysmenu_getid(menu), 0) << "the id is not kept";

    sysmenu_appendrawitem(menu, "First");
    sysmenu_appendseparator(menu);
    sysmenu_appendrawitem(menu, "Third");
    EXPECT_EQ(sysmenu_itemcount(menu), 3);
    sysmenu_settext(menu, 3, "Last");
    sysmenu_gettext(menu, 3, text);
    EXPECT_STREQ(text, "Last");
    sysmenu_checkitem(menu, 1, 1);
    long check = -1;
    sysmenu_getcheck(menu, 1, &check);
    EXPECT_EQ(check, 1);

    // The buffer still holds "Last" from the read above, so a known text goes in first. Without it
    // the check could not tell a buffer left alone from one rewritten with the old text.
    std::strcpy(text, "untouched");
    sysmenu_gettext(menu, 9, text);
    EXPECT_STREQ(text, "untouched") << "a missing row leaves the buffer alone";
    // A missing row is not treated alike by the two getters: the text buffer stays as it was,
    // while the check variable, still 1 from row 1, is set to 0.
    sysmenu_getcheck(menu, 0, &check);
    EXPECT_EQ(check, 0);
    sysmenu_settext(menu, 9, "nowhere");
    sysmenu_deleteitem(menu, 9);
    EXPECT_EQ(sysmenu_itemcount(menu), 3);

    // Row 2 is the separator. Taking it out moves the row below up, so "Last" is now read at 2
    // instead of 3.
    sysmenu_deleteitem(menu, 2);
    sysmenu_gettext(menu, 2, text);
    EXPECT_STREQ(text, "Last");
    sysmenu_deleteallitems(menu);
    EXPECT_EQ(sysmenu_itemcount(menu), 0);

    int owner = 0;
    const long kJmen = 0x6A6D656E;  // 'jmen'
    EXPECT_EQ(sysmenu_getreference(menu, kJmen), nullptr);
    sysmenu_setreference(menu, kJmen, &owner);
    EXPECT_EQ(sysmenu_getreference(menu, 0), &owner) << "the tag is not used";
    EXPECT_EQ(sysmenu_getreference(nullptr, kJmen), nullptr);
    sysmenu_dispose(menu);
}

TEST(SysMenu, AppendedTextsDoNotBecomeSeparators)
{
    // A leading "-" gets a space before it and an empty text becomes one space, but a lone "-" is
    // kept as given.
    struct Case {
        const char *given, *shown;
    } const cases[] = {
        {"Open/O", "Open/O"}, {"-x", " -x"}, {"", " "}, {"-", "-"}, {"Plain", "Plain"},
    };
    void *menu = sysmenu_new(0, "Edit");
    for (const Case &c : cases) {
        sysmenu_appenditem(menu, c.given);
        char text[256] = "";
        // The menu is shared by the cases and grows by a row with each; as rows count from 1, the
        // item count is also the number of the newest row.
        sysmenu_gettext(menu, sysmenu_itemcount(menu), text);
        EXPECT_STREQ(text, c.shown) << "'" << c.given << "'";
    }
    sysmenu_dispose(menu);
}

TEST(SysMenu, EntriesWithNothingLeftToDoAnswerAsBefore)
{
    EXPECT_EQ(sysmenu_gethelp(), -1);
    EXPECT_EQ(sysmenu_menufromid(12), nullptr);
    // No menu, nothing chosen.
    EXPECT_EQ(sysmenu_popup(nullptr, 10, 10, 1), 0);
    EXPECT_EQ(sysmenu_cmdid_popup(nullptr, 10, 10, 1), 0);
}

}  // namespace
