// The document and file messages of the "kiv" receiver: the search path,
// device files, newer documents, the file browser and the documentation.

#include "core/startup/kiv_receiver.h"
#include "kiv/hashtab.h"

using namespace kivtest;

// The file lies in a temporary folder and is first shown not to be found, so finding it later can
// only be due to the message. Removing it by the same full name must undo that.
TEST(KivServices, FilesJoinAndLeaveTheSearchPathByMessage)
{
    kivtest::TempTree tree;
    std::string file = tree.file("elsewhere/kivobj-test-joined.txt", "x;\n").string();
    // The name is copied into a fresh writable buffer on each call, because the lookup takes a
    // buffer and not a constant string.
    auto found = [] {
        char name[KIV_PATH_MAX] = "kivobj-test-joined.txt";
        short path = 0;
        t_fourcc type = 0;
        return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    };
    EXPECT_FALSE(found());
    atom a = Sy(file.c_str());
    typedmess(kiv(), gensym("addfiletosearchpath"), 1, &a);
    EXPECT_TRUE(found());
    typedmess(kiv(), gensym("removefilefromsearchpath"), 1, &a);
    EXPECT_FALSE(found());
}

namespace {

// A file that cannot be opened reads as an empty string, so a device file that was not written
// shows up as a wrong size.
std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the four bytes, since a length may start at any offset, and reads them in the machine's
// own byte order. The caller makes sure that at + 4 lies within the bytes.
uint32_t length_at(const std::string &bytes, size_t at)
{
    uint32_t n;
    memcpy(&n, bytes.data() + at, 4);
    return n;
}

// Reads the answer through the context at each alert, so the long it points to must live until the
// answerer is cleared.
long answer_with(void *ctx, const t_sysalert *) { return *(long *)ctx; }

}  // namespace

// Follows the chunks of a device file: a tag, a four-byte length and the data, for "ampf", an
// optional "anno" and "ptch". For a patcher of 1000 bytes that gives 12 + 8 + 1000 = 1020 bytes;
// the annotation "abc" adds 8 + 4, which makes 1032.
TEST_F(KivReceiver, DeviceFilesWrapThePatcherFile)
{
    kivtest::TempTree tree;
    std::string patcher(1000, 'p');
    tree.file("synth.json", patcher);
    short path = 0;
    char leaf[KIV_PATH_MAX];
    // Yields the number of the folder, which the messages below pass as their third atom.
    ASSERT_EQ(path_frompathname((tree.root / "synth.json").c_str(), &path, leaf), 0);
    const auto device = tree.root / "synth.akvd";

    struct Case {
        std::vector<atom> args;
        size_t size;
        const char *type;
        const char *annotation;
    };
    const Case cases[] = {
        {{Sy("midi"), Sy("synth.json"), L(path)}, 1020, "mmmm", nullptr},
        {{Sy("i"), Sy("synth.json"), L(path), Sy("abc")}, 1032, "iiii", "abc"},
        {{Sy("audio"), Sy("synth.json"), L(path)}, 1020, "aaaa", nullptr},
        {{L(7), Sy("synth.json"), L(path)}, 1020, "aaaa", nullptr},  // a number counts as the type
    };
    // The answer 2 agrees to replacing. Every row writes the same synth.akvd, so without it the
    // rows after the first would find the old file kept.
    long replace = 2;
    sysalert_setanswerer(answer_with, &replace);
    for (const Case &c : cases) {
        send("makeakvd", c.args);
        std::string bytes = read_file(device);
        // Stops the test on a wrong size, because the checks below index into the bytes.
        ASSERT_EQ(bytes.size(), c.size) << c.type;
        EXPECT_EQ(bytes.substr(0, 4), "ampf");
        EXPECT_EQ(length_at(bytes, 4), 4u);
        EXPECT_EQ(bytes.substr(8, 4), c.type);
        // The first chunk takes 12 bytes: tag, length and the four-letter type. The next chunk
        // starts here.
        size_t at = 12;
        if (c.annotation) {
            EXPECT_EQ(bytes.substr(at, 4), "anno");
            // The length counts the closing zero, so "abc" is stored as 4 and the patcher chunk
            // moves from 12 to 12 + 8 + 4 = 24.
            EXPECT_EQ(length_at(bytes, at + 4), strlen(c.annotation) + 1);
            // Built from a bare pointer, the string ends at the first zero, so this also checks
            // that the terminator was written.
            EXPECT_EQ(std::string(bytes.data() + at + 8), c.annotation);
            at += 8 + strlen(c.annotation) + 1;
        }
        EXPECT_EQ(bytes.substr(at, 4), "ptch");
        EXPECT_EQ(length_at(bytes, at + 4), 1000u);
        EXPECT_EQ(bytes.substr(at + 8), patcher);
    }
    // Cleared before "replace" goes out of scope, since the answerer holds its address.
    sysalert_setanswerer(nullptr, nullptr);

    // Two atoms: the name is looked up on the search path.
    std::filesystem::remove(device);
    // The old device file had to go first: with no answerer set any more, it would be kept and the
    // check would read the earlier result.
    path_addfiletosearchpath(gensym((tree.root / "synth.json").c_str()));
    send("makeakvd", {Sy("m"), Sy("synth.json")});
    EXPECT_EQ(read_file(device).substr(8, 4), "mmmm");
    path_removefilefromsearchpath(gensym((tree.root / "synth.json").c_str()));
}

