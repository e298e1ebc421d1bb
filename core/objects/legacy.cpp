// The legacy class layer: install records collected by setup/addmess and
// turned into registered classes by c_install, the legacy object-creation
// receiver bound to "#N", and the old support calls (event numbers, quit
// tasks, memory blocks, handles and two fixed-size-class heaps). Definitions
// run on the main thread and the record stack is unguarded; one kernel
// mutex guards both heaps, whose byte counters are atomic.

#include "core/objects/legacy.h"
#include "core/base/sysmem.h"
#include "core/values/symbol.h"
#include "core/internal/callcast.h"

#include "core/objects/class.h"
#include "core/objects/nametab.h"
#include "core/objects/method.h"
#include "core/objects/registry.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/mess.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

struct alias_node {
    symbol *name;
    alias_node *next;
};

// One definition in progress; the records form a stack through `previous`.
struct install_record {
    t_handle messages;  // messlist entries collected so far
    kivclass klass;     // the class being filled in
    int64_t capacity;   // entries `messages` can hold
    int64_t count;      // entries added
    alias_node *aliases;
    messlist *destination;  // the constructor entry given to c_setup
    int64_t result;
    short path;                    // 0 for kernel-internal classes
    messlist **setup_destination;  // where setup was asked to store the list
    install_record *previous;
    bool rejected;
    symbol *file_name;     // the file the class came from
    messlist constructor;  // copy of the constructor setup received
};

constexpr int64_t kCapacityStep = 10;
constexpr long kNameMax = 512;

install_record *g_install_current = nullptr;
std::atomic<bool> g_memislow{false};

// Appends one message to the open definition. A definition whose storage
// cannot grow keeps what it collected.
void record_add(symbol *selector, method function, const char types[8])
{
    install_record *r = g_install_current;
    if (!r || !selector)
        return;
    if (r->count == r->capacity) {
        int64_t capacity = r->capacity + kCapacityStep;
        if (sysmem_resizehandle(r->messages, (t_ptr_size)capacity * sizeof(messlist)) != 0) {
            bug("out of memory while creating a class");
            return;
        }
        r->capacity = capacity;
    }
    messlist *entries = (messlist *)*r->messages;
    messlist &e = entries[r->count++];
    e.selector = selector;
    e.function = function;
    memcpy(e.types, types, 8);
}

// Reads at most eight type codes (ended by 0) after `first`.
void read_types8(char types[8], int first, va_list ap)
{
    memset(types, 0, 8);
    int code = first;
    for (int n = 0; code != 0 && n < 8; n++) {
        types[n] = (char)code;
        if (n < 7)
            code = va_arg(ap, int);
    }
}

void add_simple(method function, const char *selector, char type)
{
    char types[8] = {type, 0, 0, 0, 0, 0, 0, 0};
    record_add(gensym(selector), function, types);
}

// "in1".."in9" or "ft1".."ft9"; n outside 1..9 is reported and taken as 1.
void add_numbered(method function, const char *prefix, short n, char type)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char name[8];
    snprintf(name, sizeof name, "%s%d", prefix, (int)n);
    add_simple(function, name, type);
}

void strip_external_suffix(char *name)
{
    nametab_stripsuffix(name, nametab_external_types, nametab_external_type_count);
}

void record_pop_and_free()
{
    install_record *r = g_install_current;
    if (!r)
        return;
    for (alias_node *a = r->aliases; a;) {
        alias_node *next = a->next;
        sysmem_freeptr(a);
        a = next;
    }
    g_install_current = r->previous;
    sysmem_freehandle(r->messages);
    sysmem_freeptr(r);
}

kivclass *class_record_alloc()
{
    kivclass *c = (kivclass *)sysmem_newptr(sizeof(kivclass));
    if (!c) {
        g_memislow = true;
        c = (kivclass *)sysmem_newptr(sizeof(kivclass));
    }
    if (!c)
        bug("out of memory while creating a class");
    return c;
}

