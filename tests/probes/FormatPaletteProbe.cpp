// For the tests, which reach the library through its C functions only: the
// format palette's layout arithmetic and the style menu it would show (the
// steps are listed in tests/probes/probes.h).

#include "jpatcherlib/formatpalette/formatpalette_internal.h"
#include "tests/probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jpopupmenu.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns the whole length of the text, not the number of bytes written. snprintf cuts the copy to
// fit and ends it with a null, so a result of size or more tells the caller that the answer was
// shortened: "12 3" with size 3 leaves "12" and returns 4.
long answer(const std::string &text, char *out, long size)
{
    if (!out || size <= 0)
        return -1;
    std::snprintf(out, (size_t)size, "%s", text.c_str());
    return (long)text.size();
}

}  // namespace

KIV_EXPORT long formatpalette_probe(object *paletteview, const char *step, char *out, long size)
{
    if (!step)
        return -1;
    long a = 0, b = 0, c = 0;
    // All three numbers must be read. "fit 10 2" converts only two, matches none of the later
    // steps either and ends at the final -1.
    if (std::sscanf(step, "fit %ld %ld %ld", &a, &b, &c) == 3) {
        long spacing = 0, visible = 0;
        formatpalette_fitwells(a, b, c, &spacing, &visible);
        return answer(std::to_string(spacing) + " " + std::to_string(visible), out, size);
    }
    if (std::sscanf(step, "face %ld %ld", &a, &b) == 2)
        return answer(std::to_string(formatpalette_toggleface(a, b)), out, size);
    // The rest of the step is taken as it stands, spaces included, so "shorten " alone passes an
    // empty string.
    if (std::strncmp(step, "shorten ", 8) == 0)
        return answer(formatpalette_shorten(step + 8), out, size);
    if (std::sscanf(step, "choose %ld", &a) == 1 && paletteview) {
        auto *x = (t_formatpalette *)object_attr_getobj(paletteview, _sym_owner);
        if (!x)
            return -1;
        formatpalette_stylechoice(x, a);
        // Tells whether a renamer exists after the choice, which includes one that was there
        // before it.
        return answer(x->renamer ? "renamer" : "", out, size);
    }
    if (std::sscanf(step, "stylemenu %ld", &a) == 1 && paletteview) {
        auto *x = (t_formatpalette *)object_attr_getobj(paletteview, _sym_owner);
        t_jpopupmenu *menu = x ? formatpalette_stylemenu(x, a) : nullptr;
        if (!menu)
            return -1;
        std::string text;
        t_jpopupmenu_iteminfo info{};
        // The index counts separators too, so the loop ends at the first position the menu refuses
        // and not at the first separator. An enabled item with id 3 and text "Bold" becomes the
        // line "3 on Bold".
        for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; ++i) {
            if (info.separator)
                continue;
            text +=
                std::to_string(info.itemid) + (info.disabled ? " off " : " on ") + info.text + "\n";
        }
        jpopupmenu_destroy(menu);
        return answer(text, out, size);
    }
    return -1;
}
