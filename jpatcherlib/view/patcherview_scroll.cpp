// The view's scrolling messages, its disable screen, and its relays to the
// inspector, the reference command and the tab menu of documentation tabs. Scrolls are
// asked in canvas units and end with the viewport pulled back inside the
// extent; an animated scroll glides there over 200 ms, the step of each
// tick taken from the time left, so a late tick only makes a longer step.
// Main thread.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cmath>
#include <map>
#include <string>

namespace {

constexpr int kScrollMs = 200;
constexpr int kTickMs = 20;
const char *const kDisableScreenId = "kivdisablescreen";

// Moves a viewport to its target over the time left, one step a tick; one
// per viewport at most (a new scroll replaces it), it deletes itself at the
// end or with the viewport.
class ViewportScroller : private juce::Timer, private juce::ComponentListener
{
public:
    ViewportScroller(PatcherViewport &v, juce::Point<int> to) : viewport(v), target(to)
    {
        scrollers()[&viewport] = this;
        viewport.addComponentListener(this);
        end = juce::Time::getMillisecondCounter() + (juce::uint32)kScrollMs;
        startTimer(kTickMs);
    }
    ~ViewportScroller() override
    {
        scrollers().erase(&viewport);
        viewport.removeComponentListener(this);
    }
    static void cancel(PatcherViewport &v)
    {
        auto found = scrollers().find(&v);
        if (found != scrollers().end())
            delete found->second;
    }

private:
    static std::map<PatcherViewport *, ViewportScroller *> &scrollers()
    {
        static std::map<PatcherViewport *, ViewportScroller *> all;
        return all;
    }

    void timerCallback() override
    {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        const int steps = now < end ? (int)((end - now) / kTickMs) : 0;
        const juce::Point<int> at = viewport.getViewPosition();
        if (steps > 0) {
            const int dx = (int)std::floor((target.x - at.x) / (double)steps + 0.5);
            const int dy = (int)std::floor((target.y - at.y) / (double)steps + 0.5);
            if (dx != 0 || dy != 0) {
                viewport.setViewPosition(at.x + dx, at.y + dy);
                return;
            }
        }
        viewport.setViewPosition(target);
        viewport.constrainVisibleArea();
        delete this;
    }
    void componentBeingDeleted(juce::Component &) override { delete this; }

    PatcherViewport &viewport;
    juce::Point<int> target;
    juce::uint32 end = 0;
};

void set_view_position(PatcherViewport &v, juce::Point<int> to, bool animate)
{
    ViewportScroller::cancel(v);
    if (animate && to != v.getViewPosition()) {
        new ViewportScroller(v, to);
    } else {
        v.setViewPosition(to);
        v.constrainVisibleArea();
    }
}

juce::Point<int> content_position(PatcherComponent &pc, double cx, double cy)
{
    int x = 0, y = 0;
    pc.canvasToComponentPosition(pc.getContentComponent(), cx, cy, x, y);
    return {x, y};
}

// Covers the whole component while the view's interface is disabled: it
// takes every click and greys what is under it.
class DisableScreen : public juce::Component, private juce::ComponentListener
{
public:
    explicit DisableScreen(PatcherComponent &pc) : owner(pc)
    {
        setComponentID(kDisableScreenId);
        setInterceptsMouseClicks(true, true);
        setAlwaysOnTop(true);
        owner.addComponentListener(this);
        setBounds(owner.getLocalBounds());
    }
    ~DisableScreen() override { owner.removeComponentListener(this); }

    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colour::fromRGB(245, 245, 245).withAlpha(0.7f));
    }

private:
    void componentMovedOrResized(juce::Component &, bool, bool wasResized) override
    {
        if (wasResized)
            setBounds(owner.getLocalBounds());
    }
    // The component owns no pointer to the screen: the screen goes with it.
    void componentBeingDeleted(juce::Component &) override { delete this; }

    PatcherComponent &owner;
};

void scrollto(t_patcherview *x, t_pt *pt, long animate)
{
    if (pt && x->component)
        patcherview_scrollto(x->component, pt->x, pt->y, animate != 0);
}

void scrollviewtoshow(t_patcherview *x, t_rect *r, long animate)
{
    if (r && x->component)
        patcherview_scrolltoshow(x->component, *r, animate != 0);
}

void scrollselectedobjectsintoview(t_patcherview *x, long animate)
{
    if (x->component)
        patcherview_scrollselectionintoview(x->component, animate != 0);
}

void updateoffset(t_patcherview *x, double ox, double oy)
{
    PatcherComponent *pc = x->component;
    if (!pc)
        return;
    pc->getViewport().setConstrainViewPosition(false);
    const double span[4] = {-ox, -oy, (double)pc->getWidth(), (double)pc->getHeight()};
    object_attr_setdouble_array(&x->ob, gensym("minimumviewspan"), 4, span);
    pc->doUpdateBounds();
    pc->getViewport().setViewPosition(content_position(*pc, -ox, -oy));
}

