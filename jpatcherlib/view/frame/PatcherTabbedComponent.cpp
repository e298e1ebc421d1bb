// The tabs of a patcher window (see PatcherTabbedComponent.h).

#include "jpatcherlib/view/frame/PatcherTabbedComponent.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher_services.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

namespace {

std::vector<object *> tabList(object *patcher)
{
    long n = 0;
    object **records = nullptr;
    if (patcher)
        jpatcher_gettabs(patcher, &n, &records);
    // The record pointers are copied out and then just the array is freed; the records are not
    // this function's to free. Without a patcher n stays 0 and the list is empty.
    std::vector<object *> list(records, records + n);
    sysmem_freeptr(records);
    return list;
}

object *patcherOf(object *view)
{
    return view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
}

// A tab whose name is "?" opens the tab menu on the press.
class PatcherTabBarButton : public juce::TabBarButton
{
public:
    PatcherTabBarButton(const juce::String &name, juce::TabbedButtonBar &bar)
        : juce::TabBarButton(name, bar), isMenuTab(name == "?")
    {
        if (isMenuTab)
            setTriggeredOnMouseDown(true);
    }
    void clicked(const juce::ModifierKeys &mods) override
    {
        // The menu tab skips the base class, whose click would select the tab and bring its
        // content to the front.
        if (isMenuTab)
            owner.popupMenuClickOnTab(getIndex(), getButtonText());
        else
            juce::TabBarButton::clicked(mods);
    }

private:
    bool isMenuTab;
};

class TabbedButtonBarMouseListener : public juce::MouseListener
{
public:
    TabbedButtonBarMouseListener(PatcherTabbedComponent &t, object *view) : tabbed(t), owner(view)
    {
        tabbed.getTabbedButtonBar().setInterceptsMouseClicks(true, true);
        // False leaves out nested children: presses on the bar itself arrive here, those on its
        // tab buttons do not.
        tabbed.getTabbedButtonBar().addMouseListener(this, false);
    }
    ~TabbedButtonBarMouseListener() override
    {
        tabbed.getTabbedButtonBar().removeMouseListener(this);
    }
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (!e.mods.isPopupMenu())
            return;
        object *patcher = patcherOf(owner);
        if (!patcher)
            return;
        // The value read here ticks the item and also decides what a choice writes: on writes 0,
        // off writes 1.
        const bool on = object_attr_getlong(patcher, S("showrootpatcherontab")) != 0;
        juce::PopupMenu menu;
        menu.addItem(1, juce::String::fromUTF8(str_tr("Show Root Patcher on Tab")), true, on);
        menu.showMenuAsync(juce::PopupMenu::Options(), [patcher, on](int choice) {
            if (choice != 1)
                return;
            // One undoable change through the patcher's edit controller.
            atom a;
            atom_setlong(&a, on ? 0 : 1);
            if (object *controller = (object *)object_method(patcher, S("getcontroller")))
                object_method(controller, _sym_setpatcherattr, S("showrootpatcherontab"), 1L, &a);
            else
                object_attr_setvalueof(patcher, S("showrootpatcherontab"), 1, &a);
        });
    }

private:
    PatcherTabbedComponent &tabbed;
    object *owner;
};

}  // namespace

// A tab for the owner's own patcher borrows the owner view. For another patcher it creates a view
// of its own, with the owner's holder as third argument. When there is no view, content stays null
// and dataForContent never matches this tab.
PatcherTabbedComponent::TabData::TabData(object *owner, object *t) : ownerView(owner), tab(t)
{
    object *tabPatcher = (object *)object_attr_getobj(tab, S("tabpatcher"));
    if (tabPatcher == patcherOf(owner)) {
        tabView = owner;
    } else if (tabPatcher) {
        atom a[3];
        atom_setobj(a, tabPatcher);
        atom_setsym(a + 1, _sym_jwind);
        object *holder = nullptr;
        object_method(owner, _sym_getholder, &holder);
        atom_setobj(a + 2, holder);
        tabView = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
        if (tabView)
            object_method(tabView, _sym_vis);
    }
    if (tabView)
        object_method(tabView, _sym_patchercomponent, &content);
}

PatcherTabbedComponent::TabData::~TabData()
{
    // A borrowed owner view must outlive its tab, so the view is freed only when this tab made it.
    if (tabView && tabView != ownerView)
        object_free(tabView);
}

PatcherTabbedComponent::PatcherTabbedComponent(object *view)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), ownerView(view)
{
    setOutline(0);
    holder = nullptr;
    object_method(view, _sym_getholder, &holder);
    mouseListener = std::make_unique<TabbedButtonBarMouseListener>(*this, view);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherTabbedComponent::~PatcherTabbedComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The listener unregisters itself from the tab bar, so it goes while the bar still exists.
    // With changingTab set, clearing the tabs activates no view, and the tabs let go of their
    // content components before tabs.clear() frees the views behind them.
    mouseListener.reset();
    changingTab = true;
    clearTabs();
    tabs.clear();
}

long PatcherTabbedComponent::tabListSize(object *patcher) { return (long)tabList(patcher).size(); }

void PatcherTabbedComponent::updateTabs()
{
    object *patcher = patcherOf(ownerView);
    if (!patcher)
        return;
    // Taken before clearTabs, after which no index leads to a view any more. At the end it is only
    // compared with the views that remain, so a view freed in between is not found and the first
    // tab is selected.
    object *current = getCurrentTabPatcherview();
    // Mark and sweep: each tab starts as doomed, a record still in the patcher's list clears its
    // mark, and the rest are freed after the loop. Views of tabs that stay are thus kept, not made
    // again.
    for (auto &d : tabs)
        d->pendingFree = true;
    changingTab = true;
    clearTabs();
    changingTab = false;
    insertIndex = 0;
    for (object *tab : tabList(patcher))
        addPatchertabIfNeededElseUpdateName(tab);
    deletePendingFreeOnAllTabData();
    const int index = getIndexForPatcherview(current);
    setCurrentTabIndex(index >= 0 ? index : 0, true);
}

