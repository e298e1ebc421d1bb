// The window that shows a watchpoint's history: a text window (jed) with
// the history's messages, titled with the watched object's class. Opened
// from the cord's watchpoint menu. Main thread only.

#include "kiv/wiretap.h"
#include "kiv/wiretap_window.h"
#include "kiv/commonsyms.h"
#include "kiv/attribute_access.h"
#include "kiv/jed.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstdio>

KIV_EXPORT object *history_open(t_history *x, symbol *classname)
{
    if (!x)
        return nullptr;
    long size = 0;
    char *text = nullptr;
    history_totext_count(x, history_getcount(x), &size, &text);
    object *window = nullptr;
    if (text && size > 0 && (window = jed_new(nullptr, JED_NEW_HIDDEN))) {
        object_method(window, _sym_settext, text, _sym_utf_8);
        char title[512];
        std::snprintf(title, sizeof title, "%s (%s)", gensym_tr("Wiretap History")->name,
                      classname ? classname->name : "");
        object_attr_setsym(window, _sym_title, gensym(title));
        object_method(window, _sym_vis);
        // Without a display nothing shows it, and nothing would free it.
        if (!jed_haswindow(window)) {
            object_free(window);
            window = nullptr;
        }
    }
    if (text)
        sysmem_freeptr(text);
    return window;
}