// Builds, stores and registers the class of the open definition; null when
// it could not be made.
kivclass *record_install(install_record *r, messlist **destination)
{
    if ((r->klass.flags & CLASS_FLAG_BOX) || r->path != 0) {
        method sendbox = reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(method_sendbox));
        if (r->klass.message_list) {
            class_addmethod(&r->klass, sendbox, "sendbox", ATOM_GIMME, 0);
        } else {
            char types[8] = {ATOM_GIMME, 0, 0, 0, 0, 0, 0, 0};
            record_add(_sym_sendbox, sendbox, types);
        }
    }
    kivclass *copy = class_record_alloc();
    if (!copy)
        return nullptr;
    *copy = r->klass;
    // The legacy list: entry 0 the class, the collected entries, a null end.
    messlist *list = (messlist *)sysmem_newptrclear((t_ptr_size)(r->count + 2) * sizeof(messlist));
    if (!list) {
        bug("out of memory while creating a class");
        sysmem_freeptr(copy);
        return nullptr;
    }
    kivclass *c = copy;
    if (copy->message_list) {
        // The definition extended an existing class: go on with that one.
        c = (kivclass *)copy->message_list[0].selector;
        sysmem_freeptr(copy);
    }
    list[0].selector = (symbol *)c;
    if (r->count > 0)
        memcpy(&list[1], *r->messages, (size_t)r->count * sizeof(messlist));
    *destination = list;
    if (c == copy) {
        c->message_count = r->count + 2;
        c->message_list = list;
        if (!c->new_entry) {
            c->new_entry = (messlist *)sysmem_newptrclear(sizeof(messlist));
            if (c->new_entry)
                *c->new_entry = list[0];
        }
    }
    class_setpath(c, r->path);
    if (r->path == 0) {
        // A kernel-internal class named like a legacy box constructor is
        // that box's class.
        if (messlist *e = c->name ? legacy_newobject_entry(c->name, 3) : nullptr) {
            c->flags |= CLASS_FLAG_BOX;
            if (c->new_entry)
                *c->new_entry = *e;
        }
    } else {
        c->flags |= CLASS_FLAG_BOX;
        check_alias(symbol_text(c->file_name), symbol_text(c->name));
    }
    // A nameless definition (the "#N" receiver's class) is never registered.
    if (c->name)
        class_doregister(c->flags & CLASS_FLAG_BOX ? _sym_box : _sym_nobox, c);
    return c;
}

}  // namespace

// Definition calls.

KIV_EXPORT t_handle c_setup(messlist *destination, symbol *class_name, short path,
                            symbol *file_name)
{
    install_record *r = (install_record *)sysmem_newptrclear(sizeof(install_record));
    if (!r)
        return nullptr;
    r->capacity = kCapacityStep;
    r->messages = sysmem_newhandleclear((t_ptr_size)r->capacity * sizeof(messlist));
    if (!r->messages) {
        sysmem_freeptr(r);
        return nullptr;
    }
    r->destination = destination;
    r->klass.name = class_name;
    r->klass.file_name = file_name;
    r->file_name = file_name;
    r->path = path;
    r->previous = g_install_current;
    g_install_current = r;
    return r->messages;
}

KIV_EXPORT void c_new(symbol *name, method free_method, long instance_size, long tiny, long noinlet)
{
    install_record *r = g_install_current;
    if (!r)
        return;
    r->klass.name = r->klass.file_name = name;
    r->klass.free_method = free_method;
    r->klass.instance_size = instance_size;
    r->klass.tiny = tiny ? 1 : 0;
    r->klass.noinlet = noinlet ? 1 : 0;
    r->klass.flags = 0;
    r->klass.message_list = nullptr;
}

