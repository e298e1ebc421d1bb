// The colour panel, the colour proxy and the panel's window (see
// kiv/colorpanel.h). The panel serves one client at a time: attaching a
// client makes it hear the panel's "panelattaching", "colorchanged",
// "colormouseup" and "paneldetaching"; with no client a change goes to the
// selected boxes and cords of the front patcher window as one undo step.
// The window is our stand-in for a platform colour panel: a colour selector
// with swatches that reports every change to its target object, and never
// echoes a colour the panel itself showed. Main thread.

#include "kiv/colorpanel.h"

#include "jpatcherlib/look/JColourSelector.h"
#include "jpatcherlib/look/KivLookAndFeel.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "core/internal/layerhooks.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/compat_keys.h"
#include "kiv/console.h"
#include "kiv/filedialog.h"
#include "kiv/jedit.h"
#include "kiv/legacy.h"
#include "kiv/swatches.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <memory>
#include <vector>

namespace {

// Carries a colour from the panel window to the client or selection being edited. A change in the
// window's selector becomes a "colorchanged" call on g_panel, which stores the colour and notifies
// its client or recolours the selection in the front patcher view. A colour proxy is a client that
// turns those notifications into numbered calls of one callback, and a polling timer supplies the
// end of a mouse drag. colorpanel_initclass has to run first: until then g_panel is null and the
// functions that use it return without effect.
struct ColorPanelMouseTrackTimer;

struct t_colorpanel {
    object ob;
    object *reserved[2];  // cleared at construction only
    object *client;       // null: the patcher selection
    t_jrgba color;
    char open;
    char tracking;
    ColorPanelMouseTrackTimer *timer;  // made on first use and kept
};

struct t_colorproxy {
    object ob;
    // Gets data, a step number and a colour: 1 for the first change of a run, 2 for the following
    // ones, 3 when it ends, 4 when the panel lets go. Steps 3 and 4 pass a null colour.
    colorproxy_callback callback;
    void *data;
    int64_t state;  // 1 to 3
};

kivclass *g_panel_class = nullptr;
kivclass *g_proxy_class = nullptr;
t_colorpanel *g_panel = nullptr;

struct Names {
    symbol *colorchanged = gensym("colorchanged"), *paneldetaching = gensym("paneldetaching"),
           *panelattaching = gensym("panelattaching"), *colormouseup = gensym("colormouseup"),
           *panelclosing = gensym("panelclosing"), *colorattrname = gensym("colorattrname"),
           *getowner = gensym("getowner"), *jpatchline = gensym("jpatchline"),
           *patchlinecolor = gensym("patchlinecolor"),
           *activenonfloatingwindow = gensym("activenonfloatingwindow");
};
const Names &names()
{
    static Names n;
    return n;
}

struct ColorPanelMouseTrackTimer : juce::Timer {
    // Polling stands in for a mouse-up event: the button is read on each tick, so a release is
    // noticed up to about 100 ms late.
    void timerCallback() override { colorpanel_mousetrack_tick(IsLeftMouseButtonDown()); }
    t_colorpanel *panel = nullptr;
    // 1 from start_tracking until the button is first seen up, so one start gives one
    // "colormouseup" however long the timer goes on ticking.
    char active = 0;
};

// ---- the panel's window ----

class ColourPanelWindow : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    ColourPanelWindow()
        : juce::DocumentWindow(TRANS("Colors"), juce::Colour::greyLevel(0.9f),
                               juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        selector = new ColourSelectorWithSwatches(31, 4, 7);
        selector->addChangeListener(this);
        // The window owns the selector from here on and deletes it in its base class, after our
        // destructor has removed the listener; true makes the window take the selector's size.
        setContentOwned(selector, true);
        setAlwaysOnTop(true);
        setTopLeftPosition(80, 80);
    }
    ~ColourPanelWindow() override { selector->removeChangeListener(this); }

