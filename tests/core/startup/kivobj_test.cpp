// The "kiv" receiver: its message list against the table of its messages,
// the documentation marks, the bounds of the timing messages, the overdrive
// lock, the query replies and the diagnostic texts.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jcrypto.h"
#include "kiv/jdialog.h"
#include "kiv/sysmem.h"
#include "kiv/kivobj.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/locatefile.h"
#include "kiv/legacy.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/preferences.h"
#include "kiv/fileops.h"
#include "kiv/sysalert.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;

namespace {

// Every message of the receiver in the order it is registered, with its
// argument types: i integer, f float, s symbol, ? optional, A any atoms,
// R any atoms with a result, C direct call only, - none.
const char kMessageList[] = R"(
"debug" i?; "set" f; "v2" -; "kiv" A; "rvl" A; "dsp" A; "int" i; "stop" i?; "counter" -; "goto" i
i i; "reset" -; "size" -; "preempt" i; "lockoverdrive" C; "unlockoverdrive" C; "checkpreempt" s;
"pupdate" i i; "quitnow" A; "quit" A; "clean" -; "write" i; "start" -; "granularity" i; "interval"
f; "sendinterval" s; "getversion" s; "hidemenubar" -; "showmenubar" -; "kivinwmenu" i; "takedump"
-; "paths" -; "externs" -; "dumppathcache" -; "modifiers" i; "enabledspstatus" -; "boxcolor" i i i
i i; "getboxcolor" i s; "refresh" -; "setcontext" i; "usecontext" i; "pathtest" s? i?;
"sendapppath" s; "midilist" -; "seteventinterval" i; "geteventinterval" s; "setslop" f; "getslop"
s; "setpollthrottle" i; "getpollthrottle" s; "setqueuethrottle" i; "getqueuethrottle" s;
"setsysqelemthrottle" i; "getsysqelemthrottle" s; "objectfile" s s s?; "fileformat" A; "midi" A;
"setoption" A; "system" A; "getsystem" s; "getarch" s; "runtime" A; "getruntime" s;
"setkivwindowsize" i i i i; "setfinderwindowsize" i i i i; "setcollwindowsize" i i i i;
"setsearchpath" A; "setsearchpath_nonrecursive" A; "sethelppath" s?; "setactionpath" s?;
"definesniffer" A; "fontmap" s s; "genericfontmap" s s; "savefontmap" s s; "genericsavefontmap" s
s; "fontinfo" i s; "fontinfomake" s; "fontinfomakecode" s; "oblist" s s s?; "findertest" -;
"printsymvalue" s; "notypeinfo" i; "printthreads" -; "printqueue" -; "launchbrowser" A; "htmlref"
A; "launch_browser" A; "html_ref" A; "refreshrate" f; "getrefreshrate" s; "enablerefresh" i;
"getenablerefresh" s; "setdefaultpatcherwidth" i; "getdefaultpatcherwidth" s;
"setdefaultpatcherheight" i; "getdefaultpatcherheight" s; "printproperty" s s; "newobj_border" A;
"setencrypt" s s?; "hidecursor" -; "showcursor" -; "movecursor" i? i?; "portenforce" i; "crash" -;
"debugbreak" -; "showtour" s; "startuptour" A; "forcestartuptour" A; "openfile" s s i?;
"openfilefront" s s i?; "openhelp" s; "tinge" A; "showtinge" A; "notify" C; "exportimage" A;
"closefile" s; "buildcollective" s s?; "lowprioritycollectives" i; "shortcut" A;
"setfloatkivwindow" i; "getfloatkivwindow" s; "setmirrortoconsole" i; "getmirrortoconsole" s;
"within_freeobject" C; "autoboxedit" i; "autoboxedit_patching" i; "selecttextonclick_patching" i;
"getautoboxedit" s; "getautoboxedit_patching" s; "getselecttextonclick_patching" s;
"fixwidthratio" f; "getfixwidthratio" s; "importfontscale" f; "getimportfontscale" s;
"useslowbutcompletesearching" i; "sortpatcherdictonsave" i; "setdlgtofilepath" i;
"getsetdlgtofilepath" s; "setdialogpath" s s; "enablepathcache" i; "getenablepathcache" s;
"recentfile" s s i?; "recentproject" s s i?; "updatepath" s; "dumpxpcolls" i; "formats" -;
"enablekeyserver" i; "debugrepaints" i; "coalescerepaintrectangles" i;
"triggerrepaintsfrommainthread" i; "userprefcfminstall" i; "disablecfmobjects" i; "test2floats" f
f; "test3floats" f f f; "test4floats" f f f f; "test5floats" f f f f f; "setdefaultscrollbarwidth"
i; "newpatcher" A; "newjpatcher" A; "newproj" A; "newtable" A; "newtimeline" A; "template" A;
"templatebyname" A; "runtime_newtext" A; "newtext" A; "about" A; "newfromclipboard" A; "open" A;
"openastext" A; "jopen" A; "openrecent" A; "recentbyname" A; "sendrecentlist" s;
"openrecentproject" A; "recentprojectbyname" A; "sendrecentprojectlist" s; "midisetup" A;
"install" A; "resume" A; "optionsdirty" -; "openlesson" A; "updateclippings" -; "editor" A;
"traceenable" A; "tracedisable" A; "tracestep" A; "tracecontinue" A; "traceabort" A; "tracepause"
A; "traceautostep" i; "extra" R; "extrabyname" A; "example" R; "examplebyname" A; "hidesubs" A;
"kivwindow" A; "magnifier" A; "window" R; "subwindow" R; "closeall" A; "cascade" A;
"tilehorizontally" A; "tilevertically" A; "minimizeall" A; "restoreall" A; "bringalltofront" A;
"listrecent" C; "listrecentprojects" C; "listtemplates" C; "listcolors" C; "listfonts" C;
"listeditors" C; "listwindows" C; "listextras" C; "listexamples" C; "listclippings" C;
"updatecommand" C; "updatemenu" C; "refreshmenu" C; "snaptogrid" i; "preferences" A; "debugpanel"
A; "filepreferences" A; "defaults" A; "listskinfiles" C; "db.reset" -; "newfilebrowser" A;
"db.enable" i; "db.filter" A; "db.flushorphans" A; "db.object_addinternal" A; "db.addvirtual" A;
"db.object_typed" A; "db.addobjectmetadata" A; "db.addmetadata" A; "db.updatemetadata" A;
"db.exportmetadata" A; "db.importmetadata" A; "db.log" A; "db.dump" A; "db.search" A;
"refxmlforobject" A; "htmlforxmldoc" A; "collectiontest" -; "openfiles_from_duskfold" A;
"removefiles_from_duskfold" A; "showdebugger" A; "showmatrixprobe" A; "showclue" A; "showwiretaps"
A; "showwatchpoints" A; "jargon" A; "definejargon" A; "killjargon" -; "showdoc" A; "opendoc" A;
"openweb" A; "showunibrowser" A; "openunibrowser" A; "dictionarytosignedtext" C;
"signedtexttodictionary" C; "reportnonfactoryexternals" -; "exportobjects" s?; "docintro" A;
"docnew" A; "doctesting" A; "doctarsk" A; "shortcuts" A; "keycommands" A; "kivindex" A;
"velkindex" A; "rvlindex" A; "supportpage" A; "communitypage" A; "showwelcomescreen" A;
"checkforupdates" A; "definekind" A; "dumpkinds" -; "definecommand" A; "lookupcommand" R;
"definecommandinstructions" A; "lookupcommandinstructions" R; "favoritefont" s; "reveal_resources"
A; "makeakvd" A; "openakvd" A; "startkivserver" A; "stopkivserver" -; "handleremotesend" A;
"refgen" A; "ref_generate" A; "openrefbar" s; "getpattr_separator" C; "testdialog" s s; "debugipc"
i; "safemode" i; "setscrollmultiplier" f; "loadbangsuspend" R; "loadbangresume" R;
"checkpatcherversion" C; "settranslation" s?; "mempagealign" i?; "mempagetest" -; "membench" -;
"sendattr" s s; "showstylemap" i; "editmenustatus" -; "addobjecttocategory" s s;
"setbadgeforcategory" s s; "setremotelessonurl" s; "dspstatus" A; "sendtonamed" A;
"copysupportinfotoclipboard" -; "testing_dialogsuppress" i?; "snippet_edit" A; "snippet_open" A;
"snippet_copy" A; "snippet_duplicate" A; "snippet_delete" A; "addfiletosearchpath" s;
"removefilefromsearchpath" s; "kivpat_to_kivsnip" A; "setcolor" A)";

