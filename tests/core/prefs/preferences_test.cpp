// Preferences: the built-in table of the "kiv" class, the preferences file
// (one write per batch of changes, obsolete names dropped, unknown names kept,
// late definitions handed the stored value, bad files never lost), the
// preferences folder, the text preference files, the font map and shortcuts.

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/path.h"
#include "kiv/templates.h"
#include "kiv/translation.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The receiver the preferences live on, as every caller finds it.
object *kiv_receiver() { return (object *)gensym("kiv")->thing; }

// Worked out on each call from XDG_CONFIG_HOME, which must be set, because a path cannot be built
// from a null pointer.
fs::path prefs_folder() { return fs::path(getenv("XDG_CONFIG_HOME")) / "Orvane" / "Kiv 7"; }

// A file that cannot be opened gives an empty string, not an error, so a test that expects some
// text fails on its own search.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. Binary mode writes the bytes as given, so tests can compare content and
// size later. The folder must already exist, since a stream creates files but no directories.
void spill(const fs::path &p, const std::string &text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Reads an attribute of a preference's attribute, such as its label, as text. Only the first atom
// counts: a symbol gives its name, anything else its integer in decimal. A missing or empty value
// gives an empty string, so "not set" differs from a stored 0, which gives "0".
std::string attrattr_text(symbol *name, const char *key)
{
    long n = 0;
    atom *av = nullptr;
    std::string out;
    if (object_attr_attr_getvalueof(kiv_receiver(), name, gensym(key), &n, &av) == 0 && n > 0)
        out = av[0].type == ATOM_SYM ? atom_getsym(av)->name : std::to_string(atom_getlong(av));
    // Freed whatever the status was, since the getter may have handed over memory even when the
    // value was not used.
    if (av)
        sysmem_freeptr(av);
    return out;
}

int g_writes = 0;
// The comparison yields 1 for a finished write and 0 for any other event, so g_writes counts
// writes alone.
void count_writes(long event, short) { g_writes += event == PREFERENCES_EVENT_WRITTEN; }

}  // namespace

TEST(Preferences, BuiltInRowsHaveTheirTypesLabelsCategoriesAndDefaults)
{
    // The expected description of one built-in preference. hidden is "1" or "0" for whether the
    // setting is invisible, and value is what it reads before anyone changes it.
    struct Row {
        const char *name, *type, *label, *category, *hidden;
        long value;
    } const rows[] = {
        {"export_dpi", "long", "Export Image Resolution (DPI)", "Interface", "0", 72},
        {"autofixwidth", "char", "Auto Fix Width", "Patching", "1", 1},
        {"segpatchcords", "char", "Segmented Patch Cords", "Patching", "0", 0},
        {"kivatstartup", "char", "Kiv Window at Startup", "Windows", "1", 1},
        {"disableschedstop", "char", "Disable Scheduler Stopping", "Debugging", "1", 0},
        {"wiggletime", "long", "Patch Cord Wiggle Time (ms)", "Patching", "0", 350},
        {"imprint_setdefaults", "char", "Import Patches Using Default Values", "Files and Folders",
         "0", 0},
        {"restorewindows", "char", "Restore Windows on Launch", "Interface", "0", 1},
        {"setpollthrottle", "long", "Poll Throttle", "Scheduler", "0", 20},
    };
    object *kiv = kiv_receiver();
    ASSERT_EQ(gensym("kiv")->thing, kiv);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        t_attr *attr = (t_attr *)object_attr_get(kiv, gensym(r.name));
        ASSERT_NE(attr, nullptr);
        EXPECT_STREQ(attr->type->name, r.type);
        EXPECT_EQ(attrattr_text(gensym(r.name), "label"), r.label);
        EXPECT_EQ(attrattr_text(gensym(r.name), "category"), r.category);
        EXPECT_EQ(attrattr_text(gensym(r.name), "save"), "1");
        // A visible setting has no "invisible" value at all, so a row's "0" is compared with the
        // empty string and not with "0".
        EXPECT_EQ(attrattr_text(gensym(r.name), "invisible"),
                  r.hidden == std::string("1") ? "1" : "");
        EXPECT_EQ(preferences_getlong(r.name), r.value);
    }
    // crashrecovery holds a symbol rather than a number, so it does not fit the table's value
    // column and is checked apart.
    EXPECT_EQ(attrattr_text(gensym("crashrecovery"), "style"), "enum");
    EXPECT_EQ(preferences_getsym("crashrecovery"), gensym("Ask"));
}

