// The class registry beyond plain registration: case-free lookup, external
// suffixes, the box lookups that never load, the legacy constructor types
// and "sendbox" a box class takes, and the path of a class registered while
// an external's definition is open.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/legacy.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

void *new_plain(symbol *, long, atom *) { return nullptr; }
void *legacy_ctor(long, double) { return nullptr; }

kivclass *make_class(const std::string &name)
{
    return class_new(name.c_str(), as_method(new_plain), nullptr, sizeof(object), nullptr,
                     ATOM_GIMME, 0);
}

// The legacy object-creation receiver's class; the first box lookup makes it.
kivclass *creation_receiver_class()
{
    class_findbyname(gensym("box"), gensym("nothing registered under this name"));
    return object_class(gensym("#N")->thing);
}

}  // namespace

TEST(Classreg, LookupsMatchExactlyOrIgnoringCaseAndDropExternalSuffixes)
{
    kivclass *c = make_class("Mixed.Case.Name");
    ASSERT_EQ(class_register(gensym("nobox"), c), 0);
    struct Case {
        const char *name;
        bool exact;
        bool casefree;
    } cases[] = {
        {"Mixed.Case.Name", true, true},  {"Mixed.Case.Name.kvo", true, true},
        {"mixed.case.NAME", false, true}, {"MIXED.CASE.NAME.kvo", false, true},
        {"Mixed.Case", false, false},     {"Mixed.Case.Name.txt", false, false},
    };
    for (const Case &k : cases) {
        symbol *s = gensym(k.name);
        EXPECT_EQ(class_getifloaded(gensym("nobox"), s), k.exact ? c : nullptr) << k.name;
        EXPECT_EQ(class_getifloaded_casefree(gensym("nobox"), s), k.casefree ? c : nullptr)
            << k.name;
        EXPECT_EQ(class_getifloaded_casefree(nullptr, s), k.casefree ? c : nullptr) << k.name;
        EXPECT_EQ(class_findbyname_casefree(gensym("nobox"), s), k.casefree ? c : nullptr)
            << k.name;
        EXPECT_EQ(class_getifloaded_casefree(gensym("box"), s), nullptr) << k.name;
    }
    EXPECT_EQ(class_getifloaded_casefree(gensym("nobox"), nullptr), nullptr);
    EXPECT_EQ(class_findbyname_casefree(gensym("nobox"), nullptr), nullptr);

    long count = 0;
    symbol **keys = nullptr;
    ASSERT_EQ(class_namespace_getclassnames(nullptr, &count, &keys), 0);
    EXPECT_NE(std::find(keys, keys + count, c->name), keys + count);
    sysmem_freeptr(keys);

    // Nothing can be loaded: a name no class has stays unknown.
    EXPECT_EQ(class_load(gensym("not.a.class.anywhere")), -1);
    EXPECT_EQ(class_load(nullptr), -1);
}

// Lookups that miss before a class is registered (which may make the name
// space's table) find it once it is, in each name space and under the null
// that stands for "nobox".
TEST(Classreg, AClassRegisteredAfterLookupsIsFoundInItsNameSpace)
{
    struct Case {
        const char *space;
        const char *asked_in;
        const char *suffix;
    } cases[] = {{"box", "box", "late.box"},
                 {"nobox", "nobox", "late.nobox"},
                 {"nobox", nullptr, "late.null"},
                 {"a.space", "a.space", "late.space"}};
    for (const Case &k : cases) {
        std::string name = unique_name(k.suffix);
        symbol *s = gensym(name.c_str());
        symbol *asked = k.asked_in ? gensym(k.asked_in) : nullptr;
        EXPECT_EQ(class_getifloaded(asked, s), nullptr) << k.suffix;
        kivclass *c = make_class(name);
        ASSERT_EQ(class_register(gensym(k.space), c), 0) << k.suffix;
        EXPECT_EQ(class_getifloaded(asked, s), c) << k.suffix;
        EXPECT_EQ(class_findbyname_casefree(asked, s), c) << k.suffix;
    }
}

TEST(Classreg, BoxClassesTakeLegacyConstructorTypesAndSendbox)
{
    kivclass *creator = creation_receiver_class();
    ASSERT_NE(creator, nullptr);
    std::string legacy_name = unique_name("legacy");
    class_addmethod(creator, as_method(legacy_ctor), legacy_name.c_str(), ATOM_LONG, ATOM_FLOAT, 0);

    kivclass *known = make_class(legacy_name);
    kivclass *unknown = make_class(unique_name("unknown"));
    ASSERT_EQ(class_register(gensym("box"), known), 0);
    ASSERT_EQ(class_register(gensym("box"), unknown), 0);
    EXPECT_EQ(known->new_entry->types[0], ATOM_LONG);
    EXPECT_EQ(known->new_entry->types[1], ATOM_FLOAT);
    EXPECT_EQ(known->new_entry->types[2], 0);
    EXPECT_EQ(known->new_entry->function, as_method(new_plain));  // only the types change
    EXPECT_EQ(unknown->new_entry->types[0], ATOM_GIMME);

    for (kivclass *c : {known, unknown}) {
        bool has_sendbox = false;
        for (long i = 1; i < c->message_count && c->message_list[i].selector; i++)
            if (c->message_list[i].selector == gensym("sendbox"))
                has_sendbox = c->message_list[i].types[0] == ATOM_GIMME;
        EXPECT_TRUE(has_sendbox) << c->name->name;
        EXPECT_EQ(classname_isexternal(c->name), 0);
    }

    // A box lookup never loads the patcher's names or a legacy constructor's
    // name, and finds them once registered; a null name space looks in
    // "nobox" for what is loaded.
    std::string other = unique_name("other");
    class_addmethod(creator, as_method(legacy_ctor), other.c_str(), 0);
    EXPECT_EQ(class_findbyname(gensym("box"), gensym(other.c_str())), nullptr);
    EXPECT_EQ(class_findbyname(nullptr, gensym("patcher")), nullptr);
    EXPECT_EQ(class_findbyname(gensym("box"), known->name), known);
    EXPECT_EQ(class_findbyname(nullptr, known->name), nullptr);
}

TEST(Classreg, ClassesRegisteredWhileAnExternalLoadsRecordItsFileAndPath)
{
    std::string name = unique_name("ext");
    std::string file = name + ".file.kvo";
    ASSERT_NE(c_setup(nullptr, gensym(name.c_str()), 7, gensym(file.c_str())), nullptr);
    EXPECT_EQ(install_loadingpath(), 7);
    kivclass *boxed = make_class(name);
    kivclass *plain = make_class(name + ".plain");
    ASSERT_EQ(class_register(gensym("box"), boxed), 0);
    ASSERT_EQ(class_register(gensym("nobox"), plain), 0);
    EXPECT_EQ(c_install(nullptr), 0);  // finds nothing named like the file: no aliases
    EXPECT_EQ(install_loadingpath(), 0);

    EXPECT_EQ(boxed->file_name, gensym((name + ".file").c_str()));
    EXPECT_EQ(class_getpath(boxed), 7);
    EXPECT_EQ(class_getpath(plain), 7);
    EXPECT_EQ(classname_isexternal(boxed->name), 1);
    EXPECT_EQ(classname_getpath(boxed->name), 7);
    EXPECT_EQ(classname_isexternal(plain->name), 0);  // only "box" classes count

    kivclass *later = make_class(name + ".later");
    ASSERT_EQ(class_register(gensym("box"), later), 0);
    EXPECT_EQ(class_getpath(later), 0);
}
