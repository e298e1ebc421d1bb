// A patcher document of one user-interface box "obj-1" of a class, loaded
// for a test and freed with it, and the box's value as the parameter layer
// reads it.

#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <string>
#include <vector>

namespace uitest {

// The document: the box entries add attrs (JSON members) to the class and
// rectangle.
inline std::string one_box(const char *kivclass, const std::string &attrs, const char *rect)
{
    return std::string(R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "boxes": [{"box": {)") +
           R"("kivclass": ")" + kivclass + R"(", "id": "obj-1", "patching_rect": )" + rect +
           (attrs.empty() ? "" : ", " + attrs) + R"(}}], "lines": []}})";
}

struct Loaded {
    object *patcher;
    object *box;
    explicit Loaded(const std::string &doc)
        : patcher(kivtest::load_document(doc)),
          box(patcher ? jpatcher_getboxfromid(patcher, gensym("obj-1")) : nullptr)
    {}
    ~Loaded()
    {
        if (patcher)
            object_free(patcher);
    }
    Loaded(const Loaded &) = delete;
    Loaded &operator=(const Loaded &) = delete;
};

// The numbers `object_getvalueof` gives, none when it fails.
inline std::vector<long> value_of(object *x)
{
    long count = 0;
    atom *atoms = nullptr;
    std::vector<long> out;
    if (object_getvalueof(x, &count, &atoms) == 0)
        for (long i = 0; i < count; ++i)
            out.push_back((long)atom_getlong(atoms + i));
    sysmem_freeptr(atoms);
    return out;
}

}  // namespace uitest