KIV_EXPORT void setup(messlist **out_list, method constructor, method free_method,
                      long instance_size, method menu_method, short type, ...)
{
    install_record *r = g_install_current;
    if (!r)
        return;
    if (menu_method) {
        error("%s: old user interface objects not supported", symbol_text(r->klass.name));
        r->rejected = true;
        return;
    }
    if (!r->destination) {
        bug("extern class install: no newmess defined");
        return;
    }
    messlist *d = r->destination;
    d->function = constructor;
    va_list ap;
    va_start(ap, type);
    class_readtypes(d->types, type, ap, 6, false, nullptr);
    va_end(ap);
    r->constructor = *d;

    kivclass &k = r->klass;
    if (!k.name)
        k.name = d->selector;
    k.free_method = free_method;
    k.instance_size = instance_size;
    k.tiny = k.noinlet = 0;
    k.file_name = k.name;
    k.new_entry = (messlist *)sysmem_newptr(sizeof(messlist));
    if (k.new_entry)
        *k.new_entry = *d;
    k.menu_method = nullptr;
    k.flags = CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES;
    k.message_count = 0;
    k.message_list = nullptr;
    r->setup_destination = out_list;
    r->result = 0;
}

KIV_EXPORT void class_setname(const char *class_name, const char *file_name)
{
    if (install_record *r = g_install_current) {
        r->klass.name = gensym(class_name ? class_name : "");
        r->klass.file_name = gensym(file_name ? file_name : "");
    }
}

KIV_EXPORT void *alias(const char *name)
{
    install_record *r = g_install_current;
    if (!r || !name)
        return nullptr;
    alias_node *previous = r->aliases;
    alias_node *a = (alias_node *)sysmem_newptr(sizeof(alias_node));
    if (!a)
        return previous;
    a->name = gensym(name);
    a->next = previous;
    r->aliases = a;
    return previous;
}

KIV_EXPORT void check_alias(const char *requested, const char *actual)
{
    if (!requested || !actual || strcmp(requested, actual) == 0)
        return;
    char name[kNameMax];
    strncpy_zero(name, requested, kNameMax);
    strip_external_suffix(name);
    if (strcmp(name, actual) != 0)
        alias(name);
}

KIV_EXPORT void addmess(method function, const char *name, short type, ...)
{
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types8(types, type, ap);
    va_end(ap);
    record_add(gensym(name ? name : ""), function, types);
}

KIV_EXPORT void c_addmess(method function, symbol *selector, short type, ...)
{
    char types[8];
    va_list ap;
    va_start(ap, type);
    read_types8(types, type, ap);
    va_end(ap);
    record_add(selector, function, types);
}

KIV_EXPORT void addint(method function) { add_simple(function, "int", ATOM_LONG); }
KIV_EXPORT void addfloat(method function) { add_simple(function, "float", ATOM_FLOAT); }
KIV_EXPORT void addbang(method function) { add_simple(function, "bang", 0); }
KIV_EXPORT void addinx(method function, short n) { add_numbered(function, "in", n, ATOM_LONG); }
KIV_EXPORT void addftx(method function, short n) { add_numbered(function, "ft", n, ATOM_FLOAT); }
KIV_EXPORT void addanything(method function) { add_simple(function, "anything", ATOM_GIMME); }
KIV_EXPORT void addlist(method function) { add_simple(function, "list", ATOM_GIMME); }

KIV_EXPORT long c_install(messlist **destination)
{
    install_record *r = g_install_current;
    if (!r)
        return 0;
    if (r->rejected) {
        record_pop_and_free();
        return 0;
    }
    messlist **d = destination ? destination : r->setup_destination;
    kivclass *c = nullptr;
    if (d) {
        c = record_install(r, d);
    } else {
        // The definition made and registered its class itself.
        char name[kNameMax];
        strncpy_zero(name, symbol_text(r->file_name), kNameMax);
        strip_external_suffix(name);
        symbol *s = gensym(name);
        c = class_getifloaded(_sym_box, s);
        if (!c)
            c = class_getifloaded(_sym_nobox, s);
    }
    if (c) {
        nametab_makealiases(c->file_name);
        for (alias_node *a = r->aliases; a; a = a->next)
            class_alias(c, a->name);
    }
    long result = (long)r->result;
    record_pop_and_free();
    return result;
}

