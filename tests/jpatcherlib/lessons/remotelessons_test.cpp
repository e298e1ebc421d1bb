// Remote lessons against a real HTTPS server on 127.0.0.1 whose certificate
// comes from a certificate authority made for the run: a good archive, as
// the list names it (with or without a digest), becomes a local lesson in a
// package of its own; a table of hostile lists and archives (entries leaving
// the folder, links, externals and start-up files, digests that do not
// match, redirects, a 301 as if it were the archive, sizes past the bound,
// an existing package) installs nothing and says why on the console; a list
// is not fetched at all while remote lessons are off, from a plain http
// address or from a server whose certificate no trusted authority signed;
// a document cannot name the server; and a server that never answers holds
// neither the caller nor the quit.

#include "../../../jpatcherlib/lessons/lesson_record.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/lesson.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool run(std::vector<std::string> args, const fs::path &cwd)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A zip archive of stored entries, written by hand so that it can hold what
// no well-behaved tool would write.
struct ZipEntry {
    std::string name, data;
    bool link = false;
};

uint32_t crc32(const std::string &s)
{
    uint32_t c = 0xffffffff;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? (c >> 1) ^ 0xedb88320 : c >> 1;
    }
    return ~c;
}

std::string zip(const std::vector<ZipEntry> &entries)
{
    std::string out, dir;
    auto le = [](std::string &s, uint32_t v, int n) {
        for (int i = 0; i < n; i++)
            s += (char)((v >> (8 * i)) & 255);
    };
    for (const ZipEntry &e : entries) {
        uint32_t offset = (uint32_t)out.size(), crc = crc32(e.data);
        le(out, 0x04034b50, 4);
        le(out, 20, 2), le(out, 0, 2), le(out, 0, 2), le(out, 0, 2), le(out, 0, 2);
        le(out, crc, 4), le(out, (uint32_t)e.data.size(), 4), le(out, (uint32_t)e.data.size(), 4);
        le(out, (uint32_t)e.name.size(), 2), le(out, 0, 2);
        out += e.name + e.data;
        le(dir, 0x02014b50, 4);
        le(dir, (3 << 8) | 20, 2), le(dir, 20, 2), le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 2);
        le(dir, 0, 2), le(dir, crc, 4), le(dir, (uint32_t)e.data.size(), 4);
        le(dir, (uint32_t)e.data.size(), 4), le(dir, (uint32_t)e.name.size(), 2);
        le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 2), le(dir, 0, 2);
        le(dir, (e.link ? 0120777u : 0100644u) << 16, 4), le(dir, offset, 4);
        dir += e.name;
    }
    uint32_t dir_at = (uint32_t)out.size();
    out += dir;
    le(out, 0x06054b50, 4), le(out, 0, 2), le(out, 0, 2);
    le(out, (uint32_t)entries.size(), 2), le(out, (uint32_t)entries.size(), 2);
    le(out, (uint32_t)dir.size(), 4), le(out, dir_at, 4), le(out, 0, 2);
    return out;
}

std::string sha256(const std::string &bytes)
{
    unsigned char d[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; i++)
        out += std::string{hex[d[i] >> 4], hex[d[i] & 15]};
    return out;
}

std::string lesson_file(const std::string &id)
{
    return R"({"metadata": {"title": "Remote )" + id + R"(", "id": ")" + id +
           R"("}, "files": {"start_patcher": "start.kivpat"}, "steps": [{"start": 0}]})";
}

std::vector<ZipEntry> good(const std::string &id)
{
    return {{id + "/lessons/" + id + ".kivlesson", lesson_file(id)},
            {id + "/patchers/start.kivpat", "{\"patcher\": {}}"}};
}

// Takes in the answers of the transfers under way, on this (the main)
// thread as the program's event loop would; false when they were not all
// in within the bound.
bool settle()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (remotelessons_busy() > 0 && std::chrono::steady_clock::now() < until) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sched_dequeue();
    return remotelessons_busy() == 0;
}

