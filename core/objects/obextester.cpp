// "obex_tester" and "obex_tester_subclass". Every message writes its line to
// the console and the same line to the system log, so a run can be followed
// from either. The attributes are added with sticky attributes switched on
// and off between them, so each attribute shows what it picked up.

#include "core/objects/obextester.h"
#include "core/values/symbol.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomcalls.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Two test classes are built here, and their handlers mostly just report that they were called.
// obextester_initclass builds and registers the base class first, then a subclass on top of it.
// Both instance layouts are reached by byte offset, through the extension word and the attributes,
// so the structs, their size checks and the class set-up must change together. Creating a subclass
// instance runs the base constructor, and object_alloc then swaps in the derived class, so one
// block serves both.
struct obex_tester {
    object ob;
    void *obex;
    char attrchar;
    float attrfloat;
    int64_t attrint;
    symbol *attrsym;
    int64_t attrintarray[4];
    int64_t attratomarray_count;
    atom attratomarray[4];
};
static_assert(sizeof(obex_tester) == 168, "tester instances are 168 bytes");
static_assert(offsetof(obex_tester, obex) == 32, "tester extension at byte 32");

// The base must stay the first member: base handlers and attribute offsets are applied to subclass
// instances through the same pointer. The added field therefore starts at byte 168, right after
// the base.
struct obex_tester_subclass {
    obex_tester base;
    int64_t anotherattrint;
};
static_assert(sizeof(obex_tester_subclass) == 176, "subclass instances are 176 bytes");

constexpr long kTaskRounds = 100000000;

// tester_new allocates with this pointer, and object_alloc compares it with the superclasses of
// the class under construction to recognise a subclass instance.
kivclass *g_tester_class = nullptr;
kivclass *g_subclass_class = nullptr;

