// The owner side of parameters: which classes become parameter-capable,
// what switching parameter mode on and off builds and keeps, the mirrors the
// inspector shows per type, the type choice, names that follow the box's
// scripting name, saved settings, the message wrappers, and a slider in
// parameter mode sending each value once.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using ctltest::Capture;
using ctltest::send;

// The detour through void (*)() is the usual way to cast between unrelated function types without
// a compiler warning. The function must still be called with its real signature, which the
// argument types given at registration have to match.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(f));
}

// The object header must stay the first member, because the tests cast freely between object and
// Owner pointers.
struct Owner {
    object ob;
    // The class is told the offset of this field, and the parameter object is looked up through
    // it.
    void *obex;
    double value;
};

// Answers with one float atom in an array that atom_alloc provides when the caller brought none.
long owner_getvalueof(Owner *x, long *argc, atom **argv)
{
    char alloc = 0;
    // On failure it leaves before touching the array, which may not exist.
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setfloat(*argv, x->value);
    *argc = 1;
    return 0;
}

long owner_setvalueof(Owner *x, long argc, atom *argv)
{
    // An empty list leaves the value as it was and still counts as success.
    if (argc > 0)
        x->value = atom_getfloat(argv);
    return 0;
}

// Builds and registers a class whose two value messages are optional. Each call needs a name of
// its own, since the class is registered under it.
kivclass *owner_class(const char *name, bool value_methods, symbol *name_space)
{
    kivclass *k = class_new(name, nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
    class_obexoffset_set(k, (long)offsetof(Owner, obex));
    if (value_methods) {
        class_addmethod(k, as_method(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, as_method(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
    }
    // Box classes are left out on purpose: they must become parameter-capable through registration
    // alone, which is what the first test checks.
    if (name_space != _sym_box)
        class_parameter_init(k);
    // Registration comes last, when the methods that it looks at are in place.
    class_register(name_space, k);
    return k;
}

// An owner of a class that made itself parameter-capable, of the type given.
object *new_owner(long type)
{
    // The static makes the class once, so that every test shares it and the name is registered a
    // single time.
    static kivclass *c = owner_class("paramowner_test_owner", true, _sym_nobox);
    object *x = (object *)object_alloc(c);
    // The type has to be known before parameter mode goes on, because enabling builds the
    // inspector's mirrors for that type.
    object_parameter_init(x, type);
    object_attr_setlong(x, S("parameter_enable"), 1);
    // The caller frees the object.
    return x;
}

// Returns null for an object that has no parameter. The pointer is borrowed: the owner keeps the
// parameter, also while parameter mode is off.
object *param_of(object *x)
{
    object *p = nullptr;
    object_obex_lookup(x, S("_parameter"), &p);
    return p;
}

// Lists the object's mirror attributes without their common prefix, sorted so that the result can
// be compared with words() whatever order the table has.
std::vector<std::string> mirrors(object *x)
{
    long n = 0;
    symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    std::vector<std::string> out;
    // The prefix is 11 characters long, so "_parameter_order" is listed as "order".
    for (long i = 0; i < n; i++)
        if (!std::strncmp(names[i]->name, "_parameter_", 11))
            out.push_back(names[i]->name + 11);
    // The array of names is the caller's to free, but the symbols in it are not.
    if (names)
        sysmem_freeptr(names);
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the first atom of an attribute's own attribute as a symbol, and gives null when there is
// no value.
symbol *attr_attr_sym(object *x, symbol *attr, symbol *attrattr)
{
    long n = 0;
    atom *v = nullptr;
    object_attr_attr_getvalueof(x, attr, attrattr, &n, &v);
    symbol *s = v && n > 0 ? atom_getsym(v) : nullptr;
    // Only the atom array is released; the symbol stays valid after it.
    if (v)
        sysmem_freeptr(v);
    return s;
}

// Splits at spaces and sorts, so the expected lists can be written in any order.
std::vector<std::string> words(const char *text)
{
    std::vector<std::string> out;
    std::string w;
    // The loop has no end condition because the closing zero must still go through the body: it
    // stores the last word before the break.
    for (const char *c = text;; c++) {
        if (*c == ' ' || !*c) {
            // Leading, trailing or doubled spaces make no empty words.
            if (!w.empty())
                out.push_back(w);
            w.clear();
            if (!*c)
                break;
        } else {
            w += *c;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Unlike mirrors(), this keeps the order, since the place of an item in an enum list is its value.
std::vector<std::string> texts(object *x, symbol *attr, symbol *attrattr)
{
    long n = 0;
    atom *v = nullptr;
    object_attr_attr_getvalueof(x, attr, attrattr, &n, &v);
    std::vector<std::string> out;
    for (long i = 0; v && i < n; i++)
        out.push_back(atom_getsym(v + i)->name);
    if (v)
        sysmem_freeptr(v);
    return out;
}

// Builds a patcher with a single slider. The attrs text is a list of JSON members without outer
// braces, and the comma before it is added only when there is one, so an empty text still gives
// valid JSON.
std::string one_slider(const std::string &attrs)
{
    return std::string(R"({"patcher": {"rect": [0.0, 0.0, 300.0, 200.0], "boxes": [{"box": {)") +
           R"("kivclass": "slider", "id": "obj-1", "patching_rect": [10.0, 10.0, 20.0, 130.0])" +
           (attrs.empty() ? "" : ", " + attrs) + R"(}}], "lines": []}})";
}

struct Loaded {
    // Members are initialised in the order they are declared, and the box is looked up in the
    // patcher, so the patcher has to stay first.
    object *patcher;
    // Belongs to the patcher and is null if loading failed or no box has the id, so the tests
    // check it before use.
    object *box;
    explicit Loaded(const std::string &doc)
        : patcher(kivtest::load_document(doc)),
          box(patcher ? jpatcher_getboxfromid(patcher, S("obj-1")) : nullptr)
    {}
    // Freeing the patcher takes the box with it, so the box is not freed separately.
    ~Loaded()
    {
        if (patcher)
            object_free(patcher);
    }
};

TEST(ParamOwner, BoxClassesWithBothValueMessagesBecomeParameterCapable)
{
    struct Case {
        const char *name;
        bool value_methods;
        symbol *name_space;
        bool capable;
    } cases[] = {
        {"paramowner_box_both", true, _sym_box, true},
        {"paramowner_box_none", false, _sym_box, false},
    };
    for (const Case &c : cases) {
        // No class_parameter_init was called for these classes, so whatever makes them capable
        // happened while they were registered.
        kivclass *k = owner_class(c.name, c.value_methods, c.name_space);
        // The flag and the attribute are checked separately because both must appear, or both stay
        // away.
        EXPECT_EQ((k->flags & CLASS_FLAG_PARAMETER) != 0, c.capable) << c.name;
        EXPECT_EQ(class_attr_get(k, S("parameter_enable")) != nullptr, c.capable) << c.name;
    }
    // A nobox class with both messages is left alone.
    kivclass *plain =
        class_new("paramowner_nobox_both", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
    // Same two messages as the capable box class, so the name space is the only thing that can
    // make the difference.
    class_addmethod(plain, as_method(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(plain, as_method(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
    class_register(_sym_nobox, plain);
    EXPECT_FALSE(plain->flags & CLASS_FLAG_PARAMETER);
    EXPECT_EQ(class_attr_get(plain, S("parameter_enable")), nullptr);
    // A box class's objects are offered every type up to Blob.
    kivclass *box = class_findbyname(_sym_box, S("paramowner_box_both"));
    object *x = (object *)object_alloc(box);
    object_attr_setlong(x, S("parameter_enable"), 1);
    // 2 is the level that includes Blob in the type choice.
    EXPECT_EQ(object_attr_getlong(param_of(x), S("parameter_type_enable")), 2);
    EXPECT_EQ(object_attr_getlong(param_of(x), S("parameter_type")), 3) << "Blob without paramtype";
    object_free(x);
}

// The inspector's mirrors: every shown setting for the value types, a few
// for Blob and fewer for File.
TEST(ParamOwner, MirrorsFollowTheTypeAtEnabling)
{
    struct Case {
        long type;
        // Names as mirrors() returns them, without the prefix.
        const char *shown;
    } cases[] = {
        {0, "defer exponent initial initial_enable invisible linknames longname modmode modrange "
            "order range shortname speedlim steps units unitstyle"},
        {3, "initial initial_enable invisible longname order shortname"},
        {4, "initial initial_enable longname order"},
    };
    for (const Case &c : cases) {
        // Each type gets a new owner because the mirrors are built when parameter mode goes on.
        object *x = new_owner(c.type);
        EXPECT_EQ(mirrors(x), words(c.shown)) << c.type;
        object_free(x);
    }
    // A mirror carries the sub-attribute's label and the inspector's marks.
    object *x = new_owner(0);
    // The label is compared by symbol pointer, which also fails if the mirror or its label is
    // missing.
    EXPECT_EQ(attr_attr_sym(x, S("_parameter_longname"), S("label")), S("Long Name"));
    EXPECT_EQ(attr_attr_sym(x, S("_parameter_longname"), S("category")), S("Parameter"));
    EXPECT_EQ(object_attr_attr_getlong(x, S("_parameter_longname"), S("nofreeze")), 1);
    EXPECT_EQ(object_attr_attr_getlong(x, S("_parameter_order"), S("order")), 2);
    // The position in this list is the mode number, from None at 0 to Absolute at 4, so the order
    // matters as much as the names.
    EXPECT_EQ(texts(x, S("_parameter_modmode"), S("enumvals")),
              (std::vector<std::string>{"None", "Unipolar", "Bipolar", "Additive", "Absolute"}));
    // Setting a mirror sets the parameter.
    atom a;
    atom_setsym(&a, S("gain"));
    object_attr_setvalueof(x, S("_parameter_longname"), 1, &a);
    // Read from the parameter itself, to show that the mirror passes the value on and does not
    // keep a copy of its own.
    EXPECT_EQ(object_attr_getsym(param_of(x), S("parameter_longname")), S("gain"));
    object_free(x);
}

TEST(ParamOwner, OffAndOnAgainKeepsTheParameterAndItsSettings)
{
    object *x = new_owner(0);
    object *p = param_of(x);
    atom name;
    atom_setsym(&name, S("vol"));
    // One setting goes in through the owner's "valueof" and the next directly into the parameter.
    // Both have to survive switching off.
    object_attr_attr_setvalueof(x, S("valueof"), S("parameter_longname"), 1, &name);
    object_attr_setfloat(p, S("parameter_mmax"), 50);
    object_attr_setlong(x, S("parameter_enable"), 0);
    // Off takes the value attribute and the mirrors away, and only the parameter object remains.
    EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
    EXPECT_TRUE(mirrors(x).empty());
    // The parameter is marked as out of use, not freed, which is why p may still be read here.
    EXPECT_EQ(param_object_field(p, "bogus", 0, 0), 1);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 0);
    EXPECT_EQ(object_parameter_is_parameter(x), 0);
    object_attr_setlong(x, S("parameter_enable"), 1);
    // The pointers are compared, because a new parameter with copied settings would pass the
    // checks that follow.
    EXPECT_EQ(param_of(x), p) << "the same parameter object";
    EXPECT_EQ(param_object_field(p, "bogus", 0, 0), 0);
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), S("vol"));
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 50);
    EXPECT_NE(object_attr_get(x, S("valueof")), nullptr);
    EXPECT_FALSE(mirrors(x).empty());
    object_free(x);
}

// The owner finds its value attribute by name on every change without its
// attribute table; whatever takes the attribute out of the table, or puts
// another of that name in, is seen by the next lookup. A stale answer would
// be a freed attribute (which the sanitiser reports) or the parameter's
// value written where nobody reads it.
TEST(ParamOwner, TheValueAttributeIsFoundAfterEveryChangeOfTheOwnersTable)
{
    // No update limit is lifted here, since the test reads the parameter's stored value and not
    // the slider's output.
    Loaded l(one_slider(R"("parameter_enable": 1, "floatoutput": 1)"));
    ASSERT_NE(l.box, nullptr);
    object *x = l.box;
    object *p = param_of(x);
    // Reads on the parameter's side, so a value counts only if it really passed through the
    // owner's current "valueof".
    auto automation = [p] { return object_attr_getfloat(p, S("parameter_automation_value")); };
    ASSERT_NE(object_attr_get(x, S("valueof")), nullptr);
    object_attr_setfloat(x, S("valueof"), 12);
    EXPECT_EQ(automation(), 12);

    // Parameter mode off frees the attribute; on again makes a new one,
    // which takes the values.
    object_attr_setlong(x, S("parameter_enable"), 0);
    EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
    // With the attribute gone the set must report an error, not write through a remembered
    // pointer.
    EXPECT_NE(object_attr_setfloat(x, S("valueof"), 40), 0);
    object_attr_setlong(x, S("parameter_enable"), 1);
    // Kept so that this same attribute can be put back further down.
    object *valueof = object_attr_get(x, S("valueof"));
    ASSERT_NE(valueof, nullptr);
    object_attr_setfloat(x, S("valueof"), 40);
    EXPECT_EQ(automation(), 40);

    // Taken out, another of the name in its place, and put back.
    ASSERT_EQ(object_chuckattr(x, S("valueof")), 0);
    // Chucking removes the attribute without freeing it, so the pointer held above stays valid.
    EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
    // A plain attribute that shares only the name and has no link to the parameter.
    t_attr *other = attribute_new("valueof", _sym_float64, 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(x, (object *)other), 0);
    EXPECT_EQ(object_attr_get(x, S("valueof")), (object *)other);
    object_attr_setfloat(x, S("valueof"), 99);
    // 99 went to the substitute, so the parameter still holds 40.
    EXPECT_EQ(automation(), 40);
    // Deleting, unlike chucking, also frees the substitute, and the name is then free for the real
    // attribute.
    ASSERT_EQ(object_deleteattr(x, S("valueof")), 0);
    ASSERT_EQ(object_addattr(x, valueof), 0);
    EXPECT_EQ(object_attr_get(x, S("valueof")), valueof);
    object_attr_setfloat(x, S("valueof"), 50);
    // The lookup must find the restored attribute again, or 50 would not arrive.
    EXPECT_EQ(automation(), 50);
}

// Type enable 1 offers Float, Int and Enum; 2 adds Blob; File is never
// offered. A type not offered is not taken from the inspector.
TEST(ParamOwner, TheTypeChoiceOffersWhatTheTypeEnableAllows)
{
    struct Case {
        long enable;
        std::vector<std::string> offered;
        // The type after 3 was asked for: 3 when Blob is offered, and 0, the type it had, when it
        // is not.
        long blob_taken;
    } cases[] = {
        {1, {"Float", "Int (0-255)", "Enum"}, 0},
        {2, {"Float", "Int (0-255)", "Enum", "Blob"}, 3},
    };
    for (const Case &c : cases) {
        object *x = new_owner(0);
        object *p = param_of(x);
        // A new owner starts at 0, which offers no choice.
        EXPECT_EQ(object_attr_attr_getlong(x, S("valueof"), S("parameter_type_enable")), 0);
        atom v;
        atom_setlong(&v, c.enable);
        object_attr_setvalueof(p, S("parameter_type_enable"), 1, &v);
        EXPECT_EQ(object_attr_getlong(p, S("parameter_type_enable")), c.enable);
        // The attribute is an object with attributes of its own, so the list of types is read from
        // it directly.
        object *valueof = object_attr_get(x, S("valueof"));
        EXPECT_EQ(texts(valueof, S("parameter_type"), S("enumvals")), c.offered);
        EXPECT_NE(object_attr_get(x, S("_parameter_type")), nullptr) << "the type is shown";
        atom_setlong(&v, 3);
        // Goes through the mirror, as the inspector does, because the limit applies to that way
        // in.
        object_attr_setvalueof(x, S("_parameter_type"), 1, &v);
        EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), c.blob_taken);
        atom_setlong(&v, 0);
        object_attr_setvalueof(p, S("parameter_type_enable"), 1, &v);
        // Setting the level back to 0 removes the type's mirror from the inspector again.
        EXPECT_EQ(object_attr_get(x, S("_parameter_type")), nullptr);
        object_free(x);
    }
}

// A type change updates which settings the inspector may edit and which
// modulation modes and visibilities it offers.
TEST(ParamOwner, TheTypeDecidesWhatTheInspectorMayEdit)
{
    struct Case {
        long type;
        long range_disabled, modmode_disabled;
        // One digit for each entry of the enum, 1 when it may be chosen. For Int the modes read "1
        // 0 0 0 1", so only None and Absolute remain, and for Blob the first visibility is barred.
        const char *modmodes, *visibilities;
    } cases[] = {
        {0, 0, 0, "1 1 1 1 1", "1 1 1"},
        {1, 0, 0, "1 0 0 0 1", "1 1 1"},
        {2, 0, 1, "1 0 0 0 0", "1 1 1"},
        {3, 1, 1, "0 0 0 0 0", "0 1 1"},
    };
    // One owner goes through all the types, so the updates come from the type change and not from
    // enabling.
    object *x = new_owner(0);
    object *p = param_of(x);
    for (const Case &c : cases) {
        object_attr_setlong(p, S("parameter_type"), c.type);
        EXPECT_EQ(object_attr_disabled(x, S("_parameter_range")), c.range_disabled) << c.type;
        EXPECT_EQ(object_attr_disabled(x, S("_parameter_modmode")), c.modmode_disabled) << c.type;
        for (auto [name, mask] : {std::pair{"_parameter_modmode", c.modmodes},
                                  std::pair{"_parameter_invisible", c.visibilities}}) {
            // Both start empty for each attribute, so the call provides a new array every time and
            // it is freed inside the loop.
            long n = 0;
            atom *v = nullptr;
            object_attr_attr_getvalueof(x, S(name), S("enumenabled"), &n, &v);
            std::string got;
            // The space goes before each entry but the first, to match the masks exactly.
            for (long i = 0; i < n; i++)
                got += (i ? " " : "") + std::to_string((long)atom_getlong(v + i));
            if (v)
                sysmem_freeptr(v);
            EXPECT_EQ(got, mask) << name << " type " << c.type;
        }
    }
    object_free(x);
}

TEST(ParamOwner, InformationByCode)
{
    object *x = new_owner(0);
    atom a;
    atom_setsym(&a, S("cutoff"));
    object_attr_setvalueof(param_of(x), S("parameter_longname"), 1, &a);
    long n = 0;
    atom *v = nullptr;
    // An unknown code is refused. It is tried first, while there is no array yet to release.
    EXPECT_EQ(object_parameter_getinfo(x, 19, &n, &v), -1);
    // Code 4 stands for the long name, both here and in the notification below.
    ASSERT_EQ(object_parameter_getinfo(x, 4, &n, &v), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getsym(v), S("cutoff"));
    // The atoms belong to the caller.
    sysmem_freeptr(v);
    // A notification from the parameter names the changed setting by code.
    t_parameter_notify_data pnd{};
    object *p = param_of(x);
    // The answer is 1 only when the sender is the owner's own parameter, and the changed attribute
    // is then turned into its code and value.
    EXPECT_EQ(object_parameter_notify(x, nullptr, _sym_attr_modified, p,
                                      object_attr_get(p, S("parameter_longname")), &pnd),
              1);
    EXPECT_EQ(pnd.code, 4);
    ASSERT_EQ(pnd.count, 1);
    EXPECT_EQ(atom_getsym(pnd.atoms), S("cutoff"));
    // Released before the same structure is filled again, or the pointer would be lost.
    sysmem_freeptr(pnd.atoms);
    // Here the sender is the owner itself. The structure still holds code 4 from the last call, so
    // -1 shows that it was reset.
    EXPECT_EQ(object_parameter_notify(x, nullptr, _sym_attr_modified, x, nullptr, &pnd), 0);
    EXPECT_EQ(pnd.code, -1);
    object_free(x);
}

// ---- message wrappers ----

std::vector<std::string> g_calls;

// These functions log to a global list because they are called as class methods and have no other
// way to reach the test.
void real_int(object *, int64_t n) { g_calls.push_back("real " + std::to_string(n)); }
// Returns twice its input as a pointer-sized value, so the log shows whether the later steps got
// the changed number or the original.
void *pre_int(object *, int64_t n)
{
    g_calls.push_back("pre " + std::to_string(n));
    return (void *)(intptr_t)(n * 2);
}
void post_int(object *, int64_t n) { g_calls.push_back("post " + std::to_string(n)); }
void real_any(object *, symbol *s, long argc, atom *)
{
    g_calls.push_back(std::string("real ") + s->name + " " + std::to_string(argc));
}

TEST(ParamOwner, WrappersHandTheMessageOnToTheParameter)
{
    kivclass *k =
        class_new("paramowner_wrapped", nullptr, nullptr, (long)sizeof(Owner), nullptr, 0);
    class_obexoffset_set(k, (long)offsetof(Owner, obex));
    class_addmethod(k, as_method(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
    class_addmethod(k, as_method(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
    class_parameter_init(k);
    // With 3 the pre and post functions follow in the argument list; "gain" below passes 0 and has
    // neither. The list ends with the argument types and a closing 0.
    EXPECT_EQ(class_parameter_addmethod(k, as_method(real_int), "int", 3, as_method(pre_int),
                                        as_method(post_int), ATOM_LONG, 0),
              0);
    class_parameter_addmethod(k, as_method(real_any), "gain", 0, ATOM_GIMME, 0);
    class_register(_sym_nobox, k);
    // After registration the message list stays as it was; the record is kept.
    class_parameter_addmethod(k, as_method(real_any), "late", 0, ATOM_GIMME, 0);
    bool listed = false;
    // The list is searched directly, since a method lookup would find the late message as well.
    for (long i = 0; i < k->message_count; i++)
        if (k->message_list[i].selector == S("late"))
            listed = true;
    EXPECT_FALSE(listed);
    EXPECT_NE(class_getmethod_object(k, S("late")), nullptr);
    // A null class is refused with -2 and does not crash.
    EXPECT_EQ(class_parameter_addmethod(nullptr, as_method(real_int), "int", 0, 0), -2);

    object *x = (object *)object_alloc(k);
    // Gives the type but leaves parameter mode off, for the first half of the test.
    object_parameter_init(x, 0);
    g_calls.clear();
    object_method(x, _sym_int, (void *)(intptr_t)4);
    // Without parameter mode the pre and post functions are skipped and 4 arrives unchanged.
    EXPECT_EQ(g_calls, std::vector<std::string>{"real 4"}) << "without parameter mode";
    object_attr_setlong(x, S("parameter_enable"), 1);
    g_calls.clear();
    object_method(x, _sym_int, (void *)(intptr_t)4);
    // The pre function gets 4 and returns 8, and the 8 then goes to the real method and after it
    // to the post function.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"pre 4", "real 8", "post 8"}));
    // Without a post method the value becomes "valueof": the owner's value.
    g_calls.clear();
    atom args[2];
    atom_setlong(args, 5);
    atom_setlong(args + 1, 6);
    parameter_default_anything(x, S("gain"), 2, args);
    // Both arguments reach the real method in one call.
    EXPECT_EQ(g_calls, std::vector<std::string>{"real gain 2"});
    // A Stored Only parameter keeps what "valueof" was given.
    object_attr_setlong(param_of(x), S("parameter_invisible"), 1);
    parameter_default_float(x, 2.5);
    // The one float given is now held as a stored value of one atom, which an automated parameter
    // would not keep.
    EXPECT_EQ(param_object_outputprobe(param_of(x), "blobsize", 0, 0), 1);
    object_free(x);
}

// ---- boxes ----

TEST(ParamOwner, EnablingNamesTheBoxAndLinkedNamesFollowIt)
{
    Loaded l(one_slider(""));
    ASSERT_NE(l.box, nullptr);
    symbol *before = jbox_get_varname(l.box);
    EXPECT_TRUE(!before || before == _sym_nothing) << "no scripting name yet";
    object_attr_setlong(l.box, S("parameter_enable"), 1);
    symbol *name = jbox_get_varname(l.box);
    ASSERT_NE(name, nullptr);
    // An rfind from position 0 tests the beginning only, so whatever follows "slider" in the name
    // is left open.
    EXPECT_EQ(std::string(name->name).rfind("slider", 0), 0u) << name->name;
    object *p = param_of(l.box);
    object_attr_setlong(l.box, S("_parameter_linknames"), 1);
    // Switching the link on is enough to copy the box's name; nothing has to be renamed first.
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), name);
    EXPECT_EQ(attr_attr_sym(l.box, S("valueof"), S("parameter_scriptname")), name);
    // The path of a box in the top patcher is just its id.
    EXPECT_EQ(attr_attr_sym(l.box, S("valueof"), S("parameter_path")), S("obj-1"));
    // And back: a new long name renames the box.
    atom a;
    atom_setsym(&a, S("cutoff"));
    object_attr_setvalueof(l.box, S("_parameter_longname"), 1, &a);
    // The link works both ways, so the box and the parameter must end with the same name.
    EXPECT_EQ(jbox_get_varname(l.box), S("cutoff"));
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), S("cutoff"));
}

// A saved update limit of the integer 0 is taken as 1 ms.
TEST(ParamOwner, SavedSettingsComeBackWithTheBox)
{
    // The limit is saved as an integer on purpose. A limit of 0 set on a live object is a
    // different case: the slider test below uses it to get its output at once.
    Loaded l(one_slider(R"("parameter_enable": 1, "saved_attribute_attributes": {"valueof": )"
                        R"({"parameter_speedlim": 0, "parameter_longname": "level", )"
                        R"("parameter_mmax": 64.0}})"));
    ASSERT_NE(l.box, nullptr);
    object *p = param_of(l.box);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_speedlim")), 1.0);
    // The settings are saved under the value attribute's name and have to reach the parameter that
    // is made while the box loads.
    EXPECT_EQ(object_attr_getsym(p, S("parameter_longname")), S("level"));
    EXPECT_EQ(object_attr_getfloat(p, S("parameter_mmax")), 64.0);
    EXPECT_EQ(object_attr_getlong(p, S("parameter_type")), 0) << "a slider holds a Float";
}

// In parameter mode a slider still sends each value once, and its "valueof"
// reads the value back.
TEST(ParamOwner, ASliderParameterSendsEachValueOnce)
{
    // Float output keeps the 5.5 from being cut, and makes the integer 20 come out as "float 20".
    Loaded l(one_slider(R"("parameter_enable": 1, "floatoutput": 1)"));
    ASSERT_NE(l.box, nullptr);
    ASSERT_TRUE(object_parameter_is_parameter(l.box));
    Capture cap;
    // Watching starts before the first message, so an extra output would be caught too.
    cap.watch(l.box);
    send(l.box, "5.5");
    send(l.box, "20");
    // The whole list is compared, so a value sent twice fails as surely as a missing one.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"float 5.5", "float 20"}));
    EXPECT_EQ(object_attr_getfloat(l.box, S("valueof")), 20);
    // A value set through the parameter goes out once too (without an update
    // limit, so at once).
    object_attr_setfloat(l.box, S("_parameter_speedlim"), 0);
    atom v;
    atom_setfloat(&v, 30);
    // This enters on the parameter's side, where an echo from the slider could send the value a
    // second time.
    object_parameter_value_setvalueof(l.box, 1, &v, 0);
    EXPECT_TRUE(object_parameter_is_initialized(l.box)) << "registered in its hub";
    // Only the new value is here, because the earlier take emptied the capture.
    EXPECT_EQ(cap.take(), std::vector<std::string>{"float 30"});
    EXPECT_EQ(object_attr_getfloat(l.box, S("valueof")), 30);
}

}  // namespace