KIV_EXPORT long box_class_register(kivclass *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    if (install_record *r = g_install_current) {
        char name[kNameMax];
        strncpy_zero(name, symbol_text(r->file_name), kNameMax);
        strip_external_suffix(name);
        c->file_name = gensym(name);
        class_setpath(c, r->path);
    }
    return class_doregister(_sym_box, c);
}

KIV_EXPORT short install_loadingpath(void)
{
    return g_install_current ? g_install_current->path : 0;
}

void *legacy_install_suspend(void)
{
    install_record *held = g_install_current;
    g_install_current = nullptr;
    return held;
}

void legacy_install_resume(void *held) { g_install_current = (install_record *)held; }

// Instances.

namespace {

void *define_nothing(void *) { return nullptr; }

void *obj_new_imp(messlist **list, method definition, bool box)
{
    if (!list)
        return nullptr;
    if (!*list) {
        // No constructor entry: the definition collects messages only, and
        // a setup call inside it is refused instead of writing a constructor
        // over the caller's list pointer.
        if (!c_setup(nullptr, nullptr, 0, nullptr))
            return nullptr;
        if (definition)
            as_fn<void *(*)(void *)>(definition)(nullptr);
        if (box && g_install_current)
            g_install_current->klass.flags |= CLASS_FLAG_BOX;
        c_install(list);
        if (!*list)
            return nullptr;
    }
    return c_newobject(*list);
}

}  // namespace

KIV_EXPORT void *obj_new(messlist **list, method definition)
{
    return obj_new_imp(list, definition, false);
}

KIV_EXPORT void *box_obj_new(messlist **list, method definition)
{
    return obj_new_imp(list, definition, true);
}

KIV_EXPORT void *c_newobject(messlist *list)
{
    return list ? object_alloc((kivclass *)list[0].selector) : nullptr;
}

KIV_EXPORT void *newobject(messlist *list) { return obj_new(&list, (method)define_nothing); }

KIV_EXPORT void class_setnoinlet(kivclass *c)
{
    if (c)
        c->noinlet = 1;
}

KIV_EXPORT void class_noinlet(messlist *list)
{
    if (list)
        class_setnoinlet((kivclass *)list[0].selector);
}

// The legacy object-creation receiver.

namespace {

object g_newobject_record;  // the record bound to "#N"
bool g_newobject_made = false;
bool g_newobject_making = false;
messlist *g_newobject_list = nullptr;

}  // namespace

object *legacy_newobject(void)
{
    if (g_newobject_made || g_newobject_making)
        return g_newobject_made ? &g_newobject_record : nullptr;
    g_newobject_making = true;
    // The built-in objects' definition of the legacy box constructors joins
    // here; until then the receiver has none.
    object *x = (object *)obj_new(&g_newobject_list, (method)define_nothing);
    if (x) {
        g_newobject_record = *x;
        object_free(x);
        _sym_pound_N->thing = &g_newobject_record;
        g_newobject_made = true;
    }
    g_newobject_making = false;
    return g_newobject_made ? &g_newobject_record : nullptr;
}

messlist *legacy_newobject_entry(symbol *selector, long first)
{
    object *n = legacy_newobject();
    kivclass *c = object_class(n);
    if (!c || !selector || !c->message_list)
        return nullptr;
    for (int64_t i = first; i < c->message_count; i++) {
        if (!c->message_list[i].selector)
            break;
        if (c->message_list[i].selector == selector)
            return &c->message_list[i];
    }
    return nullptr;
}

bool utils_memislow(void) { return g_memislow.load(); }

// Typed outlets, messages from atoms, creation by name.

