// Layer jpatcherlib/view/frame. PatcherTabbedComponent: the tabs a patcher window
// shows while its patcher lists sub-patchers to be shown on tabs. Each tab
// holds the PatcherComponent of a view made for that sub-patcher (or the
// window's own view for the root patcher's tab); the views live as long as
// their tab. The tab brought to front activates its view and gets back the
// keyboard focus it had. A "?" tab opens the owner view's tab menu instead of
// being selected; a right click on the bar toggles the root patcher's tab.
// Made and owned by the patcher frame; main thread only.

#pragma once

#include "kiv/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PatcherTabbedComponent : public juce::TabbedComponent, public juce::FocusChangeListener
{
public:
    explicit PatcherTabbedComponent(object *ownerView);
    ~PatcherTabbedComponent() override;

    // The number of tab records the patcher lists now.
    static long tabListSize(object *patcher);

    void updateTabs();
    object *getPatcherviewForTab(int index) const;
    object *getCurrentTabPatcherview() const { return getPatcherviewForTab(getCurrentTabIndex()); }
    int getIndexForPatcherview(object *view) const;
    void activateCurrentTabPatcherview();

    void currentTabChanged(int index, const juce::String &name) override;
    void popupMenuClickOnTab(int index, const juce::String &name) override;
    juce::TabBarButton *createTabButton(const juce::String &name, int index) override;
    void globalFocusChanged(juce::Component *focused) override;
    void paint(juce::Graphics &g) override;

    struct TabData {
        TabData(object *ownerView, object *tab);
        ~TabData();
        object *ownerView;
        object *tab;
        object *tabView = nullptr;
        juce::Component *content = nullptr;
        juce::Component::SafePointer<juce::Component> lastFocused;
        bool pendingFree = false;
    };

private:
    void addPatchertabIfNeededElseUpdateName(object *tab);
    void deletePendingFreeOnAllTabData();
    TabData *dataForContent(juce::Component *content) const;

    object *holder;
    object *ownerView;
    std::vector<std::unique_ptr<TabData>> tabs;
    int insertIndex = 0;
    std::unique_ptr<juce::MouseListener> mouseListener;
    bool changingTab = false;
};