TEST_F(KivReceiver, DeviceFilesNeverReachOutsideOrOverwriteUnasked)
{
    kivtest::TempTree tree;
    tree.file("inner/synth.json", std::string(10, 'p'));
    tree.file("outer.json", std::string(10, 'o'));
    short path = 0;
    char leaf[KIV_PATH_MAX];
    // The folder number stands for "inner", so "../outer.json" does name an existing file. The
    // refusal below is thus due to the name and not to a missing file.
    ASSERT_EQ(path_frompathname((tree.root / "inner" / "synth.json").c_str(), &path, leaf), 0);

    kivtest::ConsoleCapture console;
    send("makeakvd", {Sy("midi"), Sy("../outer.json"), L(path)});
    EXPECT_FALSE(std::filesystem::exists(tree.root / "outer.akvd"));
    EXPECT_TRUE(console.contains("makeakvd: ../outer.json: names with folders are refused"));

    // An existing device file is kept unless the user says to replace it;
    // without an answer the default button keeps it.
    tree.file("inner/synth.akvd", "mine");
    // No answerer is set at this point, so the alert falls back to its default.
    send("makeakvd", {Sy("midi"), Sy("synth.json"), L(path)});
    EXPECT_EQ(read_file(tree.root / "inner" / "synth.akvd"), "mine");
    EXPECT_TRUE(console.contains("makeakvd: synth.akvd exists and was kept"));
    long replace = 2;
    sysalert_setanswerer(answer_with, &replace);
    send("makeakvd", {Sy("midi"), Sy("synth.json"), L(path)});
    sysalert_setanswerer(nullptr, nullptr);
    // 12 bytes of header, 8 for the patcher chunk's tag and length and 10 of patcher make 30, so
    // the old "mine" is gone.
    EXPECT_EQ(read_file(tree.root / "inner" / "synth.akvd").size(), 30u);

    // A device file's name that is a link (a downloaded folder may hold
    // one) is never followed, even when the user agrees to replace it.
    tree.file("inner/linked.json", std::string(10, 'l'));
    // The link leads to a file that does not exist yet, relative to "inner". Writing through it
    // would create made-by-link in the tree's root, which is what the check looks for.
    std::filesystem::create_symlink("../made-by-link", tree.root / "inner" / "linked.akvd");
    sysalert_setanswerer(answer_with, &replace);
    send("makeakvd", {Sy("midi"), Sy("linked.json"), L(path)});
    sysalert_setanswerer(nullptr, nullptr);
    EXPECT_FALSE(std::filesystem::exists(tree.root / "made-by-link"));
    // The temporary folder may itself be reached through a link, while the message gives the
    // resolved path, so the expected text is resolved as well.
    std::string native = std::filesystem::weakly_canonical(tree.root / "inner").string();
    EXPECT_TRUE(console.contains(native + "/linked.akvd: not written: the name is a link"))
        << ::testing::PrintToString(console.texts());

    // With two atoms the name is looked up on the search path, where no such file exists.
    send("makeakvd", {Sy("midi"), Sy("missing.json")});
    EXPECT_TRUE(console.contains("makeakvd: missing.json: file not found"));
}

TEST(KivServices, NewerDocumentsAreWarnedAbout)
{
    // The major version sits in bits 8 to 11: 0x812 shifted by 8 is 8, and the mask drops whatever
    // lies above.
    long running_major = (kivversion() >> 8) & 0xf;
    kivtest::ConsoleCapture console;
    // The untyped call hands the number over in a pointer-sized argument; it is not an address. A
    // document of the running version must pass without a word.
    object_method(kiv(), gensym("checkpatcherversion"), (void *)running_major);
    EXPECT_TRUE(console.texts().empty());
    object_method(kiv(), gensym("checkpatcherversion"), (void *)(running_major + 1));
    auto lines = console.texts();
    // Ends the test unless all five lines came, as the next checks index into them.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "You are opening a patcher or device created with Kiv " +
                            std::to_string(running_major + 1) + " in an older");
    // Searching backwards from position 0 can only match at the start, so this tests a prefix and
    // leaves the part after the major version's dot open.
    EXPECT_EQ(lines[1].rfind("version of the software (" + std::to_string(running_major) + ".", 0),
              0u);
}