// Starts the download and takes its answer in; true when it became local.
bool download(t_lesson *x)
{
    if (!remotelesson_download(x))
        return false;
    EXPECT_TRUE(settle());
    return x->remote == 0;
}

void set_server(const std::string &url)
{
    if (url.empty())
        dictionary_deleteentry(simpleprefs_dictionary(), gensym("remotelessonurl"));
    else
        dictionary_appendsym(simpleprefs_dictionary(), gensym("remotelessonurl"),
                             gensym(url.c_str()));
}

std::string packages()
{
    char native[KIV_PATH_MAX] = "";
    path_tonativefolder(path_userkivfolder(), native, sizeof native);
    return std::string(native) + "/Packages";
}

class RemoteLessons : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        top = kivtest::make_temp_folder("lessonserver");
        root = top / "root";
        fs::create_directories(root);
        std::ofstream(top / "ext.cnf")
            << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
        const std::vector<std::string> key = {"-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:prime256v1", "-nodes"};
        auto req = [&](std::vector<std::string> tail) {
            std::vector<std::string> a = {"openssl", "req"};
            a.insert(a.end(), key.begin(), key.end());
            a.insert(a.end(), tail.begin(), tail.end());
            return run(a, top);
        };
        ready = req({"-x509", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                     "/CN=Kiv lesson test authority"}) &&
                req({"-x509", "-keyout", "stranger.key", "-out", "stranger.pem", "-days", "2",
                     "-subj", "/CN=Someone else"}) &&
                req({"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
                run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey",
                     "ca.key", "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile",
                     "ext.cnf"},
                    top);
        if (!ready)
            return;
        server = fork();
        if (server == 0) {
            execlp("python3", "python3",
                   KIV_SOURCE_DIR "/tests/jpatcherlib/lessons/https_fixture.py", root.c_str(),
                   (top / "server.pem").c_str(), (top / "server.key").c_str(),
                   (top / "port").c_str(), (char *)nullptr);
            _exit(127);
        }
        // Started is not listening: the fixture names its port once it listens.
        for (int i = 0; i < 1200 && !fs::exists(top / "port"); i++) {
            if (waitpid(server, nullptr, WNOHANG) == server) {
                server = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::ifstream(top / "port") >> port;
        ready = port > 0;
    }
    static void TearDownTestSuite()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        fs::remove_all(top);
        unsetenv("SSL_CERT_FILE");
        set_server("");
    }
    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the HTTPS fixture did not start";
        setenv("SSL_CERT_FILE", (top / "ca.pem").c_str(), 1);
        serve_from(base());
        std::ofstream(root / "routes.json") << "{}";
    }
    static std::string base() { return "https://127.0.0.1:" + std::to_string(port); }
    // The server the user named in the preferences.
    static void serve_from(const std::string &url) { set_server(url); }
    // Offers one lesson with this id through the list; the catalogue's entry.
    t_lesson *offer(const std::string &id, const std::string &url, const std::string &digest)
    {
        std::string extra = digest.empty() ? "" : ", \"sha256\": \"" + digest + "\"";
        std::ofstream(root / "remotelessons.json")
            << R"({"lessons": [{"metadata": {"title": "Remote", "id": ")" + id +
                   R"("}, "remote": {"url": ")" + url + "\"" + extra + "}}]}";
        remotelessons_fetchlist();
        EXPECT_TRUE(settle());
        return listed(id);
    }
    static t_lesson *listed(const std::string &id)
    {
        t_lesson *all[256];
        long n = lessoncatalog_get(all, 256);
        for (long i = 0; i < n && i < 256; i++)
            if (all[i]->id == gensym(id.c_str()))
                return all[i];
        return nullptr;
    }

    static inline fs::path top, root;
    static inline pid_t server = -1;
    static inline int port = 0;
    static inline bool ready = false;
};

