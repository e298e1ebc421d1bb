// The built-in classes registered on first use: the start must make none of
// them; the tables that name them must say exactly what each init function
// registers, or a lookup of an unlisted name finds nothing; and a patcher or
// a listing of a name space must see them as if they had been made at
// start-up. Each check runs in a
// process of its own, where no earlier test can have made a class.

#include "probes/probes.h"
#include "support/fresh_process.h"
#include "support/held_classes.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string name_space, name;
    long init;  // rows of one init function share this
};

std::vector<Row> table_rows()
{
    std::vector<Row> rows;
    const char *name_space = nullptr, *name = nullptr;
    for (long i = 0;; i++) {
        long init = deferredclasses_probe_row(i, &name_space, &name);
        if (init < 0)
            break;
        rows.push_back({name_space ? name_space : "nobox", name, init});
    }
    return rows;
}

std::set<std::string> listed_names(const char *space)
{
    std::set<std::string> names;
    long count = 0;
    symbol **keys = nullptr;
    class_namespace_getclassnames(gensym(space), &count, &keys);
    for (long i = 0; i < count; i++)
        names.insert(keys[i]->name);
    sysmem_freeptr(keys);
    return names;
}

// Each init function, made through a lookup of its first name, registers
// the names its rows list and no other.
void check_table()
{
    const std::vector<Row> rows = table_rows();
    ASSERT_FALSE(rows.empty());
    std::map<long, std::set<std::string>> listed;
    for (const Row &r : rows)
        listed[r.init].insert(r.name_space + " " + r.name);
    for (const auto &[init, names] : listed) {
        const Row &first = rows[(size_t)init];
        const std::set<std::string> before = kivtest::held_class_names();
        EXPECT_NE(class_getifloaded(gensym(first.name_space.c_str()), gensym(first.name.c_str())),
                  nullptr)
            << first.name;
        const std::set<std::string> after = kivtest::held_class_names();
        for (const std::string &name : after) {
            if (!before.count(name)) {
                EXPECT_TRUE(names.count(name))
                    << first.name << "'s init registers unlisted " << name;
            }
        }
        for (const std::string &name : names)
            EXPECT_TRUE(after.count(name)) << first.name << "'s init does not register " << name;
    }
}

// The start makes none of them: a run pays for the classes it uses.
void check_start()
{
    const std::set<std::string> held = kivtest::held_class_names();
    for (const Row &r : table_rows())
        EXPECT_FALSE(held.count(r.name_space + " " + r.name)) << r.name << " is made at start-up";
}

// Listing a name space hands out its deferred classes, before any is used.
void check_listing()
{
    const std::set<std::string> box = listed_names("box"), nobox = listed_names("nobox");
    for (const Row &r : table_rows())
        EXPECT_TRUE((r.name_space == "box" ? box : nobox).count(r.name)) << r.name;
}

// A patcher naming deferred classes gets their objects, aliases included.
void check_patcher()
{
    struct Case {
        const char *json;
        const char *made;  // the class of the box's object
    };
    const Case cases[] = {
        {R"({"box": {"kivclass": "newobj", "text": "pack 1 2"}})", "pack"},
        {R"({"box": {"kivclass": "newobj", "text": "t b i"}})", "trigger"},
        {R"({"box": {"kivclass": "newobj", "text": "+ 1"}})", "+"},
        {R"({"box": {"kivclass": "toggle"}})", "toggle"},
        {R"({"box": {"kivclass": "message", "text": "hello"}})", "message"},
    };
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    for (const Case &c : cases) {
        t_dictionary *d = dictionary_fromjson(c.json);
        atom arg, rv{};
        atom_setobj(&arg, d);
        jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
        object_free(d);
        object *box = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
        object *made = box ? jbox_get_object(box) : nullptr;
        ASSERT_NE(made, nullptr) << c.json;
        EXPECT_STREQ(object_classname(made)->name, c.made) << c.json;
    }
    object_free(patcher);
}

// The operators' file and help names are in the name table from the start,
// one entry per class an operator has (integer, and floating-point where it
// has one), and making the classes adds none. The count of a file name is
// one more than its entries.
void check_operator_names()
{
    struct Case {
        const char *class_name, *file_name;
        long count;
    };
    const Case cases[] = {
        {"+", "plus", 3}, {"/", "div", 3}, {"&", "bitand", 2}, {"<<", "shiftleft", 2}};
    auto expect_names = [&](const char *when) {
        for (const Case &c : cases) {
            char file[512] = "", help[256] = "";
            EXPECT_EQ(nametab_filename(file, gensym(c.class_name)), 1) << c.class_name << when;
            EXPECT_STREQ(file, c.file_name) << c.class_name << when;
            EXPECT_EQ(nametab_helpname(help, gensym(c.class_name)), 1) << c.class_name << when;
            EXPECT_STREQ(help, c.file_name) << c.class_name << when;
            EXPECT_EQ(nametab_objectcount(c.file_name), c.count) << c.class_name << when;
        }
    };
    ASSERT_FALSE(kivtest::held_class_names().count("box +"));
    expect_names(" at the start");
    EXPECT_NE(class_findbyname(gensym("box"), gensym("+")), nullptr);
    expect_names(" once made");
}

struct Check {
    const char *name;
    void (*run)(void);
};

void PrintTo(const Check &check, std::ostream *out) { *out << check.name; }

const Check kChecks[] = {{"start", check_start},
                         {"table", check_table},
                         {"listing", check_listing},
                         {"patcher", check_patcher},
                         {"operator_names", check_operator_names}};

class DeferredClassesCheck : public testing::TestWithParam<Check>
{
};

TEST_P(DeferredClassesCheck, HoldsInAFreshProcess) { kivtest::in_fresh_process(GetParam().run); }

INSTANTIATE_TEST_SUITE_P(Checks, DeferredClassesCheck, testing::ValuesIn(kChecks),
                         [](const auto &row) { return std::string(row.param.name); });

}  // namespace
