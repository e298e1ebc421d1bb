// ObjectsByCategoryComponent (ObjectsByCategoryComponent.h).

#include "jpatcherlib/browser/ObjectsByCategoryComponent.h"

#include "kiv/symbol.h"

// Joins one list to one model over the box and carries the sections' open state across changes of
// content. The state is filed under the category's name, because section handles are addresses
// that new categories need not share. For it to survive, saveDisclosure has to run before the
// categories are replaced and contentChanged after. The list is given the model's address here, so
// the model has to outlive the list's use of it.
ObjectsByCategoryComponent::ObjectsByCategoryComponent(t_obc *b)
    : box(b), model(b), list(juce::String(), &model)
{
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(list);
}

// Cuts the list's pointer to the model before either member is destroyed.
ObjectsByCategoryComponent::~ObjectsByCategoryComponent() { list.setModel(nullptr); }

void ObjectsByCategoryComponent::contentChanged()
{
    // This update takes in the new sections; restoreDisclosure then changes which of them are open
    // and has to update the list a second time.
    list.updateContent();
    justBuilt = false;
    restoreDisclosure();
    list.repaint();
}

void ObjectsByCategoryComponent::saveDisclosure()
{
    for (int i = 0, n = model.getNumSections(); i < n; i++) {
        void *s = model.getSectionAtIndex(i);
        obc_savedisclosure(gensym(model.getSectionHeaderName(s).toRawUTF8()),
                           model.isSectionOpen(s));
    }
}

void ObjectsByCategoryComponent::restoreDisclosure()
{
    for (int i = 0, n = model.getNumSections(); i < n; i++) {
        void *s = model.getSectionAtIndex(i);
        const long state = obc_disclosure(gensym(model.getSectionHeaderName(s).toRawUTF8()));
        // A negative state leaves the section's own open flag alone.
        if (state >= 0)
            model.sectionSetOpen(s, state != 0);
    }
    list.updateContent();
}

void *ObjectsByCategoryComponent::sectionNamed(const juce::String &name)
{
    for (int i = 0, n = model.getNumSections(); i < n; i++)
        if (void *s = model.getSectionAtIndex(i); model.getSectionHeaderName(s) == name)
            return s;
    return nullptr;
}

void ObjectsByCategoryComponent::discloseCategory(symbol *name)
{
    const juce::String wanted = juce::String::fromUTF8(name ? name->name : "");
    void *shown = wanted.isEmpty() ? nullptr : sectionNamed(wanted);
    if (!wanted.isEmpty() && !shown)
        return;
    for (int i = 0, n = model.getNumSections(); i < n; i++) {
        void *s = model.getSectionAtIndex(i);
        // With no section to single out, the test is true for each one, so an empty name opens
        // them all.
        list.setHeaderOpen(s, !shown || s == shown);
    }
    // Scrolled last, because opening and closing the other sections moves this header.
    if (shown)
        list.scrollToSectionHeader(shown);
}

void ObjectsByCategoryComponent::scrollToCategory(symbol *name)
{
    if (void *s = sectionNamed(juce::String::fromUTF8(name ? name->name : "")))
        list.scrollToSectionHeader(s);
}

long ObjectsByCategoryComponent::count()
{
    long headers = 0;
    for (int i = 0, n = model.getNumSections(); i < n; i++)
        if (model.isSectionHeaderVisible(model.getSectionAtIndex(i)))
            headers++;
    // The list's rows include headers: 15 rows with 2 visible headers give 13.
    return (long)list.getNumRows() - headers;
}

void ObjectsByCategoryComponent::resized() { list.setBounds(getLocalBounds()); }
