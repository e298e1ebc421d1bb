// "colorcomponentproxy": the kernel object through which a colour cell
// hears its colour popup and the popup's hidden colour well. The popup and its colour well know kernel objects
// only, so the cell, a toolkit component, is reached through this one; it
// lives exactly as long as its cell. Main thread.

#include "jpatcherlib/dataview/DataTableComponent.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/sysdate.h"

namespace {

struct t_colorproxy {
    object ob;
    ColorCustomComponent *cell;
    double lastHideTime;  // wall clock, milliseconds
    char inTransaction;
    char popupFreed;
};

kivclass *g_proxy_class = nullptr;

void *colorproxy_new(ColorCustomComponent *cell)
{
    auto *x = (t_colorproxy *)object_alloc(g_proxy_class);
    if (!x)
        return nullptr;
    x->cell = cell;
    x->lastHideTime = 0;
    x->inTransaction = x->popupFreed = 0;
    return x;
}

void colorproxy_free(t_colorproxy *) {}

void colorproxy_notify(t_colorproxy *x, symbol *, symbol *msg, void *sender, void *data)
{
    static symbol *const s_change = gensym("colorchange");
    static symbol *const s_well = gensym("colorwell");
    static symbol *const s_hiding = gensym("popuphiding");
    static symbol *const s_begin = gensym("colorwell_begintransaction");
    static symbol *const s_end = gensym("colorwell_endtransaction");
    static symbol *const s_popup = gensym("colorpopup");
    ColorCustomComponent *cell = x->cell;
    if (!cell)
        return;
    if (msg == s_change) {
        if (data)
            cell->handlePopupChange(*(const t_jfill *)data, x->inTransaction != 0);
    } else if (msg == s_hiding) {
        cell->popupHiding();
        x->lastHideTime = (double)systime_datetime_milliseconds();
    } else if (msg == s_begin) {
        x->inTransaction = 1;
        cell->notifyBegin();
    } else if (msg == s_end) {
        cell->notifyEnd();
        x->inTransaction = 0;
    } else if (msg == _sym_free && sender && object_classname(sender) == s_popup) {
        cell->forgetPopup();
        x->popupFreed = 1;
    } else if (msg == _sym_free && sender && object_classname(sender) == s_well) {
        // The hidden well went with its patcher.
        cell->forgetWell();
    }
}

// A click on the view's click screen closes the popup, unless it went by
// itself already.
void colorproxy_clickinscreen(t_colorproxy *x)
{
    if (!x->popupFreed && x->cell)
        x->cell->closePopup(false);
}

}  // namespace

object *colorcomponentproxy_new(ColorCustomComponent *cell)
{
    if (!g_proxy_class) {
        kivclass *c =
            class_new("colorcomponentproxy", as_method(colorproxy_new), as_method(colorproxy_free),
                      sizeof(t_colorproxy), nullptr, ATOM_CANT, 0);
        class_addmethod(c, as_method(colorproxy_notify), "notify", ATOM_CANT, 0);
        class_addmethod(c, as_method(colorproxy_clickinscreen), "clickinscreen", 0);
        class_register(_sym_nobox, c);
        g_proxy_class = c;
    }
    return (object *)object_new(_sym_nobox, gensym("colorcomponentproxy"), cell);
}

double colorcomponentproxy_lasthidetime(object *proxy)
{
    return proxy ? ((t_colorproxy *)proxy)->lastHideTime : 0;
}

void colorcomponentproxy_popupopened(object *proxy)
{
    if (proxy)
        ((t_colorproxy *)proxy)->popupFreed = 0;
}
