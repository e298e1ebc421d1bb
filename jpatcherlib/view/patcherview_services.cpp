// The patcher view's services to the parts that embed their own components
// and to the toolkit: the picture of one box, the frame and child
// components, mouse listeners that hear the whole view, file drags relayed
// to the owner, the tracking tooltip, the toolkit's start and end, and the
// event context that brackets each toolkit event our components handle.
// Main thread only.

#include "jpatcherlib/view/patcherview_services.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/look/TrackingTooltipWindow.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/eventcontext.h"
#include "kiv/legacy.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/workspace.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

long kiv_modifiers_from_juce_modifier_keys(juce::ModifierKeys m, long autorepeat);

namespace {

// ---- Mouse listeners ----

// Tells one object of every mouse event in the view, the point in canvas
// units of the view.
class PatcherviewMouseListener : public juce::MouseListener
{
public:
    PatcherviewMouseListener(object *v, object *l) : view(v), listener(l) {}
    object *getListener() const { return listener; }

    void mouseMove(const juce::MouseEvent &e) override { send(e, "mousemove"); }
    void mouseEnter(const juce::MouseEvent &e) override { send(e, "mouseenter"); }
    void mouseExit(const juce::MouseEvent &e) override { send(e, "mouseleave"); }
    void mouseDown(const juce::MouseEvent &e) override { send(e, "mousedown"); }
    void mouseDrag(const juce::MouseEvent &e) override { send(e, "mousedrag"); }
    void mouseUp(const juce::MouseEvent &e) override { send(e, "mouseup"); }
    void mouseDoubleClick(const juce::MouseEvent &e) override { send(e, "mousedoubleclick"); }
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &w) override
    {
        double cx = 0, cy = 0;
        canvas_point(e, cx, cy);
        if (method m = object_method_direct_getmethod(listener, _sym_mousewheel))
            as_fn<void (*)(object *, object *, long, double, double, double, double)>(m)(
                object_method_direct_getobject(listener, _sym_mousewheel), view, mods(e), cx, cy,
                w.deltaX, w.deltaY);
    }

private:
    static long mods(const juce::MouseEvent &e)
    {
        return kiv_modifiers_from_juce_modifier_keys(e.mods, 0);
    }
    void canvas_point(const juce::MouseEvent &e, double &cx, double &cy) const
    {
        const juce::Point<int> s = e.getScreenPosition();
        if (PatcherComponent *pc = patcherview_getcomponent(view))
            pc->screenToCanvas(s.x, s.y, cx, cy);
    }
    void send(const juce::MouseEvent &e, const char *what) const
    {
        PatcherviewEventContext ec(patcherviewEventMouse, view);
        double cx = 0, cy = 0;
        canvas_point(e, cx, cy);
        if (method m = object_method_direct_getmethod(listener, S(what)))
            as_fn<void (*)(object *, object *, long, double, double)>(m)(
                object_method_direct_getobject(listener, S(what)), view, mods(e), cx, cy);
    }

    object *view, *listener;
};

// The adapters of each view, in the order they were added.
std::map<object *, std::vector<std::unique_ptr<PatcherviewMouseListener>>> &listeners()
{
    static std::map<object *, std::vector<std::unique_ptr<PatcherviewMouseListener>>> map;
    return map;
}

long addmouselistener(t_patcherview *x, object *listener)
{
    if (!x->component || !listener)
        return -1;
    auto adapter = std::make_unique<PatcherviewMouseListener>(&x->ob, listener);
    x->component->addMouseListener(adapter.get(), true);
    listeners()[&x->ob].push_back(std::move(adapter));
    return 0;
}

long removemouselistener(t_patcherview *x, object *listener)
{
    auto found = listeners().find(&x->ob);
    if (!listener || found == listeners().end())
        return -1;
    auto &list = found->second;
    long removed = -1;
    for (auto i = list.begin(); i != list.end();) {
        if ((*i)->getListener() == listener) {
            if (x->component)
                x->component->removeMouseListener(i->get());
            i = list.erase(i);
            removed = 0;
        } else {
            ++i;
        }
    }
    if (list.empty())
        listeners().erase(found);
    return removed;
}

// ---- Components ----

void *getframecomponent(t_patcherview *x, juce::Component **out)
{
    // The frame belongs to the view's window: asked of it (or of the root
    // view's window) when it has one.
    juce::Component *frame = nullptr;
    if (x->window && zgetfn(x->window, S("getframecomponent")))
        object_method(x->window, S("getframecomponent"), &frame);
    if (out)
        *out = frame;
    return frame;
}

void setchildcomponent(t_patcherview *x, juce::Component *c)
{
    if (x->component && c)
        x->component->addAndMakeVisible(c);
}

t_jsurface *getboximage(t_patcherview *x, object *box, t_rect *rect)
{
    PatcherComponent *pc = x->component;
    if (!pc || !rect)
        return nullptr;
    const double zoom = pc->getZoomFactor();
    const juce::Point<int> position = pc->getViewport().getViewPosition();
    pc->ZoomTo(4.0);
    juce::Image image;
    if (BoxComponent *bc = pc->boxComponentFromBox(box)) {
        const juce::Rectangle<int> area =
            patcherview_boximagearea(BoxComponent::getMargin(), rect->width, rect->height);
        const std::vector<object *> selected = pc->getSelectedBoxes();
        pc->setSelectedBoxes({});
        if (!area.isEmpty() && drawbounds_image_fits(area.getWidth(), area.getHeight()))
            image = bc->createComponentSnapshot(area, false, 1.0f);
        pc->setSelectedBoxes(selected);
    }
    pc->ZoomTo(zoom);
    pc->getViewport().setViewPosition(position);
    return image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
}

