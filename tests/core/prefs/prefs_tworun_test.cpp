// What a user sets survives a restart exactly: a first run of this program
// sets preferences, an object default and a template and quits; a second run
// against the same settings folder reads them back equal, and the files it
// writes at its own exit are the files the first run left. What the user
// never set is not written: the projects' default folders are shown as they
// are in use, but saved only once named. Quitting leaves the preferences file
// alone when it already holds what the run would save.

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defaults.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The receiver the preferences live on, as every caller finds it.
object *kiv_receiver() { return (object *)gensym("kiv")->thing; }

kivclass *tworun_patcher_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("tworun_patcher", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

object *tworun_patcher()
{
    object *x = object_alloc(tworun_patcher_class());
    object_addattr(x, (object *)attribute_new("gridsize", gensym("atom"), 0, nullptr, nullptr));
    object_addattr(x,
                   (object *)attribute_new("locked_bgcolor", gensym("atom"), 0, nullptr, nullptr));
    return x;
}

std::vector<atom> atoms_of(object *x, const char *name)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (object_attr_getvalueof(x, gensym(name), &n, &av) == 0 && av)
        out.assign(av, av + n);
    if (av)
        sysmem_freeptr(av);
    return out;
}

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int run_phase(const fs::path &home, const std::string &phase)
{
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string command = "KIV_TEST_SHARED_HOME='" + home.string() + "' KIV_TWORUN_PHASE=" + phase +
                          " '" + self +
                          "' --gtest_also_run_disabled_tests"
                          " --gtest_filter=TwoRunPhase.DISABLED_" +
                          phase + " > '" + home.string() + "/" + phase + ".log' 2>&1";
    int status = std::system(command.c_str());
    // A filter that matched nothing would pass without running the phase.
    if (status == 0 &&
        slurp(home / (phase + ".log")).find("[  PASSED  ] 1 test.") == std::string::npos)
        return -1;
    return status;
}

void spill(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(TwoRuns, SettingsOfTheFirstRunReadBackEqualInTheSecond)
{
    fs::path home = fs::path(getenv("TMPDIR")) / ("tworun-" + std::to_string(getpid()));
    fs::create_directories(home);
    ASSERT_EQ(run_phase(home, "Phase1"), 0) << slurp(home / "Phase1.log");
    fs::path prefs = home / "config" / "Orvane" / "Kiv 7";
    std::string prefs1 = slurp(prefs / "kivpreferences.kivpref");
    std::string defaults1 = slurp(prefs / "defaults.kivdefaults");
    ASSERT_FALSE(prefs1.empty());
    ASSERT_NE(defaults1.find("tworunbox_bgcolor"), std::string::npos) << defaults1;

    // A run that changes nothing leaves the files as they are: none is
    // written again (a rewrite replaces the file, so its inode would change).
    std::vector<std::pair<fs::path, ino_t>> files;
    for (const fs::directory_entry &e : fs::directory_iterator(prefs)) {
        struct stat st;
        if (e.is_regular_file() && stat(e.path().c_str(), &st) == 0)
            files.push_back({e.path(), st.st_ino});
    }
    ASSERT_FALSE(files.empty());

    ASSERT_EQ(run_phase(home, "Phase2"), 0) << slurp(home / "Phase2.log");
    EXPECT_EQ(slurp(prefs / "kivpreferences.kivpref"), prefs1);
    EXPECT_EQ(slurp(prefs / "defaults.kivdefaults"), defaults1);
    for (const auto &[file, inode] : files) {
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_ino, inode) << file << " was written again";
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

TEST(TwoRunPhase, DISABLED_Phase1)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "Phase1");
    preferences_setlong("wiggletime", 123);
    preferences_setchar("segpatchcords", 1);
    preferences_setsym("crashrecovery", gensym("Never"));
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setlong(rect + i, 10 * (i + 1));
    preferences_define("tworun_rect", "atom", "Two Run Rect", "rect", "Test", 0, nullptr, nullptr,
                       PREFERENCES_FLAG_INVISIBLE);
    preferences_setatoms("tworun_rect", 4, rect);

    defaults_define_parse(nullptr, gensym("tworunbox"), gensym("bgcolor"), gensym("Background"),
                          nullptr, nullptr, "0.1 0.2 0.3 1.");
    defaults_define_parse(nullptr, gensym("tworunbox"), gensym("fontsize"), gensym("Size"), nullptr,
                          nullptr, "12");
    atom color[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(color + i, 0.25 * i);
    ASSERT_EQ(object_attr_setvalueof(defaults_getinstance(), gensym("tworunbox_bgcolor"), 4, color),
              0);

    object *patcher = tworun_patcher();
    atom grid[2];
    atom_setlong(grid, 8);
    atom_setlong(grid + 1, 9);
    object_attr_setvalueof(patcher, gensym("gridsize"), 2, grid);
    object_attr_setvalueof(patcher, gensym("locked_bgcolor"), 4, color);
    ASSERT_EQ(templates_savepatcher(patcher, "tworun", 0), 0);
    object_free(patcher);
}

TEST(TwoRunPhase, DISABLED_Phase2)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "Phase2");
    EXPECT_EQ(preferences_getlong("wiggletime"), 123);
    EXPECT_EQ(preferences_getchar("segpatchcords"), 1);
    EXPECT_EQ(preferences_getsym("crashrecovery"), gensym("Never"));
    std::vector<atom> rect = atoms_of(kiv_receiver(), "tworun_rect");
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(atom_getlong(&rect[3]), 40);

    std::vector<atom> color = atoms_of(defaults_getinstance(), "tworunbox_bgcolor");
    ASSERT_EQ(color.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(atom_getfloat(&color[(size_t)i]), 0.25 * i);

    object *patcher = tworun_patcher();
    ASSERT_EQ(templates_applytopatcher(patcher, "tworun"), 0);
    std::vector<atom> grid = atoms_of(patcher, "gridsize");
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(atom_getlong(&grid[1]), 9);
    EXPECT_EQ(atoms_of(patcher, "locked_bgcolor").size(), 4u);
    object_free(patcher);
}

