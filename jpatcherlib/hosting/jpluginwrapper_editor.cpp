// The plug-in wrapper's editor windows. Until editor windows are made here,
// the wrapper answers as one whose window is closed: "openeditor" opens
// nothing, there is no editor view or component, and "windowrect" reads the
// rectangle a closed window reports. None of them posts anything.

#include "jpatcherlib/hosting/jpluginwrapper.h"

#include "kiv/atom.h"
#include "kiv/sysmem.h"

void jpluginwrapper_editorview_initclass(void) {}

long jpluginwrapper_openeditor(t_jpluginwrapper *, long, long, long) { return 0; }

object *jpluginwrapper_geteditor(t_jpluginwrapper *) { return nullptr; }

void jpluginwrapper_closeeditor(t_jpluginwrapper *) {}

void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out)
{
    *out = x->editorcomponent;
}

void jpluginwrapper_notifyclose(t_jpluginwrapper *x)
{
    x->editorwindow = nullptr;
    x->editorcomponent = nullptr;
}

long jpluginwrapper_attr_getwindowrect(t_jpluginwrapper *, void *, long *argc, atom **argv)
{
    static const double closed[4] = {0, 0, 500, 200};
    char alloc;
    if (atom_alloc_array(4, argc, argv, &alloc) != 0)
        return -1;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, closed[i]);
    *argc = 4;
    return 0;
}