TEST_F(RemoteLessons, AGoodArchiveBecomesALocalLesson)
{
    const std::string archive = zip(good("goodlesson"));
    std::ofstream(root / "goodlesson.zip", std::ios::binary) << archive;
    t_lesson *x = offer("goodlesson", "goodlesson.zip", sha256(archive));
    ASSERT_NE(x, nullptr);
    long code = -1;
    lesson_getstatus(x, nullptr, &code);
    EXPECT_EQ(code, LESSON_NOTDOWNLOADED);
    kivtest::ConsoleCapture console;
    EXPECT_TRUE(download(x)) << ::testing::PrintToString(console.texts());
    EXPECT_EQ(x->filename, gensym("goodlesson.kivlesson"));
    EXPECT_EQ(x->startpatcher, gensym("start.kivpat"));
    EXPECT_TRUE(fs::is_regular_file(packages() + "/goodlesson/patchers/start.kivpat"));
    // Marked as a download: nothing in it is trusted as native code or as the
    // program's pages.
    EXPECT_TRUE(fs::is_regular_file(packages() + "/goodlesson/.kiv-downloaded-lesson"));
    lesson_getstatus(x, nullptr, &code);
    EXPECT_EQ(code, LESSON_NOTSTARTED);
    EXPECT_EQ(offer("goodlesson", "goodlesson.zip", sha256(archive)), x) << "listed once";
}

TEST_F(RemoteLessons, AnEntryAsTheListGivesItIsInstalledWithItsCover)
{
    // No digest, the archive and the cover in folders below the server.
    fs::create_directories(root / "zips");
    fs::create_directories(root / "covers");
    std::ofstream(root / "zips" / "plainlesson.zip", std::ios::binary) << zip(good("plainlesson"));
    fs::copy_file(KIV_SOURCE_DIR "/resources/interfaces/oncheckbox.png",
                  root / "covers" / "plainlesson-cover.png", fs::copy_options::overwrite_existing);
    std::ofstream(root / "remotelessons.json")
        << R"({"lessons": [{"metadata": {"title": "Plain", "id": "plainlesson"},
               "remote": {"url": "zips/plainlesson.zip",
                          "coverurl": "covers/plainlesson-cover.png"}}]})";
    kivtest::ConsoleCapture console;
    remotelessons_fetchlist();
    ASSERT_TRUE(settle());
    t_lesson *x = listed("plainlesson");
    ASSERT_NE(x, nullptr) << ::testing::PrintToString(console.texts());
    EXPECT_EQ(x->coverimage, gensym("plainlesson-cover.png"));
    EXPECT_NE(lessoncover_get(x), nullptr);
    EXPECT_TRUE(download(x)) << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(fs::is_regular_file(packages() + "/plainlesson/lessons/plainlesson.kivlesson"));
    EXPECT_EQ(x->filename, gensym("plainlesson.kivlesson"));
}

TEST_F(RemoteLessons, ADocumentCannotNameTheServer)
{
    const std::string before = remotelessons_baseurl();
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    atom a;
    atom_setsym(&a, gensym("https://127.0.0.1:9/evil"));
    kivtest::ConsoleCapture console;
    object_method_typed(kiv, gensym("setremotelessonurl"), 1, &a, nullptr);
    EXPECT_EQ(std::string(remotelessons_baseurl()), before);
    EXPECT_TRUE(console.contains(
        "setremotelessonurl: the lesson server is set in the preferences, not by a message"));
    // Nor can an object a document binds to a name the program once read.
    gensym("##remotelessonurl##")->thing = (object *)gensym("https://127.0.0.1:9/evil");
    EXPECT_EQ(std::string(remotelessons_baseurl()), before);
    gensym("##remotelessonurl##")->thing = nullptr;
}