// A preference's label, category and style read back as their texts parse,
// whether the text is a plain word, a quoted phrase, or one that parses as
// something else (a number, several words, punctuation).
TEST(Preferences, DescriptionsReadBackAsTheirTextsParse)
{
    struct Case {
        const char *name, *label, *category, *style;
    } const cases[] = {
        {"descr_plain", "Plain Words (ms)", "Patching", "onoff"},
        {"descr_number", "inf", "12", "3D"},
        {"descr_punct", "Size, in Points; Mostly", "\"Files and Folders\"", "a;b"},
        {"descr_dollar", "$1 Text", "Back\\slash", "\"quoted\""},
    };
    // Each text is defined twice, once by preferences_define on the receiver and once by the
    // parser on this class, and the resulting atoms must agree. The class is not registered here
    // and is freed at the end of the comparison.
    kivclass *scratch = class_new("descr_scratch", nullptr, nullptr, sizeof(object), nullptr, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(preferences_define(c.name, "long", c.label, c.style, c.category, 0, nullptr,
                                     nullptr, 0),
                  nullptr);
        // The same texts through the parsing path, on a class of no one's.
        class_addattr(scratch,
                      (object *)attribute_new(c.name, gensym("long"), 0, nullptr, nullptr));
        // Only the label goes through mayquote, so its words stay together as one text. Category
        // and style are parsed as they stand and bring their own quotes where they need them, as
        // "Files and Folders" does.
        const std::pair<const char *, std::string> parts[] = {
            {"label", mayquote(c.label)}, {"category", c.category}, {"style", c.style}};
        for (const auto &[key, text] : parts) {
            class_attr_addattr_parse(scratch, gensym(c.name), key, gensym("symbol"), 0,
                                     text.c_str());
            long n = 0, want_n = 0;
            atom *av = nullptr, *want = nullptr;
            object_attr_attr_getvalueof(kiv_receiver(), gensym(c.name), gensym(key), &n, &av);
            object *attr = class_attr_get(scratch, gensym(c.name));
            object_attr_getvalueof(attr, gensym(key), &want_n, &want);
            // The counts must match before the loop runs, because it indexes both arrays up to n
            // and would read past the shorter one.
            ASSERT_EQ(n, want_n) << key;
            for (long i = 0; i < n; i++) {
                EXPECT_EQ(av[i].type, want[i].type) << key;
                EXPECT_TRUE(atom_equal(av + i, want + i)) << key << " " << i;
            }
            sysmem_freeptr(av);
            sysmem_freeptr(want);
        }
        EXPECT_EQ(attrattr_text(gensym(c.name), "save"), "1");
    }
    class_free(scratch);

    // A caller's buffer, written again for each definition.
    char category[32], style[32];
    // The same two arrays hold new text in each round, so a definition that relied on their
    // address instead of their content would read back words from an earlier round.
    for (int i = 0; i < 3; i++) {
        std::string name = "descr_buffer" + std::to_string(i);
        snprintf(category, sizeof category, "Group%d", i);
        // In round 1 the style text includes quotes around Style 1. Parsing takes them off, which
        // is why the check below expects the bare words there and the buffer itself in the other
        // rounds.
        snprintf(style, sizeof style, i == 1 ? "\"Style %d\"" : "style%d", i);
        preferences_define(name.c_str(), "long", "Buffered", style, category, 0, nullptr, nullptr,
                           0);
        EXPECT_EQ(attrattr_text(gensym(name.c_str()), "category"), category);
        EXPECT_EQ(attrattr_text(gensym(name.c_str()), "style"),
                  i == 1 ? std::string("Style 1") : std::string(style));
    }
}

