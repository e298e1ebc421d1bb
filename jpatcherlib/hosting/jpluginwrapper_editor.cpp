// The plug-in wrapper's editors. "openeditor" shows the plug-in's own editor,
// or the toolkit's generic editor of sliders, in a PluginWindow the wrapper
// owns; "geteditor" hands the caller an editor-view object
// ("jpluginwrapper_editorview") that holds a scrolling Viewport with a
// generic editor, for the caller to place in one of its own views and free.
// Main thread only.

#include "jpatcherlib/hosting/jpluginwrapper.h"
#include "jpatcherlib/hosting/PluginWindow.h"

#include "pluginhosting/HostedProcessor.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// One editor view: a viewport (owned) whose viewed component is a generic
// editor (owned by the viewport). The two flags are the attributes' stored
// values; the viewport starts with both scroll bars on whatever they read.
struct t_jpluginwrapper_editorview {
    object ob;
    juce::Viewport *viewport;
    char enablehscroll;
    char enablevscroll;
};

kivclass *g_viewclass = nullptr;

// The live editor views of each wrapper. A view's generic editor listens to
// its plug-in's parameters, so it must go before the instance does: when the
// wrapper is freed first, its views give up their editors and stay as empty
// viewports until their owners free them.
std::vector<std::pair<t_jpluginwrapper *, t_jpluginwrapper_editorview *>> g_views;

void forget_view(t_jpluginwrapper_editorview *v)
{
    std::erase_if(g_views, [v](const auto &entry) { return entry.second == v; });
}

void release_views(t_jpluginwrapper *x)
{
    for (auto &[wrapper, view] : g_views)
        if (wrapper == x && view->viewport)
            view->viewport->setViewedComponent(nullptr);
    std::erase_if(g_views, [x](const auto &entry) { return entry.first == x; });
}

// The "kiv" object names the wrapper as its front window while the editor
// window is active; a freed wrapper must not stay named there.
void forget_active(t_jpluginwrapper *x)
{
    object *kiv = _sym_kiv->thing;
    if (!kiv)
        return;
    for (const char *name : {"activewindow", "activenonfloatingwindow"})
        if ((t_jpluginwrapper *)object_attr_getobj(kiv, gensym(name)) == x)
            object_attr_setobj(kiv, gensym(name), nullptr);
}

t_jpluginwrapper_editorview *jpluginwrapper_editorview_new(juce::Component *editor)
{
    auto *x = (t_jpluginwrapper_editorview *)object_alloc(g_viewclass);
    if (!x)
        return nullptr;
    x->viewport = new juce::Viewport(juce::String());
    x->viewport->setViewedComponent(editor, true);
    x->enablehscroll = 0;
    x->enablevscroll = 0;
    return x;
}

void jpluginwrapper_editorview_free(t_jpluginwrapper_editorview *x)
{
    forget_view(x);
    if (x->viewport) {
        if (juce::Component *parent = x->viewport->getParentComponent())
            parent->removeChildComponent(x->viewport);
        delete x->viewport;
        x->viewport = nullptr;
    }
}

void jpluginwrapper_editorview_patchercomponent(t_jpluginwrapper_editorview *x,
                                                juce::Component **out)
{
    if (x && out)
        *out = x->viewport;
}

// Offsets truncate toward zero; a value beyond the int range is held at its
// end rather than converted, which would be undefined.
int offset_of(double v)
{
    if (std::isnan(v))
        return 0;
    return (int)std::clamp(v, (double)INT32_MIN, (double)INT32_MAX);
}

void jpluginwrapper_editorview_updateoffset(t_jpluginwrapper_editorview *x, double left, double top)
{
    if (!x->viewport)
        return;
    if (juce::Component *content = x->viewport->getViewedComponent())
        content->setTopLeftPosition(offset_of(left), offset_of(top));
}

// The toolkit takes the vertical bar first: each flag goes to the bar it
// names.
void show_scrollbars(t_jpluginwrapper_editorview *x)
{
    if (x->viewport)
        x->viewport->setScrollBarsShown(x->enablevscroll != 0, x->enablehscroll != 0);
}

long jpluginwrapper_editorview_setenablehscroll(t_jpluginwrapper_editorview *x, void *, long argc,
                                                atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    x->enablehscroll = (char)(atom_getlong(argv) & 0xff);
    show_scrollbars(x);
    return 0;
}

long jpluginwrapper_editorview_setenablevscroll(t_jpluginwrapper_editorview *x, void *, long argc,
                                                atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    x->enablevscroll = (char)(atom_getlong(argv) & 0xff);
    show_scrollbars(x);
    return 0;
}

