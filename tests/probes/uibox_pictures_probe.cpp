// Pictures of two interface boxes that only the tests ask for: the menu
// bar box's shown bar, and the dictionary view's tree.

#include "core/internal/callcast.h"
#include "internals/ui/DictionaryViewComponent.h"
#include "internals/ui/MenubarModel.h"
#include "internals/ui/dictview.h"
#include "kiv/class.h"
#include "kiv/symbol.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/test_messages.h"

#include <string>

namespace {

bool fits(const char *path, long width, long height)
{
    return path && width > 0 && height > 0 && width <= 4096 && height <= 4096;
}

// Called by code (not sendable): the shown bar, as a window would show it,
// rendered into a PNG file.
long mb_snapshot(object *, const char *path, long width, long height)
{
    if (!fits(path, width, height))
        return -1;
    MenubarModel model;
    juce::MenuBarComponent bar(&model);
    bar.setSize((int)width, (int)height);
    return probes::write_component_png(&bar, path);
}

long write_tree(DictionaryViewComponent &c, const char *path, long width, long height)
{
    if (!fits(path, width, height))
        return -1;
    c.setSize((int)width, (int)height);
    return probes::write_component_png(&c, path);
}

// The tree at the size into a PNG file, with a component of its own when no
// view has one; 0, or -1 on failure.
long dictview_snapshot(t_dictview *x, const char *path, long width, long height)
{
    if (x->component)
        return write_tree(*x->component, path, width, height);
    DictionaryViewComponent own(x);
    return write_tree(own, path, width, height);
}

}  // namespace

void probes::add_uibox_messages(kivclass *c)
{
    const std::string name = class_nameget(c)->name;
    if (name == "menubar")
        class_addmethod(c, as_method(mb_snapshot), "snapshot", ATOM_CANT, 0);
    else if (name == "dict.view")
        class_addmethod(c, as_method(dictview_snapshot), "snapshot", ATOM_CANT, 0);
}