// A run that starts on damaged settings files (cut short, of the wrong
// shape, a translation table that ends inside a quote and asks for other
// conversions) starts with the built-in values and says so; what the user
// had stays beside the files the run writes when it quits.
TEST(TwoRuns, DamagedSettingsFilesGiveTheBuiltInValuesAndAreKeptAside)
{
    fs::path home = fs::path(getenv("TMPDIR")) / ("badrun-" + std::to_string(getpid()));
    fs::path prefs = home / "config" / "Orvane" / "Kiv 7";
    fs::path fr = home / "data" / "Orvane" / "Kiv 7" / "translations" / "fr";
    const std::string badprefs = "{\"preferences\": {\"wiggletime\": 12";
    const std::string baddefaults = "{\"defaults\": [1, 2";
    spill(prefs / "kivpreferences.kivpref", badprefs);
    spill(prefs / "defaults.kivdefaults", baddefaults);
    spill(prefs / "translation.kivpref", R"j({"current_translation": "French (fr)"})j");
    spill(fr / "strings.csv", "Open,Ouvrir\n\"%ld items\",\"%s%n%s\"\n\"Save,\"Enregis");
    spill(fr / "versioninfo.json", "{\"version\": ");

    ASSERT_EQ(run_phase(home, "Damaged"), 0) << slurp(home / "Damaged.log");
    EXPECT_EQ(slurp(prefs / "kivpreferences.kivpref.bad"), badprefs);
    EXPECT_EQ(slurp(prefs / "defaults.kivdefaults.bad"), baddefaults);
    // The files written at the end hold the run's values, complete.
    EXPECT_NE(slurp(prefs / "kivpreferences.kivpref").find("\"wiggletime\" : 351"),
              std::string::npos);
    EXPECT_NE(slurp(prefs / "defaults.kivdefaults").find("\"damagedbox_size\" : 7"),
              std::string::npos);
    std::error_code ec;
    fs::remove_all(home, ec);
}

TEST(TwoRunPhase, DISABLED_Damaged)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "Damaged");
    EXPECT_GE(errorcount_get(), 2);  // one line for each damaged settings file at least
    EXPECT_EQ(preferences_getlong("wiggletime"), 350);
    EXPECT_EQ(translation_current(), gensym("French (fr)"));
    EXPECT_STREQ(symbol_tr(gensym("Open"))->name, "Ouvrir");
    EXPECT_STREQ(symbol_tr(gensym("%ld items"))->name, "%ld items");
    preferences_setlong("wiggletime", 351);
    defaults_define_parse(nullptr, gensym("damagedbox"), gensym("size"), gensym("Size"), nullptr,
                          nullptr, "5");
    atom a;
    atom_setlong(&a, 7);
    ASSERT_EQ(object_attr_setvalueof(defaults_getinstance(), gensym("damagedbox_size"), 1, &a), 0);
}