KIV_EXPORT void *bangout(void *x) { return outlet_new(x, "bang"); }
KIV_EXPORT void *intout(void *x) { return outlet_new(x, "int"); }
KIV_EXPORT void *floatout(void *x) { return outlet_new(x, "float"); }
KIV_EXPORT void *listout(void *x) { return outlet_new(x, "list"); }

KIV_EXPORT void *outlet_atoms(void *o, short count, atom *atoms)
{
    outlet *x = (outlet *)o;
    if (!x || count < 1 || !atoms)
        return nullptr;
    switch (atoms[0].type) {
    case ATOM_SYM:
        return outlet_anything(x, atom_getsym(&atoms[0]), count - 1,
                               count > 1 ? atoms + 1 : nullptr);
    case ATOM_LONG:
        return count == 1 ? outlet_int(x, atom_getlong(&atoms[0]))
                          : outlet_list(x, _sym_list, count, atoms);
    case ATOM_FLOAT:
        return count == 1 ? outlet_float(x, atom_getfloat(&atoms[0]))
                          : outlet_list(x, _sym_list, count, atoms);
    default:
        return nullptr;
    }
}

KIV_EXPORT void *newinstance(symbol *class_name, short count, atom *atoms)
{
    object *creator = legacy_newobject();
    if (!creator || !class_name)
        return nullptr;
    return typedmess(creator, class_name, count < 0 ? 0 : count, atoms);
}

// Version, event numbers and calls kept for old callers.

namespace {

// Version text "major.minor.revision" -> 0xMmr.
short version_number(const char *text)
{
    int major = 0, minor = 0, revision = 0;
    sscanf(text, "%d.%d.%d", &major, &minor, &revision);
    return (short)((major & 0xF) << 8 | (minor & 0xF) << 4 | (revision & 0xF));
}

std::atomic<long> g_evnum_main{0};
std::atomic<long> g_evnum_other{0};
unsigned char g_wind_noworrymove = 0;  // kept for old callers; nothing reads it

}  // namespace

KIV_EXPORT short kivversion(void)
{
#ifdef KIV_VERSION_TEXT
    static const short version = version_number(KIV_VERSION_TEXT);
    return version;
#else
    return 0;
#endif
}

KIV_EXPORT long evnum_get(void)
{
    return systhread_ismainthread() ? g_evnum_main.load() : g_evnum_other.load();
}

KIV_EXPORT void evnum_incr(void)
{
    (systhread_ismainthread() ? g_evnum_main : g_evnum_other).fetch_add(1);
    // The main thread's queue and the timer thread's poll both count events
    // in overdrive: the empty symbol's thing is cleared atomically, and only
    // when something is there.
    std::atomic_ref<object *> thing(_sym_nothing->thing);
    if (thing.load(std::memory_order_relaxed))
        thing.store(nullptr, std::memory_order_relaxed);
}

KIV_EXPORT long clock_getextfmt(void) { return 0; }
KIV_EXPORT long lockout_set(long) { return 0; }
KIV_EXPORT void wind_noworrymove(long value) { g_wind_noworrymove = (unsigned char)value; }

// Quit tasks.

struct quittask {
    quittask *next;
    method function;
    void *argument;
};

namespace {

quittask *g_quittasks = nullptr;  // newest first

void quittask_unlink(method function, bool match_argument, void *argument)
{
    for (quittask **at = &g_quittasks; *at; at = &(*at)->next) {
        if ((*at)->function == function && (!match_argument || (*at)->argument == argument)) {
            quittask *t = *at;
            *at = t->next;
            sysmem_freeptr(t);
            return;
        }
    }
}

}  // namespace

KIV_EXPORT t_quittask *quittask_install(method function, void *argument)
{
    quittask *t = (quittask *)sysmem_newptr(sizeof(quittask));
    if (!t)
        return nullptr;
    t->next = g_quittasks;
    t->function = function;
    t->argument = argument;
    g_quittasks = t;
    return t;
}

