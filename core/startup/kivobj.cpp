// The "kiv" receiver: its class, its attributes, the registration of its
// message table, the support-information dictionary and the placeholder that
// stands for the matrix extension until it loads. What the messages do lives
// by theme in kivtiming.cpp, kivquery.cpp and kivdiag.cpp, and in the
// subsystems that own them; this file only registers them. Main thread at
// start-up; the receiver itself has no lock.

#include "core/internal/kivobj.h"

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "core/objects/class.h"
#include "core/objects/mess.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomcalls.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/atomtext.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include "core/objects/legacy.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace {

enum kiv_mark {
    KIV_MARK_STICKY,        // keeps the "undocumented" 1 it got on registration
    KIV_MARK_DOCUMENTED,    // "undocumented" set back to 0
    KIV_MARK_UNDOCUMENTED,  // "undocumented" set to 1 again explicitly
    KIV_MARK_NONE           // registered after the sticky entry was cleared
};

struct kiv_message {
    const char *selector;
    const char *types;
    kiv_mark mark;
    method handler;  // null: its subsystem is not in this build
};

inline method handler_of(std::nullptr_t) { return nullptr; }
template <typename F> method handler_of(F f) { return as_method(f); }

const kiv_message kMessages[] = {
#define KIV_MESSAGE(selector, types, mark, handler) {selector, types, mark, handler_of(handler)},
#include "core/startup/kivobj_messages.inc"
#undef KIV_MESSAGE
};

constexpr size_t kMessageCount = 0
#define KIV_MESSAGE(selector, types, mark, handler) +1
#include "core/startup/kivobj_messages.inc"
#undef KIV_MESSAGE
    ;
static_assert(kMessageCount == 323, "the receiver answers 323 messages");

// The rows without a mark close the table: every marked row comes first.
constexpr kiv_mark kMarks[] = {
#define KIV_MESSAGE(selector, types, mark, handler) mark,
#include "core/startup/kivobj_messages.inc"
#undef KIV_MESSAGE
};

constexpr bool marks_come_first()
{
    bool unmarked = false;
    for (kiv_mark m : kMarks) {
        if (unmarked && m != KIV_MARK_NONE)
            return false;
        unmarked = unmarked || m == KIV_MARK_NONE;
    }
    return true;
}
static_assert(marks_come_first(), "a marked message follows an unmarked one");

// A message whose subsystem is missing says so by name instead of doing
// nothing quietly; one function per table row, since typed messages do not
// hand their selector to the handler.
template <size_t I> void *unavailable(t_kiv *x)
{
    object_error((object *)x, "%s: not available in this build", kMessages[I].selector);
    return nullptr;
}

template <size_t... I> std::array<method, sizeof...(I)> unavailable_table(std::index_sequence<I...>)
{
    return {as_method(&unavailable<I>)...};
}

// The letters of the table to the kernel's type codes; at most seven.
void parse_types(const char *text, long codes[8])
{
    for (int i = 0; i < 8; i++)
        codes[i] = 0;
    int n = 0;
    for (const char *p = text; *p && n < 7; p++) {
        bool optional = p[1] == '?';
        switch (*p) {
        case 'i':
            codes[n++] = optional ? ATOM_DEFLONG : ATOM_LONG;
            break;
        case 'f':
            codes[n++] = optional ? ATOM_DEFFLOAT : ATOM_FLOAT;
            break;
        case 's':
            codes[n++] = optional ? ATOM_DEFSYM : ATOM_SYM;
            break;
        case 'A':
            codes[n++] = ATOM_GIMME;
            break;
        case 'R':
            codes[n++] = ATOM_GIMMEBACK;
            break;
        case 'C':
            codes[n++] = ATOM_CANT;
            break;
        default:
            break;
        }
        if (optional)
            p++;
    }
}

kivclass *g_kiv_class = nullptr;
kivclass *g_ravlendummy_class = nullptr;
t_kiv *g_kiv = nullptr;
t_dictionary *g_supportinfo = nullptr;

