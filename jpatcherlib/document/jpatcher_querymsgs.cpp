// The patcher's small direct queries, answered through an out-parameter as
// other objects ask them (its name, the patcher holding its box, the freed
// and compiled flags, a box by scripting name, a cord by the objects it
// joins, the cords of a box), the class name space and the loader's
// "filename", and the messages kept as stubs answering 0. Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstdio>

namespace {

template <typename T> void put(T *out, T value)
{
    if (out)
        *out = value;
}

void msg_getname(jpatcher_record *p, symbol **out) { put(out, p->name); }
void msg_getfreed(jpatcher_record *p, long *out) { put(out, (long)p->freeing); }
// Locking is a state of the views; the patcher itself answers 0.
void msg_getlocked(jpatcher_record *, long *out) { put(out, 0L); }
void msg_getvnewobjparent(jpatcher_record *p, object **out)
{
    put(out, p->vnewobj ? jbox_get_patcher(p->vnewobj) : (object *)nullptr);
}
void msg_getcompiledflag(jpatcher_record *p, long *out)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    put(out, e ? (long)e->compiled : 0L);
}
void msg_setcompiledflag(jpatcher_record *p, long flag)
{
    if (jpatcher_extra *e = jpatcher_extra_get(p))
        e->compiled = flag ? 1 : 0;
}
object *msg_getnamedbox(jpatcher_record *p, symbol *name)
{
    return jpatcher_getnamedbox(&p->ob, name);
}
void msg_setcoll(jpatcher_record *p, object *coll) { jpatcher_setcoll(&p->ob, coll); }
// The cords of a box, as dictionaries a later "restorelines" makes again.
long msg_baglines(jpatcher_record *p, object *box, long *count, atom **bags)
{
    return jpatcher_baglines(&p->ob, box, count, bags);
}
void msg_setclassnamespace(jpatcher_record *p, symbol *name_space)
{
    p->classnamespace = name_space;
}

// The first cord from a box holding `from` to a box holding `to` at that
// outlet; the inlet is not compared.
object *msg_linefromobjects(jpatcher_record *p, object *from, object *to, long outlet, long)
{
    for (object *line : jpatcher_items(p->lines)) {
        object *b1 = jpatchline_get_box1(line), *b2 = jpatchline_get_box2(line);
        if (b1 && b2 && jbox_get_object(b1) == from && jbox_get_object(b2) == to &&
            jpatchline_get_outletnum(line) == outlet)
            return line;
    }
    return nullptr;
}

long msg_boxspan(jpatcher_record *p, object *view, long count, atom *boxes, t_rect *span)
{
    return jpatcher_boxspan(&p->ob, view, count, boxes, span);
}

// The inspector of the patcher is titled with its name.
void msg_inspector_title(jpatcher_record *p, symbol **out)
{
    char title[1024];
    snprintf(title, sizeof title, str_tr("%s inspector"), p->name ? p->name->name : "");
    put(out, gensym(title));
}
void msg_inspector_customize(jpatcher_record *, object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, _sym_name_width, 260);
}

// The project of the top-level patcher, or null.
object *msg_getproject(jpatcher_record *p)
{
    jpatcher_record *top = jpatcher_cast(jpatcher_get_toppatcher(&p->ob));
    jpatcher_extra *e = top ? jpatcher_extra_get(top) : nullptr;
    return e ? e->project : nullptr;
}

// The loader names the document: file name, path id, file kind.
void msg_filename(jpatcher_record *p, const char *name, long path, long)
{
    if (name)
        jpatcher_filename(&p->ob, name, (short)path);
}

// The visited flag of the walkers is kept by their callers' tables here,
// so there is nothing to clear.
void msg_traverseclear(jpatcher_record *) {}
long msg_stub(jpatcher_record *) { return 0; }
void msg_setundoredopos(jpatcher_record *, double) {}

}  // namespace

void jpatcher_addquerymessages(kivclass *c)
{
    const jpatcher_message messages[] = {
        {"getname", as_method(msg_getname), ATOM_CANT},
        {"getfreed", as_method(msg_getfreed), ATOM_CANT},
        {"getlocked", as_method(msg_getlocked), ATOM_CANT},
        {"getvnewobjparent", as_method(msg_getvnewobjparent), ATOM_CANT},
        {"getcompiledflag", as_method(msg_getcompiledflag), ATOM_CANT},
        {"setcompiledflag", as_method(msg_setcompiledflag), ATOM_CANT},
        {"getnamedbox", as_method(msg_getnamedbox), ATOM_CANT},
        {"setcoll", as_method(msg_setcoll), ATOM_CANT},
        {"baglines", as_method(msg_baglines), ATOM_CANT},
        {"boxspan", as_method(msg_boxspan), ATOM_CANT},
        {"inspector_title", as_method(msg_inspector_title), ATOM_CANT},
        {"inspector_customize", as_method(msg_inspector_customize), ATOM_CANT},
        {"getproject", as_method(msg_getproject), ATOM_CANT},
        {"linefromobjects", as_method(msg_linefromobjects), ATOM_CANT},
        {"filename", as_method(msg_filename), ATOM_CANT},
        {"traverseclear", as_method(msg_traverseclear), ATOM_CANT},
        {"buildtohandle", as_method(msg_stub), ATOM_CANT},
        {"savetohandle", as_method(msg_stub), ATOM_CANT},
        {"savetarskdevicetohandle", as_method(msg_stub), ATOM_CANT},
        {"write", as_method(msg_stub), 0},
        {"writeas", as_method(msg_stub), 0},
    };
    jpatcher_addmessagetable(c, messages);
    class_addmethod(c, as_method(msg_setclassnamespace), "setclassnamespace", ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_setundoredopos), "setundoredopos", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(msg_stub), "origin", ATOM_LONG, ATOM_LONG, 0);
}
