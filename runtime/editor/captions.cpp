// What the run-only program's caption bubble and signal probe ask of an
// object: a box's caption text and place, and a cord's probed value as
// text. Both fill a buffer the caller owns, so each passes the buffer's
// size and the text is cut to it and always terminated. Main thread.

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>

KIV_EXPORT long jbox_getcaptioninfo(object *box, char *text, long size, t_rect *r)
{
    if (!box || !text || size < 1 || !r)
        return -1;
    text[0] = 0;
    object *o = jbox_get_object(box);
    if (!o || !object_getmethod(o, _sym_getcaptioninfo))
        return -1;
    double x = 0, y = 0, w = 0, h = 0;
    object_method(o, _sym_getcaptioninfo, text, size, &x, &y, &w, &h);
    text[size - 1] = 0;
    t_rect own{};
    jbox_get_patching_rect(box, &own);
    *r = {x, y, w == 0 ? own.width : w, h == 0 ? own.height : h};
    return 0;
}

KIV_EXPORT long jpatchline_probetext(object *line, char *text, long size)
{
    if (!line || !text || size < 1)
        return 0;
    text[0] = 0;
    long count = 0;
    atom *atoms = nullptr;
    object_method(line, _sym_getprobevalue, nullptr, &count, &atoms);
    if (count < 1 || !atoms)
        return 0;
    // The values belong to the probed object: only the text is ours.
    long textsize = 0;
    char *all = nullptr;
    atom_gettext(count, atoms, &textsize, &all, 0);
    snprintf(text, (size_t)size, "%s", all ? all : "");
    sysmem_freeptr(all);
    return 1;
}
