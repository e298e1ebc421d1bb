// The object layer's side of the value layer: it makes the value classes
// (hash tables, lists, dictionaries, atom arrays, strings, JSON readers and
// writers, character-set converters, message buffers) from the message
// tables their modules hand it, and fills the object interface those modules
// use for the objects they hold (core/base/objecthooks.h).

#include "core/base/objecthooks.h"
#include "core/internal/callcast.h"
#include "core/objects/object.h"
#include "core/objects/objectpool.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictobjects.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

kivclass *value_class_make(const char *name, method constructor, method destructor, long size,
                           const ContainerMessage *messages, size_t count, unsigned options)
{
    kivclass *c = class_new(name, constructor, destructor, size, nullptr, ATOM_CANT, 0);
    if (!c)
        return nullptr;
    if (options & kContainerNoZero)
        c->flags |= CLASS_FLAG_NOZERO;
    if (options & kContainerPooled)
        c->flags |= CLASS_FLAG_POOLED;
    for (size_t i = 0; i < count; i++)
        class_addmethod(c, messages[i].function, messages[i].name, ATOM_CANT, 0);
    if (options & kContainerRegister)
        class_register(_sym_nobox, c);
    return c;
}

// The message buffer keeps the old interface's class, defined on its first
// instance.
messlist *g_binbuf_list = nullptr;

void binbuf_method_set(t_binbuf *x, symbol *s, long argc, atom *argv)
{
    binbuf_set(x, s, (short)argc, argv);
}

void binbuf_method_append(t_binbuf *x, symbol *s, long argc, atom *argv)
{
    binbuf_append(x, s, (short)argc, argv);
}

void *binbuf_define(void *)
{
    c_new(gensym("binbuf"), as_method(binbuf_free), sizeof(t_binbuf), 0, 0);
    addmess(as_method(binbuf_method_set), "set", ATOM_GIMME, 0);
    addmess(as_method(binbuf_method_append), "append", ATOM_GIMME, 0);
    return nullptr;
}

void *binbuf_alloc() { return obj_new(&g_binbuf_list, as_method(binbuf_define)); }

// Filled ahead of the library's other load-time code, since that may already
// make a hash table or a symbol's value.
__attribute__((constructor(101))) void fill_object_interface()
{
    object_interface &o = g_object_interface;
    o.class_make = value_class_make;
    o.dictionary_appendattribute = as_method(dictionary_appendattribute);
    o.dictionary_getattribute = as_method(dictionary_getattribute);
    o.binbuf_alloc = binbuf_alloc;
    o.alloc = object_alloc;
    o.free = object_free;
    o.embed = object_embed;
    o.free_embedded = object_free_embedded;
    o.clone = object_clone;
    o.clone_generic = object_clone_generic;
    o.class_of = object_class;
    o.classname = object_classname;
    o.notify = object_notify;
    o.getmethod = object_getmethod;
    o.method_imp = object_method_imp;
    o.callmessage = object_callmessage;
    o.getvalueof = object_getvalueof;
    o.attr_getvalueof = object_attr_getvalueof;
}

}  // namespace