// Messages that end with "undocumented" 0, and those set to 1 again.
const char kDocumented[] = R"(
"debug", "size", "preempt", "checkpreempt", "pupdate", "quit", "clean", "interval",
"sendinterval", "getversion", "hidemenubar", "showmenubar", "kivinwmenu", "paths", "externs",
"dumppathcache", "refresh", "sendapppath", "seteventinterval", "geteventinterval", "setslop",
"getslop", "setpollthrottle", "getpollthrottle", "setqueuethrottle", "getqueuethrottle",
"setsysqelemthrottle", "getsysqelemthrottle", "objectfile", "fileformat", "midi", "system",
"getsystem", "getarch", "runtime", "getruntime", "notypeinfo", "launchbrowser", "htmlref",
"refreshrate", "getrefreshrate", "enablerefresh", "getenablerefresh", "setdefaultpatcherwidth",
"getdefaultpatcherwidth", "setdefaultpatcherheight", "getdefaultpatcherheight", "hidecursor",
"showcursor", "openfile", "closefile", "buildcollective", "fixwidthratio", "getfixwidthratio",
"enablepathcache", "getenablepathcache")";
const char kUndocumentedAgain[] = R"(
"lockoverdrive", "unlockoverdrive", "printproperty", "newobj_border", "makeakvd",
"startkivserver", "stopkivserver", "handleremotesend", "refgen", "ref_generate", "openrefbar")";

// Messages registered after the sticky mark is cleared: no mark at all.
constexpr int kUnmarkedTail = 13;

struct Expected {
    std::string selector;
    std::vector<int> types;
};

std::vector<Expected> parse_list(const char *text)
{
    std::vector<Expected> out;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ';')) {
        std::stringstream words(item);
        std::string word;
        Expected e;
        while (words >> word) {
            if (word.front() == '"') {
                e.selector = word.substr(1, word.size() - 2);
                continue;
            }
            bool optional = word.size() > 1 && word[1] == '?';
            switch (word[0]) {
            case 'i': e.types.push_back(optional ? ATOM_DEFLONG : ATOM_LONG); break;
            case 'f': e.types.push_back(optional ? ATOM_DEFFLOAT : ATOM_FLOAT); break;
            case 's': e.types.push_back(optional ? ATOM_DEFSYM : ATOM_SYM); break;
            case 'A': e.types.push_back(ATOM_GIMME); break;
            case 'R': e.types.push_back(ATOM_GIMMEBACK); break;
            case 'C': e.types.push_back(ATOM_CANT); break;
            default: break;  // "-": no arguments
            }
        }
        if (!e.selector.empty())
            out.push_back(e);
    }
    return out;
}