void add_messages(kivclass *c)
{
    static const std::array<method, kMessageCount> fallbacks =
        unavailable_table(std::make_index_sequence<kMessageCount>{});
    // Every message up to "dspstatus" gets a copy of the class's sticky
    // "undocumented" attribute as it is added, 0 for the documented ones and
    // 1 for the rest. The model is switched between runs of rows, so each
    // message gets its final value without its method object being made
    // now; replacing or clearing the entry frees the model it held.
    symbol *undocumented = S("undocumented");
    // Three hundred messages: room for all of them at once rather than a
    // doubling and a copy of the list every few rows.
    class_reserve_messages(c, (long)kMessageCount + 8);
    constexpr long kNoModel = -1;
    long model = kNoModel;
    for (size_t i = 0; i < kMessageCount; i++) {
        const kiv_message &m = kMessages[i];
        long value = m.mark == KIV_MARK_NONE ? kNoModel : m.mark == KIV_MARK_DOCUMENTED ? 0 : 1;
        if (value != model) {
            if (value == kNoModel)
                class_sticky_clear(c, _sym_sticky_method, undocumented);
            else {
                atom a;
                atom_setlong(&a, value);
                class_sticky(c, _sym_sticky_method, undocumented,
                             (object *)attribute_new_atoms("undocumented", _sym_long, 0, 1, &a));
            }
            model = value;
        }
        long t[8];
        parse_types(m.types, t);
        class_addmethod(c, m.handler ? m.handler : fallbacks[i], m.selector, t[0], t[1], t[2], t[3],
                        t[4], t[5], t[6], 0L);
    }
    if (model != kNoModel)
        class_sticky_clear(c, _sym_sticky_method, undocumented);
}

long activewindow_set(t_kiv *x, void *attr, long argc, atom *argv)
{
    object **field = ((t_attr *)attr)->name == _sym_activewindow ? &x->activewindow
                                                                 : &x->activenonfloatingwindow;
    *field = argc > 0 && argv[0].type == ATOM_OBJ ? argv[0].value.obj : nullptr;
    return 0;
}

struct kiv_attribute {
    const char *name;
    const char *type;
    long offset;
    long size;  // elements, for arrays
    long flags;
    const char *defaultvalue;  // the "default" attribute, or null
};

// In the order the class adds them (not the record's).
const kiv_attribute kAttributes[] = {
    {"activewindow", "object", offsetof(t_kiv, activewindow), 1, ATTR_FLAG_NOUSERSET, nullptr},
    {"activenonfloatingwindow", "object", offsetof(t_kiv, activenonfloatingwindow), 1,
     ATTR_FLAG_NOUSERSET, nullptr},
    {"fontpanelfontname", "symbol", offsetof(t_kiv, fontpanelfontname), 1, ATTR_FLAG_NOUSERSET,
     "Arial"},
    {"fontpanelfontsize", "float32", offsetof(t_kiv, fontpanelfontsize), 1, ATTR_FLAG_NOUSERSET,
     "12"},
    {"fontpanelfontface", "char", offsetof(t_kiv, fontpanelfontface), 1, ATTR_FLAG_NOUSERSET, "0"},
    {"fontpanelfontcolor", "float64", offsetof(t_kiv, fontpanelfontcolor), 4, ATTR_FLAG_NOUSERSET,
     "0. 0. 0. 1."},
    {"quitting", "char", offsetof(t_kiv, quitting), 1, ATTR_FLAG_NOUSERSET, "0"},
    {"eventinterval", "long", offsetof(t_kiv, eventinterval), 1, 0, nullptr},
    {"mixerlatency", "float64", offsetof(t_kiv, mixerlatency), 1, 0, nullptr},
    {"mixerramptime", "float64", offsetof(t_kiv, mixerramptime), 1, 0, nullptr},
    {"mixerparallel", "char", offsetof(t_kiv, mixerparallel), 1, 0, nullptr},
    {"mixerasyncmode", "char", offsetof(t_kiv, mixerasyncmode), 1, 0, nullptr},
    {"mixergbitmode", "char", offsetof(t_kiv, mixergbitmode), 1, 0, nullptr},
    {"openkivzip", "char", offsetof(t_kiv, openkivzip), 1, 0, nullptr},
    {"scrollbarmode", "char", offsetof(t_kiv, scrollbarmode), 1, 0, nullptr},
    {"isruntime", "char", offsetof(t_kiv, isruntime), 1, 0, nullptr},
    {"locked", "long", offsetof(t_kiv, locked), 1, 0, nullptr},
};

void add_attributes(kivclass *c)
{
    for (const kiv_attribute &a : kAttributes) {
        method set = !strncmp(a.name, "active", 6) ? as_method(activewindow_set) : nullptr;
        t_attr *attr = a.size > 1
                           ? attr_offset_array_new(a.name, S(a.type), a.size, a.flags, nullptr, set,
                                                   0, a.offset)
                           : attr_offset_new(a.name, S(a.type), a.flags, nullptr, set, a.offset);
        if (!attr)
            continue;
        class_addattr(c, (object *)attr);
        // The colour's setter belongs to the drawing layer, which repaints;
        // until it exists the plain array setter stores the four values.
        if (!strcmp(a.name, "fontpanelfontcolor"))
            class_attr_addattr_parse(c, S(a.name), "paint", _sym_long, 0, "1");
        if (a.defaultvalue)
            class_attr_addattr_parse(c, S(a.name), "default", S(a.type), 0, a.defaultvalue);
        class_attr_addattr_parse(c, S(a.name), "invisible", _sym_long, 0, "1");
    }
}

