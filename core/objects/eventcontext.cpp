// Event contexts: each thread's chain of what it is serving, kept in one
// thread-local pointer, and the "eventreporter" box that shows the current
// one. Records come from a pool of 32 whose in-use flags are claimed by
// compare-and-swap and released by the owning thread's plain stores, so begin
// and end take no lock and allocate nothing unless more than 32 contexts are
// open across all threads at once.

#include "core/objects/eventcontext.h"

#include "core/internal/layerhooks.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"
#include "core/objects/object.h"
#include "core/objects/outlet.h"  // KIV_TLS_IE

#include <atomic>
#include <cstring>

namespace {

constexpr int kPoolSize = 32;

t_eventcontext g_pool[kPoolSize];
// The calling thread's current context. A parameter's value change sets and
// reads it several times; a thread-specific key cost a library call each
// time where this is one load or store.
constinit thread_local t_eventcontext *t_current KIV_TLS_IE = nullptr;

bool in_pool(const t_eventcontext *c) { return c >= g_pool && c < g_pool + kPoolSize; }

t_eventcontext *eventcontext_new(int64_t kind, int64_t variant, intptr_t detail, object *x)
{
    t_eventcontext *c = nullptr;
    for (t_eventcontext &slot : g_pool) {
        // Taken slots are only read: their owners read their own records'
        // fields, in-use flag included, without atomics.
        std::atomic_ref<int32_t> inuse(slot.inuse);
        if (inuse.load(std::memory_order_acquire) != 0)
            continue;
        int32_t expected = 0;
        if (inuse.compare_exchange_strong(expected, 1, std::memory_order_seq_cst)) {
            c = &slot;
            break;
        }
    }
    if (!c) {
        c = (t_eventcontext *)sysmem_newptrclear(sizeof(t_eventcontext));
        if (!c)
            return nullptr;
    }
    c->kind = kind;
    c->variant = variant;
    c->detail = detail;
    c->object = x;
    c->previous = nullptr;
    return c;
}

void eventcontext_free(t_eventcontext *c)
{
    if (!in_pool(c)) {
        sysmem_freeptr(c);
        return;
    }
    c->kind = 0;
    c->variant = 0;
    c->detail = 0;
    c->object = nullptr;
    c->previous = nullptr;
    // Last, so that a thread that wins the slot finds the other fields clear.
    std::atomic_ref<int32_t>(c->inuse).store(0, std::memory_order_release);
}

}  // namespace

KIV_EXPORT void eventcontext_init(void)
{
    // The chain lives in thread-local storage, which needs no key: kept for
    // callers that make sure of the key before the first context.
}

KIV_EXPORT void eventcontext_startup(void)
{
    for (t_eventcontext &slot : g_pool) {
        slot.kind = slot.variant = 0;
        slot.detail = 0;
        slot.object = nullptr;
        slot.previous = nullptr;
        std::atomic_ref<int32_t>(slot.inuse).store(0, std::memory_order_release);
    }
}

KIV_EXPORT t_eventcontext *eventcontext_get(void) { return t_current; }

KIV_EXPORT t_eventcontext *eventcontext_set(t_eventcontext *context)
{
    t_eventcontext *former = t_current;
    t_current = context;
    return former;
}

KIV_EXPORT t_eventcontext *eventcontext_begin(int64_t kind, int64_t variant, intptr_t detail,
                                              object *x)
{
    t_eventcontext *c = eventcontext_new(kind, variant, detail, x);
    if (!c)
        return nullptr;
    c->previous = eventcontext_set(c);
    return c;
}

KIV_EXPORT void eventcontext_end(void)
{
    t_eventcontext *c = eventcontext_get();
    if (!c) {
        eventcontext_set(nullptr);
        return;
    }
    eventcontext_set(c->previous);
    eventcontext_free(c);
}

void eventcontext_objectfreed(object *x)
{
    // This thread's chain, outer contexts too: a freed object's address may be
    // reused, and a question about "this object" further out must not match
    // the newcomer. Reading the key here is cheaper than keeping a shared count
    // of threads inside a context, which cost two atomic adds per context.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->object == x)
            c->object = nullptr;
}

void eventcontext_replaceobject(object *carrier, object *target)
{
    t_eventcontext *c = eventcontext_get();
    if (c && carrier && c->object == carrier)
        c->object = target;
}

// ---- The event reporter ----

