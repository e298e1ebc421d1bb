// The context menus of a box and of one of its inlets, with the quick
// reference of the box's object: its messages and its attributes, each an
// item whose hover shows its help in the clue window and whose choice makes
// a box above that sends the message or edits the attribute, wired to the
// box (or to that inlet). The box's menu keeps the interface definition's
// box commands ("boxcontextmenu") above the quick reference. Made by the
// view's mouse gestures; main thread, the menus are modal.

#pragma once

#include "kiv/interfacetypes.h"
#include "kiv/jpopupmenu.h"
#include "kiv/types.h"

#include <vector>

// The inlet menu of the interface definition ("boxinletmenu") holds the
// view's "inletmessages" and "inletattributes" commands: what the inlet a
// popup click was on understands, from the quick reference, each item making
// a box wired to that inlet. The view class answers their enumerations and
// choices; the gesture tells which inlet the menu it opens is for.
void quickref_inletmenu_addmethods(kivclass *viewclass);
void quickref_inletmenu_setinlet(long inlet);

class QuickReferenceMenu
{
public:
    // Item ids: the definition's commands from 1, messages from
    // messageBase and attributes from attributeBase, each by its index.
    static constexpr int messageBase = 0x10000, attributeBase = 0x20000;

    // The menu of the box for the view; withCommands adds the box commands
    // (the box's menu), without them it is an inlet's menu and choices feed
    // that inlet.
    QuickReferenceMenu(object *box, object *view, long inlet, bool withCommands);
    ~QuickReferenceMenu();

    QuickReferenceMenu(const QuickReferenceMenu &) = delete;
    QuickReferenceMenu &operator=(const QuickReferenceMenu &) = delete;

    t_jpopupmenu *getPopup() const { return popup; }

    // Shows the menu at a screen point and carries out the choice.
    void showAt(int screenX, int screenY);

    // Carries out the item with the id: a command runs for the view's
    // window, a message or attribute makes its box. False for an id that
    // names no item.
    bool choose(int itemId);

    // The item under the mouse (null text: none): help for a message or an
    // attribute in the clue window, the clue window cleared otherwise.
    void track(const char *text, long itemId, void *itemComponent);

private:
    void addCommands();
    void addQuickReference();

    object *box;
    object *view;
    long inlet;
    t_jpopupmenu *popup;
    std::vector<t_jcommand *> commands;
    std::vector<symbol *> messages, attributes;
    std::vector<t_jsurface *> icons;
    bool tracking = false;
};
