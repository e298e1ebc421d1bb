// The host device window "tarskwind": the window object of a patcher view
// whose device runs inside another program and is shown inside a window of
// that program. The host integration makes one per view, hands it the host's
// window and the device rectangles, then asks it to show, hide, move and map
// coordinates; the drawing is TarskDeviceComponent's. Every instance sits in
// one program-wide list, in creation order. Main thread only.

#include "jpatcherlib/hosting/tarskwind.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/hosting/TarskDeviceComponent.h"
#include "jpatcherlib/view/popups/ChildWindow.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

kivclass *g_class = nullptr;

// The program-wide list, made on first use.
std::vector<t_tarskwind *> &instances()
{
    static std::vector<t_tarskwind *> list;
    return list;
}

bool listed(t_tarskwind *x)
{
    const auto &list = instances();
    return std::find(list.begin(), list.end(), x) != list.end();
}

const ChildWindowHost *host_of(t_tarskwind *x)
{
    return reinterpret_cast<const ChildWindowHost *>(x->windowhandle);
}

int rounded(double v) { return (int)std::lround(v); }

// The surface, sized after the view's "windowrect"; a rectangle at 0, 0
// keeps the surface where the toolkit puts it and sets its size alone.
void tarskwind_makewind(t_tarskwind *x)
{
    x->component = new TarskDeviceComponent(x, x->assoc);
    double r[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(x->assoc, _sym_windowrect, 4, r) < 4)
        return;
    if (r[0] == 0 && r[1] == 0)
        x->component->setSize(rounded(r[2]), rounded(r[3]));
    else
        x->component->setBounds(rounded(r[0]), rounded(r[1]), rounded(r[2]), rounded(r[3]));
}

void *tarskwind_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv[0].type != ATOM_OBJ || !argv[0].value.obj)
        return nullptr;
    auto *x = (t_tarskwind *)object_alloc(g_class);
    if (!x)
        return nullptr;
    object_register(_sym_nobox, symbol_unique(), x);
    x->assoc = argv[0].value.obj;
    x->devicerectcount = 0;
    std::fill(x->devicerects, x->devicerects + 8, 0L);
    x->windowhandle = nullptr;
    object_attach_byptr(x, x->assoc);
    // Attached to itself, it hears its own "devicerects" change.
    object_attach_byptr(x, x);
    tarskwind_makewind(x);
    instances().push_back(x);
    return x;
}

void tarskwind_free(t_tarskwind *x)
{
    auto &list = instances();
    list.erase(std::remove(list.begin(), list.end(), x), list.end());
    object_detach_byptr(x, x);
    if (x->assoc)
        object_detach_byptr(x, x->assoc);
    delete x->component;
    x->component = nullptr;
}

// ---- the messages --------------------------------------------------------------

void tarskwind_vis(t_tarskwind *x)
{
    if (x->component)
        x->component->makeVisible(host_of(x));
}

void tarskwind_invis(t_tarskwind *x)
{
    if (x->component)
        x->component->makeInvisible();
}

void tarskwind_close(t_tarskwind *x)
{
    if (x->assoc)
        object_method(x->assoc, _sym_close);
}

// The view scrolls to a canvas point given as a place, not as two numbers.
void tarskwind_scrollto(t_tarskwind *x, double cx, double cy)
{
    if (!x->assoc || !zgetfn(x->assoc, _sym_scrollto))
        return;
    t_pt p = {cx, cy};
    object_method(x->assoc, _sym_scrollto, &p, (void *)0);
}

// Both answer -1 when they did their work and 0 when they could not: the
// host tests for these values.
long tarskwind_getrect(t_tarskwind *x, double *r)
{
    if (!x->component || !r)
        return 0;
    const auto b = x->component->getBounds();
    r[0] = b.getX(), r[1] = b.getY(), r[2] = b.getWidth(), r[3] = b.getHeight();
    return -1;
}

long tarskwind_setrect(t_tarskwind *x, const double *r)
{
    if (!x->component || !r)
        return 0;
    x->component->setBounds(rounded(r[0]), rounded(r[1]), rounded(r[2]), rounded(r[3]));
    return -1;
}

void tarskwind_repaint(t_tarskwind *x)
{
    if (x->component)
        x->component->repaint();
}

void tarskwind_screentocanvas(t_tarskwind *x, long sx, long sy, double *cx, double *cy)
{
    if (!x->component || !cx || !cy)
        return;
    const auto p = x->component->getLocalPoint(nullptr, juce::Point<float>((float)sx, (float)sy));
    *cx = p.x;
    *cy = p.y;
}

