// A project's folder kept in order: item files sorted into their category
// folders without a different file ever being overwritten, consolidation
// gathering outside files in and keeping stray ones in "_DeletedItems",
// zipped snapshots, the folder watcher sorting a file dropped in later, and
// the notifications and view protocol the project window reads.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/collective.h"
#include "kiv/defer.h"
#include "kiv/dependencylist.h"
#include "kiv/filetypes.h"
#include "kiv/jdialog.h"
#include "kiv/docloader.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text with every digit shown as '#': dated names by their shape.
std::string shape(std::string s)
{
    for (char &c : s)
        if (c >= '0' && c <= '9')
            c = '#';
    return s;
}

class ProjectFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fileformat_add(gensym(".wav"), gensym("WAVE"), 0, gensym("WAVE audio"),
                       gensym("audiofile"));
        // ".js" is the program's own: scripts sort into "code" unregistered.
        tree.dir("Song");
    }
    void TearDown() override
    {
        if (project)
            object_free(project);
    }
    object *open(const char *document = nullptr)
    {
        if (document)
            tree.file("Song/Song.kivproj", document);
        project = project_new(gensym("Song"), tree.id("Song"), 0);
        return project;
    }
    bool exists(const char *rel) const { return fs::exists(tree.root / rel); }
    std::string text(const char *rel) const
    {
        std::ifstream in(tree.root / rel);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Serves the main thread's queues until the condition holds (or a
    // generous bound passes, for a machine under load).
    template <typename F> bool eventually(F condition)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            sched_dequeue();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    kivtest::TempTree tree;
    object *project = nullptr;
};

TEST_F(ProjectFolder, OrganizingSortsItemFilesAndNeverOverwritesADifferentOne)
{
    tree.file("Song/a.wav", "RIFF");         // into "media"
    tree.file("Song/x.js", "root version");  // clashes with a different code/x.js
    tree.file("Song/code/x.js", "code version");
    tree.file("Song/y.js", "same");  // identical to code/y.js: merged
    tree.file("Song/code/y.js", "same");
    fs::last_write_time(tree.root / "Song/y.js", fs::last_write_time(tree.root / "Song/code/y.js"));
    tree.file("Song/media/z.js", "media copy");  // clashes outside the root: stays
    tree.file("Song/code/z.js", "code copy");
    tree.file("Song/stray.wav", "RIFF");  // no item: left alone without force
    ASSERT_NE(open(), nullptr);
    for (const char *name : {"a.wav", "x.js", "y.js", "z.js"})
        project_add_file(project, name, tree.id("Song"), -1, nullptr);
    project_add_file(project, "z.js", tree.id("Song/media"), -1, nullptr);

    kivtest::ConsoleCapture console;
    EXPECT_EQ(project_organize(project, 0), 1);
    EXPECT_TRUE(exists("Song/media/a.wav"));
    EXPECT_FALSE(exists("Song/a.wav"));
    EXPECT_EQ(text("Song/code/x.js"), "code version");
    EXPECT_FALSE(exists("Song/x.js"));
    std::vector<fs::path> dated;
    for (const auto &e : fs::directory_iterator(tree.root / "Song/duplicates"))
        dated.push_back(e.path());
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_EQ(shape(dated[0].filename().string()), "duplicates_####-##-##_##-##-##");
    EXPECT_EQ(text(("Song/duplicates/" + dated[0].filename().string() + "/x.js").c_str()),
              "root version");
    EXPECT_TRUE(console.contains("Multiple files named x.js were found in the project folder. "
                                 "The copy in the root was disabled to " +
                                 dated[0].filename().string() + "."));
    EXPECT_FALSE(exists("Song/y.js"));
    EXPECT_EQ(text("Song/code/y.js"), "same");
    EXPECT_TRUE(console.contains("Multiple identical files named y.js were found in the project "
                                 "folder. Merged to code."));
    EXPECT_EQ(text("Song/media/z.js"), "media copy");
    EXPECT_EQ(text("Song/code/z.js"), "code copy");
    EXPECT_TRUE(console.contains("Multiple files named z.js were found in the project folder "
                                 "(this one in media). Please remove or rename any unused "
                                 "copies."));
    EXPECT_TRUE(exists("Song/stray.wav"));

    // With force every file is sorted, items or not.
    EXPECT_EQ(project_organize(project, 1), 1);
    EXPECT_TRUE(exists("Song/media/stray.wav"));
}

TEST_F(ProjectFolder, CategoryFolderCopiesKeepWhatIsThere)
{
    tree.file("Outside/take.wav", "new");
    tree.file("Song/media/take.wav", "old");
    ASSERT_NE(open(), nullptr);
    short got = -1;
    EXPECT_EQ(project_copylocalfile(project, "media", "take.wav", tree.id("Outside"), &got), -1);
    EXPECT_EQ(text("Song/media/take.wav"), "old");
    tree.file("Outside/other.wav", "o");
    EXPECT_EQ(project_copylocalfile(project, "media", "other.wav", tree.id("Outside"), &got), 0);
    EXPECT_EQ(got, tree.id("Song/media"));
    EXPECT_TRUE(exists("Outside/other.wav"));
    EXPECT_EQ(project_movelocalfile(project, "data", "other.wav", tree.id("Song/media"), &got), 0);
    EXPECT_TRUE(exists("Song/data/other.wav"));
    EXPECT_FALSE(exists("Song/media/other.wav"));
    EXPECT_EQ(project_getpathforcategory(project, "nosuch"), 0);
}