std::vector<std::string> parse_names(const char *text)
{
    std::vector<std::string> out;
    std::string s(text);
    for (size_t at = s.find('"'); at != std::string::npos; at = s.find('"', at)) {
        size_t end = s.find('"', at + 1);
        out.push_back(s.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

object *kiv() { return gensym("kiv")->thing; }

kivclass *kiv_class() { return class_findbyname(gensym("nobox"), gensym("kiv")); }

object *method_object(symbol *selector)
{
    object *m = nullptr;
    t_hashtab *methods = (t_hashtab *)class_extra_lookup(kiv_class(), gensym("methods"));
    if (!methods || hashtab_lookup(methods, selector, &m) != 0)
        return nullptr;
    return m;
}

// A receiver for the "get" replies: remembers the last message it got.
struct Recorder {
    object ob;
    symbol *selector;
    long argc;
    atom argv[4];
};

void *recorder_new() { return nullptr; }
void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    x->selector = s;
    x->argc = argc;
    for (long i = 0; i < argc && i < 4; i++)
        x->argv[i] = argv[i];
}
void recorder_int(Recorder *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    recorder_anything(x, gensym("int"), 1, &a);
}
void recorder_float(Recorder *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    recorder_anything(x, gensym("float"), 1, &a);
}

class KivReceiver : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(kiv(), nullptr);
        kivclass *c = class_new(kivtest::unique_name("recorder").c_str(), as_method(recorder_new),
                                nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(c, as_method(recorder_int), "int", ATOM_LONG, 0);
        class_addmethod(c, as_method(recorder_float), "float", ATOM_FLOAT, 0);
        class_addmethod(c, as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        class_register(gensym("nobox"), c);
        recorder = (Recorder *)object_alloc(c);
        ASSERT_NE(recorder, nullptr);
        name = gensym(kivtest::unique_name("reply").c_str());
        name->thing = &recorder->ob;
    }

    void TearDown() override
    {
        name->thing = nullptr;
        object_free(recorder);
    }

    void send(const char *selector, std::vector<atom> args = {})
    {
        typedmess(kiv(), gensym(selector), (short)args.size(), args.data());
    }

    // Sends a "get" message naming the recorder; returns what came back.
    std::string ask(const char *selector)
    {
        recorder->selector = nullptr;
        recorder->argc = 0;
        atom a;
        atom_setsym(&a, name);
        send(selector, {a});
        if (!recorder->selector)
            return "(nothing)";
        std::ostringstream out;
        out << recorder->selector->name;
        for (long i = 0; i < recorder->argc; i++) {
            const atom &v = recorder->argv[i];
            if (v.type == ATOM_LONG)
                out << ' ' << v.value.integer;
            else if (v.type == ATOM_FLOAT)
                out << ' ' << v.value.real;
            else if (v.type == ATOM_SYM)
                out << ' ' << v.value.sym->name;
        }
        return out.str();
    }

    Recorder *recorder = nullptr;
    symbol *name = nullptr;
};

atom L(int64_t n) { atom a; atom_setlong(&a, n); return a; }
atom F(double f) { atom a; atom_setfloat(&a, f); return a; }
atom Sy(const char *s) { atom a; atom_setsym(&a, gensym(s)); return a; }

}  // namespace

TEST(KivMessages, EveryMessageInOrderWithItsTypes)
{
    std::vector<Expected> expected = parse_list(kMessageList);
    ASSERT_EQ(expected.size(), 323u);
    kivclass *c = kiv_class();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(kiv()->messages - 1, c->message_list) << "the receiver is of the kiv class";

    // The message list holds the header entry first and the terminator last;
    // messages every class gets ("classname", the attribute messages) may come
    // between the receiver's own, which must keep their order.
    std::set<std::string> own;
    for (const Expected &e : expected)
        own.insert(e.selector);
    std::vector<const messlist *> entries;
    for (int64_t i = 1; i < c->message_count && c->message_list[i].selector; i++)
        if (own.count(c->message_list[i].selector->name))
            entries.push_back(&c->message_list[i]);
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(expected[i].selector);
        EXPECT_EQ(entries[i]->selector->name, expected[i].selector);
        std::vector<int> types;
        for (char t : entries[i]->types)
            if (t)
                types.push_back((unsigned char)t);
        EXPECT_EQ(types, expected[i].types);
        EXPECT_NE(entries[i]->function, nullptr) << "every message has a handler";
    }
}

