// The class name table (class -> file and help file, file -> its classes)
// and the object-browser category index.

#include "kiv/nametab.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::ConsoleCapture;

namespace {

// Copies the names into strings, so the result stays valid after the caller frees the array. Order
// and duplicates are kept.
std::vector<std::string> names_of(symbol **array, long count)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(array[i]->name);
    return out;
}

}  // namespace

TEST(Nametab, FileAndHelpNamesFallBackAsDocumented)
{
    nametab_add(S("zl.plain"), S("zl.plain.file"), S(""));
    nametab_add(S("zl.helped"), S("zl.helped.file"), S("zl.helped.help"));
    nametab_add(S("zl.moved"), S("old.file"), S(""));
    nametab_add(S("zl.moved"), S("new.file"), S(""));  // a later entry replaces

    // Without a help file the help name falls back to the file name. For an unknown class both
    // calls return 0, but the file buffer still receives the class name while the help buffer is
    // emptied.
    struct Case {
        const char *class_name;
        long file_result;
        const char *file;
        long help_result;
        const char *help;
    } cases[] = {
        {"zl.plain", 1, "zl.plain.file", 1, "zl.plain.file"},
        {"zl.helped", 1, "zl.helped.file", 1, "zl.helped.help"},
        {"zl.moved", 1, "new.file", 1, "new.file"},
        {"zl.unknown", 0, "zl.unknown", 0, ""},
    };
    for (const Case &k : cases) {
        // Filled beforehand, so a call that writes nothing can be told from one that writes an
        // empty string.
        char file[512] = "untouched";
        char help[256] = "untouched";
        EXPECT_EQ(nametab_filename(file, S(k.class_name)), k.file_result) << k.class_name;
        EXPECT_STREQ(file, k.file) << k.class_name;
        EXPECT_EQ(nametab_helpname(help, S(k.class_name)), k.help_result) << k.class_name;
        EXPECT_STREQ(help, k.help) << k.class_name;
    }
    char out[512] = "untouched";
    // A null class name differs from an unknown one: it returns 0 and leaves the buffer as it was.
    EXPECT_EQ(nametab_filename(out, nullptr), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(nametab_filename(nullptr, S("zl.plain")), 0);
    EXPECT_EQ(nametab_helpname(nullptr, S("zl.plain")), 0);
}

TEST(Nametab, AFilesClassesAreCountedAndIndexedInOrder)
{
    nametab_add(S("first.class"), S("pair"), S(""));
    nametab_add(S("second.class"), S("pair"), S(""));
    // The file's own name counts as one more class: two entries plus "pair" make 3, and a file
    // without entries still gives 1.
    EXPECT_EQ(nametab_objectcount("pair"), 3);
    EXPECT_EQ(nametab_objectcount("pair.kvo"), 3);  // the external suffix is stripped
    EXPECT_EQ(nametab_objectcount("nothing"), 1);

    // Index 0 and 1 give the classes in the order added, and 2 gives the file's own name. Outside
    // that range the result is 0, but the stripped file name is still written.
    struct Case {
        const char *file;
        long index;
        long result;
        const char *name;
    } cases[] = {
        {"pair", 0, 1, "first.class"},    {"pair", 1, 1, "second.class"},
        {"pair", 2, 1, "pair"},           {"pair", 3, 0, "pair"},
        {"pair", -1, 0, "pair"},          {"pair.kvo", 1, 1, "second.class"},
        {"nothing.kvo", 0, 0, "nothing"},
    };
    for (const Case &k : cases) {
        // Reset for each case, so a name left by the previous one cannot pass for a result.
        symbol *name = nullptr;
        EXPECT_EQ(nametab_objectname_index(k.file, k.index, &name), k.result)
            << k.file << " " << k.index;
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name->name, k.name) << k.file << " " << k.index;
    }

    symbol *first = nullptr;
    EXPECT_EQ(nametab_objectname("pair.kvo", &first), 1);
    EXPECT_EQ(first, S("first.class"));
    // Other suffixes are stripped as well, and with no class listed the bare file name is the
    // fallback.
    EXPECT_EQ(nametab_objectname("nothing.txt", &first), 0);
    EXPECT_EQ(first, S("nothing"));

    symbol *stripped = nullptr;
    t_linklist *list = nametab_oblist("pair.kvo", &stripped);
    EXPECT_EQ(stripped, S("pair"));
    ASSERT_NE(list, nullptr);
    // The list holds just the two added entries; the extra one in nametab_objectcount is not part
    // of it.
    ASSERT_EQ(linklist_getsize(list), 2);
    EXPECT_EQ(((t_nametab_entry *)linklist_getindex(list, 1))->class_name, S("second.class"));
    EXPECT_EQ(nametab_oblist("nothing", &stripped), nullptr);
}