TEST_F(ProjectFolder, ConsolidatingGathersOutsideFilesAndKeepsStrayOnes)
{
    tree.file("Outside/loop.wav", "RIFF outside");
    tree.file("Song/media/kick.wav", "RIFF kick");
    tree.file("Song/junk.bin", "junk");
    tree.file("Song/_DeletedItems/junk.bin", "older junk");
    tree.file("Song/openactions.txt", "");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(project_add_file(project, "loop.wav", tree.id("Outside"), -1, nullptr), 1);
    ASSERT_EQ(project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr), 1);
    project_consolidate(project, 1, 0);
    EXPECT_EQ(text("Song/media/loop.wav"), "RIFF outside");
    EXPECT_TRUE(exists("Outside/loop.wav"));  // copied, never taken away
    EXPECT_EQ(text("Song/media/kick.wav"), "RIFF kick");
    EXPECT_FALSE(exists("Song/junk.bin"));
    EXPECT_EQ(text("Song/_DeletedItems/junk.bin"), "older junk");
    EXPECT_EQ(text("Song/_DeletedItems/junk-1.bin"), "junk");
    EXPECT_FALSE(exists("Song/_ConsolidateTemp"));
    EXPECT_TRUE(exists("Song/openactions.txt"));
    EXPECT_TRUE(exists("Song/Song.kivproj"));
    long flags = 0;
    project_itemname_is_unique(project, "loop.wav", &flags);
    EXPECT_TRUE(flags & PROJECT_ITEM_LOCAL);
}

// An item document opened through the project is heard: one that refuses to
// close stops consolidating before anything moves, and once it is gone the
// project forgets it (consolidating then sends it nothing).
TEST_F(ProjectFolder, AnOpenItemDocumentThatStaysOpenStopsConsolidating)
{
    tree.file("Outside/loop.wav", "RIFF outside");
    tree.file("Song/patchers/main.kivpat", "{\"patcher\":{\"boxes\":[],\"lines\":[]}}");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(project_add_file(project, "loop.wav", tree.id("Outside"), -1, nullptr), 1);
    ASSERT_EQ(project_add_file(project, "main.kivpat", tree.id("Song/patchers"), -1, nullptr), 1);
    object_method(project, gensym("categoryitemdoubleclicked"), gensym("patchers"), (void *)0);
    // The document the double click opened is the item's, not a second copy.
    object *doc = project_openpatcheritem(project, "MAIN.kivpat", 0);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(project_openpatcheritem(project, "main.kivpat", 0), doc);
    EXPECT_EQ(object_attr_getobj(doc, gensym("project")), project);
    EXPECT_EQ(project_openpatcheritem(project, "loop.wav", 0), nullptr);

    // Without a window nothing closes the document: nothing is moved.
    project_consolidate(project, 1, 0);
    EXPECT_FALSE(exists("Song/media/loop.wav"));
    EXPECT_FALSE(exists("Song/_ConsolidateTemp"));
    EXPECT_TRUE(exists("Song/patchers/main.kivpat"));

    object_free(doc);
    project_consolidate(project, 1, 0);
    EXPECT_EQ(text("Song/media/loop.wav"), "RIFF outside");
    EXPECT_TRUE(exists("Song/patchers/main.kivpat"));
}

TEST_F(ProjectFolder, SnapshotsAreZippedCopiesNamedWithTheTime)
{
    tree.file("Song/media/kick.wav", "RIFF kick");
    tree.dir("Shots");
    ASSERT_NE(open(), nullptr);
    project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr);
    char name[KIV_PATH_MAX];
    project_snapshot_name(project, name, sizeof name);
    EXPECT_EQ(shape(name), "Song_########_######.kivzip");
    ASSERT_EQ(project_snapshot_tofile(project, "take", tree.id("Shots")), 0);
    EXPECT_GT(fs::file_size(tree.root / "Shots/take.kivzip"), 0u);
    // The consolidated copy it was made from is gone; the project is as it was.
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("TMPDIR")) / "take"));
    EXPECT_TRUE(exists("Song/media/kick.wav"));
}

// A downloaded project's links are walked by no organize: one that leads
// out of the project ("home -> ../..") leaves the files there where they are,
// and links back into the folder itself cannot make a load or a sort endless.
TEST_F(ProjectFolder, OrganizingNeverGoesThroughALink)
{
    tree.file("Home/thesis.wav", "RIFF thesis");
    tree.file("Home/notes/draft.js", "draft");
    tree.file("Song/a.wav", "RIFF");
    tree.dir("Song/sub");
    fs::create_directory_symlink("../Home", tree.root / "Song/home");
    for (const char *loop : {"Song/l1", "Song/l2", "Song/sub/l3"})
        fs::create_directory_symlink(tree.root / "Song", tree.root / loop);
    ASSERT_NE(open(), nullptr);
    project_add_file(project, "a.wav", tree.id("Song"), -1, nullptr);
    EXPECT_EQ(project_organize(project, 1), 1);
    EXPECT_TRUE(exists("Song/media/a.wav"));
    EXPECT_EQ(text("Home/thesis.wav"), "RIFF thesis");
    EXPECT_EQ(text("Home/notes/draft.js"), "draft");
    EXPECT_FALSE(exists("Song/media/thesis.wav"));
    EXPECT_FALSE(exists("Song/code/draft.js"));
    EXPECT_TRUE(fs::is_symlink(tree.root / "Song/home"));
}