TEST_F(KivReceiver, CommandsThatNeedNoWindowDoWhatTheySay)
{
    // Accepted without effect, here and in every build.
    for (const char *selector : {"printthreads", "optionsdirty", "install", "checkforupdates"}) {
        SCOPED_TRACE(selector);
        ConsoleCapture console;
        send(selector);
        EXPECT_TRUE(console.texts().empty());
    }
    {
        ConsoleCapture console;
        // Sent with one atom and then with two, as neither form may print anything.
        send("newobj_border", {L(2)});
        send("newobj_border", {L(1), L(2)});
        // Without a display there is no pointer: moving, hiding and showing
        // it is quiet.
        send("pupdate", {L(40000), L(-5)});
        // Hides and shows come in equal numbers, so the pointer is left as it was found.
        send("hidecursor");
        send("hidecursor");
        send("showcursor");
        send("showcursor");
        EXPECT_TRUE(console.texts().empty());
    }
    {
        ConsoleCapture console;
        send("newtable");
        EXPECT_TRUE(console.contains("kiv_newtable: no longer supported"));
    }
    // The scheduler is stopped and seen to be stopped first, or "resume" would have nothing to
    // change. It runs again for the tests that follow.
    sched_stop();
    ASSERT_EQ(sched_isstopped(), 1);
    send("resume");
    EXPECT_EQ(sched_isstopped(), 0);
}

TEST_F(KivReceiver, FileBrowserDropsListedFilesFromTheSearchPath)
{
    kivtest::TempTree tree;
    std::string folder = tree.dir("browsed").string();
    tree.file("browsed/kivobj-listed.txt", "x;\n");
    tree.file("browsed/kivobj-unlisted.txt", "y;\n");
    path_addfiletosearchpath(gensym((folder + "/kivobj-listed.txt").c_str()));
    auto found = [](const char *file) {
        char file_name[KIV_PATH_MAX];
        snprintf(file_name, sizeof file_name, "%s", file);
        short path = 0;
        t_fourcc type = 0;
        return locatefile_extended(file_name, &path, &type, nullptr, 0) == 0;
    };
    ASSERT_TRUE(found("kivobj-listed.txt"));

    // Builds one item of the request. The folder is optional, so that an item without a path can
    // be tried as well.
    auto entry = [&](const char *file, bool with_path) {
        t_dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("filename"), gensym(file));
        if (with_path)
            dictionary_appendstring(e, gensym("path"), folder.c_str());
        atom a;
        atom_setobj(&a, e);
        return a;
    };
    // Three cases: a file that is on the search path, one that never was, and the first name again
    // without its folder. Only the first should be flagged as removed.
    atom entries[] = {entry("kivobj-listed.txt", true), entry("kivobj-unlisted.txt", true),
                      entry("kivobj-listed.txt", false)};
    t_dictionary *request = dictionary_new();
    t_atomarray *list = atomarray_new(3, entries);
    // Makes the array free the item dictionaries, so that freeing the request at the end releases
    // the whole tree.
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(request, gensym("filelist"), (object *)list);
    atom arg;
    atom_setobj(&arg, request);

    // Without the browser nothing is touched.
    typedmess(kiv(), gensym("removefiles_from_duskfold"), 1, &arg);
    EXPECT_TRUE(found("kivobj-listed.txt"));

    // The browser counts as present when this symbol has an object bound to it; the recorder takes
    // its place and catches the reply.
    gensym("##duskfold_file##")->thing = &recorder->ob;
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("removefiles_from_duskfold"), 1, &arg);
    gensym("##duskfold_file##")->thing = nullptr;
    // The symbol is already unbound here, so a failing assertion below cannot leave it pointing at
    // the recorder.
    EXPECT_FALSE(found("kivobj-listed.txt"));
    ASSERT_EQ(recorder->selector, gensym("removed_files"));
    ASSERT_EQ(recorder->argc, 1);
    // The reply carries the very request that was sent, with the results written into its items.
    EXPECT_EQ(recorder->argv[0].value.obj, (object *)request);
    std::vector<int64_t> removed;
    for (atom &e : entries) {
        // Starts at zero, so an item that was given no "removed" entry counts as not removed.
        int64_t flag = 0;
        dictionary_getlong((t_dictionary *)e.value.obj, gensym("removed"), &flag);
        removed.push_back(flag);
    }
    EXPECT_EQ(removed, (std::vector<int64_t>{1, 0, 0}));
    // Only now, since the loop above still reads the items through the pointers in "entries".
    object_free(request);
}

