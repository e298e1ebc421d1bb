// The patcher's messages over a set of its boxes: drawing-order moves of
// several boxes at once, the background layer, moving and sizing boxes by a
// delta (bends of cords inside a moved group travel with it), the scripting
// names; with them the old text format's background colour messages.
// Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/method.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <vector>

namespace {

// The boxes the atoms name, each once, ordered from the back of the drawing
// order to the front.
std::vector<object *> boxes_backtofront(jpatcher_record *p, long argc, atom *argv)
{
    std::vector<object *> wanted;
    for (long i = 0; i < argc; i++)
        if (object *box = jpatcher_boxfromatom(&p->ob, argv + i))
            if (std::find(wanted.begin(), wanted.end(), box) == wanted.end())
                wanted.push_back(box);
    std::vector<object *> ordered;
    for (object *box : jpatcher_items(p->boxes))
        if (std::find(wanted.begin(), wanted.end(), box) != wanted.end())
            ordered.push_back(box);
    return ordered;
}

// Moving to the front starts at the back and moving back starts at the
// front, so the moved boxes keep their order among themselves.
long move_boxes(jpatcher_record *p, symbol *s, long argc, atom *argv, bool frontward)
{
    std::vector<object *> boxes = boxes_backtofront(p, argc, argv);
    if (!frontward)
        std::reverse(boxes.begin(), boxes.end());
    for (object *box : boxes)
        object_method(box, s);
    return 0;
}

long msg_bringtofront(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    return move_boxes(p, s, argc, argv, true);
}
long msg_sendtoback(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    return move_boxes(p, s, argc, argv, false);
}

long set_layer(jpatcher_record *p, long argc, atom *argv, long background)
{
    std::vector<object *> boxes = boxes_backtofront(p, argc, argv);
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        jbox_set_background(*it, background);
    return 0;
}
long msg_includebg(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    return set_layer(p, argc, argv, 1);
}
long msg_excludebg(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    return set_layer(p, argc, argv, 0);
}

void msg_background(jpatcher_record *p)
{
    std::vector<object *> boxes = jpatcher_items(p->boxes);
    if (!boxes.empty())
        jbox_set_background(boxes.front(), 1);
}

void offset_bends(object *line, double dx, double dy)
{
    long n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(line, _sym_midpoints, &n, &v) == 0 && n > 1) {
        for (long i = 0; i + 1 < n; i += 2) {
            atom_setfloat(v + i, atom_getfloat(v + i) + dx);
            atom_setfloat(v + i + 1, atom_getfloat(v + i + 1) + dy);
        }
        object_attr_setvalueof(line, _sym_midpoints, n, v);
    }
    if (v)
        sysmem_freeptr(v);
}

// "moveboxes" and "sizeboxes": the rectangle named, then the two deltas,
// then the boxes; the deltas go to x and y, or to width and height.
long change_rects(jpatcher_record *p, long argc, atom *argv, bool size)
{
    if (argc < 4 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    symbol *which = atom_getsym(argv);
    double d0 = atom_getfloat(argv + 1), d1 = atom_getfloat(argv + 2);
    std::vector<object *> boxes = boxes_backtofront(p, argc - 3, argv + 3);
    long result = 0;
    for (object *box : boxes) {
        double r[4] = {};
        object_attr_getdouble_array(box, which, 4, r);
        r[size ? 2 : 0] += d0;
        r[size ? 3 : 1] += d1;
        result = object_attr_setdouble_array(box, which, 4, r);
    }
    if (size || which != _sym_patching_rect)
        return result;
    for (object *line : jpatcher_items(p->lines)) {
        object *from = jpatchline_get_box1(line), *to = jpatchline_get_box2(line);
        if (std::find(boxes.begin(), boxes.end(), from) != boxes.end() &&
            std::find(boxes.begin(), boxes.end(), to) != boxes.end())
            offset_bends(line, d0, d1);
    }
    return result;
}
long msg_moveboxes(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    return change_rects(p, argc, argv, false);
}
long msg_sizeboxes(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    return change_rects(p, argc, argv, true);
}

// "getboxnames": a new array of the scripting names the caller frees.
void msg_getboxnames(jpatcher_record *p, long *count, symbol ***names)
{
    if (!count || !names)
        return;
    *count = 0;
    *names = nullptr;
    if (!p->names || p->names->empty())
        return;
    *names = (symbol **)sysmem_newptr((long)(p->names->size() * sizeof(symbol *)));
    if (!*names)
        return;
    for (const auto &entry : *p->names)
        (*names)[(*count)++] = entry.first;
}

// The old text format's background colour: "brgba" as the colour setter
// takes it, "brgb" as 0 to 255 integers with alpha 1.
void set_locked_bgcolor(jpatcher_record *p, double r, double g, double b, double a)
{
    atom v[4];
    atom_setfloat(v, r);
    atom_setfloat(v + 1, g);
    atom_setfloat(v + 2, b);
    atom_setfloat(v + 3, a);
    object_attr_setvalueof(&p->ob, gensym("locked_bgcolor"), 4, v);
}

void msg_brgba(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    double c[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4; i++)
        c[i] = atom_getfloat(argv + i);
    set_locked_bgcolor(p, c[0], c[1], c[2], c[3]);
}

void msg_brgb(jpatcher_record *p, symbol *, long argc, atom *argv)
{
    double c[3] = {0, 0, 0};
    for (long i = 0; i < argc && i < 3; i++)
        c[i] = (double)atom_getlong(argv + i) / 255.0;
    set_locked_bgcolor(p, c[0], c[1], c[2], 1.0);
}

// "noclick": the box made last ignores clicks.
void msg_noclick(jpatcher_record *p)
{
    if (p->lastobject)
        object_attr_setlong(p->lastobject, _sym_ignoreclick, 1);
}

}  // namespace

void jpatcher_addboxordermessages(kivclass *c)
{
    const jpatcher_message messages[] = {
        {"bringtofront", as_method(msg_bringtofront), ATOM_GIMME},
        {"bringforward", as_method(msg_bringtofront), ATOM_GIMME},
        {"sendtoback", as_method(msg_sendtoback), ATOM_GIMME},
        {"sendbackward", as_method(msg_sendtoback), ATOM_GIMME},
        {"includebg", as_method(msg_includebg), ATOM_GIMME},
        {"excludebg", as_method(msg_excludebg), ATOM_GIMME},
        {"moveboxes", as_method(msg_moveboxes), ATOM_GIMME},
        {"sizeboxes", as_method(msg_sizeboxes), ATOM_GIMME},
        {"brgb", as_method(msg_brgb), ATOM_GIMME},
        {"brgba", as_method(msg_brgba), ATOM_GIMME},
        {"background", as_method(msg_background), 0},
        {"noclick", as_method(msg_noclick), 0},
        {"getboxnames", as_method(msg_getboxnames), ATOM_CANT},
    };
    jpatcher_addmessagetable(c, messages);
}