TEST_F(ProjectFolder, AFileDroppedIntoAnOrganizingProjectIsSortedWithoutARestart)
{
    ASSERT_NE(open("{\"name\": \"Song\", \"autoorganize\": 1}"), nullptr);
    tree.file("Song/a.wav", "RIFF");
    project_add_file(project, "a.wav", tree.id("Song"), -1, nullptr);
    EXPECT_TRUE(eventually([&] { return exists("Song/media/a.wav"); }));
    EXPECT_FALSE(exists("Song/a.wav"));
}

// ---- Notifications and the window's protocol ----

struct Client {
    object ob;
};
std::vector<std::pair<std::string, std::string>> g_heard;

long client_notify(Client *, symbol *, symbol *msg, void *, void *data)
{
    if (msg == gensym("free")) {
        g_heard.emplace_back("free", "");
        return 0;
    }
    auto *where = (t_project_itemlocation *)data;
    if (msg == gensym("add") || msg == gensym("delete") || msg == gensym("modified"))
        g_heard.emplace_back(msg->name, fs::path(where->name).filename().string());
    return 0;
}

object *make_client()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("project_test_client", nullptr, nullptr, (long)sizeof(Client), nullptr, 0);
        class_addmethod(c, kivtest::as_method(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return (object *)object_alloc(c);
}

TEST_F(ProjectFolder, ClientsHearItemsComeAndGo)
{
    tree.file("Song/media/kick.wav", "RIFF");
    ASSERT_NE(open(), nullptr);
    object *client = make_client();
    object_attach_byptr_register(client, project, gensym("nobox"));
    g_heard.clear();
    project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr);
    project_remove_item(project, "kick.wav");
    using Heard = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(g_heard, (Heard{{"add", "kick.wav"}, {"delete", "kick.wav"}}));
    object_detach_byptr(client, project);
    object_free(client);
}

// At quit every open project goes; one closed before is not freed again.
TEST_F(ProjectFolder, TheOpenProjectsGoAtQuit)
{
    object *client = make_client();
    for (const char *name : {"Song", "Tune", "Gone"}) {
        std::string document = std::string(name) + ".kivproj";
        tree.file(std::string(name) + "/" + document, "{\"name\":\"" + std::string(name) + "\"}");
        object *p = project_load(document.c_str(), tree.id(name));
        ASSERT_NE(p, nullptr) << name;
        object_attach_byptr_register(client, p, gensym("nobox"));
        if (!strcmp(name, "Gone"))
            object_free(p);
    }
    ASSERT_EQ(linklist_getsize(project_getopenprojects()), 2);
    g_heard.clear();
    project_shutdown();
    using Heard = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(g_heard, (Heard{{"free", ""}, {"free", ""}}));
    EXPECT_EQ(linklist_getsize(project_getopenprojects()), 0);
    object_free(client);
}

// A project without a window lives while a document it opened does: when
// the last of them goes, the project frees itself once that event is over,
// and not before.
TEST_F(ProjectFolder, TheProjectGoesWithTheLastDocumentItOpened)
{
    const char *empty = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    tree.file("Song/patchers/main.kivpat", empty);
    tree.file("Song/patchers/loop.kivpat", empty);
    const std::vector<std::vector<const char *>> cases = {
        {"main.kivpat"}, {"loop.kivpat", "main.kivpat"}, {"main.kivpat", "loop.kivpat"}};
    auto freed = [] { return !g_heard.empty() && g_heard.back().first == "free"; };
    for (const auto &closed : cases) {
        SCOPED_TRACE(closed.size());
        object *p = project_load("Song.kivproj", tree.id("Song"));
        ASSERT_NE(p, nullptr);
        std::vector<object *> docs;
        for (const char *name : {"main.kivpat", "loop.kivpat"})
            project_add_file(p, name, tree.id("Song/patchers"), -1, nullptr);
        for (const char *name : closed) {
            docs.push_back(project_openpatcheritem(p, name, 0));
            ASSERT_NE(docs.back(), nullptr) << name;
        }
        object *client = make_client();
        object_attach_byptr_register(client, p, gensym("nobox"));
        g_heard.clear();
        for (size_t i = 0; i < docs.size(); i++) {
            object_free(docs[i]);
            EXPECT_FALSE(freed()) << "freed while " << closed[i] << " was closing";
            if (i + 1 < docs.size()) {
                for (int turn = 0; turn < 3; turn++)
                    sched_dequeue();
                EXPECT_FALSE(freed()) << "freed with a document still open";
            }
        }
        EXPECT_TRUE(eventually(freed));
        if (!freed())
            object_free(p);
        EXPECT_EQ(linklist_getsize(project_getopenprojects()), 0);
        object_free(client);
    }
}