TEST(Preferences, ForwardedPreferencesReachTheirComponents)
{
    // 1 is the lowest interval: both 0 and -5 are raised to it, and the preference reads back the
    // corrected number.
    preferences_setlong("seteventinterval", 0);
    EXPECT_EQ(preferences_getlong("seteventinterval"), 1);
    preferences_setlong("seteventinterval", -5);
    EXPECT_EQ(preferences_getlong("seteventinterval"), 1);
    preferences_setlong("setqueuethrottle", 7);
    long old = 0;
    // A throttle of -1 only asks: the value in force comes back through old and nothing changes.
    sched_setqueuethrottle(-1, &old);
    EXPECT_EQ(old, 7);
    // Both states are set in turn, so the check cannot pass merely because overdrive already had
    // the expected value.
    preferences_setchar("overdrive", 1);
    EXPECT_EQ(sched_getoverdrive(), 1);
    preferences_setchar("overdrive", 0);
    EXPECT_EQ(sched_getoverdrive(), 0);
    preferences_setsym("default_template", gensym("<none>"));
    EXPECT_EQ(preferences_getsym("default_template"), gensym(""));
    preferences_setsym("default_template", gensym("mine"));
    // The preference is read back through the templates component, which shows that the value was
    // handed on and not just stored.
    EXPECT_EQ(templates_getdefault(gensym("box")), gensym("mine"));

    // A "setX" preference drives the receiver's own attribute "X" once it has one.
    EXPECT_EQ(preferences_getlong("setmixerparallel"), 0);
    // This test adds no "mixerparallel" attribute to the receiver, so the preference has to keep
    // the value itself.
    preferences_setlong("setmixerparallel", 1);
    EXPECT_EQ(preferences_getlong("setmixerparallel"), 1);
    object *kiv = kiv_receiver();
    // From here on the receiver has an "eventinterval" attribute, and nothing in this test takes
    // it off again.
    object_addattr(kiv,
                   (object *)attribute_new("eventinterval", gensym("long"), 0, nullptr, nullptr));
    // Written on the attribute, not the preference. seteventinterval then reads 9 instead of its
    // earlier 1, so the two share one value.
    object_attr_setlong(kiv, gensym("eventinterval"), 9);
    EXPECT_EQ(preferences_getlong("seteventinterval"), 9);
    // The lower limit still holds when the value is passed on: -3 reaches the attribute as 1.
    preferences_setlong("seteventinterval", -3);
    EXPECT_EQ(object_attr_getlong(kiv, gensym("eventinterval")), 1);
}

TEST(Preferences, ManyChangesBeforeTheQueueRunsGiveOneWrite)
{
    preferences_addclient(count_writes);
    g_writes = 0;
    // Each call sets a new value, 100 up to 109, but the writing waits for the queue. The single
    // write that follows therefore holds the last value, 109.
    for (int i = 0; i < 10; i++)
        preferences_setlong("wiggletime", 100 + i);
    sched_dequeue();
    EXPECT_EQ(g_writes, 1);
    std::string text = slurp(prefs_folder() / "kivpreferences.kivpref");
    EXPECT_NE(text.find("\"wiggletime\" : 109"), std::string::npos) << text;

    // A preference that is not saved schedules nothing.
    preferences_define("unsaved_thing", "long", "Unsaved", nullptr, "Test", 0, nullptr, nullptr,
                       PREFERENCES_FLAG_DONTSAVE);
    // DONTSAVE keeps this change from queuing a write, so running the queue again leaves the count
    // at 1.
    preferences_setlong("unsaved_thing", 3);
    sched_dequeue();
    EXPECT_EQ(g_writes, 1);
    // Taken off so that writes in other tests no longer reach count_writes.
    preferences_removeclient(count_writes);
}

namespace {

long g_taken = 0;
// A setter that only records the number it is given. An empty list leaves g_taken alone, and 0
// reports success.
long late_set(void *, void *, long count, atom *atoms)
{
    if (count > 0)
        g_taken = (long)atom_getlong(atoms);
    return 0;
}

}  // namespace

