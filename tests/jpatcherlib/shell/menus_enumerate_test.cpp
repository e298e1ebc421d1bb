// Enumerated menu items: appending made items, refilling a command's items
// on invalidation (the context standing in for "owner"), items from a
// function and from a folder with the files they stand for, and the proxy
// that pops up a menu of strings and answers the index chosen.

#include "probes/probes.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include "kiv/atom.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/filedb.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/jtoolbar.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using kivtest::as_method;

namespace {

// The texts of a command's enumerated items in a menu, in order.
std::vector<std::string> enumtexts(t_jmenu *m)
{
    std::vector<std::string> out;
    for (long i = 0; i < jmenu_getenumcount(m); ++i) {
        long slot = 0;
        t_jmenuitem **items = nullptr;
        long n = jmenu_getenumslot(m, i, &slot, &items);
        for (long k = 0; k < n; ++k)
            out.push_back(jmenuitem_gettext(items[k])->name);
    }
    return out;
}

t_jcommand *enumcommand(const char *message, const char *target, const char *enummsg)
{
    return jcommand_new(gensym(message), gensym(message), gensym(target), gensym(target),
                        gensym(enummsg), nullptr, nullptr, nullptr, 0, 0);
}

t_jmenu *newmenu(const char *prefix)
{
    symbol *name = gensym(kivtest::unique_name(prefix).c_str());
    return jmenu_new(name, name, nullptr, nullptr, 0, 0, 0, nullptr);
}

// An enumeration target that lists which object it was asked as, and a
// window owner that answers "getwind".
struct Target {
    object ob;
    long fills;
};
std::vector<std::string> g_seen;

void *target_fill(Target *x, t_jmenu *menu, t_jcommand *command)
{
    ++x->fills;
    std::string label = "fill " + std::to_string(x->fills);
    jmenu_addenum2(menu, command, gensym(label.c_str()), 0, nullptr);
    return nullptr;
}

void *target_getwind(Target *x, object **out)
{
    *out = (object *)x;  // any non-null object serves as the window
    return nullptr;
}

object *make_target(bool window)
{
    std::string name = kivtest::unique_name("enumtarget");
    kivclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Target), nullptr, 0);
    class_addmethod(c, as_method(target_fill), "fill", ATOM_CANT, 0);
    if (window)
        class_addmethod(c, as_method(target_getwind), "getwind", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    auto *t = (Target *)object_alloc(c);
    t->fills = 0;
    return (object *)t;
}

TEST(MenuEnumerate, AppendedItemsTakeTheirRowsAndIds)
{
    t_jmenu *m = newmenu("append");
    t_jcommand *c =
        jcommand_new(gensym(kivtest::unique_name("appendcmd").c_str()), gensym("Label"), nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, JCOMMAND_FLAG_CHECKED, 0);
    t_jmenuitem *item = jmenu_add(m, c);
    ASSERT_NE(item, nullptr);
    // The same item appended again under other text: a second row, the id
    // tables still finding it.
    jmenu_appenditem(m, item, gensym("Other"));
    EXPECT_EQ(jmenu_getitemcount(m), 2);
    EXPECT_STREQ(jmenuitem_gettext(item)->name, "Other");
    EXPECT_EQ(jmenuitem_fromid(jmenuitem_getid(item)), item);
    EXPECT_EQ(jcommand_fromid(jmenuitem_getid(item)), c);
    EXPECT_EQ(jmenuitem_getcheck(item), 1);
    // Null arguments change nothing.
    jmenu_appenditem(m, nullptr, gensym("x"));
    jmenu_appenditem(nullptr, item, gensym("x"));
    EXPECT_EQ(jmenu_getitemcount(m), 2);

    // Shown: a "-" text is a separator row, a header command's item a
    // section header.
    t_jcommand *header =
        jcommand_new(gensym(kivtest::unique_name("headercmd").c_str()), gensym("Section"), nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, JCOMMAND_FLAG_HEADER, 0);
    jmenu_add(m, header);
    jmenu_appenditem(m, jmenu_add(newmenu("other"), c), gensym("-"));
    object *window = make_target(true);
    jmenu_popup_probe("nothing", nullptr, 0);
    EXPECT_EQ(jmenu_popup(m, window, 0, 0, nullptr), 0);
    char shown[256] = "";
    jmenu_popup_probe(nullptr, shown, sizeof shown);
    EXPECT_STREQ(shown, "Other\nOther\n#Section\n-\n");
    object_free(window);
}

