// Obtrusive errors: a patcher's problems shown in the message bar of the
// nearest window frame that shows it (its own view's, else a parent's), each
// text listed once per patcher, and written to the console when no such
// window is open. The kernel's object_error_obtrusive, which writes the
// console line itself, comes here for the bar only. The records live in the patcher's error list, which the
// frame's message bar reads and the error-clearing call empties. Main
// thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

namespace {

// Visible, in a window frame, here or in a parent.
constexpr long kShownInAFrame = 1 | 2 | 4;

bool listed(jpatcher_record *p, const char *message)
{
    for (t_dictionary *d : jpatcher_extra_get(p)->errors)
        if (jpatcher_match_obstrusive_cb(d, message))
            return true;
    return false;
}

t_dictionary *new_record(object *about, const char *message, object *owner, long param,
                         const char *linktext, const char *hyperlink, symbol *dontshowid)
{
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // The record names the object and its owner without owning them.
    dictionary_appendobject_flags(d, _sym_object, about, 1);
    if (owner)
        dictionary_appendobject_flags(d, _sym_owner, owner, 1);
    dictionary_appendlong(d, gensym("param"), param);
    dictionary_appendstring(d, _sym_message, message);
    if (linktext)
        dictionary_appendstring(d, gensym("linktext"), linktext);
    if (hyperlink)
        dictionary_appendstring(d, gensym("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, gensym("dontshowid"), dontshowid);
    return d;
}

// Lists the error in the nearest framed window's patcher; false when no
// window shows the patcher.
bool show_in_window(jpatcher_record *p, object *about, const char *message, object *owner,
                    long param, const char *linktext, const char *hyperlink, symbol *dontshowid)
{
    object *home = nullptr;
    object *view = jpatcher_findview(&p->ob, kShownInAFrame, &home);
    if (!view)
        return false;
    // The window belongs to a parent: the error is that patcher's to show.
    jpatcher_record *shown = jpatcher_cast(home);
    if (!shown || listed(shown, message))
        return true;
    if (t_dictionary *d = new_record(about, message, owner, param, linktext, hyperlink, dontshowid))
        jpatcher_add_obtrusiveerror(home, d);
    object_method(view, _sym_vis);
    return true;
}

// The patcher an error about x goes to: x's own box's patcher, or x when it
// is a patcher.
jpatcher_record *patcher_for(object *x)
{
    if (jpatcher_record *p = jpatcher_cast(x))
        return p;
    object *box = jbox_fromobject(x);
    return box ? jpatcher_cast(jbox_get_patcher(box)) : nullptr;
}

}  // namespace

void jpatcher_kernel_obtrusiveerror(object *x, const char *text)
{
    if (jpatcher_record *p = text ? patcher_for(x) : nullptr)
        show_in_window(p, x, text, nullptr, 0, nullptr, nullptr, nullptr);
}

KIV_EXPORT void jpatcher_error_obtrusive_owner(object *patcher, object *about, const char *message,
                                               object *owner, long param, const char *linktext,
                                               const char *hyperlink, symbol *dontshowid)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !message)
        return;
    if (!show_in_window(p, about, message, owner, param, linktext, hyperlink, dontshowid))
        object_error(about ? about : patcher, "%s", message);
}

KIV_EXPORT void jpatcher_error_obtrusive(object *patcher, object *about, const char *message,
                                         const char *linktext, const char *hyperlink,
                                         symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner(patcher, about, message, nullptr, 0, linktext, hyperlink,
                                   dontshowid);
}

KIV_EXPORT long jpatcher_getobtrusiveerrorcount(object *patcher)
{
    return jpatcher_obtrusiveerror_count(patcher);
}
