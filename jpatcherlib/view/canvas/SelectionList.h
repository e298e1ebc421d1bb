// Layer jpatcherlib/view/canvas. The selected boxes (or cords) of one patcher
// component, in the order they were selected, with constant-time
// membership: a rubber band over thousands of boxes changes the selection
// by the few that enter or leave at each step, never by all of them.
// Main thread only.

#pragma once

#include "kiv/types.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class SelectionList
{
public:
    bool contains(object *o) const { return index.count(o) > 0; }
    std::size_t size() const { return index.size(); }
    bool empty() const { return index.empty(); }

    // False when o is there already.
    bool add(object *o)
    {
        if (!o || !index.emplace(o, order.size()).second)
            return false;
        order.push_back(o);
        return true;
    }

    // False when o is not there. Leaves a hole, closed up once holes are
    // as many as the items, so that removing many costs each its own step.
    bool remove(object *o)
    {
        auto it = index.find(o);
        if (it == index.end())
            return false;
        order[it->second] = nullptr;
        index.erase(it);
        if (order.size() - index.size() > index.size())
            compact();
        return true;
    }

    // The items in selection order.
    std::vector<object *> items() const
    {
        std::vector<object *> out;
        out.reserve(index.size());
        for (object *o : order)
            if (o)
                out.push_back(o);
        return out;
    }

private:
    void compact()
    {
        order = items();
        for (std::size_t i = 0; i < order.size(); i++)
            index[order[i]] = i;
    }

    std::vector<object *> order;  // null where an item left
    std::unordered_map<object *, std::size_t> index;
};
