// A patcher for the tests of the shipped externals: boxes made from their
// text as a user types them, so each external is found on the search path
// and loaded by its class name, as from a saved patcher.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kivtest {

class ShippedPatch
{
public:
    ShippedPatch() : patcher(jpatcher_new_fromdictionary(nullptr)) {}
    ~ShippedPatch() { object_free(patcher); }
    ShippedPatch(const ShippedPatch &) = delete;
    ShippedPatch &operator=(const ShippedPatch &) = delete;

    // The object of a new box of that text, or null when none was made.
    object *make(const std::string &text)
    {
        std::string quoted;
        for (char c : text) {
            if (c == '"' || c == '\\')
                quoted.push_back('\\');
            quoted.push_back(c);
        }
        char rect[64];
        std::snprintf(rect, sizeof rect, "%d. %d. 100. 22.", 10, 10 + 30 * count++);
        object *box = newobject_sprintf(patcher, "@kivclass newobj @patching_rect %s @text \"%s\"",
                                        rect, quoted.c_str());
        return box ? jbox_get_object(box) : nullptr;
    }
    // The box of an object made by make().
    object *box_of(object *x)
    {
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_object(b) == x)
                return b;
        return nullptr;
    }
    void connect(object *a, long outlet, object *b, long inlet)
    {
        ASSERT_EQ(jpatcher_connect(patcher, box_of(a), outlet, box_of(b), inlet), 0);
    }

    object *patcher;

private:
    int count = 0;
};

}  // namespace kivtest