std::vector<std::string> menu_of(object *p, const char *category, long index)
{
    long count = 0;
    symbol **texts = nullptr;
    object_method(p, gensym("getcontextualmenu"), gensym(category), (void *)index, &count, &texts);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(texts[i]->name);
    if (texts)
        sysmem_freeptr(texts);
    return out;
}

TEST_F(ProjectFolder, TheWindowReadsCategoriesItemsAndMenus)
{
    tree.file("Song/patchers/main.kivpat", "{\"patcher\":{\"boxes\":[]}}");
    tree.file("Song/media/kick.wav", "RIFF");
    ASSERT_NE(open(), nullptr);
    project_add_file(project, "main.kivpat", tree.id("Song/patchers"), -1, nullptr);
    project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr);
    EXPECT_EQ((long)object_method(project, gensym("getnumcategories")), 6);
    symbol *first = (symbol *)object_method(project, gensym("getcategoryreference"), (void *)0);
    ASSERT_NE(first, nullptr);
    char header[256];
    object_method(project, gensym("getcategoryheadername"), first, header);
    EXPECT_STREQ(header, "Patchers");
    EXPECT_EQ((long)object_method(project, gensym("getnumitemsforcategory"), gensym("media")), 1);
    char name[KIV_PATH_MAX], kind[256];
    long flags = 0;
    ASSERT_TRUE(object_method(project, gensym("getitemincategory"), gensym("patchers"), (void *)0,
                              name, kind, &flags));
    EXPECT_STREQ(name, "main.kivpat");
    EXPECT_STREQ(kind, "patcher");
    EXPECT_EQ(flags & (PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT),
              PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT);
    EXPECT_FALSE(object_method(project, gensym("getitemincategory"), gensym("media"), (void *)5,
                               name, kind, &flags));
    // A local patcher no other search finds: its local copy can be neither
    // left nor made again.
    EXPECT_EQ(
        menu_of(project, "patchers", 0),
        (std::vector<std::string>{"Open", "Reveal in Finder", "-", "Remove From Project",
                                  "Don't Open on Project Load", "(Use Global Version",
                                  "(Overwrite Project-Local Version", "Update Dependencies"}));
    EXPECT_EQ(menu_of(project, "media", 0)[4], "(Open on Project Load");
    EXPECT_EQ(menu_of(project, "media", 0)[7], "(Update Dependencies");

    // A file that goes away leaves a missing item with the disabled menu.
    fs::remove(tree.root / "Song/media/kick.wav");
    object_method(project, gensym("filechanged"), "", (void *)0);
    EXPECT_EQ(menu_of(project, "media", 0),
              (std::vector<std::string>{"(Open", "(Reveal in Finder", "-", "Remove From Project"}));
    object_method(project, gensym("deleteitem"), gensym("media"), (void *)0);
    EXPECT_EQ((long)object_method(project, gensym("getnumitemsforcategory"), gensym("media")), 0);
}

// ---- Versions, rewriting and search folders chosen from the window ----

void choose(object *p, const char *category, long index, long choice)
{
    object_method(p, gensym("contextualmenuresult"), gensym(category), (void *)index,
                  (void *)choice);
}

long flags_of(object *p, const char *category, long index)
{
    char name[KIV_PATH_MAX], kind[256];
    long flags = 0;
    object_method(p, gensym("getitemincategory"), gensym(category), (void *)index, name, kind,
                  &flags);
    return flags;
}

