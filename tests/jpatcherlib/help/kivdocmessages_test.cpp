// The "kiv" receiver's reference, documentation and clue messages that the
// help layer answers: a class's reference page as text with its picture,
// HTML for a document (which Kiv cannot make, and says), jargon in the clue
// window, and the tutorial and vignette names, which are documents of
// other packages.

#include "core/startup/kiv_receiver.h"
// Sends messages to the object kiv() returns and checks the answers: a dictionary the test must
// free, a null result, console lines, clue window text, or files on disk. Tests that look files up
// first build them in a TempTree and hand their full paths over with "addfiletosearchpath".
// Console checks need a ConsoleCapture made before the message goes out. Parts that open windows
// return early without a display and end with jwind_closeall. The browser test reads what its stub
// received through the global g_heard.
extern "C" long jclue_getlast(const char **headline, const char **text);
#include "jpatcherlib/display_support.h"
#include "kiv/jdialog.h"
#include "kiv/jwind.h"
#include "kiv/path.h"
#include "probes/probes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace kivtest;

namespace {

// Copies the text out, so the result outlives object_free(d). A null dictionary, a missing key and
// a null text all give "", so a caller that must tell a missing key from an empty one needs
// dictionary_hasentry.
std::string string_of(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    return d && dictionary_getstring(d, gensym(key), &text) == 0 && text ? text : "";
}

// The answer comes back as typedmess's return value, cast to a dictionary that the caller frees.
t_dictionary *refxml(const char *name)
{
    atom a = Sy(name);
    return (t_dictionary *)typedmess(kiv(), gensym("refxmlforobject"), 1, &a);
}

}  // namespace

TEST_F(KivReceiver, ReferencePageTextAndPictureOfAnObject)
{
    kivtest::TempTree tree;
    const std::string page = "<c74object name=\"kivdoc.test.a\">say \"hi\" \\ there</c74object>";
    const std::string file = tree.file("refs/kivdoc.test.a.kivref.xml", page).string();
    tree.file("refs/kivdoc.test.b.kivref.xml", "<c74object/>");
    std::filesystem::create_directories(tree.root / "refs" / "images");
    // The picture shares the page's name up to ".kivref.xml" and sits in "images" beside it. Page
    // b gets none, which sets up the check for a missing "image" key.
    std::filesystem::copy_file(std::string(KIV_TEST_DATA) +
                                   "/../../resources/interfaces/oncheckbox.png",
                               tree.root / "refs" / "images" / "kivdoc.test.a.png");
    atom a = Sy(file.c_str());
    typedmess(kiv(), gensym("addfiletosearchpath"), 1, &a);
    const std::string other = (tree.root / "refs" / "kivdoc.test.b.kivref.xml").string();
    a = Sy(other.c_str());
    typedmess(kiv(), gensym("addfiletosearchpath"), 1, &a);

    t_dictionary *d = refxml("kivdoc.test.a");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(string_of(d, "xml"),
              "<c74object name=\\\"kivdoc.test.a\\\">say \\\"hi\\\" \\\\ there</c74object>");
    const std::string image = string_of(d, "image");
    // Eight base-64 characters hold six bytes, here the first six of the signature that opens
    // every PNG file.
    EXPECT_EQ(image.substr(0, 8), "iVBORw0K") << "the picture beside the page, as base-64 PNG";
    object_free(d);

    d = refxml("kivdoc.test.b");
    EXPECT_EQ(string_of(d, "xml"), "<c74object/>");
    EXPECT_FALSE(dictionary_hasentry(d, gensym("image"))) << "a page without a picture";
    object_free(d);

    // A name with no page gives an empty dictionary, not null, so it has to be freed like the
    // others.
    d = refxml("kivdoc.test.nopage");
    ASSERT_NE(d, nullptr) << "always a dictionary";
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(d);
}