TEST(Preferences, FileDropsObsoleteNamesKeepsUnknownOnesAndFeedsLateDefinitions)
{
    // One name for each path: an obsolete one, one that stays undefined, one defined later in this
    // test, and a list of four numbers.
    spill(prefs_folder() / "kivpreferences.kivpref",
          R"({"preferences":{"politeautocompletion":1,"nobody_defines_this":3,)"
          R"("late_component_value":42,"cluewindow_rect":[1,2,30,40]}})");
    object *kiv = kiv_receiver();
    t_dictionary *file = nullptr, *sub = nullptr;
    ASSERT_EQ(
        preferences_restore(kiv, "kivpreferences.kivpref", gensym("preferences"), 0, &file, &sub),
        0);
    // The caller frees file. sub refers to the part under the "preferences" key and is not freed
    // on its own.
    object_free(file);
    EXPECT_EQ(object_attr_get(kiv, gensym("politeautocompletion")), nullptr);
    // A name without a definition can still be read, but it is hidden.
    EXPECT_EQ(preferences_getlong("nobody_defines_this"), 3);
    EXPECT_EQ(attrattr_text(gensym("nobody_defines_this"), "invisible"), "1");

    // A component defined after the file was read takes the stored value,
    // and the setting, hidden while nobody defined it, is shown from then on.
    EXPECT_EQ(attrattr_text(gensym("late_component_value"), "invisible"), "1");
    // Zeroed just before the definition, so 42 can come only from the setter call made while
    // preferences_define runs. The definition's own default is 0, so the stored value must have
    // won.
    g_taken = 0;
    preferences_define("late_component_value", "long", "Late", nullptr, "Test", 0, nullptr,
                       kivtest::as_method(late_set), 0);
    EXPECT_EQ(g_taken, 42);
    EXPECT_EQ(attrattr_text(gensym("late_component_value"), "invisible"), "0");

    // Writes at once without waiting for the queue, so the file can be read on the next line.
    ASSERT_EQ(preferences_savenow(), 0);
    std::string text = slurp(prefs_folder() / "kivpreferences.kivpref");
    EXPECT_EQ(text.find("politeautocompletion"), std::string::npos);
    EXPECT_NE(text.find("\"nobody_defines_this\" : 3"), std::string::npos) << text;
    EXPECT_NE(text.find("cluewindow_rect"), std::string::npos);
}

// Numbers beyond a setting's range, as a hand-edited or old file may hold,
// are cut to the range when read back, and a float beyond every integer
// never becomes one.
TEST(Preferences, NumbersOutOfRangeAreCutWhenReadBack)
{
    spill(prefs_folder() / "kivpreferences.kivpref",
          R"({"preferences":{"setslop":1e30,"setpollthrottle":1e300,"setqueuethrottle":-1e300}})");
    object *kiv = kiv_receiver();
    long poll = 0, queue = 0;
    // Both throttles are noted before the file is read, because the expected result is that they
    // stay exactly as they were.
    sched_setpollthrottle(-1, &poll);
    sched_setqueuethrottle(-1, &queue);
    t_dictionary *file = nullptr, *sub = nullptr;
    ASSERT_EQ(
        preferences_restore(kiv, "kivpreferences.kivpref", gensym("preferences"), 0, &file, &sub),
        0);
    object_free(file);
    double slop = 0;
    // Here the result pointer comes first and the new value second; -1.0 asks without setting.
    sched_setslop(&slop, -1.0);
    // Slop is a float, so 1e30 can be cut to the maximum. The throttles are integers: 1e300 and
    // -1e300 fit no integer, so those two entries change nothing.
    EXPECT_EQ(slop, SCHED_SLOP_MAX);
    long now = 0;
    sched_setpollthrottle(-1, &now);
    EXPECT_EQ(now, poll);
    sched_setqueuethrottle(-1, &now);
    EXPECT_EQ(now, queue);
    // Leaves the slop at 25 instead of the maximum, so later tests do not run with the extreme
    // value.
    sched_setslop(nullptr, 25.0);
}