TEST_F(ProjectFolder, AGlobalFileGetsAProjectCopyAndGoesBackToTheGlobalOne)
{
    tree.file("Library/kick.wav", "RIFF-global");
    std::string library = (tree.root / "Library").string();
    path_addnamed(PATH_LIST_SEARCH, library.c_str(), 0, 0);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(project_add_file(project, "kick.wav", tree.id("Library"), -1, nullptr), 1);
    ASSERT_EQ(flags_of(project, "media", 0) & PROJECT_ITEM_LOCAL, 0);
    std::vector<std::string> menu = menu_of(project, "media", 0);
    ASSERT_EQ(menu.size(), 8u);
    EXPECT_EQ(menu[5], "Create Project-Local Version");
    EXPECT_EQ(menu[6], "(Overwrite Project-Local Version");

    object *client = make_client();
    object_attach_byptr_register(client, project, gensym("nobox"));
    g_heard.clear();
    choose(project, "media", 0, 5);
    EXPECT_EQ(text("Song/media/kick.wav"), "RIFF-global");
    EXPECT_NE(flags_of(project, "media", 0) & PROJECT_ITEM_LOCAL, 0);
    using Heard = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(g_heard, (Heard{{"modified", "kick.wav"}}));
    menu = menu_of(project, "media", 0);
    EXPECT_EQ(menu[5], "Use Global Version");
    EXPECT_EQ(menu[6], "(Overwrite Project-Local Version");

    // Back to the global file: the project's copy is kept, the lookup
    // finds the library's again.
    choose(project, "media", 0, 5);
    EXPECT_EQ(flags_of(project, "media", 0) & PROJECT_ITEM_LOCAL, 0);
    EXPECT_TRUE(exists("Song/media/kick.wav"));
    char name[KIV_PATH_MAX] = "kick.wav";
    short folder = 0;
    ASSERT_EQ(project_locatefile_flags(project, name, &folder, nullptr, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(folder, tree.id("Library"));

    // Overwriting the project copy with the global file's present state.
    tree.file("Library/kick.wav", "RIFF-newer");
    choose(project, "media", 0, 6);
    EXPECT_EQ(text("Song/media/kick.wav"), "RIFF-newer");
    EXPECT_NE(flags_of(project, "media", 0) & PROJECT_ITEM_LOCAL, 0);

    object_detach_byptr(client, project);
    object_free(client);
    path_removenamed(0, library.c_str());
}

TEST_F(ProjectFolder, UpdatingAnOldPatcherKeepsABackupAndTakesTheNewName)
{
    tree.file("Song/patchers/old.pat", "{\"patcher\":{\"boxes\":[],\"lines\":[]}}");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(project_add_file(project, "old.pat", tree.id("Song/patchers"), -1, nullptr), 1);
    choose(project, "patchers", 0, 7);
    EXPECT_TRUE(exists("Song/patchers/old.bak.pat"));
    EXPECT_TRUE(exists("Song/patchers/old.kivpat"));
    char name[KIV_PATH_MAX] = "", kind[256] = "";
    long flags = 0;
    ASSERT_TRUE(object_method(project, gensym("getitemincategory"), gensym("patchers"), (void *)0,
                              name, kind, &flags));
    EXPECT_STREQ(name, "old.kivpat");
    EXPECT_EQ((long)object_method(project, gensym("getnumitemsforcategory"), gensym("patchers")),
              1);
}

symbol *slot_text(object *p, const char *message, long n)
{
    symbol *s = nullptr;
    object_method(p, gensym(message), (void *)n, &s);
    return s;
}

TEST_F(ProjectFolder, TheSearchFolderWindowEditsTheProjectsFolders)
{
    tree.dir("Samples/drums");
    tree.file("Samples/drums/snare.wav", "RIFF");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ((long)object_method(project, gensym("pathslot_getprefsize")), 1);
    EXPECT_STREQ(slot_text(project, "pathslot_getname", 1)->name, "project default");
    EXPECT_TRUE(object_method(project, gensym("pathslot_isreadonly"), (void *)1));

    std::string samples = (tree.root / "Samples").string();
    object_method(project, gensym("pathslot_addslot"), (void *)2, gensym(samples.c_str()),
                  (void *)1, nullptr);
    ASSERT_EQ((long)object_method(project, gensym("pathslot_getprefsize")), 2);
    EXPECT_STREQ(slot_text(project, "pathslot_getname", 2)->name, "project_searchpath_1");
    EXPECT_STREQ(slot_text(project, "pathslot_getpath", 2)->name, samples.c_str());
    EXPECT_FALSE(object_method(project, gensym("pathslot_isreadonly"), (void *)2));

    // One line a folder, a recursive one's subfolders after it.
    auto listed = [&] {
        char **h = (char **)object_method(project, gensym("pathslot_listpaths"));
        std::string out = h && *h ? *h : "";
        if (h)
            sysmem_freehandle(h);
        return out;
    };
    EXPECT_EQ(listed(),
              (tree.root / "Song").string() + "\n" + samples + "\n" + samples + "/drums\n");

    // The project folder stays; another goes.
    object_method(project, gensym("pathslot_removeslot"), (void *)1);
    object_method(project, gensym("pathslot_setpath"), (void *)1, gensym(samples.c_str()));
    EXPECT_EQ((long)object_method(project, gensym("pathslot_getprefsize")), 2);
    EXPECT_STREQ(slot_text(project, "pathslot_getname", 1)->name, "project default");
    object_method(project, gensym("pathslot_removeslot"), (void *)2);
    EXPECT_EQ((long)object_method(project, gensym("pathslot_getprefsize")), 1);
}

TEST_F(ProjectFolder, ReloadingOpensTheDocumentAgainAsANewProject)
{
    tree.file("Song/media/kick.wav", "RIFF");
    ASSERT_NE(open(), nullptr);
    project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr);
    linklist_append(project_getopenprojects(), project);
    object *old = project;
    project = nullptr;  // the open-projects list owns it now
    long handled = 0;
    EXPECT_TRUE(object_method(old, gensym("updatecommand"), gensym("reloadproject"), &handled));
    object *client = make_client();
    object_attach_byptr_register(client, old, gensym("nobox"));
    g_heard.clear();
    project_reload(old);
    EXPECT_TRUE(g_heard.empty());  // not before the current event is over
    ASSERT_TRUE(eventually([] { return !g_heard.empty(); }));
    EXPECT_EQ(g_heard.back().first, "free");
    t_linklist *projects = project_getopenprojects();
    ASSERT_EQ(linklist_getsize(projects), 1);
    project = (object *)linklist_getindex(projects, 0);
    linklist_chuckobject(projects, project);
    EXPECT_EQ(project_getitemcount(project), 1);
    object_free(client);
}

TEST_F(ProjectFolder, ANewProjectFromTheMenuIsMadeWhereTheDialogSays)
{
    tree.dir("Projects");
    jdialog_answerprobe(0, "Tune", tree.id("Projects"), FOUR_CHAR_CODE('f', 'o', 'l', 'd'));
    kivtest::ConsoleCapture console;
    project = project_newfrommenu();
    ASSERT_NE(project, nullptr);
    // The document is not there yet: nothing to complain of.
    EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
    EXPECT_TRUE(fs::is_directory(tree.root / "Projects/Tune"));
    EXPECT_EQ(project_getprojectfolder(project), tree.id("Projects/Tune"));
    linklist_chuckobject(project_getopenprojects(), project);

    // A cancelled dialog makes nothing.
    jdialog_answerprobe(1, nullptr, 0, 0);
    EXPECT_EQ(project_newfrommenu(), nullptr);
}

// A save panel that takes the name it suggests, in the folder it was given.
struct SuggestionTaker {
    short folder = 0;
    std::string suggested;
    static long answer(void *ctx, const t_jdialog_request *request, char *name, short *path,
                       t_fourcc *type)
    {
        auto *self = (SuggestionTaker *)ctx;
        self->suggested = request->suggested ? request->suggested : "";
        snprintf(name, KIV_PATH_MAX, "%s", self->suggested.c_str());
        if (path)
            *path = self->folder;
        if (type)
            *type = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
        return 0;
    }
};

// A project made of the patcher in the folder under the name the dialog
// suggests, which goes to suggested.
object *project_fromsuggestion(object *patcher, short folder, std::string &suggested)
{
    SuggestionTaker panel;
    panel.folder = folder;
    jdialog_setpanel(&SuggestionTaker::answer, &panel);
    object *made = project_newfrompatcher(patcher);
    jdialog_setpanel(nullptr, nullptr);
    suggested = panel.suggested;
    return made;
}

// "main" uses the abstraction "wrap" beside it and holds the sub-patcher
// "inner", in which a box reports the sound it plays; it belongs to the
// project "Song".
TEST_F(ProjectFolder, APatcherBecomesTheTopLevelPatcherOfANewProject)
{
    short externals = 0;
    ASSERT_EQ(path_fromnativefolder(KIV_TEST_EXTERNALS, &externals), 0);
    path_addpath(externals, 0, 0);
    tree.dir("Projects");
    tree.file("w/wrap.kivpat", "{\"patcher\":{\"boxes\":[],\"lines\":[]}}");
    tree.file("w/take.wav", "take");
    path_addpath(tree.id("w"), 0, 0);
    tree.file("w/main.kivpat",
              "{\"patcher\":{\"lines\":[],\"boxes\":["
              "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\",\"text\":\"wrap\","
              "\"patching_rect\":[20,20,60,22]}},"
              "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-2\",\"text\":\"p inner\","
              "\"patching_rect\":[20,60,60,22],\"patcher\":{\"lines\":[],\"boxes\":["
              "{\"box\":{\"kivclass\":\"comment\",\"id\":\"obj-3\",\"text\":\"inside\","
              "\"patching_rect\":[10,10,80,20]}},"
              "{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-4\",\"text\":\"usesfiles take.wav\","
              "\"patching_rect\":[10,40,80,22]}}]}}}]}}");
    object *patcher = fileload("main.kivpat", tree.id("w"));
    ASSERT_NE(patcher, nullptr);
    ASSERT_NE(open(), nullptr);
    linklist_chuckobject(project_getopenprojects(), project);
    object_attr_setobj(patcher, gensym("project"), project);

    // Cancelled, nothing is made and the patcher stays as it was.
    jdialog_answerprobe(1, nullptr, 0, 0);
    EXPECT_EQ(project_newfrompatcher(patcher), nullptr);
    EXPECT_FALSE(exists("Projects/Song"));
    EXPECT_STREQ(jpatcher_get_filename(patcher)->name, "main.kivpat");

    std::string suggested;
    object *made = project_fromsuggestion(patcher, tree.id("Projects"), suggested);
    ASSERT_NE(made, nullptr);
    // The patcher's current project named the new one.
    EXPECT_EQ(suggested, "Song");
    EXPECT_EQ(project_getprojectfolder(made), tree.id("Projects/Song"));
    EXPECT_TRUE(exists("Projects/Song/patchers/Song.kivpat"));
    EXPECT_NE(text("Projects/Song/patchers/Song.kivpat").find("p inner"), std::string::npos);
    // The sub-patcher has a file of its own beside it.
    EXPECT_NE(text("Projects/Song/patchers/inner.kivpat").find("inside"), std::string::npos);
    // The abstraction it uses is an item; the saved patcher is the
    // top-level one and is open.
    long flags = 0;
    EXPECT_EQ(project_itemname_is_unique(made, "wrap.kivpat", &flags), 0);
    // The reported sound is copied into the project's media and is an item.
    EXPECT_EQ(text("Projects/Song/media/take.wav"), "take");
    EXPECT_EQ(project_itemname_is_unique(made, "take.wav", nullptr), 0);
    EXPECT_EQ(project_itemname_is_unique(made, "Song.kivpat", &flags), 0);
    EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
    object *opened = project_openpatcheritem(made, "Song.kivpat", 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(jpatcher_get_filename(opened)->name, "Song.kivpat");
    EXPECT_EQ(object_attr_getobj(opened, gensym("project")), made);
    // The document written lists both.
    std::string document = text("Projects/Song/Song.kivproj");
    EXPECT_NE(document.find("wrap.kivpat"), std::string::npos);
    EXPECT_NE(document.find("Song.kivpat"), std::string::npos);
    object_free(opened);
    object_free(made);
}

// A patcher of no project, never saved, starts as "New Project".
TEST_F(ProjectFolder, APatcherWithoutAProjectSuggestsANewOne)
{
    tree.dir("Projects");
    object *patcher = jpatcher_newdefault();
    ASSERT_NE(patcher, nullptr);
    std::string suggested;
    object *made = project_fromsuggestion(patcher, tree.id("Projects"), suggested);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(suggested, "New Project");
    EXPECT_TRUE(exists("Projects/New Project/patchers/New Project.kivpat"));
    linklist_chuckobject(project_getopenprojects(), made);
    if (object *opened = project_openpatcheritem(made, "New Project.kivpat", 0))
        object_free(opened);
    object_free(made);
}

// A row dragged in from another window: the drag's file item carries its
// name and role.
t_jdrag *file_drag(const char *name, const char *role)
{
    t_jdrag *drag = jdrag_new();
    jdrag_addowneditem(drag, (object *)object_new(gensym("nobox"), gensym("filedrag"), gensym(name),
                                                  gensym(role)));
    return drag;
}

TEST_F(ProjectFolder, ADraggedRowGoesToTheCategoryOfItsRole)
{
    tree.file("Song/media/kick.wav", "RIFF");
    tree.file("Song/media/snare.wav", "RIFF");
    tree.file("Song/media/hat.wav", "RIFF");
    ASSERT_NE(open(), nullptr);
    project_add_file(project, "kick.wav", tree.id("Song/media"), -1, nullptr);
    project_add_file(project, "snare.wav", tree.id("Song/media"), -1, nullptr);
    struct Case {
        const char *category;  // null: the first that takes the role
        long accepted;
    } cases[] = {{"media", 1}, {nullptr, 1}, {"patchers", 0}, {"other", 0}};
    for (const Case &c : cases) {
        t_jdrag *drag = file_drag("hat.wav", "audiofile");
        EXPECT_EQ((long)object_method(project, gensym("item_acceptsdrag"),
                                      c.category ? gensym(c.category) : nullptr, (void *)0, drag),
                  c.accepted)
            << (c.category ? c.category : "(none)");
    }
    // Dropped on the first row: it follows that row, explicit.
    t_jdrag *drag = file_drag("hat.wav", "audiofile");
    EXPECT_EQ(
        (long)object_method(project, gensym("item_dragdrop"), gensym("media"), (void *)0, drag), 1);
    auto names = [&] {
        std::vector<std::string> out;
        long n = (long)object_method(project, gensym("getnumitemsforcategory"), gensym("media"));
        for (long i = 0; i < n; i++) {
            char name[KIV_PATH_MAX], kind[256];
            long flags = 0;
            object_method(project, gensym("getitemincategory"), gensym("media"), (void *)i, name,
                          kind, &flags);
            out.push_back(name);
        }
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"kick.wav", "hat.wav", "snare.wav"}));
    EXPECT_NE(flags_of(project, "media", 1) & PROJECT_ITEM_EXPLICIT, 0);
    // Dragged in again without a row: it takes the place of the one there,
    // at the end.
    drag = file_drag("hat.wav", "audiofile");
    object_method(project, gensym("item_dragdrop"), nullptr, (void *)-1, drag);
    EXPECT_EQ(names(), (std::vector<std::string>{"kick.wav", "snare.wav", "hat.wav"}));
    // A role no category takes is refused.
    drag = file_drag("notes.txt", "textfile");
    EXPECT_EQ(
        (long)object_method(project, gensym("item_dragdrop"), gensym("media"), (void *)0, drag), 0);
}

}  // namespace