void PatcherTabbedComponent::addPatchertabIfNeededElseUpdateName(object *tab)
{
    symbol *name = object_attr_getsym(tab, S("tabname"));
    TabData *data = nullptr;
    // Tabs are matched by their record, not by name, so a renamed tab keeps its view and gets the
    // new name in addTab below.
    for (auto &d : tabs)
        if (d->tab == tab)
            data = d.get();
    if (data) {
        data->pendingFree = false;
    } else {
        tabs.push_back(std::make_unique<TabData>(ownerView, tab));
        data = tabs.back().get();
    }
    // False tells the tabbed component not to delete the content, which belongs to the view.
    // insertIndex makes the bar follow the order of the patcher's list.
    addTab(juce::String::fromUTF8(name ? name->name : ""), juce::Colours::white, data->content,
           false, insertIndex);
    resized();
    insertIndex++;
}

void PatcherTabbedComponent::deletePendingFreeOnAllTabData()
{
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (size_t i = tabs.size(); i-- > 0;)
        if (tabs[i]->pendingFree)
            tabs.erase(tabs.begin() + (long)i);
}

PatcherTabbedComponent::TabData *PatcherTabbedComponent::dataForContent(juce::Component *c) const
{
    for (const auto &d : tabs)
        if (d->content == c && c)
            return d.get();
    return nullptr;
}

object *PatcherTabbedComponent::getPatcherviewForTab(int index) const
{
    if (index < 0 || index >= getNumTabs())
        return nullptr;
    // Looks up by content because tabs keeps the order of creation while the bar keeps the
    // patcher's order: after A, B becomes B, A, bar index 0 is B but tabs[0] is still A.
    TabData *d = dataForContent(getTabContentComponent(index));
    return d ? d->tabView : nullptr;
}

int PatcherTabbedComponent::getIndexForPatcherview(object *view) const
{
    for (int i = 0; view && i < getNumTabs(); i++)
        if (getPatcherviewForTab(i) == view)
            return i;
    return -1;
}

void PatcherTabbedComponent::activateCurrentTabPatcherview()
{
    TabData *d = dataForContent(getCurrentContentComponent());
    // A tab without data or without a view activates the owner view, so one view is activated in
    // either case.
    object *view = d && d->tabView ? d->tabView : ownerView;
    object_method(view, _sym_activate, (void *)1);
    if (object *kiv = _sym_kiv->thing) {
        atom a;
        atom_setobj(&a, holder);
        object_attr_setvalueof(kiv, _sym_activewindow, 1, &a);
    }
    // lastFocused is a safe pointer that turns null when its component is deleted; a component
    // that is not showing is skipped as well.
    if (d && d->lastFocused && d->lastFocused->isShowing())
        d->lastFocused->grabKeyboardFocus();
}

void PatcherTabbedComponent::currentTabChanged(int, const juce::String &)
{
    if (!changingTab)
        activateCurrentTabPatcherview();
}

juce::TabBarButton *PatcherTabbedComponent::createTabButton(const juce::String &name, int)
{
    return new PatcherTabBarButton(name, getTabbedButtonBar());
}

void PatcherTabbedComponent::popupMenuClickOnTab(int index, const juce::String &name)
{
    // The toolkit also calls this for a right click on an ordinary tab, which the name test drops.
    // The changingTab test stops a second menu while one is being handled.
    if (changingTab || name != "?")
        return;
    TabData *d = dataForContent(getTabContentComponent(index));
    juce::TabBarButton *button = getTabbedButtonBar().getTabButton(index);
    if (!d || !button)
        return;
    const auto b = button->getScreenBounds();
    const int was = getCurrentTabIndex();
    // The menu tab is made the bar's current tab just while the owner handles "tabmenu", then the
    // former one is put back. Both moves send no change message, and the flag keeps
    // currentTabChanged from activating a view. The menu is placed at the button's lower left
    // corner.
    changingTab = true;
    getTabbedButtonBar().setCurrentTabIndex(index, false);
    object_method(d->ownerView, S("tabmenu"), (void *)name.toRawUTF8(), (void *)(long)b.getX(),
                  (void *)(long)b.getBottom());
    getTabbedButtonBar().setCurrentTabIndex(was, false);
    changingTab = false;
}

void PatcherTabbedComponent::globalFocusChanged(juce::Component *focused)
{
    juce::Component *content = getCurrentContentComponent();
    // Focus outside the current tab's content, such as in another window, leaves the remembered
    // component as it was.
    if (focused && content && content->isParentOf(focused))
        if (TabData *d = dataForContent(content))
            d->lastFocused = focused;
}

void PatcherTabbedComponent::paint(juce::Graphics &g)
{
    auto *top = getTopLevelComponent();
    auto *window = dynamic_cast<juce::TopLevelWindow *>(top);
    const bool active = window && window->isActiveWindow();
    g.setColour(kivwidgets::namedColour(active ? "toolbar_background_active"
                                               : "toolbar_background_inactive",
                                        juce::Colour(active ? 0xffd6d6d6 : 0xffe4e4e4)));
    g.fillRect(getTabbedButtonBar().getBounds());
}
