// ObjectsByCategoryComponent: one patcher view's list of the "obc" box, a
// HierarchicalListBox over an ObjectsByCategory model, filling the box. The
// view's box component owns it; it saves and restores which sections are
// open by category name around every filtering. Message thread.
#pragma once

#include "jpatcherlib/browser/ObjectsByCategory.h"

class ObjectsByCategoryComponent : public juce::Component
{
public:
    explicit ObjectsByCategoryComponent(t_obc *box);
    ~ObjectsByCategoryComponent() override;

    // The box's categories changed: show them, with their sections opened
    // as they were remembered.
    void contentChanged();
    void saveDisclosure();
    void restoreDisclosure();
    // Empty: open every section. A name: open that section alone and
    // scroll its header into view; a name no section has changes nothing.
    void discloseCategory(symbol *name);
    void scrollToCategory(symbol *name);
    // The class rows shown (headers and closed sections not counted).
    long count();
    bool isJustBuilt() const noexcept { return justBuilt; }

    HierarchicalListBox &getList() noexcept { return list; }
    void resized() override;

private:
    void *sectionNamed(const juce::String &name);

    t_obc *box;
    ObjectsByCategory model;
    HierarchicalListBox list;
    bool justBuilt = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ObjectsByCategoryComponent)
};