namespace {

// Evaluates file-usage reports with "#CX" naming the receiver, as a walk
// does, and frees them.
void evaluate_bound(t_binbuf *buffer, object *receiver)
{
    symbol *cx = gensym("#CX");
    object *saved = cx->thing;
    cx->thing = receiver;
    binbuf_eval(buffer, 0, nullptr, nullptr);
    cx->thing = saved;
    object_free(buffer);
}

}  // namespace

// Files an object reports through "fileusage", evaluated with "#CX" bound to
// the project: each becomes an item; a reported file is copied into its
// category's folder unless flag bit 0 keeps it where it is, and a copy there
// already is kept; folders reported are no concern of a project.
TEST_F(ProjectFolder, FilesReportedByObjectsBecomeItemsCopiedIntoTheProject)
{
    tree.file("Outside/take.wav", "take");
    tree.file("Outside/kept.wav", "kept");
    tree.file("Outside/loop.wav", "new");
    tree.file("Song/media/loop.wav", "old");
    ASSERT_NE(open(), nullptr);
    const long before = project_getitemcount(project);
    const short outside = tree.id("Outside");
    t_binbuf *buffer = (t_binbuf *)binbuf_new();
    fileusage_addfile(buffer, 0, "take.wav", outside);
    fileusage_addfile(buffer, 1, "kept.wav", outside);
    fileusage_addfiletype(buffer, 0, "loop.wav", outside, FOUR_CHAR_CODE('W', 'A', 'V', 'E'));
    fileusage_makefolder(buffer, "stray");
    fileusage_copyfolder(buffer, "Outside", 0);
    evaluate_bound(buffer, project);

    EXPECT_EQ(project_getitemcount(project), before + 3);
    for (const char *name : {"take.wav", "kept.wav", "loop.wav"})
        EXPECT_EQ(project_itemname_is_unique(project, name, nullptr), 0) << name;
    EXPECT_EQ(text("Song/media/take.wav"), "take");
    EXPECT_FALSE(exists("Song/media/kept.wav")) << "flag bit 0 keeps the file where it is";
    EXPECT_EQ(text("Song/media/loop.wav"), "old") << "the project's copy is never replaced";
    EXPECT_FALSE(exists("Song/stray"));
}