const class_methodentry kViewMethods[] = {
    {"patchercomponent", as_method(jpluginwrapper_editorview_patchercomponent), ATOM_CANT},
    {"updateoffset", as_method(jpluginwrapper_editorview_updateoffset), ATOM_CANT},
};

}  // namespace

void jpluginwrapper_editorview_initclass(void)
{
    if (g_viewclass)
        return;
    kivclass *c = class_new("jpluginwrapper_editorview", as_method(jpluginwrapper_editorview_new),
                            as_method(jpluginwrapper_editorview_free),
                            (long)sizeof(t_jpluginwrapper_editorview), nullptr, ATOM_CANT, 0);
    class_addmethods(c, kViewMethods);
    symbol *type = _sym_char;
    class_addattr(
        c, (object *)attr_offset_new("enablehscroll", type, 0, nullptr,
                                     as_method(jpluginwrapper_editorview_setenablehscroll),
                                     (long)offsetof(t_jpluginwrapper_editorview, enablehscroll)));
    class_addattr(
        c, (object *)attr_offset_new("enablevscroll", type, 0, nullptr,
                                     as_method(jpluginwrapper_editorview_setenablevscroll),
                                     (long)offsetof(t_jpluginwrapper_editorview, enablevscroll)));
    class_register(_sym_nobox, c);
    g_viewclass = c;
}

long jpluginwrapper_openeditor(t_jpluginwrapper *x, long flag, long left, long top)
{
    kiv::HostedProcessor *p = x->instance.load();
    if (!p)
        return 0;
    if (x->editorwindow) {
        x->editorwindow->bringEditorWindowToFront((int)left, (int)top);
        return 0;
    }
    // Every instance can be shown: without an editor of its own (or when the
    // flag asks for none) it gets the generic one.
    juce::AudioProcessorEditor *editor = p->createEditorIfNeeded(flag != 0);
    if (!editor)
        editor = new juce::GenericAudioProcessorEditor(p->getInstance());
    editor->setBroughtToFrontOnMouseClick(false);
    x->editorcomponent = editor;
    x->editorwindow = new PluginWindow(editor, (object *)x, p->getInstance().getName());
    if (left != 0 || top != 0)
        x->editorwindow->bringEditorWindowToFront((int)left, (int)top);
    return 0;
}

object *jpluginwrapper_geteditor(t_jpluginwrapper *x)
{
    kiv::HostedProcessor *p = x->instance.load();
    if (!p)
        return nullptr;
    auto *editor = new juce::GenericAudioProcessorEditor(p->getInstance());
    auto *view = (t_jpluginwrapper_editorview *)object_new(
        _sym_nobox, gensym("jpluginwrapper_editorview"), (juce::Component *)editor);
    if (!view) {
        delete editor;
        return nullptr;
    }
    g_views.emplace_back(x, view);
    return (object *)view;
}

void jpluginwrapper_closeeditor(t_jpluginwrapper *x)
{
    if (PluginWindow *window = x->editorwindow) {
        window->closeEditorWindow();
        x->editorwindow = nullptr;
        delete window;
    }
    x->editorcomponent = nullptr;
}

void jpluginwrapper_releaseeditors(t_jpluginwrapper *x)
{
    jpluginwrapper_closeeditor(x);
    release_views(x);
    forget_active(x);
}

void jpluginwrapper_getcomponent(t_jpluginwrapper *x, juce::Component **out)
{
    if (out)
        *out = x->editorcomponent;
}

void jpluginwrapper_notifyclose(t_jpluginwrapper *x)
{
    x->editorwindow = nullptr;
    x->editorcomponent = nullptr;
}

long jpluginwrapper_attr_getwindowrect(t_jpluginwrapper *x, void *, long *argc, atom **argv)
{
    double rect[4] = {0, 0, 0, 0};
    if (x->editorwindow) {
        const juce::Rectangle<int> b = x->editorwindow->getEditorWindowBounds();
        rect[0] = b.getX();
        rect[1] = b.getY();
        rect[2] = b.getWidth();
        rect[3] = b.getHeight();
    }
    // A closed window, or one with no size yet, reports the size a new
    // editor window would get.
    if (!x->editorwindow || (rect[2] <= 1 && rect[3] <= 1)) {
        rect[2] = 500;
        rect[3] = 200;
    }
    char alloc;
    if (atom_alloc_array(4, argc, argv, &alloc) != 0)
        return -1;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, rect[i]);
    *argc = 4;
    return 0;
}
