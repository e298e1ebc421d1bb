// The documentation and file browser windows on screen: one window per kind
// that later requests move, a bare "#browse" that only raises it, a page
// server told where to go (its port in the first address), the open state
// kept for the next start only when the window was open at quit, and a
// separate window that is never the kind's window. Fixture pages stand for
// the shipped ones.

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/web_support.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_views.h"
#include "kiv/kivapplication.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A page server: its port, and the addresses it was told to go to.
struct Server {
    object ob;
    long port;
};
std::vector<std::string> g_told;

void server_goto(Server *, t_dictionary *d)
{
    symbol *url = nullptr;
    dictionary_getsym(d, gensym("url"), &url);
    g_told.push_back(url ? url->name : "(none)");
}

void bind_server(const char *name, long port)
{
    kivclass *c = class_new("fixtureserver", nullptr, nullptr, sizeof(Server), nullptr, 0);
    class_addmethod(c, kivtest::as_method(server_goto), "goto_url", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("port", gensym("long"), 0, nullptr, nullptr,
                                               (long)offsetof(Server, port)));
    class_register(gensym("nobox"), c);
    Server *s = (Server *)object_alloc(c);
    s->port = port;
    gensym(name)->thing = &s->ob;
}

// A web page box that keeps the addresses it is given instead of loading
// them, so that what the window asked for is read back as it was sent.
struct FakeWeb {
    t_jbox box;
    symbol *url;
};

void *fakeweb_new(symbol *, long argc, atom *argv)
{
    static kivclass *c = [] {
        kivclass *k = class_new("jweb", kivtest::as_method(fakeweb_new),
                                kivtest::as_method(+[](FakeWeb *x) { jbox_free(&x->box); }),
                                sizeof(FakeWeb), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, kivtest::as_method(+[](FakeWeb *x, symbol *s) { x->url = s; }), "read",
                        ATOM_SYM, 0);
        class_addattr(k, (object *)attr_offset_new("url", gensym("symbol"), 0, nullptr, nullptr,
                                                   (long)offsetof(FakeWeb, url)));
        return k;
    }();
    if (!argv)  // registration only
        return c;
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    FakeWeb *x = d ? (FakeWeb *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->url = gensym("");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void use_fake_web()
{
    hashtab_chuckkey(class_namespace_fromsym(gensym("box")), gensym("jweb"));
    class_register(gensym("box"), (kivclass *)fakeweb_new(nullptr, 0, nullptr));
}

struct UnibrowserWindow : ::testing::Test {
    void SetUp() override
    {
        if (!kivtest::with_display())
            GTEST_SKIP() << "needs a display";
        kivapplication_init();
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The pages come from a package the user installed; the test of
        // untrusted pages puts them where a document or a lesson would.
        char user[KIV_PATH_MAX] = "";
        ASSERT_EQ(path_tonativefolder(path_userkivfolder(), user, sizeof user), 0);
        package = std::filesystem::path(user) / "Packages" / "kivtest-pages";
        const bool lesson = test == "PagesOfALessonAreNeverTheDocumentation";
        const bool document = test == "PagesOfADocumentAreNeverTheDocumentation";
        for (const std::filesystem::path &folder : {document ? tree.root : package}) {
            for (const char *kind : {"docs", "file"}) {
                const std::filesystem::path page = folder / "docs/unibrowser" / kind / "index.html";
                std::filesystem::create_directories(page.parent_path());
                std::ofstream(page)
                    << "<html><head><title>Fixture " << kind << "</title></head><body><h1>Fixture "
                    << kind << " browser</h1></body></html>\n";
            }
            short id = 0;
            ASSERT_EQ(path_fromnativefolder(folder.c_str(), &id), 0);
            path_addsearchpath(id, 0);
        }
        if (lesson)
            std::ofstream(package / ".kiv-downloaded-lesson");
        // Every test but the page's picture reads back the addresses sent.
        if (test != "ShowsTheKindsPage")
            use_fake_web();
    }
    void TearDown() override
    {
        if (!kivtest::with_display())
            return;
        for (object *x : opened)
            object_free(x);
        kivtest::run_for(300);
        kivapplication_free();
        std::filesystem::remove_all(package);
    }
    object *open(const char *location, const char *kind, long separate = 0)
    {
        object *x =
            (object *)object_new(gensym("nobox"), gensym("unibrowser"),
                                 location ? gensym(location) : nullptr, gensym(kind), separate);
        kivtest::run_for(200);
        if (x)
            opened.insert(x);
        return x;
    }
    // A window closed or freed by the test itself.
    void forget(object *x) { opened.erase(x); }
    static object *web_of(object *window)
    {
        object *view = (object *)object_attr_getobj(window, gensym("view"));
        object *patcher = view ? patcherview_get_patcher(view) : nullptr;
        return patcher ? jbox_get_object(jpatcher_get_firstobject(patcher)) : nullptr;
    }
    static std::string url_of(object *window)
    {
        object *web = web_of(window);
        return web ? ((FakeWeb *)web)->url->name : "(no page)";
    }
    std::string base(const char *kind) const
    {
        // The user's folder ("Kiv 7") has a space, which an address escapes.
        std::string url = "file://";
        for (char c : (package / "docs/unibrowser" / kind / "index.html").string())
            url += c == ' ' ? std::string("%20") : std::string(1, c);
        return url;
    }

    kivtest::TempTree tree;
    std::filesystem::path package;
    std::set<object *> opened;
};

// A "docs" folder a document put on the search path, or one a downloaded
// lesson brought, could show a page asking for a password as the program's
// documentation: the window shows the program's own page instead.
void expect_own_page(const std::string &url, const std::string &untrusted)
{
    EXPECT_EQ(url.find(untrusted), std::string::npos) << url;
    EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
    EXPECT_NE(url.find("/unibrowser/docs/index.html"), std::string::npos) << url;
}

TEST_F(UnibrowserWindow, PagesOfADocumentAreNeverTheDocumentation)
{
    expect_own_page(url_of(open(nullptr, "docs")), tree.root.string());
}

TEST_F(UnibrowserWindow, PagesOfALessonAreNeverTheDocumentation)
{
    expect_own_page(url_of(open(nullptr, "docs")), "kivtest-pages");
}

TEST_F(UnibrowserWindow, LaterRequestsMoveTheKindsOneWindow)
{
    object *first = open("#search/a", "file");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(url_of(first), base("file") + "#search/a");
    object *patcher = patcherview_get_patcher((object *)object_attr_getobj(first, gensym("view")));
    // A name with quotes, "@" and ";" arrives as itself.
    EXPECT_EQ(open("#search/a \"b\" @c; d", "file"), first);
    EXPECT_EQ(url_of(first), base("file") + "#search/a \"b\" @c; d");
    EXPECT_EQ(open("#search/b", "file"), first);
    EXPECT_EQ(url_of(first), base("file") + "#search/b");
    // The bare browse page only brings the window to the front.
    EXPECT_EQ(open("#browse", "file"), first);
    EXPECT_EQ(url_of(first), base("file") + "#search/b");
    EXPECT_EQ(jpatcher_getnumviews(patcher), 1);
    // Any other kind is the documentation window, a window of its own.
    object *docs = open(nullptr, "reference");
    ASSERT_NE(docs, nullptr);
    EXPECT_NE(docs, first);
    EXPECT_EQ(url_of(docs), base("docs"));
}

TEST_F(UnibrowserWindow, APageServerGetsThePortAndIsToldWhereToGo)
{
    bind_server("##duskfold_file##", 5000);
    object *x = open("#search/x", "file");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(url_of(x), base("file") + "?port=5000#search/x");
    EXPECT_TRUE(g_told.empty());
    // The page is not reloaded: the server moves it.
    EXPECT_EQ(open("#browse/media", "file"), x);
    EXPECT_EQ(g_told, std::vector<std::string>{"#browse/media"});
    EXPECT_EQ(url_of(x), base("file") + "?port=5000#search/x");
    // The documentation kind has no server bound: its address has no port.
    EXPECT_EQ(url_of(open("#search/y", "docs")), base("docs") + "#search/y");
}

TEST_F(UnibrowserWindow, OpenStateIsKeptOnlyForAWindowOpenAtQuit)
{
    object *x = open(nullptr, "file");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 1);
    object *view = (object *)object_attr_getobj(x, gensym("view"));
    forget(x);
    // What the window's close button does.
    object_method(view, gensym("close"));
    kivtest::run_for(300);
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 0);

    x = open(nullptr, "file");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 1);
    object_attr_setlong(_sym_kiv->thing, gensym("quitting"), 1);
    forget(x);
    object_free(x);
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 1);
    object_attr_setlong(_sym_kiv->thing, gensym("quitting"), 0);
}

