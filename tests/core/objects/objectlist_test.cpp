// Object lists (comparisons, membership, the common attributes of a
// selection) and what an attribute's own attributes tell the inspector:
// its editor, numeric kind, label, visibility and display text.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/objectlist.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

namespace {

// Checks what object lists and attribute queries report for a small class whose attributes each
// carry a different mix of type, style and flags. thing_class builds and registers that class on
// first use and finds it by name afterwards, so the tests share one class while each makes and
// frees its own instances through make_thing. The expected values in the tests follow from the
// attribute settings made in thing_class, so a change there has to be carried into the tables and
// name sets below.
struct Thing {
    object ob;
    int64_t size;     // long, style ""
    int64_t pair[2];  // long, two values, style ""
    int64_t pairn;
    double gain;     // float64, style ""
    int32_t count;   // int32
    symbol *fsize;   // style enum, named fontsize
    symbol *fname;   // style enum
    symbol *plain;   // no style
    int64_t alias;   // has an alias
    int64_t hidden;  // invisible
    int64_t dyn;     // dynamicattr
    symbol *scripting;
};

// The name decides the class: "kivtest.thing" and "kivtest.other" have identical attributes but
// are different classes, which is what the mixed list in the first test relies on.
kivclass *thing_class(const char *name)
{
    if (kivclass *c = class_findbyname(gensym("nobox"), gensym(name)))
        return c;
    kivclass *c = class_new(name, nullptr, nullptr, sizeof(Thing), nullptr, 0, 0);
    auto add = [&](const char *n, const char *type, size_t off) {
        class_addattr(c, (object *)attr_offset_new(n, gensym(type), 0, nullptr, nullptr, off));
    };
    add("size", "long", offsetof(Thing, size));
    // pairn holds the current number of values and 2 is the capacity, so an instance has two
    // values only once make_thing has set pairn.
    class_addattr(c,
                  (object *)attr_offset_array_new("pair", gensym("long"), 2, 0, nullptr, nullptr,
                                                  offsetof(Thing, pairn), offsetof(Thing, pair)));
    add("gain", "float64", offsetof(Thing, gain));
    add("count", "int32", offsetof(Thing, count));
    add("fontsize", "symbol", offsetof(Thing, fsize));
    add("fontname", "symbol", offsetof(Thing, fname));
    add("plain", "symbol", offsetof(Thing, plain));
    add("aliased", "long", offsetof(Thing, alias));
    add("hidden", "long", offsetof(Thing, hidden));
    add("dyn", "long", offsetof(Thing, dyn));
    add("scripting", "symbol", offsetof(Thing, scripting));
    symbol *sym = gensym("symbol"), *lng = gensym("long");
    // The text is a pair of quote characters, so the style exists but is empty. That differs from
    // having no style: size gets the "number" editor, while count, which has none, gets no editor
    // at all.
    for (const char *n : {"size", "pair", "gain"})
        class_attr_addattr_parse(c, gensym(n), "style", sym, 0, "\"\"");
    // fontsize and fontname get the same style, yet the tests expect the editors "fontsize" and
    // "enum": the attribute's name counts as well as its style.
    class_attr_addattr_parse(c, gensym("fontsize"), "style", sym, 0, "enum");
    class_attr_addattr_parse(c, gensym("fontname"), "style", sym, 0, "enum");
    // An empty label falls back to the attribute's name, so size is labelled "size" while gain
    // shows "Gain".
    class_attr_addattr_parse(c, gensym("size"), "label", sym, 0, "\"\"");
    class_attr_addattr_parse(c, gensym("gain"), "label", sym, 0, "Gain");
    class_attr_addattr_parse(c, gensym("aliased"), "alias", sym, 0, "size");
    class_attr_addattr_parse(c, gensym("hidden"), "invisible", lng, 0, "1");
    class_attr_addattr_parse(c, gensym("dyn"), "dynamicattr", lng, 0, "1");
    // A unique attribute is still offered for a single object and drops out once two are selected.
    class_attr_addattr_parse(c, gensym("scripting"), "unique", lng, 0, "1");
    class_attr_addattr_parse(c, gensym("size"), "default", lng, 0, "3");
    // Registers under the same "nobox" namespace that the lookup at the top searches; without this
    // each call would build another class and two things would no longer share one.
    class_register(gensym("nobox"), c);
    return c;
}

Thing *make_thing(const char *cls = "kivtest.thing")
{
    Thing *t = (Thing *)object_alloc(thing_class(cls));
    t->pairn = 2;
    return t;
}

// A std::string must not be built from a null pointer, so a missing symbol becomes "(null)", which
// the case table can compare against.
std::string name_of(symbol *s) { return s ? s->name : "(null)"; }

TEST(ObjectList, ComparisonsAndMembership)
{
    Thing *a = make_thing(), *b = make_thing(), *c = make_thing("kivtest.other");
    object *ab[] = {(object *)a, (object *)b}, *ba[] = {(object *)b, (object *)a};
    t_objectlist *x = objectlist_new(2, ab);
    atom atoms[2];
    atom_setobj(atoms, b);
    atom_setobj(atoms + 1, a);
    // matchlist ignores order, but sameobjects compares position by position. The atom variants
    // are named differently: atom_sameobjects ignores order and atom_sameorder is the strict one,
    // so the atoms b, a pass the first and fail the second.
    EXPECT_TRUE(objectlist_matchlist(x, 2, ba));
    EXPECT_FALSE(objectlist_sameobjects(x, 2, ba));
    EXPECT_TRUE(objectlist_sameobjects(x, 2, ab));
    EXPECT_TRUE(objectlist_atom_sameobjects(x, 2, atoms));
    EXPECT_FALSE(objectlist_atom_sameorder(x, 2, atoms));
    EXPECT_TRUE(objectlist_atom_sameobjects(nullptr, 0, nullptr));
    EXPECT_FALSE(objectlist_atom_sameobjects(nullptr, 1, atoms));
    EXPECT_EQ(objectlist_classname(x), gensym("kivtest.thing"));

    // Only the last of two occurrences goes; the only member leaves an
    // empty list behind.
    object *aba[] = {(object *)a, (object *)b, (object *)a};
    // From a, b, a the removal leaves a, b. Dropping the first occurrence would leave b, a, which
    // the order-sensitive check below would reject.
    t_objectlist *y = objectlist_new(3, aba);
    objectlist_remove(y, (object *)a);
    EXPECT_TRUE(objectlist_sameobjects(y, 2, ab));
    // c is not a member, so the count stays at 2.
    objectlist_remove(y, (object *)c);
    EXPECT_EQ(objectlist_count(y), 2);
    t_objectlist *one = objectlist_new(1, ab);
    objectlist_remove(one, (object *)a);
    EXPECT_EQ(objectlist_count(one), 0);
    EXPECT_EQ(objectlist_getfirst(one), nullptr);
    EXPECT_FALSE(objectlist_sameclass(one));
    EXPECT_EQ(objectlist_classname(one), nullptr);

    object *mixed[] = {(object *)a, (object *)c};
    t_objectlist *m = objectlist_new(2, mixed);
    EXPECT_EQ(objectlist_classname(m), nullptr);
    // With mixed classes the last argument chooses the answer: 0 gives "multiple objects", 1 gives
    // an empty symbol.
    EXPECT_EQ(objectlist_objectname(m, 0, 0), gensym("multiple objects"));
    EXPECT_EQ(objectlist_objectname(m, 0, 1), gensym(""));
    EXPECT_EQ(objectlist_objectname(x, 0, 0), gensym("kivtest.thing"));
    // The lists do not own their members: a sits in all four and is still freed separately here.
    for (object *o : {(object *)x, (object *)y, (object *)one, (object *)m, (object *)a,
                      (object *)b, (object *)c})
        object_free(o);
}

TEST(ObjectList, CommonAttributesLeaveOutHiddenAndUniqueOnes)
{
    Thing *a = make_thing(), *b = make_thing();
    object *both[] = {(object *)a, (object *)b};
    auto names = [](t_objectlist *x) {
        long n = 0;
        symbol **s = nullptr;
        objectlist_getcommonboxattributes(x, &n, &s);
        std::set<std::string> out;
        for (long i = 0; i < n; i++)
            out.insert(s[i]->name);
        // The query allocates the array and the caller frees it; the names have been copied into
        // strings by then.
        sysmem_freeptr(s);
        return out;
    };
    t_objectlist *single = objectlist_new(1, both), *pair = objectlist_new(2, both);
    using Names = std::set<std::string>;
    EXPECT_EQ(names(single), (Names{"size", "pair", "gain", "count", "fontsize", "fontname",
                                    "plain", "scripting"}));
    EXPECT_EQ(names(pair),
              (Names{"size", "pair", "gain", "count", "fontsize", "fontname", "plain"}));
    EXPECT_TRUE(objectlist_attr_hasdefault(pair, gensym("size")));
    t_objectlist *none = objectlist_new(0, nullptr);
    // An empty list counts as having the default, but the next line shows that it does not count
    // as all frozen.
    EXPECT_TRUE(objectlist_attr_hasdefault(none, gensym("size")));
    EXPECT_FALSE(objectlist_attr_allfrozen(none, gensym("size")));
    EXPECT_FALSE(objectlist_attr_anyfrozen(pair, gensym("size")));
    for (object *o : {(object *)single, (object *)pair, (object *)none, (object *)a, (object *)b})
        object_free(o);
}

TEST(AttrQueries, EditorTypeNumericKindLabelAndVisibility)
{
    Thing *t = make_thing();
    // numeric is 1 for a single long, 2 for a float64 and 0 otherwise, which includes int32 and
    // the two-valued pair. An attribute that does not exist still answers its own name as label.
    struct Case {
        const char *attr, *editor;
        long numeric;
        const char *label;
        long inspectable;
    } cases[] = {
        {"size", "number", 1, "size", 1},    // empty style, long; empty label
        {"pair", "text", 0, "pair", 1},      // two values
        {"gain", "flonum", 2, "Gain", 1},    // float64
        {"count", "(null)", 0, "count", 1},  // int32, no style
        {"fontsize", "fontsize", 0, "fontsize", 1},
        {"fontname", "enum", 0, "fontname", 1},
        {"aliased", "(null)", 1, "aliased", 0},
        {"hidden", "(null)", 1, "hidden", 0},
        {"dyn", "(null)", 1, "dyn", 0},
        {"missing", "(null)", 0, "missing", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attr);
        symbol *s = gensym(c.attr);
        EXPECT_EQ(name_of(object_attr_geteditortype(t, s)), c.editor);
        EXPECT_EQ(object_attr_numeric(t, s), c.numeric);
        EXPECT_EQ(name_of(object_attr_getlabel(t, s)), c.label);
        EXPECT_EQ(object_attr_inspectable(t, s), c.inspectable);
    }
    object_free(t);
}

TEST(AttrQueries, FrozenTextHasTwoDecimalsAndTheCurrentItsOwnFormat)
{
    Thing *t = make_thing();
    symbol *gain = gensym("gain");
    object_attr_setfloat(t, gain, 0.5);
    ASSERT_EQ(object_attr_freeze(t, gain, 1), 0);
    // Moving the value after the freeze sets the two apart: 0.5 stays frozen while 0.25 is
    // current, so the texts, the comparison and the deviation check can tell them apart.
    object_attr_setfloat(t, gain, 0.25);
    long size = 0;
    char *text = nullptr;
    object_attr_gettext_frozen(t, gain, 1, &size, &text);
    EXPECT_STREQ(text, "0.50");
    sysmem_freeptr(text);
    // The pointer was just freed, so it and the size are reset before being passed in again.
    text = nullptr;
    size = 0;
    object_attr_gettext(t, gain, &size, &text);
    EXPECT_STREQ(text, "0.25");
    sysmem_freeptr(text);
    EXPECT_TRUE(object_attr_frozen(t, gain));
    EXPECT_FALSE(frozen_comparevalue(t, gain));
    object *one[] = {(object *)t};
    t_objectlist *x = objectlist_new(1, one);
    EXPECT_TRUE(objectlist_attr_anyfrozen_deviating(x, gain));
    object_free(x);
    object_free(t);
}

TEST(AttrQueries, SymbolsKeptInObjectsAndClasses)
{
    Thing *t = make_thing();
    symbol *got = nullptr;
    // Must run before the store: a lookup answers nonzero while nothing is kept under the key, and
    // 0 once something is.
    EXPECT_NE(object_obex_lookup_symbol(t, gensym("inspector_tab"), &got), 0);
    EXPECT_EQ(object_obex_store_symbol(t, gensym("inspector_tab"), gensym("Recent")), 0);
    EXPECT_EQ(object_obex_lookup_symbol(t, gensym("inspector_tab"), &got), 0);
    EXPECT_EQ(got, gensym("Recent"));
    // This symbol is kept on the shared class, not on t, so freeing t does not undo it for later
    // users of the class.
    EXPECT_EQ(class_extra_store_symbol(object_class(t), gensym("tab"), gensym("All")), 0);
    EXPECT_EQ(class_extra_lookup_symbol(object_class(t), gensym("tab"), &got), 0);
    EXPECT_EQ(got, gensym("All"));
    object_free(t);
}

}  // namespace
