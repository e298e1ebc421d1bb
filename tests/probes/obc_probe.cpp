// The Object Explorer's list as the tests drive it: its section headers,
// the sections shown whole or in part, the drag of the selected rows and
// clicks on a row.

#include "jpatcherlib/browser/ObjectsByCategoryComponent.h"
#include "jpatcherlib/browser/obc.h"
#include "tests/probes/probes.h"

#include <cstdio>
#include <string>

// Drives the list by calling its model and its row handlers directly. What row means depends on
// the action: a section index for the header and show actions, nothing for a drag, and a list row
// for clicks.
KIV_EXPORT long obc_probe(object *box, const char *what, long row, char *text, long size)
{
    auto *x = (t_obc *)box;
    if (!x || !x->component || !what)
        return -1;
    HierarchicalListBox &list = x->component->getList();
    HierarchicalListBoxModel *model = list.getHierarchicalModel();
    const std::string w = what;
    if (w == "header" || w == "showall" || w == "showfew") {
        void *section = row >= 0 && row < model->getNumSections()
                            ? model->getSectionAtIndex((int)row)
                            : nullptr;
        if (!section)
            return -1;
        // The list only offers a toggle, so it is used just when the section's state differs from
        // the wanted one; asking for "showall" twice leaves the section whole.
        if (w == "header" && text && size > 0)
            snprintf(text, (size_t)size, "%s",
                     static_cast<ObjectsByCategory *>(model)->headerTitle(section).toRawUTF8());
        else if (w != "header" && model->sectionShowsAll(section) != (w == "showall"))
            list.toggleMoreOrLess(section);
        return 0;
    }
    // Describes the rows already selected, so a click or other selection has to come first.
    if (w == "drag") {
        const juce::String description =
            list.getDragSourceDescription(list.getSelectedRows()).toString();
        if (text && size > 0)
            snprintf(text, (size_t)size, "%s", description.toRawUTF8());
        return description.isNotEmpty() ? 1 : 0;
    }
    if (row < 0 || row >= list.getNumRows())
        return -1;
    const juce::ModifierKeys mods(w == "altclick" ? juce::ModifierKeys::altModifier : 0);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0,
                             0, 0, 0, &list, &list, now, {}, now, w == "dblclick" ? 2 : 1, false);
    // Selection is set before the handler runs, and also when the action turns out to be unknown
    // and -1 is returned.
    list.selectRow((int)row);
    if (w == "click" || w == "altclick")
        list.listBoxItemClicked((int)row, e);
    else if (w == "dblclick")
        list.listBoxItemDoubleClicked((int)row, e);
    else
        return -1;
    return 0;
}