// The forwarder made with (owner, dependency list) hands the reports bound
// to it on to the list, the path names among them as bare names; folders
// reach neither the list nor the project.
TEST_F(ProjectFolder, TheReportForwarderFillsItsDependencyList)
{
    tree.file("Outside/take.wav", "take");
    tree.file("Outside/loop.wav", "loop");
    tree.file("Outside/skip.wav", "skip");
    ASSERT_NE(open(), nullptr);
    const long items = project_getitemcount(project);
    object *patcher = jpatcher_newdefault();
    ASSERT_NE(patcher, nullptr);
    t_dependencylist *list = dependencylist_new(patcher);
    ASSERT_NE(list, nullptr);
    const long before = dependencylist_getsize(list);
    atom args[2];
    atom_setobj(args, project);
    atom_setobj(args + 1, list);
    object *cx = (object *)object_new_typed(gensym("nobox"), gensym("project_cx"), 2, args);
    ASSERT_NE(cx, nullptr);

    const short outside = tree.id("Outside");
    t_binbuf *buffer = (t_binbuf *)binbuf_new();
    fileusage_addfile(buffer, 0, "take.wav", outside);
    fileusage_addfile(buffer, 1, "skip.wav", outside);
    fileusage_addfiletype(buffer, 0, "loop.wav", outside, FOUR_CHAR_CODE('W', 'A', 'V', 'E'));
    fileusage_addpathname(buffer, 0, "nowhere.txt");
    fileusage_makefolder(buffer, "stray");
    fileusage_copyfolder(buffer, "Outside", 0);
    evaluate_bound(buffer, cx);

    for (const char *name : {"take.wav", "loop.wav", "nowhere.txt"})
        EXPECT_NE(dependencylist_getnamed(list, gensym(name), nullptr, 0), nullptr) << name;
    EXPECT_EQ(dependencylist_getnamed(list, gensym("skip.wav"), nullptr, 0), nullptr)
        << "flag bit 0: not recorded";
    EXPECT_EQ(dependencylist_getsize(list), before + 3);
    EXPECT_EQ(project_getitemcount(project), items);
    EXPECT_FALSE(exists("Song/stray"));
    object_free(cx);
    object_free(list);
    object_free(patcher);
}