void tarskwind_canvastoscreen(t_tarskwind *x, long *sx, long *sy, double cx, double cy)
{
    if (!x->component || !sx || !sy)
        return;
    const auto p = x->component->localPointToGlobal(juce::Point<float>((float)cx, (float)cy));
    *sx = std::lround(p.x);
    *sy = std::lround(p.y);
}

juce::ComponentPeer *peer_of(t_tarskwind *x)
{
    return x->component ? x->component->getPeer() : nullptr;
}

void *tarskwind_getsyswind(t_tarskwind *x)
{
    juce::ComponentPeer *peer = peer_of(x);
    return peer ? peer->getNativeHandle() : nullptr;
}

void *tarskwind_getcomponentpeer(t_tarskwind *x, void **out)
{
    juce::ComponentPeer *peer = peer_of(x);
    if (out)
        *out = peer;
    return peer;
}

object *tarskwind_getassoc(t_tarskwind *x) { return x ? x->assoc : nullptr; }

t_tarskwind *tarskwind_getwind(t_tarskwind *x) { return x; }

// The callback sees the view, its data, the window and the list position;
// it stops the walk with a nonzero answer, which iterate gives back. The
// walk goes over a copy, so a callback may free windows; a freed one is
// skipped.
using IterateFn = void *(*)(object *view, void *arg, t_tarskwind *w, long *position);

void *tarskwind_iterate(t_tarskwind *, IterateFn fn, void *arg)
{
    if (!fn)
        return nullptr;
    const std::vector<t_tarskwind *> list = instances();
    for (long i = 0; i < (long)list.size(); ++i) {
        t_tarskwind *w = list[(size_t)i];
        if (!listed(w) || !w->assoc)
            continue;
        long position = i;
        if (void *r = fn(w->assoc, arg, w, &position))
            return r;
    }
    return nullptr;
}

void tarskwind_unselectdevice(t_tarskwind *x)
{
    if (x->component)
        x->component->UnselectDevice();
}

long tarskwind_notify(t_tarskwind *x, symbol *, symbol *msg, object *sender, void *data)
{
    if (sender == &x->ob && msg == _sym_attr_modified && data && x->component) {
        if ((symbol *)object_method((object *)data, _sym_getname) == _sym_devicerects)
            x->component->updateDeviceRects();
    } else if (sender == x->assoc && msg == _sym_free) {
        // The view goes first: nothing may reach it afterwards.
        if (x->component)
            x->component->makeInvisible();
        delete x->component;
        x->component = nullptr;
        x->assoc = nullptr;
    }
    return 0;
}

template <typename F> void add(kivclass *c, F fn, const char *name, long type = ATOM_CANT)
{
    class_addmethod(c, as_method(fn), name, type, 0);
}

}  // namespace

TarskDeviceComponent *tarskwind_getcomponent(object *o)
{
    if (!o || !g_class || object_class(o) != g_class)
        return nullptr;
    return ((t_tarskwind *)o)->component;
}

KIV_BEGIN_C

KIV_EXPORT void tarskwind_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("tarskwind", as_method(tarskwind_new), as_method(tarskwind_free),
                            sizeof(t_tarskwind), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_tarskwind, obex));
    add(c, tarskwind_vis, "vis");
    add(c, tarskwind_invis, "invis");
    add(c, tarskwind_close, "close", 0);
    add(c, tarskwind_scrollto, "scrollto");
    add(c, tarskwind_getrect, "getrect");
    add(c, tarskwind_setrect, "setrect");
    add(c, tarskwind_repaint, "repaint");
    add(c, tarskwind_screentocanvas, "screentocanvas");
    add(c, tarskwind_canvastoscreen, "canvastoscreen");
    add(c, tarskwind_getsyswind, "getsyswind");
    add(c, tarskwind_getcomponentpeer, "getcomponentpeer");
    add(c, tarskwind_getassoc, "getassoc");
    add(c, tarskwind_getwind, "getwind");
    add(c, tarskwind_iterate, "iterate");
    add(c, tarskwind_unselectdevice, "unselectdevice");
    add(c, tarskwind_notify, "notify");
    class_addattr(c, (object *)attr_offset_new("assoc", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, offsetof(t_tarskwind, assoc)));
    class_addattr(c,
                  (object *)attr_offset_array_new("devicerects", _sym_long, 8, 0, nullptr, nullptr,
                                                  offsetof(t_tarskwind, devicerectcount),
                                                  offsetof(t_tarskwind, devicerects)));
    class_addattr(c, (object *)attr_offset_new("windowhandle", _sym_object, 0, nullptr, nullptr,
                                               offsetof(t_tarskwind, windowhandle)));
    class_register(_sym_nobox, c);
    g_class = c;
}

KIV_END_C
