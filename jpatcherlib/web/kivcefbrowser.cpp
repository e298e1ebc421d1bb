// "kivcefbrowser": an off-screen web page for any object of the system, with
// no box and no window. Its owner (the object given at creation) draws the
// page itself: it is asked "getviewrect" for the page's size and told
// "onpaint" with each copy of new pixels; it feeds the page the user's input
// by sending this object the mouse and key messages boxes get. Nothing is
// made before the first "loadurl", and input before it is dropped. Freeing
// the object frees the page at once, so no late paint reaches the owner.
// Main thread.

#include "kiv/jweb.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/web/webbox.h"
#include "jpatcherlib/web/webpage.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <memory>

namespace {

struct t_kivcefbrowser {
    object ob;
    object *owner;
    WebPage *page;
};

kivclass *g_class;

// The owner's view rectangle, rounded to whole pixels (ties to even); false
// when the owner has no such method.
bool view_size(t_kivcefbrowser *x, int &width, int &height)
{
    if (!x->owner || !object_method_direct_getmethod(x->owner, gensym("getviewrect")))
        return false;
    double r[4] = {0, 0, 0, 0};
    object_method(x->owner, gensym("getviewrect"), nullptr, r);
    width = (int)std::nearbyint(r[2]);
    height = (int)std::nearbyint(r[3]);
    return width > 0 && height > 0;
}

// "onpaint": not a popup, the rectangles of this copy, the page's pixels
// (ARGB rows of width times 4 bytes) and their size; valid for the call.
void tell_paint(t_kivcefbrowser *x)
{
    int w = 0, h = 0, stride = 0;
    const unsigned char *pixels = x->page->pixels(w, h, stride);
    if (!x->owner || !pixels || !object_method_direct_getmethod(x->owner, gensym("onpaint")))
        return;
    const auto &damaged = x->page->damaged();
    const long count = (long)damaged.size();
    double *rects = (double *)sysmem_newptr((count ? count : 1) * 4 * (long)sizeof(double));
    if (!rects)
        return;
    for (long i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            rects[i * 4 + k] = damaged[(size_t)i][(size_t)k];
    object_method(x->owner, gensym("onpaint"), nullptr, (void *)0L, (void *)count, rects,
                  (void *)pixels, (void *)(long)w, (void *)(long)h);
    sysmem_freeptr(rects);
}

long kivcefbrowser_loadurl(t_kivcefbrowser *x, symbol *s)
{
    const char *address = s ? s->name : "";
    if (!x->page) {
        int w = 320, h = 240;
        view_size(x, w, h);
        std::unique_ptr<WebPage> page = WebPage::create(nullptr, nullptr, w, h);
        if (!page)
            return 0;
        page->onPaint = [x] { tell_paint(x); };
        x->page = page.release();
        webbox_keep_pumping();
    }
    x->page->load(address);
    return 0;
}

void kivcefbrowser_resized(t_kivcefbrowser *x)
{
    int w = 0, h = 0;
    if (x->page && view_size(x, w, h))
        x->page->resize(w, h);
}

void kivcefbrowser_focusgained(t_kivcefbrowser *x)
{
    if (x->page)
        x->page->focus(true);
}

void kivcefbrowser_focuslost(t_kivcefbrowser *x)
{
    if (x->page)
        x->page->focus(false);
}

template <bool press>
void kivcefbrowser_key(t_kivcefbrowser *x, object *, long keycode, long modifiers, long character)
{
    if (x->page)
        x->page->key(press, keycode, modifiers, character);
}

template <void (WebPage::*call)(int, int, long)>
void kivcefbrowser_mouse(t_kivcefbrowser *x, object *, t_pt pt, long modifiers)
{
    if (x->page)
        (x->page->*call)((int)pt.x, (int)pt.y, modifiers);
}

void kivcefbrowser_mousewheel(t_kivcefbrowser *x, object *, t_pt pt, long modifiers, double dx,
                              double dy)
{
    if (x->page)
        x->page->mouseWheel((int)pt.x, (int)pt.y, modifiers, dx, dy);
}

void *kivcefbrowser_new(object *owner)
{
    t_kivcefbrowser *x = (t_kivcefbrowser *)object_alloc(g_class);
    if (x)
        x->owner = owner;
    return x;
}

void kivcefbrowser_free(t_kivcefbrowser *x)
{
    delete x->page;
    x->page = nullptr;
    x->owner = nullptr;
}

}  // namespace

KIV_EXPORT void kivcefbrowser_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("kivcefbrowser", as_method(kivcefbrowser_new), as_method(kivcefbrowser_free),
                  sizeof(t_kivcefbrowser), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"loadurl", as_method(kivcefbrowser_loadurl), ATOM_CANT},
        {"resized", as_method(kivcefbrowser_resized), ATOM_CANT},
        {"focusgained", as_method(kivcefbrowser_focusgained), ATOM_CANT},
        {"focuslost", as_method(kivcefbrowser_focuslost), ATOM_CANT},
        {"key", as_method(kivcefbrowser_key<true>), ATOM_CANT},
        {"keyup", as_method(kivcefbrowser_key<false>), ATOM_CANT},
        {"mouseenter", as_method(kivcefbrowser_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mousemove", as_method(kivcefbrowser_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mousedrag", as_method(kivcefbrowser_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mouseleave", as_method(kivcefbrowser_mouse<&WebPage::mouseLeave>), ATOM_CANT},
        {"mousedown", as_method(kivcefbrowser_mouse<&WebPage::mouseDown>), ATOM_CANT},
        {"mouseup", as_method(kivcefbrowser_mouse<&WebPage::mouseUp>), ATOM_CANT},
        {"mousewheel", as_method(kivcefbrowser_mousewheel), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
}