namespace {

// A documentation browser class that records where it was opened.
std::vector<std::pair<std::string, long>> g_opened_pages;
// Notes the address and the new-window flag and makes no object, so a page opening leaves nothing
// to close. A null address is noted as "(start)".
void *browser_new(symbol *address, void *, long new_window)
{
    g_opened_pages.emplace_back(address ? address->name : "(start)", new_window);
    return nullptr;
}

}  // namespace

// Each row binds or unbinds the browser's symbol, sends one message and compares both the pages
// opened and the console lines. In the first row the page loses its .kivref.xml ending, the style
// leaves no trace in the address, and "sec 2" follows an encoded "#" with its space as %20.
// "showdoc" passes 0 for the new window, "opendoc" passes 1.
TEST_F(KivReceiver, DocumentationGoesToTheBrowserOrTheWeb)
{
    // What the documentation asks the browser window is read from a stand-in.
    hashtab_chuckkey(class_namespace_fromsym(gensym("nobox")), gensym("unibrowser"));
    // Registered as ATOM_CANT, so the constructor gets its arguments as plain C values and not as
    // atoms.
    class_register(gensym("nobox"), class_new("unibrowser", as_method(browser_new), nullptr,
                                              sizeof(object), nullptr, ATOM_CANT, 0));
    kivtest::TempTree tree;
    std::string ref = tree.file("docs/kivobj-page.kivref.xml", "<page/>").string();
    std::string guide = tree.file("docs/kivobj-guide.txt", "guide").string();
    path_addfiletosearchpath(gensym(ref.c_str()));
    path_addfiletosearchpath(gensym(guide.c_str()));

    struct Case {
        const char *selector;
        std::vector<atom> args;
        bool browser;  // the documentation browser is available
        std::vector<std::pair<std::string, long>> opened;
        std::vector<std::string> texts;
    } cases[] = {
        {"showdoc",
         {Sy("kivobj-page.kivref.xml"), Sy("style"), Sy("sec 2")},
         true,
         {{"#kivobject/kivobj-page%23sec%202", 0}},
         {}},
        {"opendoc", {Sy("kivobj-guide.txt")}, true, {{"#documentation/kivobj-guide.txt", 1}}, {}},
        {"showdoc", {Sy("kivobj-guide.txt")}, false, {}, {}},
        {"showdoc", {Sy("kivobj-no-such-page")}, true, {}, {}},
        // Only http and https addresses, the scheme at the start, and files
        // inside the documentation folders go to the system's browser; the
        // rest is ignored without reaching it.
        {"showdoc", {Sy("ftp://example.org/x")}, true, {}, {}},
        {"showdoc", {Sy("see ftp://example.org/x")}, true, {}, {}},
        {"showdoc", {Sy("xhttp://example.org/x")}, true, {}, {}},
        {"showdoc", {Sy("file:///etc/passwd")}, true, {}, {}},
        {"showdoc", {Sy("httpx://example.org")}, true, {}, {}},
        {"showdoc", {}, true, {}, {"kiv showdoc needs URL/filename and optional style arg"}},
        {"showdoc", {L(3)}, true, {}, {"kiv showdoc needs URL/filename and optional style arg"}},
    };
    for (Case &c : cases) {
        // Many rows share a selector, so the number of atoms is added to tell them apart when one
        // fails.
        SCOPED_TRACE(c.selector + std::string(" ") + std::to_string(c.args.size()));
        gensym("##duskfold_docs##")->thing = c.browser ? &recorder->ob : nullptr;
        // Pages noted by the previous row would otherwise count for this one.
        g_opened_pages.clear();
        ConsoleCapture console;
        send(c.selector, c.args);
        EXPECT_EQ(g_opened_pages, c.opened);
        EXPECT_EQ(console.texts(), c.texts);
    }
    // The reference page by its full name, as "htmlref" hands it on.
    gensym("##duskfold_docs##")->thing = &recorder->ob;
    g_opened_pages.clear();
    send("showdoc", {Sy(ref.c_str())});
    ASSERT_EQ(g_opened_pages.size(), 1u);
    // A full path begins with a slash, which appears encoded as %2F right after the prefix. The
    // rest depends on the temporary folder, so only the page's name is looked for.
    EXPECT_EQ(g_opened_pages[0].first.rfind("#kivobject/%2F", 0), 0u);
    EXPECT_NE(g_opened_pages[0].first.find("kivobj-page"), std::string::npos);
    // The recorder is freed in TearDown, so its binding here must be gone before the test ends.
    gensym("##duskfold_docs##")->thing = nullptr;
    path_removefilefromsearchpath(gensym(ref.c_str()));
    path_removefilefromsearchpath(gensym(guide.c_str()));
}