TEST(KivMessages, DocumentationMarks)
{
    std::vector<Expected> all = parse_list(kMessageList);
    std::vector<std::string> documented = parse_names(kDocumented);
    std::vector<std::string> again = parse_names(kUndocumentedAgain);
    auto listed = [](const std::vector<std::string> &v, const std::string &s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    symbol *mark = gensym("undocumented");
    for (size_t i = 0; i < all.size(); i++) {
        const std::string &sel = all[i].selector;
        SCOPED_TRACE(sel);
        object *m = method_object(gensym(sel.c_str()));
        ASSERT_NE(m, nullptr);
        if (i >= all.size() - kUnmarkedTail) {
            EXPECT_EQ(object_attr_get(m, mark), nullptr);
            continue;
        }
        ASSERT_NE(object_attr_get(m, mark), nullptr);
        bool is_documented = listed(documented, sel) && !listed(again, sel);
        EXPECT_EQ(object_attr_getlong(m, mark), is_documented ? 0 : 1);
    }
    EXPECT_EQ(all[all.size() - kUnmarkedTail].selector, "dspstatus");
}

TEST(KivMessages, MissingSubsystemSaysSo)
{
    ConsoleCapture console;
    typedmess(kiv(), gensym("exportimage"), 0, nullptr);
    EXPECT_TRUE(console.contains("exportimage: not available in this build"));
}

TEST_F(KivReceiver, TimingMessagesKeepTheirBounds)
{
    EXPECT_EQ(ask("getslop"), "float 25");
    EXPECT_EQ(ask("getpollthrottle"), "int 20");
    EXPECT_EQ(ask("getqueuethrottle"), "int 10");
    EXPECT_EQ(ask("geteventinterval"), "int 2");

    struct Case {
        const char *set;
        atom value;
        const char *get;
        const char *after;
    } cases[] = {
        {"setslop", F(0.5), "getslop", "float 25"},
        {"setslop", F(1), "getslop", "float 1"},
        {"setslop", F(40), "getslop", "float 40"},
        {"setpollthrottle", L(0), "getpollthrottle", "int 20"},
        {"setpollthrottle", L(1), "getpollthrottle", "int 1"},
        {"setqueuethrottle", L(-4), "getqueuethrottle", "int 10"},
        {"setqueuethrottle", L(50), "getqueuethrottle", "int 50"},
        {"setsysqelemthrottle", L(0), "getsysqelemthrottle", nullptr},
        {"seteventinterval", L(-3), "geteventinterval", "int 2"},
        {"seteventinterval", L(7), "geteventinterval", "int 7"},
        {"interval", F(25), "sendinterval", nullptr},
        {"interval", F(20.5), "sendinterval", nullptr},
        {"interval", F(0.5), "sendinterval", nullptr},
        {"interval", F(20), "sendinterval", "float 20"},
        {"interval", F(1), "sendinterval", "float 1"},
        {"refreshrate", F(60), "getrefreshrate", "float 60"},
        {"refreshrate", F(0), "getrefreshrate", "float 60"},
        {"enablerefresh", L(0), "getenablerefresh", "int 0"},
        {"enablerefresh", L(5), "getenablerefresh", "int 1"},
    };
    for (const Case &c : cases) {
        std::string before = ask(c.get);
        send(c.set, {c.value});
        SCOPED_TRACE(std::string(c.set) + " then " + c.get);
        EXPECT_EQ(ask(c.get), c.after ? std::string(c.after) : before);
    }
}

// The "refreshrate" message sets the preference of that name (an interval in
// ms), which the preferences file keeps across runs.
TEST_F(KivReceiver, RefreshRateIsThePreference)
{
    auto interval = [] {
        long count = 0;
        atom *value = nullptr;
        double ms = -1;
        if (preferences_getatoms("refreshrate", &count, &value) == 0 && count > 0)
            ms = atom_getfloat(value);
        sysmem_freeptr(value);
        return ms;
    };
    send("refreshrate", {F(50)});
    EXPECT_DOUBLE_EQ(interval(), 20.0);
    atom ms = F(10);
    ASSERT_EQ(preferences_setatoms("refreshrate", 1, &ms), 0);
    EXPECT_EQ(ask("getrefreshrate"), "float 100");
    send("refreshrate", {F(30)});
}

TEST_F(KivReceiver, UnboundReplyNameGetsNothingAndPostsNothing)
{
    ConsoleCapture console;
    atom a = Sy("kivobj.test.nobody");
    typedmess(kiv(), gensym("getslop"), 1, &a);
    typedmess(kiv(), gensym("getversion"), 1, &a);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(KivReceiver, OverdriveLocksNestAndNeverWrap)
{
    auto lock = [](long v) { object_method(kiv(), gensym("lockoverdrive"), (void *)v); };
    auto unlock = [](long v) { object_method(kiv(), gensym("unlockoverdrive"), (void *)v); };
    send("preempt", {L(0)});
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // An unlock with no lock open changes nothing, and a later lock and
    // unlock pair still puts the flag back.
    unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");
    lock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // Nested: the inner lock asking for "off" keeps overdrive on; the last
    // unlock restores what the first lock found.
    lock(1);
    lock(0);
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    unlock(0);
    unlock(0);
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // Far more locks than the count holds: the matching unlocks end at the
    // saved flag rather than wrapping to a count that never returns to 0.
    for (int i = 0; i < 300; i++)
        lock(1);
    for (int i = 0; i < 300; i++)
        unlock(1);
    EXPECT_EQ(ask("checkpreempt"), "int 0");
    send("preempt", {L(0)});
}

TEST_F(KivReceiver, PlatformQueriesAndForwarding)
{
    EXPECT_EQ(ask("getsystem"), "linux");
    EXPECT_EQ(ask("getarch"), "x64");
    EXPECT_EQ(ask("getruntime"), "int 1");
    EXPECT_EQ(ask("getversion").rfind("int ", 0), 0u);

    // "system" and "runtime" forward the rest to the receiver only when they
    // apply here.
    send("setslop", {F(25)});
    send("system", {Sy("macintosh"), Sy("setslop"), F(3)});
    EXPECT_EQ(ask("getslop"), "float 25");
    send("system", {Sy("linux"), Sy("setslop"), F(3)});
    EXPECT_EQ(ask("getslop"), "float 3");
    send("runtime", {L(0), Sy("setslop"), F(4)});
    EXPECT_EQ(ask("getslop"), "float 3");
    send("runtime", {L(1), Sy("setslop"), F(4)});
    EXPECT_EQ(ask("getslop"), "float 4");
    send("setslop", {F(25)});

    // "sendtonamed" reaches only a real object, with a selector.
    recorder->selector = nullptr;
    send("sendtonamed", {Sy(name->name)});
    EXPECT_EQ(recorder->selector, nullptr);
    send("sendtonamed", {Sy(name->name), Sy("hello"), L(5)});
    ASSERT_EQ(recorder->selector, gensym("hello"));
    EXPECT_EQ(recorder->argc, 1);
}

TEST_F(KivReceiver, RetiredDatabaseMessagesWarnOnce)
{
    ConsoleCapture console;
    send("db.search", {Sy("x")});
    send("db.search", {Sy("y")});
    int count = 0;
    for (const std::string &t : console.texts())
        count += t == "db.search is no longer supported.";
    EXPECT_EQ(count, 1);
}

TEST(KivReceiverRecord, AttributesAndSupportInfo)
{
    object *x = kiv();
    EXPECT_EQ(object_attr_usercanset(x, gensym("activewindow")), 0);
    EXPECT_EQ(object_attr_usercanset(x, gensym("fontpanelfontname")), 0);
    EXPECT_NE(object_attr_usercanset(x, gensym("mixerlatency")), 0);
    EXPECT_EQ(object_attr_getlong(x, gensym("locked")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("scrollbarmode")), 2);
    EXPECT_EQ(object_attr_getfloat(x, gensym("mixerlatency")), 30.0);
    EXPECT_EQ(object_attr_getsym(x, gensym("fontpanelfontname")), gensym("Arial"));

    t_dictionary *info = (t_dictionary *)gensym("#kiv:supportinfo")->thing;
    ASSERT_NE(info, nullptr);
    kiv_initsupportinfo();
    EXPECT_EQ(gensym("#kiv:supportinfo")->thing, (object *)info) << "made once";
    const char *platform = nullptr;
    ASSERT_EQ(dictionary_getstring(info, gensym("platform"), &platform), 0);
    EXPECT_STREQ(platform, "linux");
    const char *os = nullptr;
    ASSERT_EQ(dictionary_getstring(info, gensym("osversion"), &os), 0);
    EXPECT_EQ(std::string(os).rfind("Linux ", 0), 0u);
}

TEST(KivReceiverRecord, RavlenPlaceholderWithoutTheExtensionIsQuiet)
{
    ConsoleCapture console;
    object *placeholder = gensym("ravlen")->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(gensym("rvl")->thing, placeholder);
    typedmess(placeholder, gensym("anything"), 0, nullptr);
    typedmess(placeholder, gensym("matrix"), 0, nullptr);
    EXPECT_TRUE(console.lines().empty());
}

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
        ConsoleCapture console;
        typedmess(kiv(), gensym(c.selector), (short)c.args.size(), c.args.data());
        EXPECT_TRUE(console.contains(c.text))
            << (console.texts().empty() ? "" : console.texts()[0]);
    }
}