namespace {

const char *const kFolderRows[] = {"defaultprojectsfolder", "defaultk4tdevicesfolder"};

std::string prefs_text()
{
    return slurp(fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" /
                 "kivpreferences.kivpref");
}

}  // namespace

TEST(TwoRuns, TheProjectsFoldersAreShownAsInUseAndSavedOnlyOnceNamed)
{
    fs::path home = fs::path(getenv("TMPDIR")) / ("foldersrun-" + std::to_string(getpid()));
    fs::create_directories(home / "mine");
    fs::path prefs = home / "config" / "Orvane" / "Kiv 7" / "kivpreferences.kivpref";
    ASSERT_EQ(run_phase(home, "FoldersShown"), 0) << slurp(home / "FoldersShown.log");
    EXPECT_EQ(slurp(prefs).find("folder\""), std::string::npos) << slurp(prefs);

    ASSERT_EQ(run_phase(home, "FolderNamed"), 0) << slurp(home / "FolderNamed.log");
    const std::string named = slurp(prefs);
    const std::string mine = (home / "mine" / "Projects").string();
    EXPECT_NE(named.find("\"defaultprojectsfolder\" : \"" + mine + "\""), std::string::npos)
        << named;
    EXPECT_EQ(named.find("defaultk4tdevicesfolder"), std::string::npos) << named;
    // Made only when a project needs it, never at quit.
    EXPECT_FALSE(fs::exists(mine));

    ASSERT_EQ(run_phase(home, "FolderKept"), 0) << slurp(home / "FolderKept.log");
    EXPECT_EQ(slurp(prefs), named);
    EXPECT_TRUE(fs::is_directory(mine));
    std::error_code ec;
    fs::remove_all(home, ec);
}

// A fresh home: each row shows the folder a first project would go to, and
// neither showing nor saving it writes it or makes it.
TEST(TwoRunPhase, DISABLED_FoldersShown)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "FoldersShown");
    const fs::path kiv = fs::path(getenv("HOME")) / "Documents" / "Kiv 7";
    const fs::path shown[] = {kiv / "Projects", kiv / "Kiv for Tarsk Devices"};
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(preferences_getsym(kFolderRows[i]), gensym(shown[i].c_str())) << kFolderRows[i];
    preferences_savenow();
    EXPECT_EQ(prefs_text().find("folder\""), std::string::npos) << prefs_text();
    for (const fs::path &p : shown)
        EXPECT_FALSE(fs::exists(p)) << p;
}

// A folder named for projects is shown as the folder that holds them; a
// text that names no place changes nothing.
TEST(TwoRunPhase, DISABLED_FolderNamed)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "FolderNamed");
    const fs::path home = getenv("KIV_TEST_SHARED_HOME");
    preferences_setsym("defaultprojectsfolder", gensym((home / "mine").c_str()));
    EXPECT_EQ(preferences_getsym("defaultprojectsfolder"),
              gensym((home / "mine" / "Projects").c_str()));
    preferences_setsym("defaultk4tdevicesfolder", gensym("nowhere"));
    preferences_setsym("defaultk4tdevicesfolder", gensym(""));
    EXPECT_EQ(
        preferences_getsym("defaultk4tdevicesfolder"),
        gensym(
            (fs::path(getenv("HOME")) / "Documents" / "Kiv 7" / "Kiv for Tarsk Devices").c_str()));
}

// The named folder comes back, and the first project that needs it makes it.
TEST(TwoRunPhase, DISABLED_FolderKept)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "FolderKept");
    const fs::path mine = fs::path(getenv("KIV_TEST_SHARED_HOME")) / "mine" / "Projects";
    EXPECT_EQ(preferences_getsym("defaultprojectsfolder"), gensym(mine.c_str()));
    EXPECT_NE(project_get_defaultpath(nullptr), 0);
    // A project goes into it: it is not removed as an empty one at quit.
    std::ofstream(mine / "a project") << "kept";
}

