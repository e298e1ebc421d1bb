// Layer jpatcherlib/graphics; uses: kernel.
// The record behind a popup menu handle and its look, for the modules that
// build menus from other records (the interface's menus, box menus) or show
// a toolkit menu in the popup menus' style.
#ifndef KIV_JPATCHERLIB_JPOPUPMENU_INTERNAL_H
#define KIV_JPATCHERLIB_JPOPUPMENU_INTERNAL_H

#include "kiv/jpopupmenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A menu's own look: colours, a font, the item height factor and margin. It
// also reports the highlighted item to the item callback, which is how the
// callback learns what is under the mouse (the toolkit tells its look which
// item it draws highlighted).
class JPopupMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    JPopupMenuLookAndFeel();

    void setFont(const juce::Font &f) { font = f; }
    void setItemHeightFactor(float f) { heightfactor = f; }
    void setMarginWidth(int w) { margin = w; }
    // Copies the popup menu colours and font of another look.
    void copyMenuLook(juce::LookAndFeel &from);

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItemWithOptions(juce::Graphics &, const juce::Rectangle<int> &area,
                                      bool highlighted, const juce::PopupMenu::Item &item,
                                      const juce::PopupMenu::Options &) override;
    void getIdealPopupMenuItemSizeWithOptions(const juce::String &text, bool separator,
                                              int standardheight, int &w, int &h,
                                              const juce::PopupMenu::Options &) override;
    int getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options &) override;

private:
    std::optional<juce::Font> font;
    float heightfactor = 1.0f;
    int margin = -1;  // -1: the toolkit's
};

struct _jpopupmenu {
    juce::PopupMenu menu;
    std::unique_ptr<JPopupMenuLookAndFeel> look;  // deleted after the menu
};

juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu);
void jpopupmenu_copyjucemenu(juce::PopupMenu &out, t_jpopupmenu *menu);
// The menu's own look, made and set on the menu the first time.
JPopupMenuLookAndFeel &jpopupmenu_ownlook(t_jpopupmenu *menu);
// A new look in the standard style, set on the toolkit menu. The caller keeps
// it for as long as the menu may be shown and deletes it afterwards.
std::unique_ptr<JPopupMenuLookAndFeel>
jpopupmenu_setstandardstyle_forjucemenu(juce::PopupMenu &menu, long style, const t_jrgba *header,
                                        double size);
// Shows the menu modally with the target area (screen coordinates).
int jpopupmenu_show(t_jpopupmenu *menu, juce::Rectangle<int> target, int defitemid);

#endif
