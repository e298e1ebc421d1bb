// The open palette popup as the tests see and press it: its grid, its
// categories and icons, clicks on a tab's screen and the mouse over an icon
// (sent as the popup's own messages), and the title and description texts.

#include "jpatcherlib/browser/palettepopup_internal.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "tests/probes/probes.h"

#include <cstdio>
#include <string>

// Answers questions about the most recently opened popup and acts on it, chosen by a word, with
// value as a category or icon index where one is needed. Reads come straight from the popup's grid
// and categories, while clicks and mouse moves go through its own messages, so its normal handlers
// run. The two functions below look up the same newest popup again on each call.
KIV_EXPORT long palettepopup_probe(const char *what, long value)
{
    const std::string w = what ? what : "";
    // Answered before the lookup, so it also works when no popup is open.
    if (w == "live")
        return palettepopup_count();
    t_palettepopup *x = palettepopup_newest();
    if (!x)
        return -1;
    // Indexes the icons of the current category only, so the same number means another icon after
    // a "select". Out of range gives null.
    auto icon = [x](long i) -> object * {
        if (x->categories->empty())
            return nullptr;
        const auto &icons = (*x->categories)[(size_t)x->current].icons;
        return i >= 0 && i < (long)icons.size() ? icons[(size_t)i] : nullptr;
    };
    auto rect = [](object *box) {
        t_rect r{};
        if (box)
            r = ((t_jbox *)box)->b_patching_rect;
        return r;
    };
    if (w == "columns")
        return x->grid.columns;
    if (w == "rows")
        return x->grid.rows;
    if (w == "width")
        return x->grid.width;
    if (w == "height")
        return x->grid.height;
    if (w == "categories")
        return (long)x->categories->size();
    if (w == "current")
        return x->current;
    if (w == "select") {
        // A value out of range sends nothing, and the category returned is then the unchanged
        // current one.
        if (value >= 0 && value < (long)x->categories->size())
            object_method(x, gensym("clickscreen_mousedown"),
                          (*x->categories)[(size_t)value].screen);
        return x->current;
    }
    if (w == "iconx" || w == "icony") {
        object *b = icon(value);
        // The coordinate is cut to a whole number, 12.75 to 12.
        return b ? long(w == "iconx" ? rect(b).x : rect(b).y) : -1;
    }
    if (w == "offscreen") {
        long n = 0;
        // Counts over all categories, not just the current one, the icons whose left edge is below
        // 0.
        for (const PalettePopupCategory &c : *x->categories)
            for (object *b : c.icons)
                n += rect(b).x < 0 ? 1 : 0;
        return n;
    }
    if (w == "mouseup" || w == "mouseenter") {
        object *b = icon(value);
        if (!b)
            return -1;
        // The action word itself is the message name, and the icon is passed as the sender.
        object_method(x, _sym_notify, nullptr, gensym(w.c_str()), b, nullptr);
        return 0;
    }
    if (w == "hide") {
        if (x->view)
            object_attr_setlong(x->view, _sym_visible, 0);
        return 0;
    }
    return -1;
}

KIV_EXPORT object *palettepopup_viewprobe(void)
{
    t_palettepopup *x = palettepopup_newest();
    return x ? x->view : nullptr;
}

KIV_EXPORT long palettepopup_textprobe(const char *which, char *text, long size)
{
    t_palettepopup *x = palettepopup_newest();
    // Any word but "title" selects the description.
    object *box = !x ? nullptr : std::string(which) == "title" ? x->title : x->description;
    if (!box || !text || size <= 0)
        return -1;
    char *t = nullptr;
    uint64_t capacity = 0;
    // Empties the caller's buffer first, so a box without text gives an empty string and still
    // returns 0.
    std::snprintf(text, (size_t)size, "%s", "");
    auto *tf = (t_textfield *)jbox_get_textfield(box);
    if (tf && textfield_gettextptr(tf, &t, &capacity) == 0 && t)
        std::snprintf(text, (size_t)size, "%s", t);
    return 0;
}