    // The panel deletes this window when told it closes, so it is told
    // after this call has returned.
    void closeButtonPressed() override
    {
        setVisible(false);
        // The queued call keeps a copy of target and not this, since panel_closing deletes the
        // window while that call runs.
        if (object *t = target)
            juce::MessageManager::callAsync([t] { object_method(t, names().panelclosing); });
    }
    void show(const t_jrgba &c)
    {
        setColour(c);
        setVisible(true);
        toFront(false);
    }
    void setColour(const t_jrgba &c)
    {
        selector->setCurrentColour(juce::Colour::fromFloatRGBA((float)c.red, (float)c.green,
                                                               (float)c.blue, (float)c.alpha),
                                   true);
    }
    object *target = nullptr;

private:
    void changeListenerCallback(juce::ChangeBroadcaster *) override
    {
        if (!target)
            return;
        const auto c = selector->getCurrentColour();
        // rgba lives only for this call, so whoever hears of the change must copy the colour, as
        // panel_colorchanged does.
        t_jrgba rgba{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
        object_method(target, names().colorchanged, &rgba);
    }
    ColourSelectorWithSwatches *selector;
};

std::unique_ptr<ColourPanelWindow> g_window;

bool have_display()
{
    // The message manager is tested first, without creating it, so a run without the toolkit never
    // reaches the Desktop call.
    return juce::MessageManager::getInstanceWithoutCreating() &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The panel window's operations; without a display they do nothing.
void window_settarget(object *target)
{
    // The one place a window is made. window_setcolor and window_show only use an existing one, so
    // colorpanel_enable calls this before window_show.
    if (!g_window && have_display())
        g_window = std::make_unique<ColourPanelWindow>();
    if (g_window)
        g_window->target = target;
}

void window_setcolor(const t_jrgba &c)
{
    if (g_window)
        g_window->setColour(c);
}

void window_show(const t_jrgba &c)
{
    if (g_window)
        g_window->show(c);
}

// ---- clients ----

void detach_client(t_colorpanel *x)
{
    if (!x->client)
        return;
    // Must come before the detaching, or the client would no longer hear it; x->client is cleared
    // last because both detach calls need it.
    object_notify(x, names().paneldetaching, nullptr);
    object_detach_byptr(x->client, x);
    object_detach_byptr(x, x->client);
    x->client = nullptr;
}

void attach_client(t_colorpanel *x, object *client)
{
    // Set before the notification, so a client that asks colorpanel_getclient while handling
    // "panelattaching" finds itself. A null client is valid and leaves the panel on the patcher
    // selection.
    x->client = client;
    if (!client)
        return;
    object_attach_byptr(client, x);
    // The panel hears its client's "free".
    object_attach_byptr_register(x, client, _sym_nobox);
    object_notify(x, names().panelattaching, nullptr);
}

void stop_tracking(t_colorpanel *x)
{
    if (x->timer)
        x->timer->stopTimer();
    x->tracking = 0;
}

void start_tracking(t_colorpanel *x)
{
    if (!x->timer)
        x->timer = new ColorPanelMouseTrackTimer();
    x->timer->panel = x;
    x->timer->active = 1;
    // Without the toolkit's message loop (a test of the kernel alone) the
    // ticks come from colorpanel_mousetrack_tick only.
    if (juce::MessageManager::getInstanceWithoutCreating())
        x->timer->startTimer(100);
    x->tracking = 1;
}

void give_up(t_colorpanel *x, object *client)
{
    stop_tracking(x);
    // Only the current client is detached, so a proxy that is freed after another took the panel
    // does not detach its successor. Two nulls also match, and detach_client then returns at once.
    if (client == x->client)
        detach_client(x);
}

void panel_closing(t_colorpanel *x)
{
    // Closing can be asked for twice: the close button's queued call may arrive after the client's
    // "free" has already closed the panel. The second call stops here.
    if (!x->open)
        return;
    window_settarget(nullptr);
    g_window.reset();
    give_up(x, x->client);
    x->open = 0;
}

// At shutdown the window goes before the toolkit does.
void panel_shutdown(void)
{
    g_window.reset();
    if (g_panel && g_panel->timer) {
        delete g_panel->timer;
        g_panel->timer = nullptr;
        g_panel->tracking = 0;
    }
    swatches_shutdown();
}

// The front non-floating window, when it shows a patcher view.
object *front_patcherview()
{
    object *kiv = _sym_kiv->thing;
    object *window =
        kiv ? (object *)object_attr_getobj(kiv, names().activenonfloatingwindow) : nullptr;
    if (!window || object_classname(window) != _sym_jwind)
        return nullptr;
    object *owner = (object *)object_method(window, names().getowner);
    return owner && object_classname(owner) == _sym_patcherview ? owner : nullptr;
}

void panel_colorchanged(t_colorpanel *x, t_jrgba *c)
{
    if (!c)
        return;
    // Stored before the client is told, so colorpanel_getcolor gives the new colour inside its
    // handler.
    x->color = *c;
    if (x->client) {
        object_notify(x, names().colorchanged, c);
        return;
    }
    if (object *view = front_patcherview())
        colorpanel_applytoview(view, c);
}

long panel_notify(t_colorpanel *x, symbol *, symbol *msg, void *sender, void *)
{
    // An open panel closes with its client; one attached without being shown has no window to
    // close and is just detached.
    if (msg == _sym_free && sender && (sender == x->client)) {
        if (x->open)
            panel_closing(x);
        else
            give_up(x, x->client);
    }
    return 0;
}

void *panel_new(void)
{
    auto *x = (t_colorpanel *)object_alloc(g_panel_class);
    if (!x)
        return nullptr;
    x->reserved[0] = x->reserved[1] = nullptr;
    x->client = nullptr;
    x->color = {0, 0, 0, 1};
    x->open = x->tracking = 0;
    x->timer = nullptr;
    object_register(_sym_nobox, symbol_unique(), x);
    return x;
}

// ---- the proxy ----

long proxy_notify(t_colorproxy *x, symbol *, symbol *msg, void *, void *data)
{
    const Names &n = names();
    if (msg == n.panelattaching) {
        x->state = 1;
    } else if (msg == n.colorchanged) {
        // After a release the state is 3, so the next change becomes 1 again: two drags of two
        // changes each call back with 1, 2, 3, 1, 2, 3.
        if (x->state > 2)
            x->state = 1;
        x->callback(x->data, (long)x->state, (t_jrgba *)data);
        if (x->state == 1) {
            if (g_panel)
                start_tracking(g_panel);
            x->state = 2;
        }
    } else if (msg == n.colormouseup) {
        if (x->state < 3) {
            x->callback(x->data, 3, nullptr);
            x->state = 3;
        }
    } else if (msg == n.paneldetaching) {
        // A run cut short in state 2 gets its closing 3 before the 4. In state 1 nothing has begun
        // and in state 3 the end was already reported, so 4 comes alone.
        if (x->state != 1 && x->state != 3) {
            x->callback(x->data, 3, nullptr);
            x->state = 3;
        }
        x->callback(x->data, 4, nullptr);
    }
    return 0;
}

void proxy_enable_message(t_colorproxy *x, t_jrgba *c, long show)
{
    colorproxy_enable((object *)x, c, show);
}

void *proxy_alloc(void) { return object_alloc(g_proxy_class); }

// A null colour releases the panel from this proxy, so g_panel keeps no pointer to it. This calls
// colorpanel_enable directly because colorproxy_enable would return early in a run with dialogs
// suppressed.
void proxy_free(t_colorproxy *x) { colorpanel_enable((object *)x, nullptr, 0); }

}  // namespace

KIV_EXPORT void colorpanel_initclass(void)
{
    if (g_panel_class)
        return;
    kivclass *c =
        class_new("colorpanel", as_method(panel_new), nullptr, sizeof(t_colorpanel), nullptr, 0);
    if (!c)
        return;
    const class_methodentry panel_messages[] = {
        {"colorchanged", as_method(panel_colorchanged), ATOM_CANT},
        {"panelclosing", as_method(panel_closing), ATOM_CANT},
        {"notify", as_method(panel_notify), ATOM_CANT},
    };
    class_addmethods(c, panel_messages);
    class_register(_sym_nobox, c);
    g_panel_class = c;

    kivclass *p = class_new("colorproxy", as_method(proxy_alloc), as_method(proxy_free),
                            sizeof(t_colorproxy), nullptr, 0);
    if (p) {
        const class_methodentry proxy_messages[] = {
            {"notify", as_method(proxy_notify), ATOM_CANT},
            {"enable", as_method(proxy_enable_message), ATOM_CANT},
        };
        class_addmethods(p, proxy_messages);
        class_register(_sym_nobox, p);
        g_proxy_class = p;
    }
    g_panel = (t_colorpanel *)panel_new();
    quittask_install(as_method(panel_shutdown), nullptr);
    names();
}

KIV_EXPORT object *colorpanel_get(void) { return (object *)g_panel; }
KIV_EXPORT object *colorpanel_getclient(void) { return g_panel ? g_panel->client : nullptr; }
KIV_EXPORT long colorpanel_isopen(void) { return g_panel && g_panel->open; }
KIV_EXPORT long colorpanel_istracking(void) { return g_panel && g_panel->tracking; }

KIV_EXPORT long colorpanel_getcolor(t_jrgba *out)
{
    if (!g_panel || !out)
        return -1;
    *out = g_panel->color;
    return 0;
}

KIV_EXPORT void colorpanel_enable(object *client, t_jrgba *color, long show)
{
    t_colorpanel *x = g_panel;
    if (!x)
        return;
    // A null colour means the client is done with the panel. An open window stays, and once the
    // current client has gone it serves the selection.
    if (!color) {
        give_up(x, client);
        return;
    }
    // Asking again as the current client sends no second "panelattaching" and only updates the
    // colour. A null client with a colour switches the panel to the patcher selection.
    if (client != x->client) {
        detach_client(x);
        attach_client(x, client);
    }
    x->color = *color;
    // Without show the client is attached and the colour stored, but a closed panel stays closed
    // and an open one stays open.
    if (!show) {
        window_setcolor(x->color);
        return;
    }
    window_settarget((object *)x);
    window_show(x->color);
    x->open = 1;
}

KIV_EXPORT void colorpanel_mousetrack_tick(long leftButtonDown)
{
    t_colorpanel *x = g_panel;
    if (!x || !x->timer || !x->timer->active || leftButtonDown)
        return;
    x->timer->active = 0;
    object_notify(x, names().colormouseup, nullptr);
}

namespace {
long (*g_selection_colour)(object *component, t_jrgba *out) = nullptr;
}

KIV_EXPORT void colorpanel_setselectioncolorfn(long (*fn)(object *component, t_jrgba *out))
{
    g_selection_colour = fn;
}

KIV_EXPORT void colorpanel_notify_selection_changed(object *component)
{
    t_colorpanel *x = g_panel;
    t_jrgba c;
    // A client's own colour must not be replaced by that of whatever is selected, so this works
    // only with no client. When the function returns 0, c is not read.
    if (!x || !x->open || x->client || !g_selection_colour || !g_selection_colour(component, &c))
        return;
    x->color = c;
    window_setcolor(c);
}

KIV_EXPORT long colorpanel_applytoview(object *view, const t_jrgba *color)
{
    if (!view || !color)
        return 0;
    std::vector<object *> targets;
    for (symbol *which : {_sym_selectedboxes, _sym_selectedlines}) {
        long n = 0;
        atom *v = nullptr;
        if (object_attr_getvalueof(view, which, &n, &v) == 0 && v) {
            for (long i = 0; i < n; ++i)
                if (atom_gettype(v + i) == ATOM_OBJ && atom_getobj(v + i))
                    targets.push_back((object *)atom_getobj(v + i));
            sysmem_freeptr(v);
        }
    }
    // Returning before the transaction keeps an empty step out of the undo history.
    if (targets.empty())
        return 0;
    object *controller = jpatcher_get_controller(patcherview_get_patcher(view));
    if (!controller)
        return 0;
    for (object *o : targets)
        object_attr_setchar(o, _sym_editactive, 1);
    jpatchercontroller_begintransaction(controller, str_tr("colorchange"));
    atom rgba[4];
    atom_setfloat(rgba, color->red);
    atom_setfloat(rgba + 1, color->green);
    atom_setfloat(rgba + 2, color->blue);
    atom_setfloat(rgba + 3, color->alpha);
    for (object *o : targets) {
        // Each object may name its own colour attribute, so it is set one object at a time inside
        // one transaction. With no name, a cord falls back to patchlinecolor and a box to color.
        symbol *name = object_attr_getsym(o, names().colorattrname);
        // Cords name no colour attribute and keep theirs in "patchlinecolor".
        if ((!name || !*name->name) && object_classname(o) == names().jpatchline)
            name = names().patchlinecolor;
        if (!name || !*name->name)
            name = _sym_color;
        jpatchercontroller_setattr(controller, name, -1, 4, rgba, 1, &o);
    }
    for (object *o : targets)
        object_attr_setchar(o, _sym_editactive, 0);
    jpatchercontroller_endtransaction(controller);
    return 1;
}

KIV_EXPORT object *colorproxy_new(colorproxy_callback callback, void *data)
{
    if (!g_proxy_class || !callback)
        return nullptr;
    auto *x = (t_colorproxy *)object_alloc(g_proxy_class);
    if (!x)
        return nullptr;
    x->callback = callback;
    x->data = data;
    x->state = 1;
    return (object *)x;
}

KIV_EXPORT void colorproxy_enable(object *proxy, t_jrgba *color, long show)
{
    // A run with dialogs suppressed has no one to pick a colour, so the
    // panel is neither shown nor handed to the proxy.
    if (!proxy || layer_dialog_suppress() || dialog_getsuppress())
        return;
    colorpanel_enable(proxy, color, show);
}

KIV_EXPORT void colorproxy_setcolor(object *proxy, t_jrgba *color)
{
    t_colorpanel *x = g_panel;
    // Only the proxy holding the panel may change what it shows. The colour is stored and shown
    // without a notification from here, so this does not itself call the proxy's callback.
    if (!x || !proxy || !color || x->client != proxy)
        return;
    x->color = *color;
    window_setcolor(*color);
}