void disableui(t_patcherview *x, long on)
{
    if (x->component)
        patcherview_setdisabled(x->component, on != 0);
}

void triggerreference(t_patcherview *x)
{
    BoxComponent *edited = x->component ? x->component->getCurrentEditBox() : nullptr;
    juce::TextEditor *editor = edited ? edited->getTextEditor() : nullptr;
    const std::string text = editor ? editor->getText().toStdString() : std::string();
    patcherview_menu_reference(&x->ob, edited ? text.c_str() : nullptr);
}

void tabmenu(t_patcherview *x, const char *tabname, long sx, long sy)
{
    if (g_view_tool_hooks.tabmenu_popup)
        g_view_tool_hooks.tabmenu_popup(&x->ob, tabname, sx, sy);
}

// Shows the drawer tab of that name in the view's window.
void drawer_tab(t_patcherview *x, const char *tab)
{
    object *root = &x->ob;
    object_method(&x->ob, gensym("rootpatcherview"), &root);
    // (A window made by its patcher has that patcher's window object as
    // its root: the view is its own root then.)
    t_patcherview *r = patcherview_cast(root) ? patcherview_cast(root) : x;
    if (r->drawercontroller)
        g_patcherview_frame_hooks.drawer_clicked(r->drawercontroller, gensym_tr(tab));
}

// With boxes: the inspector window for them; without: the inspector in the
// sidebar drawer of the view's window, for its selection.
void inspector(t_patcherview *x, symbol *, long argc, atom *argv)
{
    const view_tool_hooks &h = g_view_tool_hooks;
    if (argc > 0 && argv) {
        if (h.inspector_setup && h.inspector_vis)
            h.inspector_vis(h.inspector_setup(&x->ob, argc, argv, 0), 0);
        return;
    }
    drawer_tab(x, "Inspector");
}

// The documentation of the selection in the sidebar drawer of the window.
void sidebarreference(t_patcherview *x, symbol *, long, atom *) { drawer_tab(x, "Reference"); }

// The lesson browser in the sidebar drawer of the window.
void sidebarlessons(t_patcherview *x, symbol *, long, atom *) { drawer_tab(x, "Lessons"); }

const class_methodentry kMessages[] = {
    {"inspector", as_method(inspector), ATOM_GIMME},
    {"sidebarreference", as_method(sidebarreference), ATOM_GIMME},
    {"sidebarlessons", as_method(sidebarlessons), ATOM_GIMME},
    {"scrollto", as_method(scrollto), ATOM_CANT},
    {"scrollviewtoshow", as_method(scrollviewtoshow), ATOM_CANT},
    {"scrollselectedobjectsintoview", as_method(scrollselectedobjectsintoview), ATOM_CANT},
    {"updateoffset", as_method(updateoffset), ATOM_CANT},
    {"disableui", as_method(disableui), ATOM_CANT},
    {"triggerreference", as_method(triggerreference), ATOM_CANT},
    {"tabmenu", as_method(tabmenu), ATOM_CANT},
};

}  // namespace

void patcherview_scrollto(PatcherComponent *pc, double cx, double cy, bool animate)
{
    set_view_position(pc->getViewport(), content_position(*pc, cx, cy), animate);
}

void patcherview_scrolltoshow(PatcherComponent *pc, const t_rect &r, bool animate)
{
    pc->doUpdateBounds();
    const juce::Rectangle<double> v = pc->getVisibleCanvasRect();
    const auto place = [](double lo, double size, double want, double wantsize) {
        if (lo > want)
            return want;
        if (want + wantsize > lo + size)
            return want + wantsize - size;
        return lo;
    };
    const double left = place(v.getX(), v.getWidth(), r.x, r.width);
    const double top = place(v.getY(), v.getHeight(), r.y, r.height);
    PatcherViewport &viewport = pc->getViewport();
    const juce::Point<int> to = content_position(*pc, left, top);
    if (to != viewport.getViewPosition())
        set_view_position(viewport, to, animate);
    else
        viewport.constrainVisibleArea();
}

void patcherview_scrollselectionintoview(PatcherComponent *pc, bool animate)
{
    const std::vector<object *> boxes = pc->getSelectedBoxes();
    if (boxes.empty())
        return;
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    t_rect span = {0, 0, 0, 0};
    jpatcher_boxspan(pc->getPatcher(), pc->getView(), (long)atoms.size(), atoms.data(), &span);
    patcherview_scrolltoshow(pc, {span.x - 20, span.y - 20, span.width + 40, span.height + 40},
                             animate);
}

void patcherview_setdisabled(PatcherComponent *pc, bool on)
{
    delete pc->findChildWithID(kDisableScreenId);
    if (on)
        pc->addAndMakeVisible(new DisableScreen(*pc));
}

bool patcherview_isdisabled(PatcherComponent *pc)
{
    return pc->findChildWithID(kDisableScreenId) != nullptr;
}

void patcherview_scroll_addmethods(kivclass *c) { class_addmethods(c, kMessages); }