TEST_F(UnibrowserWindow, ASeparateWindowIsNeverTheKindsWindow)
{
    object *separate = open("#search/one", "file", 1);
    ASSERT_NE(separate, nullptr);
    object *second = open("#search/two", "file");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, separate);
    EXPECT_EQ(url_of(separate), base("file") + "#search/one");
    // Closing the separate window leaves the kind's window open in the
    // preferences, and later requests still go to the kind's window.
    forget(separate);
    object_free(separate);
    kivtest::run_for(100);
    EXPECT_EQ(preferences_getlong("unibrowser_fileopen"), 1);
    EXPECT_EQ(open("#search/three", "file"), second);
    EXPECT_EQ(url_of(second), base("file") + "#search/three");
}

TEST_F(UnibrowserWindow, ShowsTheKindsPage)
{
    object *x = open("#browse/media", "file");
    ASSERT_NE(x, nullptr);
    object *view = (object *)object_attr_getobj(x, gensym("view"));
    ASSERT_NE(view, nullptr);
    webtest::Wired wired;
    outlet_add(outlet_nth(web_of(x), 0), wired.recorder());
    for (int i = 0; i < 300 && !webtest::has(wired.messages, "title 'Fixture file'"); ++i)
        kivtest::run_for(100);
    kivtest::run_for(500);
    kivtest::save_view_png(view, {0, 0, 800, 600}, "unibrowser.png");
    // The window goes before the recorder wired to its page.
    forget(x);
    object_free(x);
}

}  // namespace
