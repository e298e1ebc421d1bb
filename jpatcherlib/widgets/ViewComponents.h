// The components a box shows, one for each patcher view that shows it. A
// view's box component owns the one it was given; the box keeps a safe
// pointer to reach each and deletes a view's own when that view goes or asks
// again, so two views of one patcher each keep theirs.

#pragma once

#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

template <class ComponentType> class ViewComponents
{
public:
    ~ViewComponents() { dropAll(); }

    // Records the view's new component in place of any it had.
    ComponentType *replace(object *view, ComponentType *c)
    {
        drop(view);
        entries.emplace_back(view, c);
        return c;
    }

    void drop(object *view)
    {
        auto gone = std::remove_if(entries.begin(), entries.end(), [&](Entry &e) {
            if (e.first != view)
                return false;
            delete e.second.getComponent();
            return true;
        });
        entries.erase(gone, entries.end());
    }

    void dropAll()
    {
        for (Entry &e : entries)
            delete e.second.getComponent();
        entries.clear();
    }

    template <class Function> void forEach(Function f)
    {
        for (Entry &e : entries)
            if (ComponentType *c = e.second.getComponent())
                f(*c);
    }

private:
    using Entry = std::pair<object *, juce::Component::SafePointer<ComponentType>>;
    std::vector<Entry> entries;
};