TEST(KivServices, UrlsOpenOnlyForWebAndFileSchemes)
{
    // A stand-in opener on PATH records what it was asked to open.
    const char *tmp = getenv("TMPDIR");
    std::string bin = std::string(tmp ? tmp : "/tmp") + "/opener";
    std::string log = bin + "/opened.txt";
    mkdir(bin.c_str(), 0700);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);

    ConsoleCapture console;
    for (const char *url : {"https://example.org/a b", "file:///tmp/x.html", "-e", "javascript:alert(1)",
                            "smb://host/share"}) {
        atom a = Sy(url);
        typedmess(kiv(), gensym("launchbrowser"), 1, &a);
    }
    for (int i = 0; i < 200; i++) {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::count(all.begin(), all.end(), '\n') >= 2)
            break;
        usleep(10000);
    }
    std::ifstream in(log);
    std::vector<std::string> opened;
    for (std::string line; std::getline(in, line);)
        opened.push_back(line);
    std::sort(opened.begin(), opened.end());  // the two openers run side by side
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///tmp/x.html", "https://example.org/a b"}));
    int refused = 0;
    for (const std::string &t : console.texts())
        refused += t == "Kiv could not launch URL. err = -50";
    EXPECT_EQ(refused, 3);
}

TEST(KivServices, MissingReferencePageIsExplained)
{
    ConsoleCapture console;
    atom a = Sy("kivobj.test.nopage");
    typedmess(kiv(), gensym("htmlref"), 1, &a);
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "Kiv could not locate kivobj.test.nopage.kivref.xml",
                                   "Please make sure that the xml object ",
                                   "reference is in the Kiv search path."}));
}

TEST(KivServices, SignedTextWrappersRoundTrip)
{
    char *pub = nullptr, *priv = nullptr;
    ASSERT_EQ(rsakey_createkeypair(&pub, &priv, 512), 0);
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("who"), "me");
    t_handle h = sysmem_newhandle(0);
    long made = (long)(intptr_t)object_method(kiv(), gensym("dictionarytosignedtext"), priv, d, h);
    ASSERT_EQ(made, 0);
    t_dictionary *back = nullptr;
    long read = (long)(intptr_t)object_method(kiv(), gensym("signedtexttodictionary"), pub, *h,
                                              (void *)(intptr_t)sysmem_handlesize(h), &back);
    EXPECT_EQ(read, 0);
    ASSERT_NE(back, nullptr);
    const char *who = nullptr;
    EXPECT_EQ(dictionary_getstring(back, gensym("who"), &who), 0);
    EXPECT_STREQ(who, "me");
    object_free(back);
    object_free(d);
    sysmem_freehandle(h);
    sysmem_freeptr(pub);
    sysmem_freeptr(priv);
}