TEST(Preferences, BadFilesGiveTheBuiltInValuesAndAreKeptAside)
{
    // refused separates a file that fails as a whole from one that loads while a single value in
    // it is rejected.
    struct Case {
        const char *text;
        bool refused;  // nothing of it can be used
    } const bad[] = {
        {"{\"preferences\": {\"wiggletime\": 12", true},            // truncated
        {"[1, 2, 3]", true},                                        // not an object
        {"{\"preferences\": 5}", true},                             // wrong type under the key
        {"{\"preferences\": {\"wiggletime\": {\"a\":1}}}", false},  // a value of the wrong kind
    };
    object *kiv = kiv_receiver();
    for (const Case &c : bad) {
        SCOPED_TRACE(c.text);
        kivtest::ConsoleCapture console;
        // Removes the copy kept in the round before, so the last check can see only what this
        // round set aside.
        fs::remove(prefs_folder() / "kivpreferences.kivpref.bad");
        spill(prefs_folder() / "kivpreferences.kivpref", c.text);
        // Starts from the built-in 350, so a 12 taken from the truncated file would show. The
        // change may queue a write, but the queue is not run in this loop, so restore still finds
        // the spilled text.
        preferences_setlong("wiggletime", 350);
        t_dictionary *file = nullptr;
        long r = preferences_restore(kiv, "kivpreferences.kivpref", gensym("preferences"), 0, &file,
                                     nullptr);
        // The pointer can still be null after a refused file, so it is checked before freeing.
        if (file)
            object_free(file);
        EXPECT_EQ(preferences_getlong("wiggletime"), 350);
        EXPECT_FALSE(console.texts(CONSOLE_ERROR).empty());
        // In the last case the file itself is a valid object, so the status is 0 although an error
        // is printed and a copy is kept.
        EXPECT_EQ(r != 0, c.refused);
        // Whatever the file held stays on disk for the user.
        EXPECT_EQ(slurp(prefs_folder() / "kivpreferences.kivpref.bad"), c.text);
    }
    // A file too big to be a preferences file is refused, not parsed.
    {
        kivtest::ConsoleCapture console;
        // 17u << 20 is 17 times 1,048,576, or 17,825,792 bytes of spaces. The refusal has to come
        // from the size, as the message checked below says.
        spill(prefs_folder() / "kivpreferences.kivpref", std::string(17u << 20, ' '));
        EXPECT_NE(preferences_restore(kiv, "kivpreferences.kivpref", gensym("preferences"), 0,
                                      nullptr, nullptr),
                  0);
        EXPECT_TRUE(console.contains("kivpreferences.kivpref: file too big, using the built-in "
                                     "settings (kept as kivpreferences.kivpref.bad)"));
        // The kept copy has the full size, so nothing was cut off when the file was set aside.
        EXPECT_EQ(fs::file_size(prefs_folder() / "kivpreferences.kivpref.bad"), 17u << 20);
    }
}

TEST(Preferences, FolderIsOrvaneKiv7AndIsMadeOnlyWhenAsked)
{
    short id = 0;
    // The name given here is not the folder's name on disk: the check below finds the "Kiv 7"
    // folder behind it.
    ASSERT_EQ(preferences_path("Kiv 7 Preferences", 1, &id), 0);
    char native[2048];
    ASSERT_EQ(path_tonativefolder(id, native, sizeof native), 0);
    EXPECT_EQ(fs::path(native), prefs_folder());
    // With 0 in the second place a missing folder is an error and is not created, as the next line
    // confirms on disk.
    EXPECT_NE(preferences_path("Elsewhere", 0, &id), 0);
    EXPECT_FALSE(fs::exists(fs::path(getenv("XDG_CONFIG_HOME")) / "Elsewhere"));
    // A name that climbs out of the configuration folder is refused even when creating is allowed.
    EXPECT_NE(preferences_path("../escape", 1, &id), 0);
}

// Start-up found the folder; taken away while the program runs, it is
// missed by an ask that makes nothing, made again by one that makes, and
// made again by the next save, which writes into it.
TEST(Preferences, AFolderRemovedWhileRunningIsMissedAndMadeAgain)
{
    short id = 0, again = 0;
    ASSERT_EQ(preferences_path("", 1, &id), 0);
    std::error_code ec;
    // The overload with an error code does not throw. If the removal failed, the checks below
    // would show it.
    fs::remove_all(prefs_folder(), ec);
    EXPECT_NE(preferences_path("", 0, &again), 0);
    EXPECT_FALSE(fs::exists(prefs_folder()));
    ASSERT_EQ(preferences_path("", 1, &again), 0);
    // The folder made again has the same id as before, so code that kept the old id still reaches
    // it.
    EXPECT_EQ(again, id);
    EXPECT_TRUE(fs::is_directory(prefs_folder()));

    // Removed a second time to test the other way back: preferences_savenow must make the folder
    // itself before it writes.
    fs::remove_all(prefs_folder(), ec);
    ASSERT_EQ(preferences_savenow(), 0);
    EXPECT_TRUE(fs::exists(prefs_folder() / "kivpreferences.kivpref"));
}

