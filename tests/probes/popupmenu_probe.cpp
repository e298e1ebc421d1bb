// The popup menus as the tests drive them: a stand-in for the toolkit's
// modal show (the "popupmenu_show" test hook), and keys and pictures for the
// menu open now.

#include "core/internal/testcontrol.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace {

struct ShowHook {
    jpopupmenu_showhook fn = nullptr;
    void *ctx = nullptr;
};
ShowHook g_showhook;

long show_through_hook(t_jpopupmenu *menu, t_rect target, long defitemid)
{
    return g_showhook.fn(g_showhook.ctx, menu, target, defitemid);
}

// The open menu's window: the toolkit runs it as the modal component.
juce::Component *open_menu()
{
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    return juce::Component::getCurrentlyModalComponent();
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jpopupmenu_setshowhook(jpopupmenu_showhook fn, void *ctx)
{
    g_showhook.fn = fn;
    g_showhook.ctx = fn ? ctx : nullptr;
    testcontrol_sethook("popupmenu_show", fn ? (void *)&show_through_hook : nullptr);
}

KIV_EXPORT long jpopupmenu_open_presskey(const char *key)
{
    juce::Component *menu = open_menu();
    if (!menu || !key)
        return -1;
    const std::string k = key;
    int code = k == "up"       ? juce::KeyPress::upKey
               : k == "down"   ? juce::KeyPress::downKey
               : k == "return" ? juce::KeyPress::returnKey
               : k == "escape" ? juce::KeyPress::escapeKey
                               : 0;
    if (!code)
        return -1;
    menu->keyPressed(juce::KeyPress(code));
    return 0;
}

// Painting the window draws its highlighted item, which the item callback
// hears of as it would from the screen.
KIV_EXPORT long jpopupmenu_open_writeimage(const char *nativepath)
{
    juce::Component *menu = open_menu();
    return menu ? probes::write_component_png(menu, nativepath) : -1;
}

KIV_END_C