TEST(KivServices, FilesJoinAndLeaveTheSearchPathByMessage)
{
    kivtest::TempTree tree;
    std::string file = tree.file("elsewhere/kivobj-test-joined.txt", "x;\n").string();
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

TEST_F(KivReceiver, OptionValuesKeepTheirBoundsAndFixedAnswers)
{
    struct Case {
        const char *set;
        atom value;
        const char *get;
        const char *after;
    } cases[] = {
        {"setdefaultpatcherwidth", L(100), "getdefaultpatcherwidth", "int 600"},
        {"setdefaultpatcherwidth", L(101), "getdefaultpatcherwidth", "int 101"},
        {"setdefaultpatcherheight", L(50), "getdefaultpatcherheight", "int 400"},
        {"setdefaultpatcherheight", L(480), "getdefaultpatcherheight", "int 480"},
        {"importfontscale", F(1.5), "getimportfontscale", "float 1"},
        {"enablepathcache", L(0), "getenablepathcache", "int 1"},
        {"fixwidthratio", F(1.25), "getfixwidthratio", "float 1.25"},
        {"setdlgtofilepath", L(0), "getsetdlgtofilepath", "int 0"},
        {"setmirrortoconsole", L(1), "getmirrortoconsole", "int 1"},
        {"setmirrortoconsole", L(0), "getmirrortoconsole", "int 0"},
        {"autoboxedit", L(1), "getautoboxedit_patching", "int 1"},
        {"autoboxedit_patching", L(0), "getautoboxedit", "int 0"},
    };
    for (const Case &c : cases) {
        send(c.set, {c.value});
        SCOPED_TRACE(std::string(c.set) + " then " + c.get);
        EXPECT_EQ(ask(c.get), c.after);
    }
}

TEST_F(KivReceiver, BoxColoursByIndex)
{
    // The changeable colours are 1 to 15; a colour is given and answered as
    // three 8-bit components.
    send("boxcolor", {L(3), L(10), L(20), L(30), L(0)});
    atom three[] = {L(3), Sy(name->name)};
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("getboxcolor"), 2, three);
    ASSERT_EQ(recorder->selector, gensym("list"));
    ASSERT_EQ(recorder->argc, 3);
    EXPECT_EQ(recorder->argv[0].value.integer, 10);
    EXPECT_EQ(recorder->argv[1].value.integer, 20);
    EXPECT_EQ(recorder->argv[2].value.integer, 30);

    for (int64_t index : {0, 16}) {
        atom before[] = {L(index), Sy(name->name)};
        typedmess(kiv(), gensym("getboxcolor"), 2, before);
        atom was[3] = {recorder->argv[0], recorder->argv[1], recorder->argv[2]};
        send("boxcolor", {L(index), L(1), L(2), L(3), L(0)});
        recorder->selector = nullptr;
        typedmess(kiv(), gensym("getboxcolor"), 2, before);
        if (index == 16) {
            EXPECT_EQ(recorder->selector, nullptr) << "no colour beyond 15";
            continue;
        }
        ASSERT_EQ(recorder->selector, gensym("list")) << "colour 0 is answered";
        EXPECT_EQ(recorder->argv[0].value.integer, was[0].value.integer) << "but never changed";
    }
    atom negative[] = {L(-1), Sy(name->name)};
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("getboxcolor"), 2, negative);
    EXPECT_EQ(recorder->selector, nullptr);
}