// One line to the console and the same line to the system log.
KIV_PRINTF(1, 2) void say(const char *format, ...)
{
    // Longer text is cut to 1023 characters plus the terminator.
    char line[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    // The finished text goes in as an argument, so a percent sign inside a symbol's name is not
    // read as a format.
    post("%s", line);
    cpost("%s\n", line);
}

void *tester_new(symbol *, long argc, atom *argv)
{
    // The dictionary is checked before anything is allocated, so a refusal leaves nothing to free.
    object *d = object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    // During a subclass construction this returns a 176-byte instance of the derived class,
    // although the base class is named here.
    obex_tester *x = (obex_tester *)object_alloc(g_tester_class);
    if (!x)
        return nullptr;
    x->attrint = 0;
    x->attrsym = _sym_nothing;
    // Gives 0, 10, 20, 30.
    for (int i = 0; i < 4; i++)
        x->attrintarray[i] = 10 * i;
    // Runs after the assignments above, so that values it stores are not overwritten by the
    // defaults.
    attr_dictionary_process(x, (t_dictionary *)d);
    return x;
}

void tester_cant(obex_tester *) { say("obex tester CANT"); }

void tester_gimme(obex_tester *, symbol *, long argc, atom *)
{
    say("obex tester gimme: ac %d", (int)argc);
}

// Answers with the square of the first argument: 5 gives 25. Without arguments the answer is -1
// and the return value is still 0, so a caller has to look at the result atom.
long tester_gimmeback(obex_tester *, symbol *, long argc, atom *argv, atom *result)
{
    if (argc < 1 || !argv) {
        atom_setlong(result, -1);
        return 0;
    }
    int64_t value = atom_getlong(argv);
    // Only the console line narrows the value to int; the square is computed in 64 bits.
    say("obex tester gimmeback av = %d", (int)value);
    atom_setlong(result, value * value);
    return 0;
}

void tester_bang(obex_tester *) { say("obex tester bang"); }

void tester_int(obex_tester *, long long n) { say("obex tester int %lld", n); }

void tester_float(obex_tester *, double f) { say("obex tester float %f", f); }

void tester_symbol(obex_tester *, symbol *s) { say("obex tester symbol %s", symbol_text(s)); }

void tester_anything(obex_tester *, symbol *s, long, atom *)
{
    say("obex tester anything: %s", symbol_text(s));
}

// Runs on the calling thread: it is there to show how long the caller is held.
void tester_task(obex_tester *, symbol *, long, atom *)
{
    say("obex tester starting backgroundtask");
    double start = systimer_gettime();
    // Each round feeds the next, and because sin² + cos² is 1, x settles at about 1 after the
    // first round whatever it started from.
    double x = 0.74;
    for (long i = 0; i < kTaskRounds; i++)
        x = std::sqrt(std::sin(x) * std::sin(x) + std::cos(x) * std::cos(x));
    say("obex tester finished backgroundtask result=%f time=%f", x, systimer_gettime() - start);
}

void tester_complete(obex_tester *x, symbol *, long, atom *)
{
    say("obex tester backgroundtask COMPLETE");
    // Gives up one reference. If none remains the object is gone, so nothing may touch x after
    // this call.
    object_free(x);
}

void tester_notify(obex_tester *, symbol *sender_name, symbol *message, void *sender, void *data)
{
    // The sender may be null, in which case the class prints as empty text. Of the data pointer
    // only the low 32 bits are shown.
    say("obex tester NOTIFY: sender=%s, msg=%s, class=%s, obj=%p, data=%x",
        symbol_text(sender_name), symbol_text(message),
        sender ? symbol_text(object_classname(sender)) : "", sender, (unsigned)(uintptr_t)data);
}

long attrchar_get(obex_tester *x, void *, long *count, atom **atoms)
{
    if (!count || !atoms)
        return KIV_ERR_INVALID_PTR;
    // An array with room for one atom is reused. Otherwise a new block is stored in the caller's
    // pointer, and since no copy of that pointer is kept here, freeing it falls to the caller.
    if (*count < 1 || !*atoms) {
        *atoms = (atom *)sysmem_newptr(sizeof(atom));
        if (!*atoms)
            return KIV_ERR_OUT_OF_MEM;
    }
    *count = 1;
    atom_setlong(*atoms, x->attrchar);
    return 0;
}

long attrchar_set(obex_tester *x, void *, long count, atom *atoms)
{
    // An empty value leaves the field as it was and still returns 0. Larger numbers are narrowed
    // to a char: 300 is stored as 44.
    if (count >= 1 && atoms)
        x->attrchar = (char)atom_getlong(atoms);
    return 0;
}

// A method object of a class not yet registered.
object *method_object_of(kivclass *c, const char *selector)
{
    object *m = nullptr;
    auto *methods = (t_hashtab *)class_extra_lookup(c, _sym_methods);
    if (!methods || hashtab_lookup(methods, S(selector), &m) != 0)
        return nullptr;
    return m;
}

void method_mark(kivclass *c, const char *selector, const char *mark)
{
    // An unknown selector is passed over silently, so a mark must come after the class_addmethod
    // call for the same name.
    if (object *m = method_object_of(c, selector))
        object_addattr_parse(m, mark, _sym_long, 0, "1");
}

void sticky_attr(kivclass *c, const char *name, const char *text)
{
    t_attr *a = attribute_new_parse(name, _sym_symbol, 0, text);
    // A nonzero return means the class did not take the attribute, so it is freed here.
    if (a && class_sticky(c, _sym_sticky_attr, S(name), (object *)a) != 0)
        object_free(a);
}

void add_attr(kivclass *c, t_attr *a)
{
    // Accepts null, so callers can pass a constructor's result straight in.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

kivclass *tester_class_new(void)
{
    kivclass *c = class_new("obex_tester", as_method(tester_new), nullptr, sizeof(obex_tester),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    // With the offset known, object_alloc clears this word and object_clone_generic keeps the
    // copy's own extension instead of sharing the original's.
    class_obexoffset_set(c, offsetof(obex_tester, obex));
    // The dictionary flag makes object_new_ofclass pass exactly one dictionary atom, which is what
    // tester_new expects.
    c->flags = CLASS_FLAG_DICTIONARY_CONSTRUCTOR | CLASS_FLAG_TESTER;

    class_addmethod(c, as_method(tester_cant), "cant", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_gimme), "gimme", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_gimmeback), "gimmeback", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(tester_bang), "bang", 0);
    class_addmethod(c, as_method(tester_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(tester_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(tester_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(tester_anything), "anything", ATOM_GIMME, 0);
    // Shares its handler with "anything"; the printed selector tells the two apart.
    class_addmethod(c, as_method(tester_anything), "myhiddenmess", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_task), "task", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_complete), "complete", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_notify), "notify", ATOM_CANT, 0);
    method_mark(c, "myhiddenmess", "undocumented");
    method_mark(c, "myhiddenmess", "obsolete");
    method_mark(c, "cant", "documentable");

    symbol *sticky = _sym_sticky_attr;
    // The order of the calls from here on decides the outcome: attrchar and attrint are added
    // under group1, attrfloat and attrsym under group2, attrintarray once the category is cleared,
    // and attratomarray after the clear that names no attribute.
    sticky_attr(c, "category", "group1");
    sticky_attr(c, "anotherthing", "so damn sticky");
    // The only attribute here with its own getter and setter; the others pass null and rely on
    // their offset.
    add_attr(c, attr_offset_new("attrchar", _sym_char, 0, as_method(attrchar_get),
                                as_method(attrchar_set), offsetof(obex_tester, attrchar)));
    add_attr(c, attr_offset_new("attrint", _sym_long, 0, nullptr, nullptr,
                                offsetof(obex_tester, attrint)));
    sticky_attr(c, "category", "group2");
    add_attr(c, attr_offset_new("attrfloat", _sym_float32, 0, nullptr, nullptr,
                                offsetof(obex_tester, attrfloat)));
    add_attr(c, attr_offset_new("attrsym", _sym_symbol, 0, nullptr, nullptr,
                                offsetof(obex_tester, attrsym)));
    class_sticky_clear(c, sticky, _sym_category);
    // The 0 before the offset stands where attratomarray gives its count field: this array has no
    // stored length and stays at four.
    add_attr(c, attr_offset_array_new("attrintarray", _sym_long, 4, 0, nullptr, nullptr, 0,
                                      offsetof(obex_tester, attrintarray)));
    class_sticky_clear(c, sticky, nullptr);
    add_attr(c, attr_offset_array_new("attratomarray", _sym_atom, 4, 0, nullptr, nullptr,
                                      offsetof(obex_tester, attratomarray_count),
                                      offsetof(obex_tester, attratomarray)));

    // These calls find the attribute by name, so they must follow the add_attr calls.
    class_attr_addattr_parse(c, S("attrchar"), "default", _sym_char, 0, "5");
    class_attr_addattr_parse(c, S("attrchar"), "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S("attrint"), "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S("attrfloat"), "default", _sym_float32, 0, "27.");
    class_attr_addattr_parse(c, S("attratomarray"), "default", _sym_atom, 0, "wacky 2 39. stuff");
    static double floats[4] = {1., 2., 3., 4.};
    // Four format letters take five arguments, because D uses two: c takes 0, D takes 4 and
    // floats, s takes _sym_five, and p takes the final text.
    class_attr_addattr_format(c, S("attratomarray"), "squigglestuff", _sym_atom, 0, "cDsp", 0, 4,
                              floats, _sym_five, "6 seven 8.");
    return c;
}

void *subclass_new(symbol *s, long argc, atom *argv)
{
    // Null when the base constructor refuses, for instance without a dictionary argument.
    auto *x = (obex_tester_subclass *)class_super_construct(g_subclass_class, s, argc, argv);
    if (x)
        x->anotherattrint = 93;
    return x;
}

void subclass_int(obex_tester *x, long long n)
{
    say("SUBCLASS int %lld", n);
    say("SUBCLASS calling super int");
    // The integer travels in a pointer-sized argument word. For 7, tester_int prints "obex tester
    // int 7" between the two SUBCLASS "calling" lines.
    object_super_method(x, _sym_int, (void *)(intptr_t)n);
    say("SUBCLASS calling fakebang");
    object_this_method(x, S("fakebang"));
}

kivclass *subclass_class_new(kivclass *super)
{
    kivclass *c = class_new("obex_tester_subclass", as_method(subclass_new), nullptr,
                            sizeof(obex_tester_subclass), nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    // class_super_construct returns null for a class without a superclass, so this link is needed
    // before any instance can be made.
    class_subclass(super, c);
    // Exists only on the subclass, so subclass_int can show a call to a method the base lacks.
    class_addmethod(c, as_method(tester_bang), "fakebang", 0);
    class_addmethod(c, as_method(subclass_int), "int", ATOM_LONG, 0);
    add_attr(c, attr_offset_new("anotherattrint", _sym_long, 0, nullptr, nullptr,
                                offsetof(obex_tester_subclass, anotherattrint)));
    return c;
}

}  // namespace

void obextester_initclass(void)
{
    // If making the base class failed, the pointer is still null and a later call tries again.
    if (g_tester_class)
        return;
    g_tester_class = tester_class_new();
    if (!g_tester_class)
        return;
    // Registration has to make the base class findable by name, because the subclass constructor
    // looks its superclass up that way.
    class_register(_sym_nobox, g_tester_class);
    g_subclass_class = subclass_class_new(g_tester_class);
    if (g_subclass_class)
        class_register(_sym_nobox, g_subclass_class);
}
