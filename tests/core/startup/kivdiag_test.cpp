// The diagnostic messages of the "kiv" receiver: their texts, the text dialog
// and property reports, and the report of externals that did not ship.

#include "core/startup/kiv_receiver.h"
#include "probes/probes.h"

using namespace kivtest;

// Each row sends one message and looks for its text among the console lines, so other lines may
// appear beside it. The "test2floats" row mixes a float with an integer atom: L(2) must still
// print as 2.000000.
TEST(KivDiagnostics, Texts)
{
    struct Case {
        const char *selector;
        std::vector<atom> args;
        const char *text;
    } cases[] = {
        {"debug", {}, "turning off debugging"},
        {"debug", {L(1)}, "turning on debugging"},
        {"debug", {L(0)}, "turning off debugging"},
        {"test2floats", {F(1.5), L(2)}, "f1=1.500000, f2=2.000000"},
        {"test3floats", {F(1), F(2), F(3)}, "f1=1.000000, f2=2.000000, f3=3.000000"},
        {"printsymvalue", {Sy("kivobj.test.unbound")}, "kivobj.test.unbound value 0 (0)"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.selector);
        // A new capture for each row, so that a line from an earlier row cannot satisfy a later
        // one.
        ConsoleCapture console;
        typedmess(kiv(), gensym(c.selector), (short)c.args.size(), c.args.data());
        EXPECT_TRUE(console.contains(c.text))
            << (console.texts().empty() ? "" : console.texts()[0]);
    }
}

// Unlike the texts above, the captured lines must equal the expected list exactly; an empty list
// therefore demands silence.
TEST_F(KivReceiver, TextDialogAndBundlePropertyReports)
{
    struct Case {
        const char *selector;
        std::vector<atom> args;
        bool answer;  // queue a text answer before sending
        std::vector<std::string> texts;
    } cases[] = {
        {"testdialog", {Sy("Name?"), Sy("untitled")}, true, {"result is 0", "and text is typed"}},
        // With no one to answer, the console says the prompt was cancelled.
        {"testdialog",
         {Sy("Name?"), Sy("untitled")},
         false,
         {"dialog: text Name? cancelled (no one to answer)", "result is 1"}},
        // Nothing for a class that is not loaded, nor for one built in.
        {"printproperty", {Sy("kivobj.test.notaclass"), Sy("colour")}, false, {}},
        {"printproperty", {Sy("recorder"), Sy("colour")}, false, {}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.selector);
        // Queued before the send, since the dialog is answered while the message runs. The second
        // row relies on the first having used its answer up, or it would not be cancelled.
        if (c.answer)
            jdialog_answerprobe(0, "typed", 0, 0);
        ConsoleCapture console;
        send(c.selector, c.args);
        EXPECT_EQ(console.texts(), c.texts);
    }
}

TEST(KivDiagnostics, ExternalsThatDidNotComeWithTheSystemAreReported)
{
    short support = path_getsupportpath();
    char folder[KIV_PATH_MAX] = "";
    ASSERT_NE(support, 0);
    ASSERT_EQ(path_toabsolutesystempath(support, "", folder), 0);
    // Writes the smallest bundle the report can read, at a place relative to the support folder. A
    // null factory leaves the key out altogether, which has to be reported just as "no" is.
    auto bundle = [&](const std::string &where, const char *factory) {
        std::filesystem::path info =
            std::filesystem::path(folder) / where / "Contents" / "Info.plist";
        std::filesystem::create_directories(info.parent_path());
        std::ofstream out(info);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>CFBundleExecutable</key><string>x</string>\n"
               "<key>OQZObjectProperties</key><dict>\n";
        if (factory)
            out << "<key>oqzfactoryexternal</key><string>" << factory << "</string>\n";
        out << "</dict>\n</dict>\n</plist>\n";
    };
    // Everything the test creates lies under this folder, so a single removal at the end clears
    // the support folder again.
    std::filesystem::path root = std::filesystem::path(folder) / "kivobj-externals";
    bundle("kivobj-externals/kivobj.shipped.kvo", "yes");
    bundle("kivobj-externals/kivobj.own.kvo", nullptr);
    // One level further down, to show that the report descends into folders.
    bundle("kivobj-externals/deeper/kivobj.other.kvo", "no");
    // Its name also holds "kivobj.", so a report that took plain files for externals would pass
    // the filter below and fail the comparison.
    std::ofstream(root / "kivobj.notes.txt") << "not an external";

    ConsoleCapture console;
    typedmess(kiv(), gensym("reportnonfactoryexternals"), 0, nullptr);
    // The support folder may hold other externals, so only lines with the test's own prefix count.
    // The folder "kivobj-externals" has a hyphen there and does not match by itself.
    std::vector<std::string> mine;
    for (const std::string &t : console.texts())
        if (t.find("kivobj.") != std::string::npos)
            mine.push_back(t);
    // The order in which folders are walked is not fixed, so the lines are sorted before
    // comparing.
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(mine, (std::vector<std::string>{"kivobj.other.kvo: non-factory external",
                                              "kivobj.own.kvo: non-factory external"}));
    std::filesystem::remove_all(root);
}