namespace {

fs::path prefs_file()
{
    return fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7" / "kivpreferences.kivpref";
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The same file (not replaced by another) with the same modification time.
bool same_stat(const struct stat &a, const struct stat &b)
{
    return a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

// What quitting does to the preferences file the run started from: a file
// that already holds every value the run would save, type for type, is left
// alone, laid out however it is; a value set just before quitting, a name no
// longer read, a number of another type, or a file changed on disk while the
// run went on (or just as it read it) gets the file written again from the
// run's values.
TEST(TwoRuns, QuitWritesThePreferencesFileOnlyWhenItWouldChange)
{
    fs::path home = fs::path(getenv("TMPDIR")) / ("quitrun-" + std::to_string(getpid()));
    fs::create_directories(home);
    const fs::path file = home / "config" / "Orvane" / "Kiv 7" / "kivpreferences.kivpref";
    ASSERT_EQ(run_phase(home, "QuitQuiet"), 0) << slurp(home / "QuitQuiet.log");
    const std::string written = slurp(file);
    ASSERT_NE(written.find("\"wiggletime\" : 350"), std::string::npos) << written;
    // The same values by hand: no tabs, no line breaks.
    std::string relaid = written;
    std::erase_if(relaid, [](char ch) { return ch == '\t' || ch == '\n'; });
    const std::string obsolete = replaced(relaid, "\"preferences\" : {",
                                          "\"preferences\" : {\"politeautocompletion\" : 1, ");
    ASSERT_NE(obsolete, relaid);
    // An integer setting read from a float is saved as the integer it became.
    const std::string floated = replaced(written, "\"wiggletime\" : 350", "\"wiggletime\" : 350.0");
    const std::string changed = replaced(written, "\"wiggletime\" : 350", "\"wiggletime\" : 222");

    // A file changed in the second a run reads it is never taken as
    // unchanged at quit: an hour back, no run has to wait for the clock; an
    // hour ahead, the file seems changed as the run read it.
    const auto earlier = std::chrono::hours(-1), ahead = std::chrono::hours(1);
    struct Case {
        const char *what, *phase;
        const std::string &before, &after;
        std::chrono::hours modified;
        bool left;  // the very file, not written again
    } const cases[] = {
        {"nothing changed", "QuitQuiet", written, written, earlier, true},
        {"laid out by hand", "QuitQuiet", relaid, relaid, earlier, true},
        {"laid out by hand as the run read it", "QuitQuiet", relaid, written, ahead, false},
        {"an obsolete name", "QuitQuiet", obsolete, written, earlier, false},
        {"an integer as a float", "QuitQuiet", floated, written, earlier, false},
        {"a value set just before quitting", "QuitChanged", written, changed, earlier, false},
        {"changed on disk meanwhile", "QuitEditedBehind", written, written, earlier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        spill(file, c.before);
        fs::last_write_time(file, fs::file_time_type::clock::now() + c.modified);
        struct stat was, now;
        ASSERT_EQ(stat(file.c_str(), &was), 0);
        ASSERT_EQ(run_phase(home, c.phase), 0) << slurp(home / (std::string(c.phase) + ".log"));
        EXPECT_EQ(slurp(file), c.after);
        ASSERT_EQ(stat(file.c_str(), &now), 0);
        EXPECT_EQ(same_stat(was, now), c.left);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

TEST(TwoRunPhase, DISABLED_QuitQuiet) { ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "QuitQuiet"); }

TEST(TwoRunPhase, DISABLED_QuitChanged)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "QuitChanged");
    preferences_setlong("wiggletime", 222);
    // Queued, not yet written: quitting saves it.
    EXPECT_EQ(prefs_text().find("\"wiggletime\" : 222"), std::string::npos);
}

// Someone else writes the file in place while the run goes on, to the same
// size and with its modification time put back: only its change time tells.
TEST(TwoRunPhase, DISABLED_QuitEditedBehind)
{
    ASSERT_STREQ(getenv("KIV_TWORUN_PHASE"), "QuitEditedBehind");
    const fs::path file = prefs_file();
    struct stat was, now;
    ASSERT_EQ(stat(file.c_str(), &was), 0);
    const fs::file_time_type modified = fs::last_write_time(file);
    const std::string text = slurp(file);
    const std::string edited = replaced(text, "\"wiggletime\" : 350", "\"wiggletime\" : 999");
    ASSERT_NE(edited, text);
    spill(file, edited);
    fs::last_write_time(file, modified);
    ASSERT_EQ(stat(file.c_str(), &now), 0);
    ASSERT_TRUE(same_stat(was, now));
    ASSERT_EQ(now.st_size, was.st_size);
}
