// For the tests: the box and inlet context menus with the quick reference,
// listed as built, one item hovered and one chosen (the probe is declared in
// tests/probes/probes.h).

#include "jpatcherlib/view/gestures/QuickReferenceMenu.h"
#include "tests/probes/probes.h"

#include <cstdio>
#include <string>

// Lists the menu first, then hovers, then chooses, so the text in shown is the menu as built.
// Returns 1 only when the choice was accepted, 0 otherwise, and -1 without a box.
KIV_EXPORT long quickrefmenu_probe(object *box, object *view, long inlet, long withcommands,
                                   const char *hover, long hoverindex, const char *choose,
                                   long chooseindex, char *shown, long size)
{
    if (!box)
        return -1;
    QuickReferenceMenu menu(box, view, inlet, withcommands != 0);
    std::string s;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu.getPopup(), i, &info) == 0; i++) {
        // One mark is written per item and the first match wins: a header that is also disabled
        // shows "#", not "(".
        if (info.separator)
            s += "-\n";
        else
            s += std::string(info.header     ? "#"
                             : info.submenu  ? ">"
                             : info.disabled ? "("
                                             : "") +
                 info.text + "\n";
    }
    // Turns a group name and an index into an item id. Commands start at 1, so "commands" with
    // index 0 gives 1, while 0 stands for a null or unknown group.
    auto id = [](const char *what, long index) {
        const std::string w = what ? what : "";
        return w == "messages"     ? QuickReferenceMenu::messageBase + (int)index
               : w == "attributes" ? QuickReferenceMenu::attributeBase + (int)index
               : w == "commands"   ? 1 + (int)index
                                   : 0;
    };
    if (hover)
        menu.track("item", id(hover, hoverindex), nullptr);
    long chosen = 0;
    if (choose)
        chosen = menu.choose(id(choose, chooseindex)) ? 1 : 0;
    if (shown && size > 0)
        snprintf(shown, (size_t)size, "%s", s.c_str());
    return chosen;
}
