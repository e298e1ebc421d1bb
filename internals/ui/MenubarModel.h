// MenubarModel: the JUCE menu bar model of the shown "menubar" box, which
// each window installs in place of the application's own bar while a patch
// shows its menus. Owned by whoever shows it; it reads the box on every
// call, so it always shows the current items. Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MenubarModel : public juce::MenuBarModel
{
public:
    MenubarModel();
    ~MenubarModel() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String &menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

private:
    // The box's menu record shown at each top-level position.
    std::vector<long> records;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenubarModel)
};

// Tells every live model that the shown bar changed.
void menubarmodel_changed(void);
