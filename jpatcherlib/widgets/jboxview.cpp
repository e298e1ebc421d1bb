// The jboxview record of a box whose object shows a view inside it
// (kiv/jboxview.h): its visibility and the four remembered sizes that
// hiding and showing the view swap, with the box's "growboth" and
// "drawinlast" restored when the view is hidden. A size of -1 is not set.
// Main thread.

#include "kiv/jboxview.h"

#include "core/objects/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/patcher.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

namespace {

struct Size {
    double w = -1, h = -1;
    bool set() const { return w != -1 && h != -1; }
    bool unset() const { return w == -1 && h == -1; }
};

struct t_jboxview {
    object ob;
    object *box;
    char savedGrowBoth, savedDrawInLast;
    char viewVisibility;
    Size viewPatching, viewPresentation, plainPatching, plainPresentation;
};

kivclass *g_jboxview_class = nullptr;

symbol *record_key()
{
    static symbol *const s = gensym("jboxview");
    return s;
}

long ask(object *o, const char *message)
{
    method m = o ? zgetfn(o, gensym(message)) : nullptr;
    return m ? (long)(intptr_t)as_fn<void *(*)(object *)>(m)(o) : 0;
}

void *jboxview_new(object *box)
{
    auto *x = (t_jboxview *)object_alloc(g_jboxview_class);
    if (!x)
        return nullptr;
    x->box = box;
    auto *b = (t_jbox *)box;
    x->savedGrowBoth = b->b_growboth;
    x->savedDrawInLast = b->b_drawinlast;
    object *o = jbox_get_object(box);
    x->viewVisibility =
        o && zgetfn(o, gensym("defaultvisibility")) ? (char)(ask(o, "defaultvisibility") != 0) : 0;
    x->viewPatching = x->viewPresentation = x->plainPatching = x->plainPresentation = Size();
    return x;
}

t_jboxview *record(object *box)
{
    object *found = nullptr;
    if (box && object_obex_lookup(box, record_key(), &found) == 0)
        return (t_jboxview *)found;
    return nullptr;
}

Size size_of(const t_rect &r) { return {r.width, r.height}; }

// Remembers the current size in `remember` and takes `restore` when it is
// set, else the current width with no height (when asked to).
void swap_size(object *box, bool presentation, Size &remember, const Size &restore,
               bool zeroHeightWhenUnset)
{
    t_rect r{};
    if (presentation)
        jbox_get_presentation_rect(box, &r);
    else
        jbox_get_patching_rect(box, &r);
    remember = size_of(r);
    if (restore.set()) {
        r.width = restore.w;
        r.height = restore.h;
    } else if (zeroHeightWhenUnset) {
        r.height = 0;
    } else {
        return;
    }
    if (presentation)
        jbox_set_presentation_rect(box, &r);
    else
        jbox_set_patching_rect(box, &r);
}

}  // namespace

KIV_EXPORT void jboxview_initclass(void)
{
    if (g_jboxview_class)
        return;
    kivclass *c = class_new("jboxview", as_method(jboxview_new), nullptr, sizeof(t_jboxview),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_register(_sym_nobox, c);
    g_jboxview_class = c;
    record_key();
    gensym("cached_jboxview_attributes");
    gensym("notify_presentation");
}

KIV_EXPORT long jboxview_candisplayview(object *box)
{
    object *o = box ? jbox_get_object(box) : nullptr;
    if (!o || !ask(o, "candisplayview"))
        return 0;
    if (!record(box)) {
        jboxview_initclass();
        object *x = (object *)object_new(_sym_nobox, record_key(), box);
        if (x && object_obex_store(box, record_key(), x) != 0)
            object_free(x);
    }
    return 1;
}

KIV_EXPORT object *jboxview_get(object *box) { return (object *)record(box); }

KIV_EXPORT long jboxview_getviewvisibility(object *box)
{
    t_jboxview *x = record(box);
    return x && ask(jbox_get_object(box), "candisplayview") ? x->viewVisibility : 0;
}

KIV_EXPORT void jboxview_setviewvisibility(object *box, long visible)
{
    if (t_jboxview *x = record(box))
        x->viewVisibility = visible != 0;
}

KIV_EXPORT void jboxview_updatesize(object *box)
{
    t_jboxview *x = record(box);
    if (!x)
        return;
    auto *b = (t_jbox *)box;
    if (x->viewVisibility) {
        if (x->viewPatching.unset() && x->viewPresentation.unset() && x->plainPatching.unset() &&
            x->plainPresentation.unset()) {
            object *o = jbox_get_object(box);
            if (method m = o ? zgetfn(o, gensym("boxview_getdefaultsize")) : nullptr)
                as_fn<void (*)(object *, double *, double *, double *, double *)>(m)(
                    o, &x->viewPatching.w, &x->viewPatching.h, &x->viewPresentation.w,
                    &x->viewPresentation.h);
        }
        swap_size(box, false, x->plainPatching, x->viewPatching, false);
        swap_size(box, true, x->plainPresentation, x->viewPresentation, false);
    } else {
        b->b_growboth = x->savedGrowBoth;
        b->b_drawinlast = x->savedDrawInLast;
        swap_size(box, false, x->viewPatching, x->plainPatching, true);
        swap_size(box, true, x->viewPresentation, x->plainPresentation, true);
    }
}

KIV_EXPORT void jboxview_clearsizecache(object *box)
{
    if (t_jboxview *x = record(box))
        x->viewPatching = x->viewPresentation = x->plainPatching = x->plainPresentation = Size();
}
