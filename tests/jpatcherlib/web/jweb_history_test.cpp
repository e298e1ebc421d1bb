// A box's browsing history: the back and forward stack as pages are visited
// and stepped through, repeated visits, the address normalisation, the
// listing, and history files written and read back newest first without
// becoming places to go back to; names that would leave the history folder
// are refused.

#include "jpatcherlib/web/web_support.h"
#include "support/console_capture.h"

#include "kiv/jweb.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the history functions directly on a state of their own, with no box or page behind them.
// A state keeps two lists: `history`, the entries with title and visit count, and `stack`, the
// addresses that back and forward step through, both with the newest at index 0. A visit goes into
// both, while reading a file fills only the first. stack_of() copies the addresses out for
// comparison and takes a null stack as empty. The file tests use a folder under XDG_DATA_HOME,
// which must be set before they run.
std::vector<std::string> stack_of(const t_jweb_historystate &h)
{
    std::vector<std::string> out;
    for (long i = 0; h.stack && i < linklist_getsize(h.stack); ++i)
        out.push_back(((symbol *)linklist_getindex(h.stack, i))->name);
    return out;
}

// Starts from a zeroed state and frees it at the end of the scope, also when a failed ASSERT
// leaves the test early. Visits made through it have the title "t", which the listing test expects
// to see.
struct History {
    t_jweb_historystate h{};
    ~History() { jweb_historystate_free(&h); }
    // A page becoming current, as the box reports it.
    void visit(const char *url) { jweb_historystate_add(&h, url, gensym("t")); }
};

TEST(WebHistory, BackThenANewPageDropsTheForwardPart)
{
    History w;
    w.visit("http://a.org/1");
    w.visit("http://a.org/2");
    w.visit("http://a.org/3");
    // The box loads the address it stepped to; that load keeps the stack.
    const auto loaded = [&w](symbol *to) {
        // A failure here returns from the lambda only; the test itself goes on.
        ASSERT_NE(to, nullptr);
        // With `record` at 0 the next add counts as arriving at an address already on the stack,
        // so the pages ahead are kept. The test never sets it back, yet the later visit to page 4
        // is recorded as a new page.
        w.h.record = 0;
        w.visit(to->name);
    };
    loaded(jweb_historystate_back(&w.h));
    loaded(jweb_historystate_back(&w.h));
    char can = 0;
    jweb_historystate_canback(&w.h, &can);
    EXPECT_FALSE(can);
    // A step refused at the oldest page must not move the position: the forward step below still
    // lands on page 2.
    EXPECT_EQ(jweb_historystate_back(&w.h), nullptr);
    jweb_historystate_canforward(&w.h, &can);
    EXPECT_TRUE(can);
    ASSERT_EQ(std::string(jweb_historystate_forward(&w.h)->name), "http://a.org/2");
    w.h.record = 0;
    w.visit("http://a.org/2");
    loaded(jweb_historystate_back(&w.h));
    // The position is page 1 again, with 2 and 3 ahead of it. The new page drops both, which
    // leaves 4 and 1.
    w.visit("http://a.org/4");
    EXPECT_EQ(stack_of(w.h), (std::vector<std::string>{"http://a.org/4", "http://a.org/1"}));
    EXPECT_EQ(jweb_historystate_forward(&w.h), nullptr);

    // A caller that only steps back, twice, and then visits a new page.
    History c;
    // No load is reported between these steps, so back has to move the position by itself: from C
    // to B, then to A. D then replaces B and C.
    for (const char *url : {"http://a.example/A", "http://a.example/B", "http://a.example/C"})
        c.visit(url);
    EXPECT_STREQ(jweb_historystate_back(&c.h)->name, "http://a.example/B");
    EXPECT_STREQ(jweb_historystate_back(&c.h)->name, "http://a.example/A");
    c.visit("http://a.example/D");
    EXPECT_EQ(stack_of(c.h),
              (std::vector<std::string>{"http://a.example/D", "http://a.example/A"}));
    jweb_historystate_canforward(&c.h, &can);
    EXPECT_FALSE(can);
}

TEST(WebHistory, RepeatVisitsAndAddressForms)
{
    History w;
    t_jweb_history *first = jweb_historystate_add(&w.h, "http://x.org", gensym("X"));
    ASSERT_NE(first, nullptr);
    // A bare host gets a closing slash, so both spellings of the address find the same entry.
    EXPECT_EQ(std::string(first->url->name), "http://x.org/");
    EXPECT_EQ(first->views, 1);
    // Already first: nothing changes, not even the count.
    EXPECT_EQ(jweb_historystate_add(&w.h, "http://x.org/", gensym("other")), first);
    EXPECT_EQ(first->views, 1);
    EXPECT_EQ(std::string(first->title->name), "X");
    // Puts another entry in front, so that the next visit to the first address finds it in second
    // place.
    jweb_historystate_add(&w.h, "http://x.org/a/b", gensym("B"));
    EXPECT_EQ(std::string(((t_jweb_history *)linklist_getindex(w.h.history, 0))->url->name),
              "http://x.org/a/b");
    // Further down: moved to the front and counted.
    EXPECT_EQ(jweb_historystate_add(&w.h, "http://x.org/", gensym("X2")), first);
    EXPECT_EQ(first->views, 2);
    EXPECT_EQ(linklist_getindex(w.h.history, 0), first);
    // An empty address still makes an entry, under "/".
    EXPECT_EQ(std::string(jweb_historystate_add(&w.h, "", gensym(""))->url->name), "/");
}