TEST(MenuEnumerate, InvalidatingRefillsOneMenuOrEveryMenuOfTheCommand)
{
    object *target = make_target(false);
    std::string tname = kivtest::unique_name("target");
    gensym(tname.c_str())->thing = target;
    std::string cname = kivtest::unique_name("listed");
    t_jcommand *c = enumcommand(cname.c_str(), tname.c_str(), "fill");
    t_jmenu *a = newmenu("inva"), *b = newmenu("invb");
    jmenu_add(a, c);
    jmenu_add(b, c);

    jmenu_command_invalidate(gensym(cname.c_str()), a, nullptr);
    EXPECT_EQ(enumtexts(a), std::vector<std::string>{"fill 1"});
    EXPECT_TRUE(enumtexts(b).empty());
    // Again, in every menu: the old items go.
    jmenu_command_invalidate(gensym(cname.c_str()), nullptr, nullptr);
    EXPECT_EQ(enumtexts(a), std::vector<std::string>{"fill 2"});
    EXPECT_EQ(enumtexts(b), std::vector<std::string>{"fill 3"});

    // Unknown names and plain commands do nothing.
    jmenu_command_invalidate(gensym("no such command here"), nullptr, nullptr);
    jmenu_command_invalidate(nullptr, nullptr, nullptr);
    EXPECT_EQ(((Target *)target)->fills, 3);

    // An unbound target leaves the placeholder in the command's place.
    gensym(tname.c_str())->thing = nullptr;
    jmenu_command_invalidate(gensym(cname.c_str()), a, nullptr);
    EXPECT_EQ(enumtexts(a), std::vector<std::string>{"standin"});
    object_free(target);
}

TEST(MenuEnumerate, AContextStandsInForTheOwnerWhileTheMenuIsFilled)
{
    object *context = make_target(false);
    object *before = gensym("owner")->thing;
    std::string cname = kivtest::unique_name("owned");
    t_jcommand *c = enumcommand(cname.c_str(), "owner", "fill");
    t_jmenu *m = newmenu("owned");
    jmenu_add(m, c);
    jmenu_command_invalidate(gensym(cname.c_str()), m, context);
    EXPECT_EQ(enumtexts(m), std::vector<std::string>{"fill 1"});
    EXPECT_EQ(gensym("owner")->thing, before);
    object_free(context);
}

struct Rows {
    std::vector<std::string> labels;
    std::vector<void *> extras;
};

long rows_fn(long index, void *data, char *label, void **extra)
{
    auto *r = (Rows *)data;
    if (index >= (long)r->labels.size())
        return 0;
    std::snprintf(label, 512, "%s", r->labels[(size_t)index].c_str());
    *extra = r->extras[(size_t)index];
    return 1;
}

