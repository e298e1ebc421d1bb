/* A tag object of a module: "tagin @tags audio" or "tagout @tags audio"
   (the class name is the bundle's, TAGPORT_NAME) passes what it gets from
   its inlet out of its outlet and carries a list of tags, which is all a
   module-mode sub-patcher box reads of it to know which of its ports may be
   joined. */

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <stddef.h>

enum { TAGPORT_MAX = 8 };

typedef struct {
    object ob;
    void *out;
    long ntags;
    symbol *tags[TAGPORT_MAX];
} t_tagport;

static kivclass *s_class;

static void *tagport_new(symbol *s, long argc, atom *argv)
{
    (void)s;
    t_tagport *x = (t_tagport *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->out = outlet_new(x, NULL);
    attr_args_process(x, (short)argc, argv);
    return x;
}

static void tagport_anything(t_tagport *x, symbol *s, long argc, atom *argv)
{
    outlet_anything((outlet *)x->out, s, argc, argv);
}

static void tagport_bang(t_tagport *x) { outlet_bang((outlet *)x->out); }

KIV_EXPORT void ext_main(void *bundle)
{
    if (!bundle)
        return;
    s_class = class_new(TAGPORT_NAME, (method)(void (*)(void))tagport_new, NULL, sizeof(t_tagport),
                        NULL, ATOM_GIMME, 0);
    class_addmethod(s_class, (method)(void (*)(void))tagport_bang, "bang", 0);
    class_addmethod(s_class, (method)(void (*)(void))tagport_anything, "anything", ATOM_GIMME, 0);
    class_addattr(s_class, (object *)attr_offset_array_new("tags", gensym("symbol"), TAGPORT_MAX, 0,
                                                           NULL, NULL, offsetof(t_tagport, ntags),
                                                           offsetof(t_tagport, tags)));
    class_register(gensym("box"), s_class);
}