TEST(Preferences, TextPreferenceFilesRunTheirMessagesWhenRead)
{
    t_binbuf *b = textpreferences_open();
    textpreferences_add(b, "sss", gensym("fontmap"), gensym("Old Font"), gensym("New Font"));
    // Each letter of the format matches one argument: s a symbol, l a long. The suffix in 7L
    // matters, since a variadic call does no conversion and a plain 7 would arrive as an int.
    textpreferences_add(b, "ssl", gensym("shortcut"), gensym("k"), 7L);
    textpreferences_add(b, "ss", gensym("shortcut"), gensym("q"));  // no message: ignored
    ASSERT_EQ(textpreferences_close(b, "testprefs.txt", 0), 0);
    // Each added message becomes one line that starts with kiv and ends with a semicolon, and
    // names containing spaces are quoted so they read back as one symbol.
    EXPECT_EQ(slurp(prefs_folder() / "testprefs.txt"),
              "kiv fontmap \"Old Font\" \"New Font\";\nkiv shortcut k 7;\nkiv shortcut q;\n");
    // Reading sends each line to its receiver, so the checks below see the font map and the
    // shortcuts filled by the file alone.
    ASSERT_EQ(textpreferences_read("testprefs.txt", 0, 0), 0);
    char mapped = 0;
    EXPECT_EQ(fontmap_getmapping(gensym("Old Font"), &mapped), gensym("New Font"));
    EXPECT_EQ(mapped, 1);
    symbol *message = nullptr;
    EXPECT_EQ(shortcut_interrogate("k", &message), 1);
    // The message went in as the number 7 and comes back as the symbol "7", because shortcuts hold
    // their message as text.
    EXPECT_EQ(message, gensym("7"));
    EXPECT_EQ(shortcut_interrogate("q", &message), 0);
    EXPECT_NE(textpreferences_read("missing.txt", 0, 0), 0);
    EXPECT_EQ(textpreferences_read("testprefs.txt", -3, 0), 0);  // a folder id: nothing
}

TEST(Preferences, FontMapReplacesWhileTheSaveMapAppends)
{
    fontmap_add(gensym("A"), gensym("B"));
    fontmap_add(gensym("A"), gensym("C"));
    char mapped = 0;
    EXPECT_EQ(fontmap_getmapping(gensym("A"), &mapped), gensym("C"));
    // A font without a mapping comes back as itself, so only the flag tells "not mapped" from a
    // font mapped to its own name.
    EXPECT_EQ(fontmap_getmapping(gensym("Z"), &mapped), gensym("Z"));
    EXPECT_EQ(mapped, 0);
    fontmap_addsave(gensym("S"), gensym("T1"));
    fontmap_addsave(gensym("S"), gensym("T2"));
    // Both entries for S remain and the search stops at the first, so T1 is found, whereas
    // fontmap_add made the later C win.
    EXPECT_EQ(fontmap_getsavemapping(gensym("S")), gensym("T1"));

    // msg has no content yet at the first shortcut_addentry call; the count of 0 is what keeps it
    // from being read.
    atom key, msg[2];
    atom_setsym(&key, gensym("a"));
    shortcut_addentry(&key, 0, msg);  // a key without a message is ignored
    symbol *found = nullptr;
    EXPECT_EQ(shortcut_interrogate("a", &found), 0);
    atom_setsym(&msg[0], gensym("open"));
    atom_setsym(&msg[1], gensym("foo"));
    shortcut_addentry(&key, 2, msg);
    EXPECT_EQ(shortcut_interrogate("a", &found), 1);
    // The two atoms are joined with a space into one symbol.
    EXPECT_EQ(found, gensym("open foo"));
}

TEST(Preferences, SimplePreferencesAreWrittenWhenAnEntryIsAdded)
{
    // The dictionary belongs to the preferences, so the test does not free it.
    t_dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    // Adding the entry is enough to queue the write. No save is called, and the file appears when
    // the queue runs on the next line.
    dictionary_appendlong(d, gensym("knownlessons"), 5);
    sched_dequeue();
    std::string text = slurp(prefs_folder() / "kivsimplepreferences.json");
    EXPECT_NE(text.find("\"knownlessons\" : 5"), std::string::npos) << text;
}