KIV_EXPORT void quittask_remove(method function) { quittask_unlink(function, false, nullptr); }

KIV_EXPORT void quittask_remove2(method function, void *argument)
{
    quittask_unlink(function, true, argument);
}

KIV_EXPORT void quittask_exec(void)
{
    // A task may install or remove tasks; each is unlinked before it runs.
    while (quittask *t = g_quittasks) {
        g_quittasks = t->next;
        method f = t->function;
        void *a = t->argument;
        sysmem_freeptr(t);
        if (f)
            as_fn<void *(*)(void *)>(f)(a);
    }
}

bool quittask_quitting(void)
{
    object *kiv = _sym_kiv->thing;
    return kiv && object_islive(kiv) && object_attr_getlong(kiv, _sym_quitting) != 0;
}

// Memory blocks and handles.

KIV_EXPORT char *getbytes(long size)
{
    return size <= 0 ? nullptr : sysmem_newptr((t_ptr_size)size);
}

KIV_EXPORT void freebytes(void *block)
{
    if (block)
        sysmem_freeptr(block);
}

KIV_EXPORT t_handle newhandle(long size)
{
    return size < 0 ? nullptr : sysmem_newhandle((t_ptr_size)size);
}

KIV_EXPORT void disposhandle(t_handle handle)
{
    if (handle)
        sysmem_freehandle(handle);
}

KIV_EXPORT int32_t growhandle(t_handle handle, long size)
{
    if (!handle || size < 0)
        return -1;
    return sysmem_resizehandle(handle, (t_ptr_size)size) == 0 ? 0 : -1;
}

KIV_EXPORT void freeobject(object *x) { object_free(x); }

KIV_EXPORT void freeraw(object *x, kivclass *c)
{
    if (!x)
        return;
    if (c && c->free_method)
        as_fn<void (*)(object *, kivclass *)>(c->free_method)(x, c);
    sysmem_freeptr(x);
}

// The two fixed-size-class heaps. Blocks are bump-allocated from an arena
// and recycled through one free list per size class; sizes too large for
// the classes go to the general allocator. Arenas are never given back.

