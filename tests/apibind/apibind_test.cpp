// The API binding into the externals' stub library. The name table is pinned
// (groups, counts, order, the run-only program's rows) and checked against
// what libkiv.so defines; the binding is run by the real program in an
// install tree of its own, with recording stand-ins for the stub; the stub's
// forwarding functions reach the kernel once bound and answer 0 before; an
// external built against the stub alone answers a message from a patcher.

#include "kiv/atom.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/needed_libraries.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kivtest::ProgramRun;

namespace {

struct Row {
    int group;
    std::string name, builds, status;
};

const std::vector<Row> kRows = {
#define API_NAME(group, name, builds, status) {group, #name, #builds, #status},
#include "apibind/apinames.inc"
};

struct Group {
    int number;
    std::string subject;
};

const std::vector<Group> kGroups = {
#define API_GROUP(number, subject) {number, #subject},
#include "apibind/apinames.inc"
};

// The rows one program hands over: "MAIN" for Kiv, "RUNTIME" for the run-only
// program.
std::vector<Row> rows_of(const std::string &build)
{
    std::vector<Row> out;
    for (const Row &r : kRows)
        if (r.builds == "BOTH" || r.builds == build)
            out.push_back(r);
    return out;
}

std::vector<std::string> names_of(const std::vector<Row> &rows)
{
    std::vector<std::string> out;
    for (const Row &r : rows)
        out.push_back(r.name);
    return out;
}

// Whether libkiv.so itself defines the name (not a library it links).
bool kernel_defines(const std::string &name)
{
    static void *lib = dlopen(KIV_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    static const fs::path own = fs::canonical(KIV_LIBRARY_PATH);
    void *f = lib ? dlsym(lib, name.c_str()) : nullptr;
    Dl_info info;
    return f && dladdr(f, &info) && info.dli_fname && fs::canonical(info.dli_fname) == own;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::vector<std::string> read_lines(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return lines_of(text.str());
}

long count_of(const std::string &text, const std::string &part)
{
    long n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

// What a recording stand-in writes when every name Kiv has is handed to it.
std::vector<std::string> full_record(const fs::path &executable)
{
    std::vector<std::string> out = {"load " + executable.string(), "abi_set 1"};
    for (const Row &r : rows_of("MAIN"))
        if (r.status == "HAVE")
            out.push_back("fset " + r.name + " exported");
        else if (r.status == "LIBC")  // the kernel's own function, not the C library's
            out.push_back("fset " + r.name + " other");
    out.push_back("unload");
    return out;
}

// A record without what the stand-in found of each name among the process's
// own: a host that loaded the kernel for itself alone shows none of them.
std::vector<std::string> unlabelled(std::vector<std::string> record)
{
    for (std::string &line : record)
        if (line.rfind("fset ", 0) == 0)
            line.erase(line.rfind(' '));
    return record;
}

// The index of the first line where two records differ, for a readable failure.
std::string first_difference(const std::vector<std::string> &got,
                             const std::vector<std::string> &want)
{
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        i++;
    if (i == got.size() && i == want.size())
        return "";
    return "line " + std::to_string(i) + ": got '" + (i < got.size() ? got[i] : "(end)") +
           "', want '" + (i < want.size() ? want[i] : "(end)") + "'";
}

// An install tree of its own beside the build tree (hard links to the program
// and the kernel), so the binding finds what the test places in lib/kiv.
struct InstallTree {
    fs::path root, record;
    bool ok = false;

    explicit InstallTree(const std::string &name)
    {
        const fs::path program(KIV_PROGRAM_PATH), library(KIV_LIBRARY_PATH);
        root = program.parent_path().parent_path() /
               ("apibind-" + name + "-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "lib");
        std::error_code ec;
        fs::create_hard_link(program, root / "bin" / "kiv", ec);
        if (!ec)
            fs::create_hard_link(library, root / "lib" / library.filename(), ec);
        ok = !ec;
        root = fs::canonical(root);
        const char *tmp = getenv("TMPDIR");
        record = fs::path(tmp ? tmp : "/tmp") / ("record-" + name + ".txt");
    }
    ~InstallTree() { fs::remove_all(root); }

    fs::path program_folder() const { return root / "lib" / "kiv"; }

    // The program started headless on a patcher that loads an external (the
    // binding is made before the first external's load), then quits; or,
    // without one, told to quit at once. The record its stub stand-in wrote.
    ProgramRun run(bool external = true)
    {
        fs::remove(record);
        const char *tmp = getenv("TMPDIR");
        fs::path document = fs::path(tmp ? tmp : "/tmp") / "quit.txt";
        std::ofstream(document) << "kiv quit;\n";
        if (external) {
            const fs::path externals = root / "share" / "kiv" / "externals";
            fs::create_directories(externals);
            fs::copy(fs::path(KIV_TEST_EXTERNALS) / "ldtest_entry.kvo",
                     externals / "ldtest_entry.kvo",
                     fs::copy_options::recursive | fs::copy_options::skip_existing);
            document = fs::path(tmp ? tmp : "/tmp") / "external-then-quit.kivpat";
            std::ofstream(document)
                << R"({"patcher":{"fileversion":1,"boxes":[)"
                   R"({"box":{"kivclass":"newobj","id":"obj-1","text":"ldtest_entry"}},)"
                   R"({"box":{"kivclass":"newobj","id":"obj-2","text":"loadbang"}},)"
                   R"({"box":{"kivclass":"message","id":"obj-3","text":"; kiv quit"}}],"lines":[)"
                   R"({"patchline":{"source":["obj-2",0],"destination":["obj-3",0]}}]}})";
        }
        return kivtest::runUntilSignal("--headless '" + document.string() + "'", 0,
                                       "KIVAPI_RECORD='" + record.string() + "'",
                                       (root / "bin" / "kiv").string(), 120);
    }
    // A plain host that loads the tree's kernel, starts it and shuts it down.
    ProgramRun host()
    {
        fs::remove(record);
        const fs::path library = root / "lib" / fs::path(KIV_LIBRARY_PATH).filename();
        return kivtest::runCommand("env KIVAPI_RECORD='" + record.string() + "' '" +
                                   KIV_DLOPEN_HOST_PATH + "' '" + library.string() + "'");
    }
    std::vector<std::string> recorded() const { return read_lines(record); }
};

// Places a stub library as folder/KivAPI.framework/Contents/Linux/KivAPI, every
// step writable by its owner only; gives the executable's path.
fs::path place_framework(const fs::path &folder, const fs::path &stub)
{
    fs::path linux_dir = folder / "KivAPI.framework" / "Contents" / "Linux";
    fs::create_directories(linux_dir);
    for (fs::path p = linux_dir; p != folder.parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms(0755));
    fs::path executable = linux_dir / "KivAPI";
    fs::copy_file(stub, executable, fs::copy_options::overwrite_existing);
    fs::permissions(executable, fs::perms(0755));
    return executable;
}

bool ended_cleanly(const ProgramRun &run)
{
    return WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0;
}

long have_count()
{
    long n = 0;
    for (const Row &r : rows_of("MAIN"))
        n += r.status == "HAVE";
    return n;
}

}  // namespace

// The groups, their subjects and sizes, and the order of the names are the
// protocol the stub library is built against.
TEST(ApiNames, GroupsCountsAndOrderArePinned)
{
    const std::vector<std::pair<std::string, size_t>> kExpected = {{"basic", 74},
                                                                   {"scheduler", 58},
                                                                   {"binbuf", 57},
                                                                   {"loading", 50},
                                                                   {"patcher", 28},
                                                                   {"windows", 6},
                                                                   {"path", 61},
                                                                   {"timeqtimage", 33},
                                                                   {"systhread", 46},
                                                                   {"linklist", 49},
                                                                   {"sysmenu", 37},
                                                                   {"obex", 80},
                                                                   {"attribute", 85},
                                                                   {"systhread", 42},
                                                                   {"bitwrap", 10},
                                                                   {"timeline", 2},
                                                                   {"plugins", 24},
                                                                   {"menus", 21},
                                                                   {"obex_utils", 101},
                                                                   {"xmltree", 91},
                                                                   {"miscdict", 188},
                                                                   {"jpatcherlib1", 146},
                                                                   {"jpatcherlib2", 61},
                                                                   {"jgraphics", 171},
                                                                   {"jpatcherlib_misc1", 130},
                                                                   {"jdataview", 104},
                                                                   {"itm", 63},
                                                                   {"parameter", 74},
                                                                   {"usergesture", 3},
                                                                   {"obsolete", 2},
                                                                   {"addmissing", 33},
                                                                   {"eventcontext", 5}};
    ASSERT_EQ(kGroups.size(), 32u);
    const std::vector<Row> main = rows_of("MAIN");
    for (size_t g = 0; g < kGroups.size(); g++) {
        EXPECT_EQ(kGroups[g].number, (int)g + 1);
        EXPECT_EQ(kGroups[g].subject, kExpected[g].first) << "group " << g + 1;
        size_t n = std::count_if(main.begin(), main.end(),
                                 [&](const Row &r) { return r.group == (int)g + 1; });
        EXPECT_EQ(n, kExpected[g].second) << "group " << g + 1;
    }
    EXPECT_EQ(main.size(), 1935u);
    EXPECT_TRUE(std::is_sorted(kRows.begin(), kRows.end(),
                               [](const Row &a, const Row &b) { return a.group < b.group; }));
    std::set<std::string> unique;
    for (const Row &r : kRows)
        EXPECT_TRUE(unique.insert(r.name).second) << "twice: " << r.name;

    // Names are the kernel's own spelling; the longest sets the setter buffer.
    auto longest = std::max_element(kRows.begin(), kRows.end(), [](const Row &a, const Row &b) {
        return a.name.size() < b.name.size();
    });
    EXPECT_EQ(longest->name, "jgraphics_system_canantialiastexttotransparentbg");
    EXPECT_EQ(longest->name.size(), 48u);
    for (const char *name : {"OptionKeyDown", "qd_SetOpJColor", "jpopupmenu_addseperator"})
        EXPECT_EQ(unique.count(name), 1u) << name;
    EXPECT_EQ(main.front().name, "outlet_int");
    EXPECT_EQ(main.back().name, "docfile_write");
}

// The names handed over although the program of the old platform did not
// export them are all in the table.
TEST(ApiNames, TheNamesHandedOverByNameOnlyStandInTheTable)
{
    const std::vector<std::string> names = names_of(rows_of("MAIN"));
    for (const char *name : {"getbytes16",
                             "freebytes16",
                             "collective_load",
                             "fontinfo_reconvert",
                             "fontpanel_clientwindow_initclass",
                             "wind_noworrymove",
                             "path_listcount",
                             "path_makefromsymbol",
                             "locatefile_pathlist",
                             "pathname_fromfsref",
                             "spawn_new",
                             "spawn_kill",
                             "fileformat_ispackage",
                             "fileformat_ispkg",
                             "atom_equal",
                             "fileusage_addfiletype",
                             "wind_clean",
                             "path_addsearchpath",
                             "plug_setoptions",
                             "sysmenu_cmdid_check",
                             "sysmenu_cmdid_getcheck",
                             "sysmenu_cmdid_settext",
                             "sysmenu_setcmd",
                             "sysmenu_getreference",
                             "xmltree_document_createprocessinginstruction",
                             "dictionary_read_yaml",
                             "dictionary_write_yaml",
                             "dictionary_clone",
                             "qd_SetOpJColor",
                             "qd_GetOpJColor",
                             "qd_OpColor",
                             "qd_GetPortOpColor",
                             "object_attr_setinvisible",
                             "jdataview_id2row",
                             "jdataview_selectnone",
                             "jdataview_getselectedrows",
                             "jdataview_colname2id",
                             "jdataview_id2column",
                             "jdataview_colname2index",
                             "jdataview_getallrows",
                             "patcherdomain_graph",
                             "patcherdomain_patchline_cmpfn"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
}

// The run-only program hands over the same table but for four places.
TEST(ApiNames, TheRunOnlyProgramsRowsDifferInFourPlaces)
{
    std::vector<std::string> main = names_of(rows_of("MAIN"));
    std::vector<std::string> runtime = names_of(rows_of("RUNTIME"));
    EXPECT_EQ(runtime.size(), 1933u);
    // Its rows, made from Kiv's by the four differences.
    std::vector<std::string> want = main;
    auto at = [&](const char *name) { return std::find(want.begin(), want.end(), name); };
    want.insert(at("clock_set") + 1, "clock_everytime_set");
    for (const char *gone : {"path_collpathnamefrompath", "lowload_jpatcher_fromakvd_data",
                             "loader_loadakvd_tohandle"})
        want.erase(at(gone));
    *at("object_parameter_is_in_Tarsk") = "object_parameter_is_plugged";
    *at("project_newfromdevicepatcher") = "project_newfromdevice";
    EXPECT_EQ(runtime, want) << first_difference(runtime, want);
}

// A row says HAVE exactly when libkiv.so defines the function: a name the
// kernel gains shows here until its row is changed, and no row hands over a
// function that is not there.
TEST(ApiNames, LeftOutNamesAreExactlyTheOnesTheKernelLacks)
{
    std::vector<std::string> wrong, left_out;
    for (const Row &r : kRows) {
        bool defined = kernel_defines(r.name);
        if (r.status == "HAVE" && !defined)
            wrong.push_back(r.name + " (HAVE, but libkiv.so does not define it)");
        if (r.status != "HAVE" && defined)
            wrong.push_back(r.name + " (" + r.status + ", but libkiv.so exports it now)");
        if (r.status == "LACKS" && r.builds != "RUNTIME")
            left_out.push_back(r.name);
    }
    std::string list;
    for (const std::string &w : wrong)
        list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << "rows of apibind/apinames.inc to change:" << list;
    std::string names;
    for (const std::string &n : left_out)
        names += (names.empty() ? "" : " ") + n;
    RecordProperty("left_out", names);
    EXPECT_EQ((long)left_out.size() + have_count() + 1, 1935) << "and clock_gettime";
}

// The whole protocol with a stand-in that has every setter: "abi_set" with 1
// first, then each name Kiv has once, in table order, with the address the
// process resolves that name to, and one unload when the program ends. The
// stand-in is linked with the GNU symbol hash table and with only the
// classic one.
TEST(ApiBinding, AbiSetFirstThenEverySetterOnceInTableOrderThenOneUnload)
{
    for (const char *stub : {KIV_RECORDING_STUB, KIV_RECORDING_SYSV_STUB}) {
        SCOPED_TRACE(stub);
        InstallTree tree("all");
        if (!tree.ok)
            GTEST_SKIP() << "no hard links here";
        fs::path executable = place_framework(tree.program_folder(), stub);
        // A run that loads no external leaves the stub alone.
        ProgramRun run = tree.run(false);
        ASSERT_TRUE(ended_cleanly(run)) << run.out;
        EXPECT_TRUE(tree.recorded().empty()) << testing::PrintToString(tree.recorded());
        run = tree.run();
        ASSERT_TRUE(ended_cleanly(run)) << run.out;
        std::vector<std::string> got = tree.recorded(), want = full_record(executable);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(first_difference(got, want), "");
        EXPECT_EQ(count_of(run.out, "KivAPI.framework:"), 0) << run.out;
        // Any other client of the kernel finds it bound when kiv_startup
        // returns, with the same protocol.
        run = tree.host();
        ASSERT_TRUE(ended_cleanly(run)) << run.out;
        EXPECT_NE(run.out.find("stub bound\n"), std::string::npos) << run.out;
        got = unlabelled(tree.recorded());
        want = unlabelled(want);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_EQ(first_difference(got, want), "");
    }
}

// A stub without "abi_set" and with a few setters gets exactly those, in
// table order; the lower-case spelling of a name is never looked up; the
// console says once how many names found no setter.
TEST(ApiBinding, MissingSettersAreSkippedAndCountedInOneLine)
{
    InstallTree tree("partial");
    if (!tree.ok)
        GTEST_SKIP() << "no hard links here";
    fs::path executable = place_framework(tree.program_folder(), KIV_PARTIAL_STUB);
    ProgramRun run = tree.run();
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    std::vector<std::string> want = {"load " + executable.string(),
                                     "fset outlet_int exported",
                                     "fset setup exported",
                                     "fset getbytes16 exported",
                                     "fset clock_gettime other",
                                     "fset OptionKeyDown exported",
                                     "fset eventcontext_set exported",
                                     "unload"};
    EXPECT_EQ(tree.recorded(), want);
    // clock_gettime is handed over too, as the kernel's own function.
    const long handed = have_count() + 1;
    const std::string line = "KivAPI.framework: " + std::to_string(handed - 6) + " of " +
                             std::to_string(handed) + " API functions have no setter in " +
                             executable.string() +
                             "; externals built against it cannot call them\n";
    EXPECT_EQ(count_of(run.out, line), 1) << run.out;
    EXPECT_EQ(count_of(run.out, "KivAPI.framework:"), 1) << run.out;
}

// A framework folder whose executable is not a library: one line names it,
// nothing is handed over, start-up and shutdown go on.
TEST(ApiBinding, AFrameworkThatDoesNotLoadIsNamedOnceAndStartUpGoesOn)
{
    InstallTree tree("broken");
    if (!tree.ok)
        GTEST_SKIP() << "no hard links here";
    const char *tmp = getenv("TMPDIR");
    fs::path text = fs::path(tmp ? tmp : "/tmp") / "not-a-library";
    std::ofstream(text) << "not a library\n";
    fs::path executable = place_framework(tree.program_folder(), text);
    ProgramRun run = tree.run();
    EXPECT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_EQ(count_of(run.out, "KivAPI.framework: cannot load " + executable.string() + ": "), 1)
        << run.out;
    EXPECT_EQ(count_of(run.out, "KivAPI.framework:"), 1) << run.out;
    EXPECT_NE(run.out.find("code: en, name English"), std::string::npos) << run.out;
    EXPECT_TRUE(tree.recorded().empty());
}

// The system folder is the build's (a test build keeps it in its own tree);
// every case that places a copy there is in this one test, run in order.
TEST(ApiBinding, TheProgramsCopyWinsAndASystemCopyMustBeTrusted)
{
    InstallTree tree("places");
    if (!tree.ok)
        GTEST_SKIP() << "no hard links here";
    const fs::path system = KIV_SYSTEM_FRAMEWORKS;
    fs::create_directories(system);
    struct stat st;
    if (stat(system.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != geteuid()) ||
        access(system.c_str(), W_OK) != 0)
        GTEST_SKIP() << system << " is not this user's to fill";
    fs::permissions(system, fs::perms(0755));
    struct Cleanup {
        fs::path framework;
        ~Cleanup() { fs::remove_all(framework); }
    } cleanup{system / "KivAPI.framework"};

    // Both places hold one: only the program's is opened.
    fs::path own = place_framework(tree.program_folder(), KIV_RECORDING_STUB);
    fs::path shared = place_framework(system, KIV_RECORDING_STUB);
    ProgramRun run = tree.run();
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_EQ(first_difference(tree.recorded(), full_record(own)), "");

    // Only the system folder holds one: that one is bound.
    fs::remove_all(tree.program_folder());
    run = tree.run();
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_EQ(first_difference(tree.recorded(), full_record(shared)), "");
    EXPECT_EQ(count_of(run.out, "KivAPI.framework:"), 0) << run.out;

    // A system copy that others can change is not loaded.
    fs::permissions(system / "KivAPI.framework", fs::perms(0775));
    run = tree.run();
    EXPECT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_TRUE(tree.recorded().empty());
    EXPECT_EQ(count_of(run.out, "KivAPI.framework: not loaded from " + system.string() + ": " +
                                    (system / "KivAPI.framework").string() +
                                    " can be changed by other users\n"),
              1)
        << run.out;

    // Neither place holds one: one line, start-up goes on.
    fs::remove_all(system / "KivAPI.framework");
    run = tree.run();
    EXPECT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_EQ(count_of(run.out, "KivAPI.framework: not found in " + tree.program_folder().string() +
                                    " or " + system.string() +
                                    "; externals built against it will not run\n"),
              1)
        << run.out;
    EXPECT_NE(run.out.find("code: en, name English"), std::string::npos) << run.out;
}

// This process's kernel start-up bound the build's stub: its forwarding
// functions reach the kernel's functions, integer, pointer, floating-point
// and variable arguments alike.
TEST(ApiStub, ForwardingFunctionsReachTheKernel)
{
    void *stub = dlopen(KIV_APISTUB_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr) << "the binding did not load " << KIV_APISTUB_PATH;
    auto stub_gensym = (symbol * (*)(const char *)) dlsym(stub, "gensym");
    auto stub_setfloat = (long (*)(atom *, double))dlsym(stub, "atom_setfloat");
    auto stub_getlong = (int64_t(*)(const atom *))dlsym(stub, "atom_getlong");
    auto stub_getfloat = (double (*)(const atom *))dlsym(stub, "atom_getfloat");
    auto stub_post = (void (*)(const char *, ...))dlsym(stub, "post");
    ASSERT_TRUE(stub_gensym && stub_setfloat && stub_getlong && stub_getfloat && stub_post);
    // The forwarding functions are the stub's own, not the kernel's exports.
    EXPECT_NE((void *)stub_gensym, (void *)&gensym);

    EXPECT_EQ(stub_gensym("apibind.forwarded"), gensym("apibind.forwarded"));
    atom a;
    stub_setfloat(&a, 2.75);
    EXPECT_EQ(atom_gettype(&a), ATOM_FLOAT);
    EXPECT_EQ(stub_getfloat(&a), 2.75);
    EXPECT_EQ(stub_getlong(&a), 2);
    kivtest::ConsoleCapture console;
    stub_post("%s %d %.2f", "through the stub", 7, 0.5);
    EXPECT_TRUE(console.contains("through the stub 7 0.50"))
        << ::testing::PrintToString(console.texts());
    dlclose(stub);
}

// A copy of the stub that no kernel bound answers every call with 0 and says
// once per name which function was called.
TEST(ApiStub, UnboundForwardingFunctionsAnswerZeroAndSayWhichOnce)
{
    const char *tmp = getenv("TMPDIR");
    fs::path copy = fs::path(tmp ? tmp : "/tmp") / "KivAPI-unbound";
    fs::copy_file(KIV_APISTUB_PATH, copy, fs::copy_options::overwrite_existing);
    void *stub = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(stub, nullptr) << dlerror();
    auto stub_gensym = (symbol * (*)(const char *)) dlsym(stub, "gensym");
    auto stub_getfloat = (double (*)(const atom *))dlsym(stub, "atom_getfloat");
    ASSERT_TRUE(stub_gensym && stub_getfloat);
    atom a;
    atom_setfloat(&a, 1.5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(stub_gensym("never"), nullptr);
    EXPECT_EQ(stub_gensym("never"), nullptr);
    EXPECT_EQ(stub_getfloat(&a), 0.0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(err, "KivAPI: gensym is not bound to a running Kiv (binding 0); it does "
                            "nothing and answers 0\n"),
              1)
        << err;
    EXPECT_EQ(count_of(err, "KivAPI: atom_getfloat is not bound"), 1) << err;
    dlclose(stub);
}

// The example external needs the stub library and nothing of the kernel; the
// real program, with the build's stub beside its kernel, loads it from the
// search path for a patcher and it answers "add 3 4".
TEST(ApiStub, AnExternalBuiltAgainstTheStubAnswersFromAPatcher)
{
    const fs::path built = fs::path(KIV_TEST_EXTERNALS) / "apiexample.kvo";
    std::vector<std::string> needs =
        kivtest::needed_libraries(built / "Contents" / "Linux" / "apiexample");
    EXPECT_EQ(std::count(needs.begin(), needs.end(), "KivAPI"), 1) << testing::PrintToString(needs);
    EXPECT_EQ(
        std::count(needs.begin(), needs.end(), fs::path(KIV_LIBRARY_PATH).filename().string()), 0)
        << testing::PrintToString(needs);

    InstallTree tree("external");
    if (!tree.ok)
        GTEST_SKIP() << "no hard links here";
    place_framework(tree.program_folder(), KIV_APISTUB_PATH);
    const fs::path externals = tree.root / "share" / "kiv" / "externals";
    fs::create_directories(externals);
    fs::copy(built, externals / "apiexample.kvo", fs::copy_options::recursive);
    const std::string doc =
        R"({"patcher":{"fileversion":1,"boxes":[)"
        R"({"box":{"kivclass":"newobj","id":"obj-1","text":"loadbang"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-2","text":"t b b","numoutlets":2}},)"
        R"({"box":{"kivclass":"message","id":"obj-3","text":"add 3 4"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-4","text":"apiexample"}},)"
        R"({"box":{"kivclass":"newobj","id":"obj-5","text":"print sum"}},)"
        R"({"box":{"kivclass":"message","id":"obj-6","text":"; kiv quit"}}],"lines":[)"
        R"({"patchline":{"source":["obj-1",0],"destination":["obj-2",0]}},)"
        R"({"patchline":{"source":["obj-2",1],"destination":["obj-3",0]}},)"
        R"({"patchline":{"source":["obj-3",0],"destination":["obj-4",0]}},)"
        R"({"patchline":{"source":["obj-4",0],"destination":["obj-5",0]}},)"
        R"({"patchline":{"source":["obj-2",0],"destination":["obj-6",0]}}]}})";
    const char *tmp = getenv("TMPDIR");
    const fs::path file = fs::path(tmp ? tmp : "/tmp") / "stub-external.kivpat";
    std::ofstream(file) << doc;
    ProgramRun run = kivtest::runUntilSignal("--headless '" + file.string() + "'", 0, "",
                                             (tree.root / "bin" / "kiv").string(), 120);
    ASSERT_TRUE(ended_cleanly(run)) << run.out;
    EXPECT_NE(run.out.find("apiexample: 7\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sum: 7\n"), std::string::npos) << run.out;
    EXPECT_EQ(count_of(run.out, "KivAPI"), 0) << run.out;
}
