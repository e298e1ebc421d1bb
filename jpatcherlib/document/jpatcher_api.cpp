// Helpers of the patcher library for other subsystems: removing a box from
// any thread and setting a box's text from any thread. Work that touches boxes runs on the main thread; calls from
// other threads are deferred there, and the box stays whole until then.

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

namespace {

void do_delete(object *box, symbol *, short, atom *) { object_free(box); }

void do_settext(object *box, symbol *text, short, atom *)
{
    if (object *tf = jbox_get_textfield(box))
        textfield_settext((t_textfield *)tf, text ? text->name : "");
}

}  // namespace

KIV_EXPORT long jpatcher_deleteobj(object *patcher, object *box)
{
    if (!jpatcher_cast(patcher) || !jbox_isbox(box) || jbox_get_patcher(box) != patcher)
        return -1;
    if (systhread_ismainthread())
        object_free(box);
    else
        defer(box, as_method(do_delete), nullptr, 0, nullptr);
    return 0;
}

KIV_EXPORT long jbox_settext(object *box, const char *text)
{
    // Only asks: the field of a box never shown is made on the main thread.
    if (!jbox_hastextfield(jbox_cast(box)))
        return -1;
    symbol *s = gensym(text ? text : "");
    if (systhread_ismainthread())
        do_settext(box, s, 0, nullptr);
    else
        defer(box, as_method(do_settext), s, 0, nullptr);
    return 0;
}