TEST(MenuEnumerate, ItemsFromAFunctionKeepTheirExtrasUnderTheirIds)
{
    std::string cname = kivtest::unique_name("data");
    t_jcommand *c = enumcommand(cname.c_str(), "nobody", "fill");
    t_jmenu *m = newmenu("data");
    jmenu_add(m, c);
    object *thing = make_target(false);
    Rows rows{{"one", "two", "three"}, {thing, nullptr, thing}};
    t_hashtab *table = hashtab_new(0);
    jmenu_enumerate_data(m, c, nullptr, rows_fn, &rows, table);
    // Filling again replaces the items rather than adding to them.
    jmenu_enumerate_data(m, c, nullptr, rows_fn, &rows, table);
    EXPECT_EQ(enumtexts(m), (std::vector<std::string>{"one", "two", "three"}));
    long slot = 0;
    t_jmenuitem **items = nullptr;
    ASSERT_EQ(jmenu_getenumslot(m, 0, &slot, &items), 3);
    object *found = nullptr;
    EXPECT_EQ(hashtab_lookup(table, (symbol *)(uintptr_t)jmenuitem_getid(items[0]), &found), 0);
    EXPECT_EQ(found, thing);
    EXPECT_NE(hashtab_lookup(table, (symbol *)(uintptr_t)jmenuitem_getid(items[1]), &found), 0);
    // The table holds references: freeing it leaves the object alive.
    hashtab_free(table);
    EXPECT_EQ(((Target *)thing)->fills, 0);
    object_free(thing);
    // No function: the items are cleared and none are added.
    jmenu_enumerate_data(m, c, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(enumtexts(m).empty());
}

long refuse_b(const char *name, short, t_fourcc) { return name[0] == 'b'; }

TEST(MenuEnumerate, AFolderGivesItsFilesAndSubfoldersAsItems)
{
    kivtest::TempTree tree;
    tree.file("alpha.txt");
    tree.file("beta.txt");
    tree.file(".hidden");
    tree.file("inner/deep.txt");
    std::string cname = kivtest::unique_name("folder");
    t_jcommand *c = enumcommand(cname.c_str(), "nobody", "fill");
    t_jmenu *m = newmenu("folder");
    jmenu_add(m, c);
    t_hashtab *table = hashtab_new(0);

    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    struct Case {
        long flags;
        t_jmenu_filefilter filter;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, nullptr, {"alpha.txt", "beta.txt", "inner"}},
        {JMENU_PATH_STRIPSUFFIX | JMENU_PATH_ELLIPSIS,
         nullptr,
         {"alpha...", "beta...", "inner..."}},
        {0, refuse_b, {"alpha.txt", "inner"}},
        // Subfolders: the folder is an item and also a submenu of its own.
        {JMENU_PATH_SUBFOLDERS, nullptr, {"alpha.txt", "beta.txt", "inner", "inner"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.flags);
        jmenu_enumerate_path(m, c, tree.id(), k.flags, k.filter, 0, table);
        EXPECT_EQ(sorted(enumtexts(m)), k.labels);
    }
    // The last run's submenu holds the inner folder's file.
    long slot = 0;
    t_jmenuitem **items = nullptr;
    long n = jmenu_getenumslot(m, 0, &slot, &items);
    t_jmenu *inner = nullptr;
    for (long i = 0; i < n; ++i)
        if (jmenuitem_getkind(items[i]) == JMENUITEM_SUBMENU)
            inner = jmenuitem_getsubmenu(items[i]);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(enumtexts(inner), std::vector<std::string>{"deep.txt"});

    // Each file item finds its file; a made-up id finds nothing.
    for (long i = 0; i < n; ++i) {
        if (jmenuitem_getkind(items[i]) != JMENUITEM_COMMAND)
            continue;
        symbol *name = nullptr;
        short path = 0;
        t_fourcc type = 0;
        void *data = &type;
        ASSERT_EQ(
            jmenu_enumerate_getfile(table, jmenuitem_getid(items[i]), &type, &name, &path, &data),
            0);
        EXPECT_STREQ(name->name, jmenuitem_gettext(items[i])->name);
        EXPECT_EQ(path, tree.id());
        EXPECT_EQ(data, nullptr);
    }
    EXPECT_NE(jmenu_enumerate_getfile(table, -5, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(jmenu_enumerate_getfile(nullptr, 1, nullptr, nullptr, nullptr, nullptr), 0);

    // Appending keeps the earlier items; an unopenable folder adds nothing.
    jmenu_enumerate_path(m, c, tree.id(), 0, refuse_b, 0, nullptr);
    jmenu_enumerate_path(m, c, tree.id(), JMENU_PATH_APPEND, nullptr, 0, nullptr);
    EXPECT_EQ(enumtexts(m).size(), 5u);
    jmenu_enumerate_path(m, c, -1234, 0, nullptr, 0, nullptr);
    EXPECT_TRUE(enumtexts(m).empty());
    hashtab_free(table);
}

// The condition a caller gives a database folder menu: names starting "b".
object *names_from_b(short) { return (object *)string_new("_filename LIKE 'b%'"); }

// A folder menu in the database mode lists the files the file database holds
// for the folder, whatever quotes its name holds, by type or by the caller's
// condition.
TEST(MenuEnumerate, DatabaseModeListsTheFolderFilesTheDatabaseHolds)
{
    kivtest::TempTree tree;
    auto folder = tree.dir("it's \"here\"");
    tree.file("it's \"here\"/b.kivpat", "{}");
    tree.file("it's \"here\"/A.txt");
    tree.file("it's \"here\"/c.kivsnip", "{}");
    tree.file("it's \"here\"/inner/deep.txt");
    tree.file("elsewhere/b.kivpat", "{}");
    db_init();
    short path = 0, other = 0;
    ASSERT_EQ(path_fromnativefolder(folder.c_str(), &path), 0);
    ASSERT_EQ(path_fromnativefolder(tree.dir("elsewhere").c_str(), &other), 0);
    ASSERT_GT(kivdb_addfile("A.txt", path), 0);
    ASSERT_GT(kivdb_addfile("b.kivpat", other), 0);

    std::string cname = kivtest::unique_name("dbfolder");
    t_jcommand *c = enumcommand(cname.c_str(), "nobody", "fill");
    t_jmenu *m = newmenu("dbfolder");
    jmenu_add(m, c);
    t_hashtab *table = hashtab_new(0);
    struct Case {
        long flags;
        method condition;
        long typeflags;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, nullptr, 0, {"A.txt", "b.kivpat", "c.kivsnip"}},
        // Only suffixes of the file types the system knows are taken off.
        {JMENU_PATH_STRIPSUFFIX | JMENU_PATH_ELLIPSIS,
         nullptr,
         0,
         {"A...", "b...", "c.kivsnip..."}},
        {0, as_method(names_from_b), 0, {"b.kivpat"}},
        // Listed types win over the condition.
        {0, as_method(names_from_b), TYPELIST_DOCUMENTS, {"A.txt", "b.kivpat", "c.kivsnip"}},
        {0, nullptr, TYPELIST_SNIPPETS, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.labels.size());
        jmenu_clearenums(m, c);
        EXPECT_EQ(jmenu_enumeratepath_fromdb(m, c, path, k.flags, k.condition, k.typeflags, table),
                  0);
        EXPECT_EQ(enumtexts(m), k.labels);
    }
    // Each item finds its file and type.
    long slot = 0;
    t_jmenuitem **items = nullptr;
    jmenu_clearenums(m, c);
    jmenu_enumeratepath_fromdb(m, c, path, 0, nullptr, 0, table);
    ASSERT_EQ(jmenu_getenumslot(m, 0, &slot, &items), 3);
    symbol *name = nullptr;
    short found = 0;
    t_fourcc type = 0;
    ASSERT_EQ(
        jmenu_enumerate_getfile(table, jmenuitem_getid(items[0]), &type, &name, &found, nullptr),
        0);
    EXPECT_STREQ(name->name, "A.txt");
    EXPECT_EQ(found, path);
    EXPECT_EQ(type, FOUR_CHAR_CODE('T', 'E', 'X', 'T'));
    // An unknown folder is the path layer's error, and adds nothing.
    jmenu_clearenums(m, c);
    EXPECT_NE(jmenu_enumeratepath_fromdb(m, c, 32000, 0, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(enumtexts(m).empty());
    EXPECT_EQ(kivdb_addfavorite(nullptr), -1);
    hashtab_free(table);
}

TEST(MenuProxy, PopsUpTheStringsAndAnswersTheIndexChosen)
{
    object *owner = make_target(true);
    symbol *strings[] = {gensym("Cut"), gensym("-"), gensym("(Paste"), gensym("Copy"),
                         gensym("Cut")};
    struct Case {
        const char *choose;
        long index;
    };
    // Equal strings answer the first; a disabled one cannot be chosen.
    const Case cases[] = {{"Copy", 3}, {"Cut", 0}, {"Paste", -1}, {"nothing", -1}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.choose);
        jmenu_popup_probe(k.choose, nullptr, 0);
        EXPECT_EQ(jmenu_proxy_popup(5, strings, owner, 10, 20), k.index);
        char shown[256] = "";
        jmenu_popup_probe(nullptr, shown, sizeof shown);
        EXPECT_STREQ(shown, "Cut\n-\n(Paste\nCopy\nCut\n");
    }
    // No window: nothing is shown.
    object *nowindow = make_target(false);
    jmenu_popup_probe("Cut", nullptr, 0);
    EXPECT_EQ(jmenu_proxy_popup(5, strings, nowindow, 0, 0), -1);
    EXPECT_EQ(jmenu_proxy_popup(5, strings, nullptr, 0, 0), -1);
    char shown[64] = "x";
    jmenu_popup_probe(nullptr, shown, sizeof shown);
    EXPECT_STREQ(shown, "");
    object_free(nowindow);
    object_free(owner);
}

}  // namespace
