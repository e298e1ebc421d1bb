// Documents that open documents, and a document that starts the remote-object
// server, opened by the real program headless from a downloads folder: a
// document that asks for itself, or for one that asked for it, opens once; a
// chain of distinct documents stops at the nesting bound with a console line;
// the server is not started without the user's consent. Every run must end
// normally (exit 0, which under the sanitizers also means no leak).

#include "support/downloaded_home.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kivtest::ProgramRun;
namespace fs = std::filesystem;

namespace {

// A fresh home with a downloads folder; documents are written into it.
struct Downloads : kivtest::DownloadedHome {
    Downloads() : DownloadedHome("opens-") { fs::create_directories(top / "run"); }
    fs::path write(const std::string &name, const std::string &text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
    std::string environment() const
    {
        return DownloadedHome::environment() + " XDG_RUNTIME_DIR='" + (top / "run").string() + "'";
    }
    // The program on the documents, in order; the last one should quit.
    ProgramRun open(const std::vector<std::string> &documents)
    {
        std::string args = "--headless";
        for (const std::string &d : documents)
            args += " '" + (folder / d).string() + "'";
        // A run that loops instead of ending fails the test, not the suite.
        return kivtest::runUntilSignal(args, 0, environment(), KIV_PROGRAM_PATH, 100);
    }
};

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

// The end of what a run printed, where a crash or a refusal shows.
std::string tail(const ProgramRun &run)
{
    return run.out.size() > 3000 ? run.out.substr(run.out.size() - 3000) : run.out;
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// The line "kiv test2floats N 0" prints: each document prints its number.
std::string mark(int n) { return "f1=" + std::to_string(n) + ".000000, f2=0.000000\n"; }

// A patcher whose loadbang sends `text` into a message box, and the message
// box's first message into a "pcontrol".
std::string loadbang_patcher(const std::string &text)
{
    auto box = [](const char *id, const char *cls, const std::string &t) {
        return "{\"box\": {\"kivclass\": \"" + std::string(cls) + "\", \"id\": \"" + id +
               "\", \"text\": \"" + t + "\", \"patching_rect\": [0.0, 0.0, 50.0, 22.0]}}";
    };
    auto line = [](const char *from, const char *to) {
        return "{\"patchline\": {\"source\": [\"" + std::string(from) +
               "\", 0], \"destination\": [\"" + to + "\", 0]}}";
    };
    return "{\"patcher\": {\"boxes\": [" + box("lb", "newobj", "loadbang") + ", " +
           box("msg", "message", text) + ", " + box("pc", "newobj", "pcontrol") +
           "], \"lines\": [" + line("lb", "msg") + ", " + line("msg", "pc") + "]}}";
}

}  // namespace

// Each case is a set of documents (name, text), the first of which the user
// opens; each document prints its number when it opens, and must open once
// however often and however roundabout it is asked for.
TEST(HostileOpens, DocumentsThatOpenDocumentsOpenEachOnce)
{
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> documents;
    };
    const Case cases[] = {
        {"a text document opening itself",
         {{"t.txt", "kiv test2floats 1 0;\nkiv openfile x t.txt 0;\n"}}},
        {"a text document opening itself through open",
         {{"t.txt", "kiv test2floats 1 0;\nkiv open t.txt;\n"}}},
        {"a text document opening itself to the front",
         {{"t.txt", "kiv test2floats 1 0;\nkiv openfilefront x t.txt 0;\n"}}},
        {"a text document asking for another three times",
         {{"a.txt", "kiv test2floats 1 0;\nkiv open b.txt;\nkiv open b.txt;\nkiv open b.txt;\n"},
          {"b.txt", "kiv test2floats 2 0;\n"}}},
        {"two text documents opening each other",
         {{"a.txt", "kiv test2floats 1 0;\nkiv openfile a b.txt 0;\n"},
          {"b.txt", "kiv test2floats 2 0;\nkiv openfile b a.txt 0;\n"}}},
        {"a patcher opening itself from its loadbang",
         {{"self.kivpat", loadbang_patcher("; kiv test2floats 1 0; kiv openfile x self.kivpat")}}},
        {"a patcher opening itself through open",
         {{"self.kivpat", loadbang_patcher("; kiv test2floats 1 0; kiv open self.kivpat")}}},
        {"two patchers opening each other",
         {{"a.kivpat", loadbang_patcher("; kiv test2floats 1 0; kiv open b.kivpat")},
          {"b.kivpat", loadbang_patcher("; kiv test2floats 2 0; kiv openfile b a.kivpat")}}},
        // The "pcontrol" loads later, from the low-priority queue; the
        // second load, queued after the first, quits.
        {"a patcher loading itself through pcontrol",
         {{"self.kivpat", loadbang_patcher("load self.kivpat; kiv test2floats 1 0")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Downloads d;
        for (const auto &[name, text] : c.documents)
            d.write(name, text);
        d.write("quit.txt", "kiv quit;\n");
        ProgramRun run = d.open({c.documents[0].first, "quit.txt"});
        EXPECT_TRUE(ended_cleanly(run)) << tail(run);
        for (size_t k = 1; k <= c.documents.size(); k++)
            EXPECT_EQ(count(run.out, mark((int)k)), 1u) << tail(run);
    }
}

// A chain of distinct documents, each opening the next as it opens: the
// first is the user's, the ones it leads to open up to the bound, the rest
// are refused with a console line.
TEST(HostileOpens, AChainOfDocumentsStopsAtTheNestingBound)
{
    const int length = 400, bound = 300;
    struct Case {
        const char *suffix;
        std::function<std::string(int, const std::string &)> document;
    };
    const Case cases[] = {
        {".txt",
         [](int k, const std::string &next) {
             return "kiv test2floats " + std::to_string(k) + " 0;\nkiv openfile n" +
                    std::to_string(k) + " " + next + " 0;\n";
         }},
        {".kivpat",
         [](int k, const std::string &next) {
             return loadbang_patcher("; kiv test2floats " + std::to_string(k) + " 0; kiv open " +
                                     next);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        Downloads d;
        auto name = [&](int k) { return "d" + std::to_string(k) + c.suffix; };
        for (int k = 1; k <= length; k++)
            d.write(name(k), c.document(k, name(k + 1)));
        d.write("quit.txt", "kiv quit;\n");
        ProgramRun run = d.open({name(1), "quit.txt"});
        EXPECT_TRUE(ended_cleanly(run)) << tail(run);
        const int last = 1 + bound;
        EXPECT_EQ(count(run.out, mark(last)), 1u);
        EXPECT_EQ(count(run.out, mark(last + 1)), 0u);
        EXPECT_EQ(count(run.out, "f1="), (size_t)last);
        EXPECT_NE(run.out.find(name(last + 1) +
                               ": not opened: documents that open documents nest at most 300 "
                               "deep"),
                  std::string::npos)
            << tail(run);
    }
}

namespace {

// A port nothing listens on now.
int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    if (bind(s, (sockaddr *)&a, sizeof a) == 0 && getsockname(s, (sockaddr *)&a, &size) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

bool accepts_connections(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = connect(s, (sockaddr *)&a, sizeof a) == 0;
    close(s);
    return connected;
}

bool accepts_connections(const fs::path &socket_file)
{
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s", socket_file.c_str());
    bool connected = connect(s, (sockaddr *)&a, sizeof a) == 0;
    close(s);
    return connected;
}

// Runs the program until it prints `marker`, calls `check` while it runs,
// then ends it with SIGTERM and collects the rest of what it printed.
ProgramRun run_until_marker(const std::string &args, const std::string &environment,
                            const std::string &marker, const std::function<void()> &check)
{
    return kivtest::runWatched(args, environment, KIV_PROGRAM_PATH, 100,
                               [&](pid_t pid, const std::string &out) {
                                   if (out.find(marker) == std::string::npos)
                                       return false;
                                   check();
                                   kill(pid, SIGTERM);
                                   return true;
                               });
}

}  // namespace

// A text document asks for the server, on a port or on the program's own
// local socket; the next document has "pcontrol" load a document that prints
// a mark: that load is queued after the server's start, so when the mark
// shows the server would be listening.
TEST(HostileOpens, ADocumentDoesNotStartTheRemoteServer)
{
    const int port = free_port();
    ASSERT_GT(port, 0);
    struct Case {
        std::string ask;
        std::function<bool(const Downloads &)> listening;
    };
    const Case cases[] = {
        {"startkivserver " + std::to_string(port),
         [&](const Downloads &) { return accepts_connections(port); }},
        {"startkivserver",
         [](const Downloads &d) {
             return accepts_connections(
                 d.top / "run" / ("com.orvane." + std::to_string(geteuid())) / "kft64_701_LS");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ask);
        Downloads d;
        d.write("server.txt", "kiv " + c.ask + ";\n");
        d.write("then.kivpat", loadbang_patcher("load mark.txt"));
        d.write("mark.txt", "kiv test2floats 7 0;\n");
        bool listening = true;
        std::string args = "--headless '" + (d.folder / "server.txt").string() + "' '" +
                           (d.folder / "then.kivpat").string() + "'";
        ProgramRun run =
            run_until_marker(args, d.environment(), mark(7), [&] { listening = c.listening(d); });
        ASSERT_TRUE(ended_cleanly(run)) << run.out;
        EXPECT_NE(run.out.find(mark(7)), std::string::npos) << run.out;
        EXPECT_FALSE(listening);
        EXPECT_NE(run.out.find("startkivserver: not started: a document asked for the "
                               "remote-object server and the user did not allow it"),
                  std::string::npos)
            << run.out;
    }
}