TEST(WebHistory, ListsEntriesThenDone)
{
    History empty;
    webtest::Wired none;
    // Without entries nothing is sent, not even the closing "done".
    jweb_historystate_get(&empty.h, none.out());
    EXPECT_TRUE(none.messages.empty());

    History w;
    w.visit("http://a.org/1");
    w.visit("http://a.org/2");
    webtest::Wired wired;
    jweb_historystate_get(&w.h, wired.out());
    ASSERT_EQ(wired.messages.size(), 3u);
    // Matches only the start of the line, up to the view count of 1; what follows the count is not
    // compared.
    EXPECT_EQ(wired.messages[0].rfind("history 'http://a.org/2' 't' 1 ", 0), 0u);
    EXPECT_EQ(wired.messages[2], "history 'done'");
}

// An empty name gives the folder itself, which is how the tests create it.
std::string folder_file(const char *name)
{
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Orvane/" + name;
}

TEST(WebHistory, FilesRoundTripNewestFirstWithoutTouchingTheStack)
{
    std::filesystem::create_directories(folder_file(""));
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        std::ofstream f(folder_file("mine.xml"));
        f << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<jweb_history>\n"
             "<history_entry url=\"http://old.org/\" title=\"Old\" views=\"3\" "
             "last_access=\"100\"/>\n"
             "<history_entry url=\"http://new.org/\" title=\"New &amp; shiny\" views=\"5\" "
             "last_access=\"300\"/>\n"
             "<history_entry url=\"http://mid.org/\" title=\"Mid\"/>\n"
             "</jweb_history>\n";
    }
    History w;
    w.visit("http://current.org/page");
    atom name;
    atom_setsym(&name, gensym("mine.xml"));
    ASSERT_EQ(jweb_historystate_read(&w.h, nullptr, 1, &name), 0);
    std::vector<std::string> order;
    for (long i = 0; i < linklist_getsize(w.h.history); ++i) {
        t_jweb_history *e = (t_jweb_history *)linklist_getindex(w.h.history, i);
        order.push_back(std::string(e->url->name) + " " + std::to_string(e->views) + " " +
                        e->title->name);
    }
    // The entry without a count or time keeps those of the one before it;
    // the page visited now is the newest.
    EXPECT_EQ(order[0].rfind("http://current.org/page 1", 0), 0u);
    // Mid takes over 5 views and the time 300 from New, so the two tie, and Mid, read later, comes
    // first. Old, at 100, is last.
    EXPECT_EQ(std::vector<std::string>(order.begin() + 1, order.end()),
              (std::vector<std::string>{"http://mid.org/ 5 Mid", "http://new.org/ 5 New & shiny",
                                        "http://old.org/ 3 Old"}));
    EXPECT_EQ(stack_of(w.h), std::vector<std::string>{"http://current.org/page"});

    atom doc;
    // This name stands for a file called otherwise: the text is found below in
    // jweb_documentation_history.xml.
    atom_setsym(&doc, gensym("_documentation"));
    ASSERT_EQ(jweb_historystate_write(&w.h, nullptr, 1, &doc), 0);
    History again;
    ASSERT_EQ(jweb_historystate_read(&again.h, nullptr, 1, &doc), 0);
    // The visited page and the three entries read from mine.xml were all written.
    ASSERT_EQ(linklist_getsize(again.h.history), 4);
    t_jweb_history *top = (t_jweb_history *)linklist_getindex(again.h.history, 0);
    EXPECT_EQ(std::string(top->url->name), "http://current.org/page");
    std::ifstream written(folder_file("jweb_documentation_history.xml"));
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_NE(text.str().find("<jweb_history>"), std::string::npos);
    // The title was held with a plain "&", so writing has to escape it again.
    EXPECT_NE(text.str().find("title=\"New &amp; shiny\""), std::string::npos) << text.str();
}

TEST(WebHistory, NamesThatLeaveTheFolderAndOtherFilesAreRefused)
{
    History w;
    w.visit("http://a.org/1");
    struct Case {
        const char *name;
        const char *line;
    } cases[] = {{"../escape.xml", "history file name '../escape.xml' may not name a folder"},
                 {"/tmp/x.xml", "history file name '/tmp/x.xml' may not name a folder"},
                 {"..", "history file name '..' may not name a folder"}};
    // The last name has no slash in it and is refused all the same.
    for (const Case &c : cases) {
        kivtest::ConsoleCapture console;
        atom a;
        atom_setsym(&a, gensym(c.name));
        EXPECT_NE(jweb_historystate_write(&w.h, nullptr, 1, &a), 0);
        EXPECT_TRUE(console.contains(c.line)) << c.name;
    }
    {
        // Made here too, so this test does not depend on another having run first.
        std::filesystem::create_directories(folder_file(""));
        std::ofstream f(folder_file("notes.xml"));
        f << "<?xml version=\"1.0\"?><notes/>";
    }
    kivtest::ConsoleCapture console;
    atom a;
    atom_setsym(&a, gensym("notes.xml"));
    // The file is well-formed XML, but its root element is not jweb_history, so the read fails.
    EXPECT_NE(jweb_historystate_read(&w.h, nullptr, 1, &a), 0);
    EXPECT_TRUE(console.contains("not a jweb_history file"));
    atom_setsym(&a, gensym("missing.xml"));
    EXPECT_NE(jweb_historystate_read(&w.h, nullptr, 1, &a), 0);
    EXPECT_TRUE(console.contains("could not find specified history file"));
}

}  // namespace