void *ravlendummy_new_imp(void) { return ravlendummy_new(); }

struct t_ravlendummy {
    object ob;
    int64_t initialized;  // 0 until the matrix extension answered
};

}  // namespace

KIV_EXPORT void *kiv_new(void)
{
    if (!g_kiv_class)
        return nullptr;
    t_kiv *x = (t_kiv *)object_alloc(g_kiv_class);
    if (!x)
        return nullptr;
    x->eventinterval = 2;
    x->mixerlatency = 30.0;
    x->mixerramptime = 10.0;
    x->locked = 1;
    x->openkivzip = 1;
    x->scrollbarmode = 2;
    x->isruntime = 1;
    // The values the class names as defaults, so the instance reads as they
    // say from the start.
    x->fontpanelfontname = S("Arial");
    x->fontpanelfontsize = 12.0f;
    x->fontpanelfontcolor[3] = 1.0;
    return x;
}

KIV_EXPORT void kiv_initsupportinfo(void)
{
    if (g_supportinfo)
        return;
    g_supportinfo = dictionary_new();
    if (!g_supportinfo)
        return;
    char version[256];
    sysabout_getversion(version, sizeof version);
    std::string osversion = "Linux";
    struct utsname u;
    if (uname(&u) == 0)
        osversion = osversion + " " + u.release;
    dictionary_appendstring(g_supportinfo, _sym_version, version);
    dictionary_appendstring(g_supportinfo, S("platform"), "linux");
    dictionary_appendstring(g_supportinfo, S("arch"), "x64");
    dictionary_appendstring(g_supportinfo, S("osversion"), osversion.c_str());
    S("#kiv:supportinfo")->thing = (object *)g_supportinfo;
}