// ---- File drags, relayed to the owner ----

void relay(t_patcherview *x, const char *what, long count, atom *atoms, long px, long py)
{
    if (x->owner)
        if (method m = zgetfn(x->owner, S(what)))
            as_fn<void *(*)(object *, object *, long, atom *, long, long)>(m)(x->owner, &x->ob,
                                                                              count, atoms, px, py);
}

void dragenter(t_patcherview *x, long n, atom *a, long px, long py)
{
    relay(x, "dragenter", n, a, px, py);
}
void dragmove(t_patcherview *x, long n, atom *a, long px, long py)
{
    relay(x, "dragmove", n, a, px, py);
}
void dragexit(t_patcherview *x, long n, atom *a, long px, long py)
{
    relay(x, "dragexit", n, a, px, py);
}
void dropfiles(t_patcherview *x, long n, atom *a, long px, long py)
{
    relay(x, "dropfiles", n, a, px, py);
}

long isinterestedinfiledrag(t_patcherview *x, long n, atom *a, long px, long py)
{
    if (!x->owner)
        return 0;
    if (method m = zgetfn(x->owner, S("isinterestedinfiledrag")))
        return (long)(intptr_t)as_fn<void *(*)(object *, object *, long, atom *, long, long)>(m)(
            x->owner, &x->ob, n, a, px, py);
    return zgetfn(x->owner, _sym_dropfiles) ? 1 : 0;
}

const class_methodentry kMethods[] = {
    {"getframecomponent", as_method(getframecomponent), ATOM_CANT},
    {"setchildcomponent", as_method(setchildcomponent), ATOM_CANT},
    {"getboximage", as_method(getboximage), ATOM_CANT},
    {"addmouselistener", as_method(addmouselistener), ATOM_CANT},
    {"removemouselistener", as_method(removemouselistener), ATOM_CANT},
    {"dragenter", as_method(dragenter), ATOM_CANT},
    {"dragmove", as_method(dragmove), ATOM_CANT},
    {"dragexit", as_method(dragexit), ATOM_CANT},
    {"dropfiles", as_method(dropfiles), ATOM_CANT},
    {"isinterestedinfiledrag", as_method(isinterestedinfiledrag), ATOM_CANT},
};

bool g_juce_started = false;

}  // namespace

juce::Rectangle<int> patcherview_boximagearea(double margin, double width, double height)
{
    return {juce::roundToInt(margin * 4), juce::roundToInt(margin * 4),
            juce::roundToInt(drawbounds_side(width * 4)),
            juce::roundToInt(drawbounds_side(height * 4))};
}

void patcherview_services_addmethods(kivclass *c)
{
    class_addmethods(c, kMethods);
    if (g_view_tool_hooks.inletmenu_addmethods)
        g_view_tool_hooks.inletmenu_addmethods(c);
}

void patcherview_services_forget(object *view)
{
    auto found = listeners().find(view);
    if (found == listeners().end())
        return;
    if (PatcherComponent *pc = patcherview_getcomponent(view))
        for (auto &l : found->second)
            pc->removeMouseListener(l.get());
    listeners().erase(found);
}

KIV_BEGIN_C

// ---- The tracking tooltip ----

KIV_EXPORT void patcherview_track_tooltip_for_component(void *component)
{
    if (TrackingTooltipWindow *w = kivlook_tooltipwindow())
        w->trackMouse((juce::Component *)component);
}

KIV_EXPORT void patcherview_start_tooltip_tracking(void)
{
    if (TrackingTooltipWindow *w = kivlook_tooltipwindow())
        w->startTracking();
}

KIV_EXPORT void patcherview_stop_tooltip_tracking(void)
{
    if (TrackingTooltipWindow *w = kivlook_tooltipwindow())
        w->stopTracking();
}

KIV_EXPORT long patcherview_get_tooltip_tracking(void)
{
    TrackingTooltipWindow *w = kivlook_tooltipwindow();
    return w && w->isTracking() ? 1 : 0;
}

KIV_EXPORT void patcherview_set_tooltip_tracking(long on)
{
    if (TrackingTooltipWindow *w = kivlook_tooltipwindow())
        w->setTracking(on != 0);
}

KIV_END_C

// ---- The toolkit's start and end ----

void patcherview_initjuce()
{
    if (g_juce_started)
        return;
    g_juce_started = true;
    // Components need the toolkit's message manager, with or without a
    // display; the main thread is its message thread.
    juce::initialiseJuce_GUI();
    // Before any window: a host that is no toolkit application survives the
    // display's errors.
    jg::install_display_error_handler();
    // The look and, when the program shows windows, the tooltip window are
    // the shell's to install (kivlook_install), before the kernel starts, so
    // that the drawing layer's choice of faces is made on that look; the
    // faces themselves are looked for when first drawn or measured.
    quittask_install(as_method(patcherview_quittask), nullptr);
    patcherview_eventcontextlistener();
    if (g_patcherview_popup_hooks.toolkit_started)
        g_patcherview_popup_hooks.toolkit_started();
}

void patcherview_uninitjuce()
{
    if (!g_juce_started)
        return;
    g_juce_started = false;
    juce::shutdownJuce_GUI();
}

void patcherview_quittask()
{
    if (g_patcherview_popup_hooks.toolkit_stopping)
        g_patcherview_popup_hooks.toolkit_stopping();
    patcherview_uninitjuce();
    kivworkspace_destroy();
}