TEST_F(KivReceiver, SetOptionNamesAndDialogSuppression)
{
    ConsoleCapture console;
    send("setoption", {Sy("kivobj.test.nosuchoption"), L(1)});
    EXPECT_TRUE(console.lines().empty());

    send("setoption", {Sy("noloadbangdisable"), L(1)});
    EXPECT_EQ(noloadbangdisable_get(), 1);
    send("setoption", {Sy("noloadbangdisable"), L(0)});
    EXPECT_EQ(noloadbangdisable_get(), 0);

    send("setoption", {Sy("overdrive"), L(1)});
    EXPECT_EQ(ask("checkpreempt"), "int 1");
    send("setoption", {Sy("overdrive"), L(0)});
    EXPECT_EQ(ask("checkpreempt"), "int 0");

    // While suppressed, a dialog answers "cancelled" and leaves the queued
    // answer for later.
    jdialog_headless_answer(0, "chosen.txt", 0, 0);
    send("testing_dialogsuppress", {L(1)});
    char file[KIV_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    EXPECT_NE(jdialog_getfile(file, &path, &type, nullptr, 0, 0, nullptr, nullptr), 0);
    send("testing_dialogsuppress", {});
    EXPECT_EQ(jdialog_getfile(file, &path, &type, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_STREQ(file, "chosen.txt");
}

namespace {

std::string read_file(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint32_t length_at(const std::string &bytes, size_t at)
{
    uint32_t n;
    memcpy(&n, bytes.data() + at, 4);
    return n;
}

long answer_with(void *ctx, const t_sysalert *) { return *(long *)ctx; }

}  // namespace

TEST_F(KivReceiver, DeviceFilesWrapThePatcherFile)
{
    kivtest::TempTree tree;
    std::string patcher(1000, 'p');
    tree.file("synth.json", patcher);
    short path = 0;
    char leaf[KIV_PATH_MAX];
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
    long replace = 2;
    sysalert_setanswerer(answer_with, &replace);
    for (const Case &c : cases) {
        send("makeakvd", c.args);
        std::string bytes = read_file(device);
        ASSERT_EQ(bytes.size(), c.size) << c.type;
        EXPECT_EQ(bytes.substr(0, 4), "ampf");
        EXPECT_EQ(length_at(bytes, 4), 4u);
        EXPECT_EQ(bytes.substr(8, 4), c.type);
        size_t at = 12;
        if (c.annotation) {
            EXPECT_EQ(bytes.substr(at, 4), "anno");
            EXPECT_EQ(length_at(bytes, at + 4), strlen(c.annotation) + 1);
            EXPECT_EQ(std::string(bytes.data() + at + 8), c.annotation);
            at += 8 + strlen(c.annotation) + 1;
        }
        EXPECT_EQ(bytes.substr(at, 4), "ptch");
        EXPECT_EQ(length_at(bytes, at + 4), 1000u);
        EXPECT_EQ(bytes.substr(at + 8), patcher);
    }
    sysalert_setanswerer(nullptr, nullptr);

    // Two atoms: the name is looked up on the search path.
    std::filesystem::remove(device);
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
    ASSERT_EQ(path_frompathname((tree.root / "inner" / "synth.json").c_str(), &path, leaf), 0);

    kivtest::ConsoleCapture console;
    send("makeakvd", {Sy("midi"), Sy("../outer.json"), L(path)});
    EXPECT_FALSE(std::filesystem::exists(tree.root / "outer.akvd"));
    EXPECT_TRUE(console.contains("makeakvd: ../outer.json: names with folders are refused"));

    // An existing device file is kept unless the user says to replace it;
    // without an answer the default button keeps it.
    tree.file("inner/synth.akvd", "mine");
    send("makeakvd", {Sy("midi"), Sy("synth.json"), L(path)});
    EXPECT_EQ(read_file(tree.root / "inner" / "synth.akvd"), "mine");
    EXPECT_TRUE(console.contains("makeakvd: synth.akvd exists and was kept"));
    long replace = 2;
    sysalert_setanswerer(answer_with, &replace);
    send("makeakvd", {Sy("midi"), Sy("synth.json"), L(path)});
    sysalert_setanswerer(nullptr, nullptr);
    EXPECT_EQ(read_file(tree.root / "inner" / "synth.akvd").size(), 30u);

    send("makeakvd", {Sy("midi"), Sy("missing.json")});
    EXPECT_TRUE(console.contains("makeakvd: missing.json: file not found"));
}

TEST(KivServices, NewerDocumentsAreWarnedAbout)
{
    long running_major = (kivversion() >> 8) & 0xf;
    kivtest::ConsoleCapture console;
    object_method(kiv(), gensym("checkpatcherversion"), (void *)running_major);
    EXPECT_TRUE(console.texts().empty());
    object_method(kiv(), gensym("checkpatcherversion"), (void *)(running_major + 1));
    auto lines = console.texts();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "You are opening a patcher or device created with Kiv " + std::to_string(running_major + 1) +
                            " in an older");
    EXPECT_EQ(lines[1].rfind("version of the software (" + std::to_string(running_major) + ".", 0), 0u);
}

TEST_F(KivReceiver, TextDialogAndBundlePropertyReports)
{
    struct Case {
        const char *selector;
        std::vector<atom> args;
        bool answer;  // queue a text answer before sending
        std::vector<std::string> texts;
    } cases[] = {
        {"testdialog", {Sy("Name?"), Sy("untitled")}, true, {"result is 0", "and text is typed"}},
        {"testdialog", {Sy("Name?"), Sy("untitled")}, false, {"result is 1"}},
        // Nothing for a class that is not loaded, nor for one built in.
        {"printproperty", {Sy("kivobj.test.notaclass"), Sy("colour")}, false, {}},
        {"printproperty", {Sy("recorder"), Sy("colour")}, false, {}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.selector);
        if (c.answer)
            jdialog_headless_answer(0, "typed", 0, 0);
        ConsoleCapture console;
        send(c.selector, c.args);
        EXPECT_EQ(console.texts(), c.texts);
    }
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
        send("newobj_border", {L(2)});
        send("newobj_border", {L(1), L(2)});
        // Without a display there is no pointer: moving, hiding and showing
        // it is quiet.
        send("pupdate", {L(40000), L(-5)});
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
    sched_stop();
    ASSERT_EQ(sched_isstopped(), 1);
    send("resume");
    EXPECT_EQ(sched_isstopped(), 0);
}

namespace {

// What "lookupcommand" and "lookupcommandinstructions" answer, as text.
std::string lookup(const char *selector, std::vector<atom> args)
{
    atom result;
    atom_setlong(&result, -1);
    object_method_typed(kiv(), gensym(selector), (long)args.size(), args.data(), &result);
    if (result.type == ATOM_SYM)
        return std::string("sym '") + result.value.sym->name + "'";
    if (result.type != ATOM_OBJ)
        return "(no answer)";
    long count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms((t_atomarray *)result.value.obj, &count, &atoms);
    std::ostringstream out;
    for (long i = 0; i < count; i++) {
        out << (i ? " " : "");
        if (atoms[i].type == ATOM_LONG)
            out << atoms[i].value.integer;
        else if (atoms[i].type == ATOM_SYM)
            out << atoms[i].value.sym->name;
    }
    return out.str();
}

}  // namespace

TEST_F(KivReceiver, KeyCommandsAreDefinedPerContextAndKey)
{
    send("definecommand", {Sy("a"), Sy("kivobj.ctx"), Sy("insertobj"), Sy("kivobj.first")});
    send("definecommand", {Sy("a"), Sy("kivobj.ctx"), Sy("insertobj"), Sy("kivobj.second"), L(3)});
    send("definecommand", {Sy("b"), Sy("kivobj.ctx"), Sy("nothing")});
    send("definecommand", {Sy("c"), Sy("kivobj.ctx")});  // too short: ignored
    send("definecommandinstructions", {Sy("kivobj.ctx"), Sy("b"), Sy("Does nothing")});
    send("definecommandinstructions", {Sy("kivobj.ctx"), Sy("z"), Sy("Undefined")});

    struct Case {
        const char *selector;
        std::vector<atom> args;
        const char *answer;
    } cases[] = {
        // The record: argument count, 0, the selector and its arguments; the
        // second definition of a key replaces the first.
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("a")}, "2 0 insertobj kivobj.second 3"},
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("b")}, "0 0 nothing"},
        {"lookupcommand", {Sy("kivobj.ctx"), Sy("c")}, "sym ''"},
        {"lookupcommand", {Sy("kivobj.other"), Sy("a")}, "sym ''"},
        {"lookupcommand", {Sy("kivobj.ctx")}, "sym ''"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("b")}, "sym 'Does nothing'"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("a")}, "sym ''"},
        {"lookupcommandinstructions", {Sy("kivobj.ctx"), Sy("z")}, "sym ''"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.selector) + " " + std::to_string(c.args.size()));
        EXPECT_EQ(lookup(c.selector, c.args), c.answer);
    }
}