namespace {

struct legacy_heap {
    char *next;  // the current arena's next free address
    char *end;
    char *reserve_mark;  // end minus the reserve
    char *spare;         // a prepared arena, or null
    void **free_lists;   // one head per size class
    size_t arena_size;
    size_t alignment;
    long classes;
    uint64_t too_large_mask;
    int shift;
    std::atomic<int64_t> allocated;
    std::atomic<int64_t> released;
};

constexpr size_t kReserve = 1024;

legacy_heap g_heap_a;  // 8-byte alignment, behind dofreebytes
legacy_heap g_heap_b;  // 16-byte alignment, getbytes16 and freebytes16
std::mutex g_heap_mutex;
std::once_flag g_heaps_once;

void heap_make(legacy_heap &h, size_t arena, size_t alignment, long classes, int shift)
{
    h.arena_size = arena;
    h.alignment = alignment;
    h.classes = classes;
    h.shift = shift;
    h.too_large_mask = ~(uint64_t)(alignment * (size_t)classes - 1);
    // Kept for good; a size class's head is written when a block of that
    // size is first freed, so most of the table's pages are never touched.
    h.free_lists = (void **)sysmem_newpages((size_t)classes * sizeof(void *));
}

void heaps_enforce()
{
    std::call_once(g_heaps_once, [] {
        heap_make(g_heap_a, 262144, 8, 2048, 3);
        heap_make(g_heap_b, 32768, 16, 512, 4);
    });
}

char *arena_new(legacy_heap &h)
{
    char *block = sysmem_newptr((t_ptr_size)(h.arena_size + h.alignment));
    if (!block)
        return nullptr;
    uintptr_t start = ((uintptr_t)block + h.alignment - 1) & ~(uintptr_t)(h.alignment - 1);
    return (char *)start;
}

size_t heap_round(const legacy_heap &h, long size)
{
    size_t n = size < 1 ? 1 : (size_t)size;
    return (n + h.alignment - 1) & ~(h.alignment - 1);
}

// Called with the heap mutex held.
char *arena_take(legacy_heap &h, size_t n)
{
    if (!h.spare)
        h.spare = arena_new(h);
    if (h.next && h.next + n > h.reserve_mark && !h.spare) {
        if (kiv_debug)
            post("setting g_kiv_memislow");
        g_memislow = true;
    }
    if (!h.next || h.next + n > h.end) {
        if (!h.spare)
            return nullptr;
        h.next = h.spare;
        h.end = h.next + h.arena_size;
        h.reserve_mark = h.end - kReserve;
        h.spare = arena_new(h);
    }
    char *block = h.next;
    h.next += n;
    return block;
}

char *heap_alloc(legacy_heap &h, long size)
{
    if (size < 0)
        return nullptr;
    heaps_enforce();
    size_t n = heap_round(h, size);
    h.allocated.fetch_add((int64_t)n);
    if (n & h.too_large_mask)
        return sysmem_newptr((t_ptr_size)n);
    std::lock_guard<std::mutex> lock(g_heap_mutex);
    void **head = &h.free_lists[n >> h.shift];
    if (*head) {
        char *block = (char *)*head;
        *head = *(void **)block;
        return block;
    }
    return arena_take(h, n);
}

void heap_free(legacy_heap &h, char *block, long size)
{
    if (!block || size < 0)
        return;
    heaps_enforce();
    size_t n = heap_round(h, size);
    h.released.fetch_add((int64_t)n);
    if (n & h.too_large_mask) {
        sysmem_freeptr(block);
        return;
    }
    std::lock_guard<std::mutex> lock(g_heap_mutex);
    void **head = &h.free_lists[n >> h.shift];
    *(void **)block = *head;
    *head = block;
}

constexpr int64_t kTagLarge = 0x4C415247;  // 'LARG'
constexpr int64_t kTagSmall = 0x534D414C;  // 'SMAL'
constexpr long kTagHeader = 16;

}  // namespace

void utils_init(void)
{
    heaps_enforce();
    gensym("willfree");
}

void *utils_getbytes_tagged(long size)
{
    if (size < 0)
        return nullptr;
    char *block = heap_alloc(g_heap_a, size + kTagHeader);
    if (!block)
        return nullptr;
    bool large = heap_round(g_heap_a, size + kTagHeader) & g_heap_a.too_large_mask;
    *(int64_t *)(block + 8) = large ? kTagLarge : kTagSmall;
    return block + kTagHeader;
}

KIV_EXPORT char *getbytes16(long size) { return heap_alloc(g_heap_b, size); }

KIV_EXPORT void freebytes16(char *block, long size) { heap_free(g_heap_b, block, size); }

KIV_EXPORT void dofreebytes(void *block, long size)
{
    if (!block)
        return;
    int64_t *tag = (int64_t *)((char *)block - 8);
    if (*tag != kTagLarge && *tag != kTagSmall) {
        cpost("freebytes: trying to free bad ptr %p\n", block);
        return;
    }
    *tag = 0;
    heap_free(g_heap_a, (char *)block - kTagHeader, size + kTagHeader);
}

KIV_EXPORT void utils_report(void)
{
    heaps_enforce();
    post("s_util_heap_vav_mem: gb %ld, fb %ld", (long)g_heap_a.allocated.load(),
         (long)g_heap_a.released.load());
    post("s_util_heap_vav_16mem: gb %ld, fb %ld", (long)g_heap_b.allocated.load(),
         (long)g_heap_b.released.load());
}

KIV_EXPORT void utils_resetcount(void)
{
    for (legacy_heap *h : {&g_heap_a, &g_heap_b}) {
        h->allocated = 0;
        h->released = 0;
    }
}