TEST_F(KivReceiver, HtmlForADocumentSaysKivHasNoProcessor)
{
    kivtest::TempTree tree;
    const std::string file = tree.file("docs/kivdoc.test.kivvig.xml", "<vignette/>").string();
    atom a = Sy(file.c_str());
    typedmess(kiv(), gensym("addfiletosearchpath"), 1, &a);
    struct Case {
        const char *name;
        const char *line;  // the console's error, or none
    } cases[] = {
        {"kivdoc.test.kivvig.xml",
         "htmlforxmldoc: Kiv has no XSLT processor to turn kivdoc.test.kivvig.xml into HTML"},
        {"kivdoc.missing.kivtut.xml", nullptr},
        {"kivdoc.test.txt", nullptr},
    };
    // A new capture on each turn keeps one case's error out of the next. The whole list is
    // compared, so an extra line fails too: the vignette on the search path gives one error, while
    // the missing tutorial and the .txt name give null in silence.
    for (const Case &c : cases) {
        ConsoleCapture console;
        atom file_atom = Sy(c.name);
        EXPECT_EQ(typedmess(kiv(), gensym("htmlforxmldoc"), 1, &file_atom), nullptr) << c.name;
        EXPECT_EQ(console.texts(CONSOLE_ERROR),
                  c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(KivReceiver, JargonShowsItsTermInTheClueWindow)
{
    const char *headline = nullptr, *text = nullptr;
    // Joins headline and text with "|", null counting as empty, so an emptied window reads "|" and
    // one comparison covers both.
    const auto last = [&] {
        jclue_getlast(&headline, &text);
        return std::string(headline ? headline : "") + "|" + (text ? text : "");
    };
    // The first atom is the term and the rest are joined with spaces into its text, "where
    // messages leave".
    send("definejargon", {Sy("outlet"), Sy("where"), Sy("messages"), Sy("leave")});
    send("jargon", {Sy("outlet")});
    EXPECT_EQ(last(), "outlet|where messages leave");
    send("jargon", {Sy("kivdoc.undefined")});
    EXPECT_EQ(last(), "outlet|where messages leave") << "an undefined term changes nothing";
    send("jargon", {Sy("clear")});
    EXPECT_EQ(last(), "|");
    // Fills the window again after "clear"; otherwise the check after the number 3 would pass even
    // if that message did nothing.
    send("jargon", {Sy("outlet")});
    send("jargon", {L(3)});
    EXPECT_EQ(last(), "|") << "a first atom that is no symbol empties the window";
    send("killjargon", {});
}

TEST_F(KivReceiver, AbsentDocumentsAndPagesAreNamed)
{
    {
        // The inner block ends this capture before the loop below makes its own. These two
        // messages are checked even without a display.
        ConsoleCapture console;
        typedmess(kiv(), gensym("doctesting"), 0, nullptr);
        EXPECT_TRUE(console.contains(
            "doctesting: no release notes address is set (the \"releasenoteshost\" setting)"));
        typedmess(kiv(), gensym("showunibrowser"), 0, nullptr);
        EXPECT_TRUE(console.contains(
            "showunibrowser: no file browser pages are installed (docs/unibrowser/file/index.html "
            "on the search path); kiv --search searches the file database"));
    }
    if (!kivtest::with_display())
        return;  // the documentation window needs a display
    for (const char *message : {"kivindex", "docnew", "keycommands"}) {
        ConsoleCapture console;
        typedmess(kiv(), gensym(message), 0, nullptr);
        // Picks the extension expected in the error: "kivindex" is looked for as
        // kivindex.kivtut.xml, the other two as vignettes, such as docnew.kivvig.xml.
        const std::string kind = std::string(message) == "kivindex" ? "kivtut" : "kivvig";
        EXPECT_TRUE(console.contains(std::string(message) + ": " + message + "." + kind +
                                     ".xml is not installed; the documentation window shows "
                                     "the reference index"))
            << message;
        EXPECT_FALSE(console.contains("not available")) << message;
    }
    jwind_closeall();
}

TEST_F(KivReceiver, CollectionTestStopsWithoutTheFactoryList)
{
    ConsoleCapture console;
    typedmess(kiv(), gensym("collectiontest"), 0, nullptr);
    EXPECT_FALSE(console.contains("not available"));
    char written[KIV_PATH_MAX] = "collectiontest.json";
    // A collectiontest.json already on the desktop would fail this check too.
    EXPECT_FALSE(path_exists(path_desktopfolder(), written)) << "no list read, none written";
}

namespace {

// A stand-in for the file browser's page server: keeps the dictionary its
// "opened_files" brings.
struct BrowserStub {
    // The object header must stay the first member, because object_alloc's result is cast straight
    // to BrowserStub.
    object ob;
};
// Borrowed, not owned: the test frees the dictionary itself, so this pointer must not be followed
// after that.
t_dictionary *g_heard = nullptr;
void stub_opened(BrowserStub *, symbol *, long argc, atom *argv)
{
    g_heard = argc > 0 && atomisdictionary(argv) ? (t_dictionary *)atom_getobj(argv) : nullptr;
}

// A missing "opened" entry reads as 0, the same as a file marked not opened.
long opened_of(t_dictionary *entry)
{
    int64_t v = 0;
    return dictionary_getlong(entry, gensym("opened"), &v) == 0 ? (long)v : 0;
}

}  // namespace

TEST_F(KivReceiver, FilesTheBrowserListsOpenAndAreMarked)
{
    if (!kivtest::with_display())
        return;  // documents open in windows
    kivtest::TempTree tree;
    tree.file("songs/song.kivpat", R"({"patcher": {"boxes": [], "lines": []}})");
    const std::string folder = (tree.root / "songs").string();
    kivclass *c = class_new(kivtest::unique_name("browser").c_str(), nullptr, nullptr,
                            sizeof(BrowserStub), nullptr, 0);
    class_addmethod(c, kivtest::as_method(stub_opened), "opened_files", ATOM_GIMME, 0);
    class_register(gensym("nobox"), c);
    auto *stub = (BrowserStub *)object_alloc(c);

    // Builds a fresh request with three kinds of file: one that exists, one missing from a real
    // folder, and one with no "path" entry at all. The caller frees the outer dictionary.
    auto request = [&] {
        t_dictionary *d = dictionary_new();
        t_atomarray *list = atomarray_new(0, nullptr);
        const std::vector<std::pair<const char *, const char *>> files = {
            {"song.kivpat", folder.c_str()},
            {"gone.kivpat", folder.c_str()},
            {"kivdoc.nowhere.kivpat", nullptr}};
        for (const auto &f : files) {
            t_dictionary *entry = dictionary_new();
            dictionary_appendstring(entry, gensym("filename"), f.first);
            if (f.second)
                dictionary_appendstring(entry, gensym("path"), f.second);
            atom a;
            atom_setobj(&a, entry);
            atomarray_appendatom(list, &a);
        }
        dictionary_appendatomarray(d, gensym("filelist"), (object *)list);
        return d;
    };
    auto send_request = [&](t_dictionary *d) {
        atom a;
        atom_setobj(&a, d);
        typedmess(kiv(), gensym("openfiles_from_duskfold"), 1, &a);
    };

    g_heard = nullptr;
    t_dictionary *unheard = request();
    send_request(unheard);
    EXPECT_EQ(g_heard, nullptr) << "no browser bound: nothing happens";
    object_free(unheard);

    // Symbols are unique by name, so binding the stub to this one lets the receiver find it as the
    // browser.
    gensym("##duskfold_file##")->thing = &stub->ob;
    t_dictionary *d = request();
    send_request(d);
    // The same pointer must come back, since the marks are then read from the test's own d.
    ASSERT_EQ(g_heard, d) << "the browser hears back with its own dictionary";
    long count = 0;
    atom *entries = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("filelist"), &count, &entries), 0);
    ASSERT_EQ(count, 3);
    std::vector<long> opened;
    for (long i = 0; i < count; i++)
        opened.push_back(opened_of((t_dictionary *)atom_getobj(entries + i)));
    // Results follow the order of the request: song.kivpat opened, the other two did not.
    EXPECT_EQ(opened, (std::vector<long>{1, 0, 0}));
    // Unbind before the stub is freed, or the symbol would keep pointing at freed memory.
    gensym("##duskfold_file##")->thing = nullptr;
    object_free(d);
    object_free(stub);
    jwind_closeall();
}

TEST_F(KivReceiver, PatchersOfAFolderBecomeSnippetsOnTheDesktop)
{
    if (!kivtest::with_display())
        return;  // each patcher is shown while it is saved again
    namespace fs = std::filesystem;
    kivtest::TempTree tree;
    tree.file("pats/a.kivpat", R"({"patcher": {"boxes": [], "lines": []}})");
    tree.file("pats/sub/b.kivpat", R"({"patcher": {"boxes": [], "lines": []}})");
    tree.file("pats/notes.txt", "not a patcher");
    char desktop[KIV_PATH_MAX];
    ASSERT_EQ(path_tonativefolder(path_desktopfolder(), desktop, sizeof desktop), 0);
    const fs::path taken = fs::path(desktop) / "Converted Snippets";
    // Occupies the plain folder name first, so the conversion has to move on to "Converted
    // Snippets 1".
    fs::create_directories(taken);
    const fs::path made = fs::path(desktop) / "Converted Snippets 1";

    jdialog_answerprobe(-1, "", 0, 0);  // cancelled: nothing is made
    typedmess(kiv(), gensym("kivpat_to_kivsnip"), 0, nullptr);
    EXPECT_FALSE(fs::exists(made));

    // This time the dialog is answered with the "pats" folder; -1 above stood for cancelling.
    jdialog_answerprobe(0, "", tree.id("pats"), 0);
    typedmess(kiv(), gensym("kivpat_to_kivsnip"), 0, nullptr);
    std::vector<std::string> files;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(made))
        files.push_back(fs::relative(e.path(), made).string());
    // Directory iteration has no set order, so the paths are sorted before comparing. The
    // subfolder is kept and notes.txt leaves nothing behind.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.kivsnip", "sub", "sub/b.kivsnip"}));
    std::ifstream in(made / "a.kivsnip");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\"patcher\""), std::string::npos) << "saved again as a patcher";
    // Both folders must go: a leftover "Converted Snippets 1" would fail the cancelled check on
    // the next run.
    fs::remove_all(made);
    fs::remove_all(taken);
    jwind_closeall();
}
