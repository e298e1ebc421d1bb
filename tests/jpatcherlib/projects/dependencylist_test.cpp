// Dependency lists of patchers loaded from a fixture tree: abstractions,
// externals and the files an external reports through "fileusage" (also
// from inside a patcher file another report brought in), explicit and
// folder dependencies with their flags and sources, and the collective
// built from a list, which holds the patcher itself.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/collective.h"
#include "kiv/dependencylist.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A patcher document of object boxes with those texts, unconnected.
std::string patcher_json(const std::vector<std::string> &texts, const std::string &extra = "")
{
    // The texts go into the JSON unescaped, so a quote or backslash in one would break the
    // document.
    std::string boxes;
    // One counter gives both the box id and its place: the second text becomes obj-2 at y = 40, so
    // neither repeats within a patcher.
    int id = 1;
    for (const std::string &t : texts) {
        if (!boxes.empty())
            boxes += ",";
        boxes += "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-" + std::to_string(id) +
                 "\",\"text\":\"" + t + "\",\"patching_rect\":[20.0," + std::to_string(20 * id) +
                 ".0,100.0,22.0]}}";
        id++;
    }
    // extra lands directly after the rect value, so a caller that passes something must begin it
    // with its own comma; an empty text list gives an empty boxes array.
    return "{\"patcher\":{\"fileversion\":1,\"rect\":[0.0,0.0,400.0,300.0]" + extra +
           ",\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

// Each test writes its files under lib, then calls walk, which loads the patcher and builds the
// list that records and named read. Files written after walk would miss both the folder's caching
// and the load.
class DependencyList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The externals folder has to be on the search path before walk loads a patcher, or its
        // usesfiles boxes could not be made and would report nothing.
        short externals = 0;
        ASSERT_EQ(path_fromnativefolder(KIV_TEST_EXTERNALS, &externals), 0);
        path_addpath(externals, 0, 0);
    }
    void TearDown() override
    {
        // Either pointer is still null when SetUp or walk stopped early. The list goes before the
        // patcher it was built from.
        if (list)
            object_free(list);
        if (patcher)
            object_free(patcher);
    }
    void walk(const std::string &main)
    {
        // The main patcher sits in the root of the tree, outside lib, so what it needs from lib
        // has to be found through the search path.
        tree.file("main.kivpat", main);
        // A search folder's files are cached when it joins the search path.
        path_addpath(tree.id(tree.dir("lib").filename().string()), 1, 0);
        patcher = fileload("main.kivpat", tree.id());
        ASSERT_NE(patcher, nullptr);
        list = dependencylist_new(patcher);
        ASSERT_NE(list, nullptr);
    }
    // name -> the record's sources joined by ",".
    std::map<std::string, std::string> records()
    {
        // Keyed by name, so the order of the list is lost and a later record of the same name
        // would replace an earlier one.
        std::map<std::string, std::string> out;
        for (long i = 0, n = dependencylist_getsize(list); i < n; i++) {
            t_dependency *d = dependencylist_getindex(list, i);
            long count = 0;
            atom *sources = nullptr;
            std::string joined;
            // The call hands over an array that is freed here once its names are joined. The top
            // patcher appears as an empty name: the sources tripler.kivpat, "" and reported.kivpat
            // join to "tripler.kivpat,,reported.kivpat".
            if (object_attr_getvalueof(d, gensym("sources"), &count, &sources) == 0) {
                for (long k = 0; k < count; k++)
                    joined += (k ? "," : "") + std::string(atom_getsym(sources + k)->name);
                sysmem_freeptr(sources);
            }
            out[d->name->name] = joined;
        }
        return out;
    }
    t_dependency *named(const char *name)
    {
        // Without document types the name must be given with its extension; the result is null
        // when no record has it.
        return dependencylist_getnamed(list, gensym(name), nullptr, 0);
    }

    // TearDown frees the list and patcher before members are destroyed, so the folders still exist
    // while those objects go.
    kivtest::TempTree tree;
    object *patcher = nullptr;
    t_dependencylist *list = nullptr;
};

TEST_F(DependencyList, NamesAbstractionsExternalsAndReportedFiles)
{
    tree.file("lib/notes.txt", "notes\n");
    tree.file("lib/pic.png", "png");
    tree.file("lib/inner.txt", "inner\n");
    tree.file("lib/after.txt", "after\n");
    tree.file("lib/tripler.kivpat", patcher_json({"usesfiles inner.txt", "* 3"}));
    // Reports inner.txt a second time, from another file than tripler; the record must still show
    // usesfiles.kvo once as its source.
    tree.file("lib/reported.kivpat", patcher_json({"usesfiles inner.txt"}));
    // The second box reports a patcher file first: walking that file must
    // leave "#CX" to this list for the report after it.
    walk(patcher_json({"tripler", "usesfiles notes.txt pic.png",
                       "usesfiles reported.kivpat after.txt", "usesfiles notes.txt"}));
    auto found = records();
    std::map<std::string, std::string> expected = {
        {"tripler.kivpat", ""},
        {"usesfiles.kvo", "tripler.kivpat,,reported.kivpat"},  // every file holding one
        {"inner.txt", "usesfiles.kvo"},
        {"notes.txt", "usesfiles.kvo"},
        {"pic.png", "usesfiles.kvo"},
        {"reported.kivpat", "usesfiles.kvo"},
        {"after.txt", "usesfiles.kvo"},
    };
    // Comparing whole maps also catches records that should not be there, such as one for
    // main.kivpat or for the built-in "*" box.
    EXPECT_EQ(found, expected);
    for (const char *name : {"tripler.kivpat", "notes.txt", "after.txt", "inner.txt"}) {
        t_dependency *d = named(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->path, tree.id("lib")) << name;
        EXPECT_EQ(d->flags, 0) << name;
        // The same as its attributes read it.
        EXPECT_EQ((short)object_attr_getlong(d, gensym("path")), tree.id("lib")) << name;
        EXPECT_STREQ(object_attr_getsym(d, gensym("name"))->name, name);
    }
    // A bare name finds the record that carries a document extension.
    t_fourcc docs[TYPELIST_SIZE];
    short n = 0;
    typelist_make(docs, TYPELIST_DOCUMENTS, &n);
    // Compares pointers: the lookup by bare name must give the very record in the list, not just
    // one of equal name.
    EXPECT_EQ(dependencylist_getnamed(list, gensym("tripler"), docs, n), named("tripler.kivpat"));
}