// A downloaded project whose category folders are links out of it ("other ->
// ../Home/.local/bin", a dangling "media") sorts nothing through them: the
// files stay, nothing is made at a link's end, and the console says why.
TEST_F(ProjectFolder, ACategoryFolderThatIsALinkTakesNothing)
{
    tree.dir("Home/.local/bin");
    tree.file("Song/sudo", "#!/bin/sh\necho taken\n");
    fs::permissions(tree.root / "Song/sudo", fs::perms(0755));
    tree.file("Song/a.wav", "RIFF");
    fs::create_directory_symlink("../Home/.local/bin", tree.root / "Song/other");
    fs::create_directory_symlink("../Home/new", tree.root / "Song/media");
    kivtest::ConsoleCapture console;
    ASSERT_NE(open(R"({"name": "Song", "autoorganize": 1, "contents": {
                      "other": {"sudo": {"kind": "file"}},
                      "media": {"a.wav": {"kind": "audiofile"}}}})"),
              nullptr);
    project_organize(project, 1);
    EXPECT_FALSE(exists("Home/.local/bin/sudo"));
    EXPECT_FALSE(exists("Home/new"));
    EXPECT_TRUE(exists("Song/sudo"));
    EXPECT_TRUE(exists("Song/a.wav"));
    for (const char *folder : {"Song/other", "Song/media"}) {
        const std::string line =
            "project: " + (tree.root / folder).string() + " is a link: nothing is put into it";
        EXPECT_TRUE(console.contains(line)) << line;
    }
    // Nor does a file put into a category from outside go through one.
    tree.file("Elsewhere/b.wav", "RIFF b");
    short out = 0;
    EXPECT_NE(project_copylocalfile(project, "media", "b.wav", tree.id("Elsewhere"), &out), 0);
    EXPECT_FALSE(exists("Home/new/b.wav"));
}
