// The tests' stand-in for a shown menu: while armed, the shell's popups ask
// it (through the "menu_popup" test hook) which item to choose in place of
// showing the menu, and it keeps what they would have shown.

#include "core/internal/testcontrol.h"
#include "tests/probes/probes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// What the stand-in showed, and the text of the item it chooses (none:
// nothing is chosen).
struct PopupStandIn {
    std::string choose;
    std::string shown;
};
std::unique_ptr<PopupStandIn> g_standin;

int standInChoice(const juce::PopupMenu &menu)
{
    int chosen = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        std::string text = item.text.toStdString();
        if (item.isSeparator)
            text = "-";
        else if (item.isSectionHeader)
            text = "#" + text;
        else if (!item.isEnabled)
            text = "(" + text;
        g_standin->shown += text + "\n";
        if (!chosen && item.isEnabled && item.itemID &&
            item.text.toStdString() == g_standin->choose)
            chosen = item.itemID;
    }
    return chosen;
}

}  // namespace

// With a text, the popups that follow show nothing and choose the first
// enabled item of that text; what they would have shown, one row a line
// ("-" a separator, "#" before a section header, "(" before a disabled
// item), goes into shown. A null text ends it and writes what was shown.
extern "C" KIV_EXPORT long jmenu_popup_probe(const char *choose, char *shown, long size)
{
    if (choose) {
        g_standin = std::make_unique<PopupStandIn>();
        g_standin->choose = choose;
        testcontrol_sethook("menu_popup", (void *)&standInChoice);
        return 0;
    }
    if (!g_standin)
        return -1;
    const std::string out = g_standin->shown;
    g_standin.reset();
    testcontrol_sethook("menu_popup", nullptr);
    if (shown && size > 0)
        std::snprintf(shown, (size_t)size, "%s", out.c_str());
    return (long)out.size();
}