namespace {

struct eventreporter {
    object ob;
    void *out;
};

kivclass *g_eventreporter_class = nullptr;

// The reporter's texts of kinds and variants, as data.
const char *const kKindTexts[] = {"class_unknown", "class_startup",   "class_ui",
                                  "class_queue",   "class_scheduler", "class_sysqueue",
                                  "class_audio",   "class_midi",      "class_loading"};

struct VariantText {
    int64_t variant;
    const char *text;
};
const VariantText kVariantTexts[] = {
    {0, "variant_none"},        {256, "variant_command"},       {512, "variant_mouse"},
    {768, "variant_keyboard"},  {769, "variant_entertext"},     {770, "variant_paint"},
    {771, "variant_window"},    {1024, "variant_construction"}, {1025, "variant_loadbang"},
    {1026, "variant_kivtilde"}, {1027, "variant_akvd"},
};

const char *kind_text(int64_t kind)
{
    if (kind >= 0 && kind < (int64_t)(sizeof kKindTexts / sizeof kKindTexts[0]))
        return kKindTexts[kind];
    return "class_other";
}

const char *variant_text(int64_t variant)
{
    for (const VariantText &v : kVariantTexts)
        if (v.variant == variant)
            return v.text;
    return "variant_other";
}

// Whatever a context names is only read when it is a live kernel object:
// owners of clocks and queue elements need not be objects at all.
bool is_live_object(object *x) { return object_islive(x); }

symbol *name_or(object *x, symbol *attribute, const char *fallback)
{
    symbol *s = object_attr_getsym(x, attribute);
    return s && *s->name ? s : gensym(fallback);
}

void *eventreporter_new(symbol *, long, atom *)
{
    auto *x = (eventreporter *)object_alloc(g_eventreporter_class);
    if (x)
        x->out = outlet_new(x, nullptr);
    return x;
}

void eventreporter_anything(eventreporter *x, symbol *, long, atom *)
{
    static symbol *const s_none = _sym_bracket_none;
    static symbol *const s_filename = _sym_filename;
    static symbol *const s_project = gensym("project");
    static symbol *const s_name = _sym_name;
    symbol *kind = s_none, *variant = s_none, *classname = s_none, *patcher = s_none,
           *project = s_none;
    intptr_t detail = 0;
    t_eventcontext *c = eventcontext_get();
    if (!c) {
        object_post((object *)x, "no event context");
    } else {
        kind = gensym(kind_text(c->kind));
        variant = gensym(variant_text(c->variant));
        detail = c->detail;
        object *o = c->object;
        if (is_live_object(o)) {
            classname = object_classname(o);
            const layer_hooks &h = g_layer_hooks;
            object *within = ispatcher(o) ? o : h.box_patcher ? h.box_patcher(o) : nullptr;
            object *top = within && h.patcher_top ? h.patcher_top(within) : nullptr;
            if (top) {
                patcher = name_or(top, s_filename, "patcher_untitled");
                auto *p = (object *)object_attr_getobj(top, s_project);
                if (is_live_object(p) && object_classname_compare(p, s_project))
                    project = name_or(p, s_name, "project_untitled");
            } else if (object_classname_compare(o, s_project)) {
                project = name_or(o, s_name, "project_untitled");
            }
        }
    }
    atom out[6];
    atom_setsym(out, kind);
    atom_setsym(out + 1, variant);
    atom_setlong(out + 2, (int64_t)detail);
    atom_setsym(out + 3, classname);
    atom_setsym(out + 4, patcher);
    atom_setsym(out + 5, project);
    static symbol *const s_event = gensym("event");
    outlet_anything((outlet *)x->out, s_event, 6, out);
}

// Every message answers alike, whatever its selector and arguments.
void eventreporter_bang(eventreporter *x) { eventreporter_anything(x, nullptr, 0, nullptr); }
void eventreporter_int(eventreporter *x, long) { eventreporter_bang(x); }
void eventreporter_float(eventreporter *x, double) { eventreporter_bang(x); }

}  // namespace

KIV_EXPORT void eventreporter_init(void)
{
    if (g_eventreporter_class)
        return;
    kivclass *c = class_new("eventreporter", as_method(eventreporter_new), nullptr,
                            (long)sizeof(eventreporter), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(eventreporter_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(eventreporter_anything), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(eventreporter_bang), "bang", 0);
    class_addmethod(c, as_method(eventreporter_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(eventreporter_float), "float", ATOM_FLOAT, 0);
    class_register(_sym_box, c);
    g_eventreporter_class = c;
}