namespace {

// The test's own categories among those listed, in their order.
std::vector<std::string> own(const std::vector<std::string> &names)
{
    std::vector<std::string> kept;
    for (const std::string &n : names)
        if (n == "Alpha" || n == "beta" || n == "gamma")
            kept.push_back(n);
    return kept;
}

// The lines finder_test prints for the test's own categories.
std::vector<std::string> own_blocks(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    bool mine = false;
    for (const std::string &line : lines) {
        // The prefix is five characters long, hence substr(5). A heading decides for all lines up
        // to the next heading, so class lines follow their category.
        if (line.rfind("cat: ", 0) == 0)
            mine = !own({line.substr(5)}).empty();
        if (mine)
            kept.push_back(line);
    }
    return kept;
}

}  // namespace

TEST(Nametab, CategoriesAndTheirClassesKeepCaseFreeOrderAndDuplicates)
{
    // The program's own categories (its start-up file) may be there too:
    // only the test's own are looked at.
    long count = -1;
    symbol **array = nullptr;
    EXPECT_EQ(finder_getcategories_forclassname(S("zeta"), &count, &array), 0);
    EXPECT_EQ(count, 0);

    // Added out of order and with mixed case, so the sorted results below cannot come from
    // insertion order.
    finder_symaddclass(nullptr, S("beta"), S("zeta"), nullptr);
    finder_symaddclass(nullptr, S("Alpha"), S("mu"), nullptr);
    finder_symaddclass(nullptr, S("gamma"), S("Zeta"), nullptr);
    finder_symaddclass(nullptr, S("beta"), S("Eta"), nullptr);
    finder_symaddclass(nullptr, S("beta"), S("zeta"), nullptr);  // kept twice
    finder_symaddclass(nullptr, S("Alpha"), S("zeta"), nullptr);

    finder_getcategories(&count, &array);
    EXPECT_EQ(own(names_of(array, count)), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    // The caller owns the returned array, but not the symbols in it.
    sysmem_freeptr(array);

    // Cleared after each free, so the null expected for an unknown category is not a leftover
    // pointer.
    array = nullptr;
    finder_getclasses(S("beta"), &count, &array);
    // Case is ignored for sorting, which puts "Eta" before "zeta", and the class added twice is
    // listed twice.
    EXPECT_EQ(names_of(array, count), (std::vector<std::string>{"Eta", "zeta", "zeta"}));
    sysmem_freeptr(array);
    array = nullptr;
    finder_getclasses(S("no such category"), &count, &array);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, nullptr);

    // Class names match by identity: "Zeta" is not "zeta".
    EXPECT_EQ(finder_getcategories_forclassname(S("zeta"), &count, &array), 0);
    // beta appears once although zeta was added to it twice, and gamma is absent because it holds
    // "Zeta".
    EXPECT_EQ(names_of(array, count), (std::vector<std::string>{"Alpha", "beta"}));
    sysmem_freeptr(array);
    // array still holds the freed pointer here, so the null checked below shows that the call
    // itself clears it.
    EXPECT_EQ(finder_getcategories_forclassname(S("absent"), &count, &array), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, nullptr);
    // Either output pointer missing gives -1, distinct from the 0 returned when nothing is found.
    EXPECT_EQ(finder_getcategories_forclassname(S("zeta"), nullptr, &array), -1);
    EXPECT_EQ(finder_getcategories_forclassname(S("zeta"), &count, nullptr), -1);

    ConsoleCapture console;
    finder_test();
    EXPECT_EQ(own_blocks(console.texts()),
              (std::vector<std::string>{"cat: Alpha", " mu", " zeta", "cat: beta", " Eta", " zeta",
                                        " zeta", "cat: gamma", " Zeta"}));
}