TEST_F(DependencyList, ExplicitAndFolderDependencies)
{
    tree.file("lib/listed.txt", "x");
    tree.file("lib/samples/a.wav", "RIFF");
    tree.file("lib/samples/b.wav", "RIFF");
    tree.file("lib/samples/.hidden", "x");
    tree.file("lib/samples/deeper/c.wav", "RIFF");
    // No box mentions listed.txt or a.wav, so their records can come only from the dependencies
    // entries, while b.wav is reached both through the folder and through a box.
    walk(patcher_json({"usesfiles b.wav"},
                      ",\"dependencies\":[{\"name\":\"listed.txt\",\"type\":\"TEXT\"},"
                      "{\"name\":\"samples\",\"type\":\"fold\"}]"));
    ASSERT_NE(named("listed.txt"), nullptr);
    EXPECT_EQ(named("listed.txt")->flags, DEPENDENCY_FLAG_EXPLICIT);
    t_dependency *folder = named("samples");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->type, FOUR_CHAR_CODE('f', 'o', 'l', 'd'));
    ASSERT_NE(named("a.wav"), nullptr);
    EXPECT_EQ(named("a.wav")->flags, DEPENDENCY_FLAG_FROMONLYFOLDER);
    ASSERT_NE(named("b.wav"), nullptr);
    EXPECT_EQ(named("b.wav")->flags, 0);  // also reported by a box
    EXPECT_EQ(named(".hidden"), nullptr);
    EXPECT_EQ(named("c.wav"), nullptr);  // subfolders are not entered
    EXPECT_EQ(named("deeper"), nullptr);
}

TEST_F(DependencyList, CollectiveHoldsThePatcherAndEveryFoundFile)
{
    tree.file("lib/notes.txt", "notes\n");
    // ghost.txt is never written, so the box reports a name that cannot be found.
    walk(patcher_json({"usesfiles notes.txt ghost.txt"}));
    kivtest::ConsoleCapture console;
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("out.kvf", tree.id(), &coll), 0);
    // A file that cannot be added is told on the console but does not fail the build, so the
    // result is still 0.
    EXPECT_EQ(dependencylist_buildcollective(list, coll, 0), 0);
    xpcoll_endwrite(coll);
    auto lines = console.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Adding file notes.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Unable to add ghost.txt!"), lines.end());
    // The missing file keeps its record and is counted, while the patcher itself is not in the
    // list although the collective holds it.
    EXPECT_EQ(dependencylist_getfilteredsize(list, 0), 3);  // usesfiles.kvo, notes.txt, ghost.txt

    t_xpcoll *read =
        xpcoll_open("out.kvf", tree.id(), FOUR_CHAR_CODE('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_NE(read, nullptr);
    // A null name asks for the main entry.
    t_xpcentry *main = xpcoll_getnamedentry(read, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->name->name, "main.kivpat");
    EXPECT_TRUE(main->flags & XPCENTRY_FLAG_MAIN);
    EXPECT_NE(xpcoll_getnamedentry(read, "notes.txt"), nullptr);
    xpcoll_free(read);
}

TEST_F(DependencyList, LowPriorityPlaceholderOnlyWhenNothingElseIs)
{
    // With no boxes and no dependencies entry, the walk finds nothing to list.
    walk(patcher_json({}));
    t_xpcoll *coll = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("empty.kvf", tree.id(), &coll), 0);
    symbol *ask = gensym("haslowpriority");
    EXPECT_EQ(object_method(coll, ask), nullptr);
    dependencylist_buildcollective(list, coll, 2);
    // The collective itself answers that it holds a low-priority entry now.
    EXPECT_NE(object_method(coll, ask), nullptr);
    EXPECT_EQ(xpcoll_haslowpriority(coll), 1);
    // The second build into the same collective finds the placeholder already there and must not
    // add another.
    dependencylist_buildcollective(list, coll, 2);
    xpcoll_endwrite(coll);
    t_xpcoll *read =
        xpcoll_open("empty.kvf", tree.id(), FOUR_CHAR_CODE('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_NE(read, nullptr);
    long placeholders = 0;
    // Counts over all entries, since a lookup by name would return one entry and hide a duplicate.
    for (long i = 0, n = xpcoll_countentries(read); i < n; i++)
        if (!strcmp(xpcoll_getentry(read, i)->name->name, "fff888aaakkkeee")) {
            placeholders++;
            EXPECT_EQ(xpcoll_getentry(read, i)->size, 16u);
        }
    EXPECT_EQ(placeholders, 1);
    xpcoll_free(read);
}

}  // namespace