TEST_F(KivReceiver, FileBrowserDropsListedFilesFromTheSearchPath)
{
    kivtest::TempTree tree;
    std::string folder = tree.dir("browsed").string();
    tree.file("browsed/kivobj-listed.txt", "x;\n");
    tree.file("browsed/kivobj-unlisted.txt", "y;\n");
    path_addfiletosearchpath(gensym((folder + "/kivobj-listed.txt").c_str()));
    auto found = [](const char *file) {
        char name[KIV_PATH_MAX];
        snprintf(name, sizeof name, "%s", file);
        short path = 0;
        t_fourcc type = 0;
        return locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    };
    ASSERT_TRUE(found("kivobj-listed.txt"));

    auto entry = [&](const char *file, bool with_path) {
        t_dictionary *e = dictionary_new();
        dictionary_appendsym(e, gensym("filename"), gensym(file));
        if (with_path)
            dictionary_appendstring(e, gensym("path"), folder.c_str());
        atom a;
        atom_setobj(&a, e);
        return a;
    };
    atom entries[] = {entry("kivobj-listed.txt", true), entry("kivobj-unlisted.txt", true),
                      entry("kivobj-listed.txt", false)};
    t_dictionary *request = dictionary_new();
    t_atomarray *list = atomarray_new(3, entries);
    atomarray_flags(list, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(request, gensym("filelist"), (object *)list);
    atom arg;
    atom_setobj(&arg, request);

    // Without the browser nothing is touched.
    typedmess(kiv(), gensym("removefiles_from_duskfold"), 1, &arg);
    EXPECT_TRUE(found("kivobj-listed.txt"));

    gensym("##duskfold_file##")->thing = &recorder->ob;
    recorder->selector = nullptr;
    typedmess(kiv(), gensym("removefiles_from_duskfold"), 1, &arg);
    gensym("##duskfold_file##")->thing = nullptr;
    EXPECT_FALSE(found("kivobj-listed.txt"));
    ASSERT_EQ(recorder->selector, gensym("removed_files"));
    ASSERT_EQ(recorder->argc, 1);
    EXPECT_EQ(recorder->argv[0].value.obj, (object *)request);
    std::vector<int64_t> removed;
    for (atom &e : entries) {
        int64_t flag = 0;
        dictionary_getlong((t_dictionary *)e.value.obj, gensym("removed"), &flag);
        removed.push_back(flag);
    }
    EXPECT_EQ(removed, (std::vector<int64_t>{1, 0, 0}));
    object_free(request);
}

namespace {

// A documentation browser class that records where it was opened.
std::vector<std::pair<std::string, long>> g_opened_pages;
void *browser_new(symbol *address, void *, long new_window)
{
    g_opened_pages.emplace_back(address ? address->name : "(start)", new_window);
    return nullptr;
}

}  // namespace

TEST_F(KivReceiver, DocumentationGoesToTheBrowserOrTheWeb)
{
    if (!class_findbyname(gensym("nobox"), gensym("unibrowser"))) {
        kivclass *c = class_new("unibrowser", as_method(browser_new), nullptr, sizeof(object), nullptr,
                                ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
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
        {"showdoc", {Sy("kivobj-page.kivref.xml"), Sy("style"), Sy("sec 2")}, true,
         {{"#kivobject/kivobj-page%23sec%202", 0}}, {}},
        {"opendoc", {Sy("kivobj-guide.txt")}, true, {{"#documentation/kivobj-guide.txt", 1}}, {}},
        {"showdoc", {Sy("kivobj-guide.txt")}, false, {}, {}},
        {"showdoc", {Sy("kivobj-no-such-page")}, true, {}, {}},
        // Web addresses go to the system's browser, which refuses this scheme.
        {"showdoc", {Sy("ftp://example.org/x")}, true, {}, {"Kiv could not launch URL. err = -50"}},
        {"showdoc", {}, true, {}, {"kiv showdoc needs URL/filename and optional style arg"}},
        {"showdoc", {L(3)}, true, {}, {"kiv showdoc needs URL/filename and optional style arg"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.selector + std::string(" ") + std::to_string(c.args.size()));
        gensym("##duskfold_docs##")->thing = c.browser ? &recorder->ob : nullptr;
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
    EXPECT_EQ(g_opened_pages[0].first.rfind("#kivobject/%2F", 0), 0u);
    EXPECT_NE(g_opened_pages[0].first.find("kivobj-page"), std::string::npos);
    gensym("##duskfold_docs##")->thing = nullptr;
    path_removefilefromsearchpath(gensym(ref.c_str()));
    path_removefilefromsearchpath(gensym(guide.c_str()));
}

TEST_F(KivReceiver, AudioStatusGoesToTheAudioSystem)
{
    // Without the audio extension there is nothing to ask, and nothing is
    // left bound.
    send("dspstatus");
    EXPECT_EQ(gensym("dsp")->thing, nullptr);
    gensym("dsp")->thing = &recorder->ob;
    recorder->selector = nullptr;
    send("dspstatus", {Sy("ignored")});
    gensym("dsp")->thing = nullptr;
    EXPECT_EQ(recorder->selector, gensym("status"));
    EXPECT_EQ(recorder->argc, 0);
}

TEST(KivDiagnostics, ExternalsThatDidNotComeWithTheSystemAreReported)
{
    short support = path_getsupportpath();
    char folder[KIV_PATH_MAX] = "";
    ASSERT_NE(support, 0);
    ASSERT_EQ(path_toabsolutesystempath(support, "", folder), 0);
    auto bundle = [&](const std::string &where, const char *factory) {
        std::filesystem::path info = std::filesystem::path(folder) / where / "Contents" / "Info.plist";
        std::filesystem::create_directories(info.parent_path());
        std::ofstream out(info);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "<key>CFBundleExecutable</key><string>x</string>\n"
               "<key>OQZObjectProperties</key><dict>\n";
        if (factory)
            out << "<key>oqzfactoryexternal</key><string>" << factory << "</string>\n";
        out << "</dict>\n</dict>\n</plist>\n";
    };
    std::filesystem::path root = std::filesystem::path(folder) / "kivobj-externals";
    bundle("kivobj-externals/kivobj.shipped.kvo", "yes");
    bundle("kivobj-externals/kivobj.own.kvo", nullptr);
    bundle("kivobj-externals/deeper/kivobj.other.kvo", "no");
    std::ofstream(root / "kivobj.notes.txt") << "not an external";

    ConsoleCapture console;
    typedmess(kiv(), gensym("reportnonfactoryexternals"), 0, nullptr);
    std::vector<std::string> mine;
    for (const std::string &t : console.texts())
        if (t.find("kivobj.") != std::string::npos)
            mine.push_back(t);
    std::sort(mine.begin(), mine.end());
    EXPECT_EQ(mine, (std::vector<std::string>{"kivobj.other.kvo: non-factory external",
                                              "kivobj.own.kvo: non-factory external"}));
    std::filesystem::remove_all(root);
}
