// The menu bar of every window: a framework menu-bar model over the menu bar
// of the interface definition. Menus are converted to framework popup menus
// each time the framework asks for one, after the "kiv" receiver updated
// them for the front window ("updatemenu"); a chosen item runs its command.
// One model per process. Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/jmenu.h"

class KivMenuModel : public juce::MenuBarModel
{
public:
    static constexpr int barHeight = 24;

    // The one model, made on first use once the interface is loaded; null
    // while there is no menu bar to show.
    static KivMenuModel *getInstance();
    static void shutdown();

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String &name) override;
    void menuItemSelected(int id, int index) override;

    // The framework menu of one menu record, items enumerated in place.
    static juce::PopupMenu buildMenu(t_jmenu *menu, int depth = 0);
    // A key with the command key held runs the command it is the shortcut
    // of, for the window given (null: a window with no window object);
    // false when it is no command's key.
    static bool processKey(const juce::KeyPress &key, void *window);

private:
    KivMenuModel() = default;
};