KIV_EXPORT void kiv_initclass(void)
{
    if (g_kiv_class)
        return;
    kivclass *c =
        class_new("kiv", as_method(kiv_new), nullptr, sizeof(t_kiv), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    add_messages(c);
    add_attributes(c);
    preferences_kivclass(c);
    testcontrol_addmethods(c);
    class_register(_sym_nobox, c);
    g_kiv_class = c;

    c = class_new("ravlendummy", as_method(ravlendummy_new_imp), nullptr, sizeof(t_ravlendummy),
                  nullptr, ATOM_CANT, 0);
    if (c) {
        class_addmethod(c, as_method(ravlendummy_anything), "anything", ATOM_GIMME, 0);
        class_register(_sym_nobox, c);
        g_ravlendummy_class = c;
    }
    kiv_initsupportinfo();
}

KIV_EXPORT void *ravlendummy_new(void)
{
    if (object *bound = S("ravlen")->thing)
        return bound;
    if (!g_ravlendummy_class)
        return nullptr;
    return object_alloc(g_ravlendummy_class);
}

KIV_EXPORT void ravlendummy_anything(void *xv, symbol *s, long argc, atom *argv)
{
    t_ravlendummy *x = (t_ravlendummy *)xv;
    if (!x)
        return;
    object *now = S("ravlen")->thing;
    if (x->initialized) {
        if (now && now != (object *)x)
            object_method_typed(now, s, argc, argv, nullptr);
        return;
    }
    char name[512] = "rvl.matrix";
    short path = 0;
    t_fourcc type = 0;
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    if (locatefile_extended(name, &path, &type, types, count) != 0)
        return;
    object *matrix = (object *)newinstance(S("rvl.matrix"), 0, nullptr);
    now = S("ravlen")->thing;
    if (matrix && now && now != (object *)x) {
        object_method_typed(now, s, argc, argv, nullptr);
        x->initialized = 1;
    } else {
        post("ravlendummy: could not initialize Ravlen");
    }
    if (matrix)
        object_free(matrix);
}

void m_obj_init(void)
{
    if (g_kiv)
        return;
    legacy_newobject();  // the creation receiver bound to "#N"
    kiv_initclass();
    g_kiv = (t_kiv *)kiv_new();
    if (!g_kiv)
        return;
    _sym_kiv->thing = (object *)g_kiv;
    object_register(_sym_nobox, symbol_unique(), g_kiv);
    _sym_g_kiv_newest->thing = (object *)&g_kiv_newest;
    preferences_defaults();
    object *placeholder = (object *)ravlendummy_new();
    S("ravlen")->thing = placeholder;
    S("rvl")->thing = placeholder;
}

t_kiv *kivobj_get(void) { return g_kiv; }

namespace {

// The message's method object takes the handler too. One not made yet gets
// it from the class's record of the message when it is made, so none is
// made for this.
void set_method_object_handler(symbol *s, method handler)
{
    class_methods *t = methodtable_of(g_kiv_class);
    if (method_record *r = t && !t->materialized ? methodtable_find(t, s) : nullptr) {
        r->entry.function = handler;
        if (object *made = __atomic_load_n(&r->made, __ATOMIC_ACQUIRE))
            method_object_setmethod(made, handler);
        return;
    }
    if (object *mo = class_method_object(g_kiv_class, s))
        method_object_setmethod(mo, handler);
}

}  // namespace

long kivobj_sethandler(const char *selector, method handler)
{
    return kivobj_sethandler_oftype(selector, handler, -1);
}

long kivobj_sethandler_oftype(const char *selector, method handler, long type)
{
    if (!g_kiv_class || !selector || !handler)
        return KIV_ERR_INVALID_PTR;
    symbol *s = S(selector);
    messlist *list = g_kiv_class->message_list;
    if (!list)
        return KIV_ERR_GENERIC;
    // The modules set a hundred handlers at start-up, among the class's three
    // hundred messages. Its messages are only ever added, to the end of its
    // list, so the message's record, found by selector, tells its place:
    // after the list's header come the messages the class was made with,
    // which have no record ("classname"), then one entry per record in
    // order, then the terminator. A place that does not hold the selector (a
    // list that does not follow its records) is searched for instead.
    const int64_t count = g_kiv_class->message_count;
    class_methods *t = methodtable_of(g_kiv_class);
    // The messages before the first record; -1 when the list does not
    // follow its records at all.
    const int64_t made_with =
        t && !t->materialized && !t->unrecorded ? count - 2 - (int64_t)t->used : -1;
    // Where the search goes when the record tells nothing: the whole list,
    // or, for a selector with no record, the messages the class was made with.
    int64_t search_end = count;
    int64_t i = 0;
    if (made_with >= 0) {
        if (method_record *r = methodtable_find(t, s)) {
            int64_t k = t->records.position(r) + 1 + made_with;
            if (k > 0 && k < count && list[k].selector == s)
                i = k;
        } else {
            search_end = std::min(count, made_with + 1);
        }
    }
    for (int64_t at = 1; !i && at < search_end && list[at].selector; at++)
        if (list[at].selector == s)
            i = at;
    if (!i || (type >= 0 && (list[i].types[0] != (char)type || list[i].types[1])))
        return KIV_ERR_GENERIC;
    list[i].function = handler;
    set_method_object_handler(s, handler);
    return 0;
}

void kivobj_reply_long(symbol *receiver, int64_t value)
{
    if (!receiver || !receiver->thing)
        return;
    atom a;
    atom_setlong(&a, value);
    object_method_typed(receiver->thing, _sym_int, 1, &a, nullptr);
}

void kivobj_reply_float(symbol *receiver, double value)
{
    if (!receiver || !receiver->thing)
        return;
    atom a;
    atom_setfloat(&a, value);
    object_method_typed(receiver->thing, _sym_float, 1, &a, nullptr);
}

void kivobj_reply_message(symbol *receiver, symbol *selector)
{
    if (receiver && receiver->thing)
        object_method_typed(receiver->thing, selector, 0, nullptr, nullptr);
}

void *kiv_nothing(t_kiv *) { return nullptr; }

void *kiv_dbdeprecated(t_kiv *x, symbol *s, long, atom *)
{
    // One warning per selector, for the life of the program.
    static t_hashtab *warned = hashtab_new(0);
    object *seen = nullptr;
    if (!s || (warned && hashtab_lookup(warned, s, &seen) == 0))
        return nullptr;
    object_warn((object *)x, "%s is no longer supported.", s->name);
    if (warned)
        hashtab_storelong(warned, s, 1);
    return nullptr;
}

// "db.reset" takes no arguments, so that a call through object_method with
// none reads no selector from its empty argument list.
void *kiv_dbreset(t_kiv *x) { return kiv_dbdeprecated(x, gensym("db.reset"), 0, nullptr); }