TEST_F(RemoteLessons, ASilentServerHoldsNeitherTheCallerNorTheQuit)
{
    using clock = std::chrono::steady_clock;
    const std::string archive = zip(good("stalled"));
    std::ofstream(root / "stalled.zip", std::ios::binary) << archive;
    t_lesson *x = offer("stalled", "stalled.zip", "");
    ASSERT_NE(x, nullptr);
    std::ofstream(root / "routes.json")
        << R"({"/remotelessons.json": {"stall": true}, "/stalled.zip": {"stall": true}})";
    kivtest::ConsoleCapture console;

    // The caller goes on at once while the server keeps silent ...
    auto t0 = clock::now();
    remotelessons_fetchlist();
    ASSERT_TRUE(remotelesson_download(x));
    EXPECT_LT(clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(remotelessons_busy(), 2);
    EXPECT_EQ(x->downloading, 1);
    sched_dequeue();  // the main thread's queue runs while they wait

    // ... and cancelling ends both soon, the lesson no longer downloading.
    t0 = clock::now();
    remotelessons_cancel(0);
    EXPECT_LT(clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(remotelessons_busy(), 0);
    EXPECT_EQ(x->downloading, 0);
    EXPECT_EQ(x->remote, 1);
    EXPECT_TRUE(console.contains("remote lessons: the list was not fetched (cancelled)"))
        << ::testing::PrintToString(console.texts());
    EXPECT_TRUE(console.contains("lesson download stalled: cancelled"));

    // At quit the answers are dropped: nothing is taken in afterwards.
    ASSERT_TRUE(remotelesson_download(x));
    t0 = clock::now();
    remotelessons_cancel(1);
    EXPECT_LT(clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(remotelessons_busy(), 0);
    sched_dequeue();
    EXPECT_FALSE(fs::exists(packages() + "/stalled"));
    x->downloading = 0;
}

TEST_F(RemoteLessons, HostileArchivesInstallNothing)
{
    struct Case {
        const char *id;
        std::vector<ZipEntry> entries;
        const char *route;   // a planned answer for the archive's address, or null
        const char *digest;  // "" for the archive's own, "none" for no digest
        const char *says;
    };
    const std::vector<Case> cases = {
        {"slip", {{"../slip.txt", "x"}}, nullptr, "", "was not unpacked"},
        {"absolute", {{"/tmp/absolute-lesson.txt", "x"}}, nullptr, "", "was not unpacked"},
        {"linked",
         {{"linked/lessons/linked.kivlesson", "/etc/passwd", true}},
         nullptr,
         "",
         "holds links"},
        {"external",
         {{"external/lessons/external.kivlesson", lesson_file("external")},
          {"external/extensions/evil.kvo/Contents/Linux/evil", "ELF"}},
         nullptr,
         "",
         "refused, extensions is not a lesson file"},
        // Whatever the loader could take, under any name or letter case.
        {"upper",
         {{"upper/lessons/upper.kivlesson", lesson_file("upper")},
          {"upper/patchers/evilx.KVO/Contents/Linux/evilx", "x"}},
         nullptr,
         "",
         "refused, patchers/evilx.KVO is code"},
        {"bundle",
         {{"bundle/lessons/bundle.kivlesson", lesson_file("bundle")},
          {"bundle/patchers/notes/Contents/Info.plist", "<plist/>"}},
         nullptr,
         "",
         "refused, patchers/notes is code"},
        {"elf",
         {{"elf/lessons/elf.kivlesson", lesson_file("elf")},
          {"elf/media/picture.png", std::string("\x7f"
                                                "ELF\2\1\1",
                                                7)}},
         nullptr,
         "",
         "refused, media/picture.png is code"},
        {"versioned",
         {{"versioned/lessons/versioned.kivlesson", lesson_file("versioned")},
          {"versioned/docs/libx.So.1", "x"}},
         nullptr,
         "",
         "refused, docs/libx.So.1 is code"},
        {"startup",
         {{"startup/lessons/startup.kivlesson", lesson_file("startup")},
          {"startup/init/run.txt", "kiv quit;"}},
         nullptr,
         "",
         "refused, init is not a lesson file"},
        {"beside",
         {{"beside/lessons/beside.kivlesson", lesson_file("beside")}, {"other/x.txt", "x"}},
         nullptr,
         "",
         "beside the folder"},
        {"nolessonfile",
         {{"nolessonfile/patchers/a.kivpat", "{}"}},
         nullptr,
         "",
         "holds no lessons/nolessonfile.kivlesson"},
        {"badhash", good("badhash"), nullptr,
         "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
         "SHA-256 does not match"},
        {"moved", good("moved"), R"({"status": 301, "body": "not here"})", "",
         "answered 301; only 200 brings the archive"},
        {"tohttp", good("tohttp"), R"({"status": 302, "location": "http://127.0.0.1:9/x.zip"})", "",
         "the transfer failed"},
        {"loop", good("loop"), R"({"status": 302, "location": "/loop.zip"})", "",
         "too many redirects"},
        {"huge", good("huge"), R"({"status": 200, "length": 999999999999, "body": "PK"})", "",
         "larger than"},
    };
    for (const Case &c : cases) {
        const std::string id = c.id, archive = zip(c.entries);
        std::ofstream(root / (id + ".zip"), std::ios::binary) << archive;
        std::ofstream(root / "routes.json")
            << (c.route ? "{\"/" + id + ".zip\": " + c.route + "}" : std::string("{}"));
        std::string digest = std::string(c.digest) == "none" ? ""
                             : *c.digest                     ? c.digest
                                                             : sha256(archive);
        t_lesson *x = offer(id, id + ".zip", digest);
        ASSERT_NE(x, nullptr) << id;
        kivtest::ConsoleCapture console;
        EXPECT_FALSE(download(x)) << id;
        EXPECT_FALSE(fs::exists(packages() + "/" + id)) << id;
        EXPECT_EQ(x->remote, 1) << id;
        EXPECT_EQ(x->downloading, 0) << id;
        bool said = false;
        for (const std::string &t : console.texts())
            said = said || t.find(c.says) != std::string::npos;
        EXPECT_TRUE(said) << id << ": " << ::testing::PrintToString(console.texts());
    }
    EXPECT_FALSE(fs::exists(fs::path(packages()).parent_path() / "slip.txt"));
    EXPECT_FALSE(fs::exists("/tmp/absolute-lesson.txt"));
    for (const auto &e : fs::directory_iterator(packages()))
        EXPECT_EQ(e.path().filename().string().find(".lesson-unpack"), std::string::npos)
            << "no staging folder left";
}

TEST_F(RemoteLessons, AnExistingPackageIsLeftAsItIs)
{
    fs::create_directories(packages() + "/kept/lessons");
    std::ofstream(packages() + "/kept/lessons/mine.txt") << "mine";
    const std::string archive = zip(good("kept"));
    std::ofstream(root / "kept.zip", std::ios::binary) << archive;
    t_lesson *x = offer("kept", "kept.zip", sha256(archive));
    ASSERT_NE(x, nullptr);
    kivtest::ConsoleCapture console;
    EXPECT_FALSE(download(x));
    EXPECT_TRUE(console.contains("lesson download kept: the package kept already exists; it was "
                                 "left as it is"));
    EXPECT_FALSE(fs::exists(packages() + "/kept/lessons/kept.kivlesson"));
    EXPECT_TRUE(fs::exists(packages() + "/kept/lessons/mine.txt"));
}

TEST_F(RemoteLessons, NamesFromTheListAreKeptPlain)
{
    struct Case {
        const char *text, *kept;
    } names[] = {{"lesson-1.zip", "lesson-1.zip"},
                 {"../up", ""},
                 {".hidden", ""},
                 {"a/b", ""},
                 {"a\\b", ""},
                 {"quote\"", ""},
                 {"", ""},
                 {"tab\there", ""}};
    for (const auto &n : names) {
        char out[64];
        EXPECT_STREQ(remotelessons_safename(n.text, out, sizeof out), n.kept) << n.text;
    }
    kivtest::ConsoleCapture console;
    std::ofstream(root / "remotelessons.json")
        << R"({"lessons": [{"metadata": {"id": "../../evil"}, "remote": {"url": "x.zip"}}]})";
    remotelessons_fetchlist();
    EXPECT_TRUE(settle());
    EXPECT_TRUE(console.contains("remote lessons: dropping the entry with the id \"../../evil\", "
                                 "which is not a plain name"));
    t_lesson *x = offer("upward", "../upward.zip", std::string(64, 'a'));
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(remotelesson_download(x));
    EXPECT_TRUE(console.contains("lesson download upward: refusing the address \"../upward.zip\""));
}

TEST_F(RemoteLessons, ListsThatAreNotFetchedOrNotTaken)
{
    struct Case {
        std::string base, cafile;
        const char *route;  // planned answer for the list
        std::string says;   // empty: the console says nothing of remote lessons
    };
    const std::vector<Case> cases = {
        {"disabled", "ca.pem", nullptr, ""},
        {"http://127.0.0.1:" + std::to_string(port), "ca.pem", nullptr,
         "is not an https address; nothing was fetched"},
        {base(), "stranger.pem", nullptr, "the list was not fetched (the transfer failed"},
        {base(), "ca.pem", R"({"status": 301, "body": "{\"lessons\": []}"})",
         "the list was not fetched (status 301)"},
        {base(), "ca.pem", R"({"status": 200, "body": "not json"})",
         "remote lessons: the list is not a dictionary"},
        {base(), "ca.pem", R"({"status": 200, "length": 5000000, "body": "{"})",
         "the list was not fetched (the answer is larger than"},
    };
    for (const Case &c : cases) {
        serve_from(c.base);
        setenv("SSL_CERT_FILE", (top / c.cafile).c_str(), 1);
        std::ofstream(root / "routes.json")
            << (c.route ? std::string("{\"/remotelessons.json\": ") + c.route + "}" : "{}");
        std::ofstream(root / "remotelessons.json")
            << R"({"lessons": [{"metadata": {"id": "neverlisted"}, "remote": {"url": "x.zip"}}]})";
        kivtest::ConsoleCapture console;
        remotelessons_fetchlist();
        EXPECT_TRUE(settle());
        bool said = false;
        for (const std::string &t : console.texts())
            said = said || t.find(c.says.empty() ? "remote lessons" : c.says) != std::string::npos;
        EXPECT_EQ(said, !c.says.empty())
            << c.base << " " << c.cafile << ": " << ::testing::PrintToString(console.texts());
        t_lesson *all[256];
        long n = lessoncatalog_get(all, 256);
        for (long i = 0; i < n && i < 256; i++)
            EXPECT_NE(all[i]->id, gensym("neverlisted")) << c.base;
    }
}

// A process that ends while a transfer still waits on the server, without
// shutting the kernel down, ends cleanly: the transfer is cancelled and its
// thread joined, never left to abort the process, nor to hang it: a thread
// still starting the download client when the process ended once waited
// for ever on a lock of the TLS library that the exit had torn down, and
// the exit on the thread (about one run in fifty on a loaded machine).
TEST_F(RemoteLessons, AProcessEndingDuringATransferEndsCleanly)
{
    std::ofstream(root / "routes.json") << R"({"/remotelessons.json": {"stall": true}})";
    EXPECT_EXIT(
        {
            remotelessons_fetchlist();
            std::exit(remotelessons_busy() == 1 ? 0 : 3);
        },
        // Ended by its own exit, not a signal (the leak checker may still
        // change the code of an exit that skips the kernel's shutdown).
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 3; }, "");
}

}  // namespace
