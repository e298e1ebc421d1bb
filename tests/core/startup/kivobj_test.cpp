// The "kiv" receiver's record: its message list against the table of its
// messages (tests/data/kiv_messages.txt), the documentation marks, the
// attributes of the record and the messages that need no subsystem.

#include "core/startup/kiv_receiver.h"

#include <fstream>
#include <set>
#include <sstream>

using namespace kivtest;

namespace {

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
// A name listed here counts as undocumented even if kDocumented holds it too.
const char kUndocumentedAgain[] = R"(
"lockoverdrive", "unlockoverdrive", "printproperty", "newobj_border", "makeakvd",
"startkivserver", "stopkivserver", "handleremotesend", "refgen", "ref_generate", "openrefbar")";

// Messages registered after the sticky mark is cleared: no mark at all.
constexpr int kUnmarkedTail = 13;

// One row of the table. The types are kept as ints without padding, in the form the test builds
// from a messlist entry before comparing.
struct Expected {
    std::string selector;
    std::vector<int> types;
};

// The receiver's messages from tests/data/kiv_messages.txt, in their order.
std::vector<Expected> message_table()
{
    // A file that cannot be opened gives an empty list, not an error; the ASSERT on 323 rows is
    // what reports it.
    std::vector<Expected> out;
    std::ifstream in(std::string(KIV_TEST_DATA) + "/kiv_messages.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream words(line);
        std::string word;
        Expected e;
        words >> e.selector;
        while (words >> word) {
            // A "?" straight after the letter picks the default-value type. A row "foo i s?" gives
            // the selector "foo" and the types ATOM_LONG, ATOM_DEFSYM. The letters A, R and C have
            // one type each and ignore the mark.
            bool optional = word.size() > 1 && word[1] == '?';
            switch (word[0]) {
            case 'i':
                e.types.push_back(optional ? ATOM_DEFLONG : ATOM_LONG);
                break;
            case 'f':
                e.types.push_back(optional ? ATOM_DEFFLOAT : ATOM_FLOAT);
                break;
            case 's':
                e.types.push_back(optional ? ATOM_DEFSYM : ATOM_SYM);
                break;
            case 'A':
                e.types.push_back(ATOM_GIMME);
                break;
            case 'R':
                e.types.push_back(ATOM_GIMMEBACK);
                break;
            case 'C':
                e.types.push_back(ATOM_CANT);
                break;
            default:
                break;  // "-": no arguments
            }
        }
        // A line of nothing but spaces passes the empty-line test above yet yields no selector, so
        // it is dropped here.
        if (!e.selector.empty())
            out.push_back(e);
    }
    return out;
}

// Collects the text between pairs of quotes and skips what lies between the pairs, so the lists
// may use commas and line breaks freely. The quotes must be balanced.
std::vector<std::string> parse_names(const char *text)
{
    std::vector<std::string> out;
    std::string s(text);
    // "at" stands on an opening quote and moves past the closing one before the next search. For
    // "debug", "size" the first quote is at 0 and its partner at 6, which gives the five letters
    // of debug; the search resumes at 7 and finds the next opening quote at 9.
    for (size_t at = s.find('"'); at != std::string::npos; at = s.find('"', at)) {
        size_t end = s.find('"', at + 1);
        out.push_back(s.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

kivclass *kiv_class() { return class_findbyname(gensym("nobox"), gensym("kiv")); }

// Finds the object that stands for one message in the class's "methods" table. It carries the
// message's attributes, such as "undocumented", and its own messlist. Null means no table or no
// such selector, so callers assert before using it.
object *method_object(symbol *selector)
{
    object *m = nullptr;
    t_hashtab *methods = (t_hashtab *)class_extra_lookup(kiv_class(), gensym("methods"));
    if (!methods || hashtab_lookup(methods, selector, &m) != 0)
        return nullptr;
    return m;
}

}  // namespace

TEST(KivMessages, EveryMessageInOrderWithItsTypes)
{
    std::vector<Expected> expected = message_table();
    // Stops here if the data file is missing or a row was added or lost. A new message needs both
    // its row in the file and a new count here.
    ASSERT_EQ(expected.size(), 323u);
    kivclass *c = kiv_class();
    ASSERT_NE(c, nullptr);
    // The receiver's pointer starts one entry past the header, hence the minus 1 before it is
    // compared with the start of the class's list.
    ASSERT_EQ(kiv()->messages - 1, c->message_list) << "the receiver is of the kiv class";

    // The message list holds the header entry first and the terminator last;
    // messages every class gets ("classname", the attribute messages) may come
    // between the receiver's own, which must keep their order.
    std::set<std::string> own;
    for (const Expected &e : expected)
        own.insert(e.selector);
    std::vector<const messlist *> entries;
    // Starts at 1 to pass the header and ends at the terminator's null selector, with
    // message_count as a second bound. Messages outside the table are left out, but a selector
    // registered twice is kept twice and so breaks the size check below.
    for (int64_t i = 1; i < c->message_count && c->message_list[i].selector; i++)
        if (own.count(c->message_list[i].selector->name))
            entries.push_back(&c->message_list[i]);
    // Must be an ASSERT: the loop below indexes both lists with the same i.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(expected[i].selector);
        EXPECT_EQ(entries[i]->selector->name, expected[i].selector);
        std::vector<int> types;
        // Unused places in the types array are 0 and are skipped. The cast keeps a code above 127
        // from turning negative where char is signed, which would never equal the int from the
        // table.
        for (char t : entries[i]->types)
            if (t)
                types.push_back((unsigned char)t);
        EXPECT_EQ(types, expected[i].types);
        EXPECT_NE(entries[i]->function, nullptr) << "every message has a handler";
        // A handler a subsystem set at start-up is its method object's too.
        object *m = method_object(entries[i]->selector);
        ASSERT_NE(m, nullptr);
        // The class's list and the method object each hold a function pointer, so a handler
        // replaced in just one of them shows up here.
        EXPECT_EQ(method_object_getmesslist(m)->function, entries[i]->function);
    }
}

TEST(KivMessages, DocumentationMarks)
{
    std::vector<Expected> all = message_table();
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
        // With 323 rows and a tail of 13, the rows from index 310 on are the unmarked ones. They
        // must lack the attribute altogether, which is not the same as having it set to 0.
        if (i >= all.size() - kUnmarkedTail) {
            EXPECT_EQ(object_attr_get(m, mark), nullptr);
            continue;
        }
        // Existence is checked first, so that a 0 read below means "marked as documented" and not
        // "no mark".
        ASSERT_NE(object_attr_get(m, mark), nullptr);
        bool is_documented = listed(documented, sel) && !listed(again, sel);
        EXPECT_EQ(object_attr_getlong(m, mark), is_documented ? 0 : 1);
    }
    // Ties kUnmarkedTail to the table: a row added after "dspstatus" without raising the constant
    // moves this index on to another selector.
    EXPECT_EQ(all[all.size() - kUnmarkedTail].selector, "dspstatus");
}

// Every subsystem a message belongs to is in the program: none of them
// answers that it is missing.
TEST(KivMessages, NoMessageSaysItsSubsystemIsMissing)
{
    ConsoleCapture console;
    for (const char *message : {"jargon", "updateclippings", "collectiontest"})
        typedmess(kiv(), gensym(message), 0, nullptr);
    // This message answers with an object that the caller owns, so the test frees it.
    object_free((object *)typedmess(kiv(), gensym("refxmlforobject"), 0, nullptr));
    for (const std::string &line : console.texts())
        EXPECT_EQ(line.find("not available in this build"), std::string::npos) << line;
}

TEST(KivMessages, EditMenuStatusSaysThePanelsNeverTakeTheEditMenu)
{
    ConsoleCapture console;
    typedmess(kiv(), gensym("editmenustatus"), 0, nullptr);
    EXPECT_TRUE(console.contains("menu mode 0"));
    EXPECT_FALSE(console.contains("editmenustatus: not available in this build"));
}

TEST_F(KivReceiver, RetiredDatabaseMessagesWarnOnce)
{
    ConsoleCapture console;
    for (const char *selector : {"db.search", "db.reset"}) {
        // Two sends with different arguments go into one capture, so a count of 1 means that the
        // warning was not repeated. The whole line is compared, which keeps the two selectors'
        // warnings apart.
        send(selector, {Sy("x")});
        send(selector, {Sy("y")});
        int count = 0;
        for (const std::string &t : console.texts())
            count += t == std::string(selector) + " is no longer supported.";
        EXPECT_EQ(count, 1) << selector;
    }
    // "db.reset" still answers 0, also to a call without arguments.
    EXPECT_EQ(object_method(kiv(), gensym("db.reset")), nullptr);
}

TEST(KivReceiverRecord, AttributesAndSupportInfo)
{
    object *x = kiv();
    // 0 means that a user cannot set the attribute, as for the active window and the font panel's
    // font; "mixerlatency" shows the opposite case.
    EXPECT_EQ(object_attr_usercanset(x, gensym("activewindow")), 0);
    EXPECT_EQ(object_attr_usercanset(x, gensym("fontpanelfontname")), 0);
    EXPECT_NE(object_attr_usercanset(x, gensym("mixerlatency")), 0);
    // These are start values, so a test that changes one of them in the same process has to put it
    // back. Symbols are compared by pointer, which works because gensym gives one symbol per name.
    EXPECT_EQ(object_attr_getlong(x, gensym("locked")), 1);
    EXPECT_EQ(object_attr_getlong(x, gensym("scrollbarmode")), 2);
    EXPECT_EQ(object_attr_getfloat(x, gensym("mixerlatency")), 30.0);
    EXPECT_EQ(object_attr_getsym(x, gensym("fontpanelfontname")), gensym("Arial"));

    t_dictionary *info = (t_dictionary *)gensym("#kiv:supportinfo")->thing;
    ASSERT_NE(info, nullptr);
    // A second call must leave the dictionary that is already bound to the symbol in place; "info"
    // would otherwise no longer be the one in use.
    kiv_initsupportinfo();
    EXPECT_EQ(gensym("#kiv:supportinfo")->thing, (object *)info) << "made once";
    const char *platform = nullptr;
    ASSERT_EQ(dictionary_getstring(info, gensym("platform"), &platform), 0);
    EXPECT_STREQ(platform, "linux");
    const char *os = nullptr;
    ASSERT_EQ(dictionary_getstring(info, gensym("osversion"), &os), 0);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // kernel release open.
    EXPECT_EQ(std::string(os).rfind("Linux ", 0), 0u);
}

TEST(KivReceiverRecord, RavlenPlaceholderWithoutTheExtensionIsQuiet)
{
    ConsoleCapture console;
    object *placeholder = gensym("ravlen")->thing;
    ASSERT_NE(placeholder, nullptr);
    // Both names lead to the same object, so the two sends below cover either name.
    EXPECT_EQ(gensym("rvl")->thing, placeholder);
    typedmess(placeholder, gensym("anything"), 0, nullptr);
    typedmess(placeholder, gensym("matrix"), 0, nullptr);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(KivReceiver, AudioStatusGoesToTheAudioSystem)
{
    // Without the audio extension there is nothing to ask, and nothing is
    // left bound.
    send("dspstatus");
    EXPECT_EQ(gensym("dsp")->thing, nullptr);
    // Binds the recorder in the audio system's place, to see what "dspstatus" passes on.
    gensym("dsp")->thing = &recorder->ob;
    recorder->selector = nullptr;
    send("dspstatus", {Sy("ignored")});
    // Unbound before the checks, so that the global symbol does not keep pointing at this test's
    // recorder.
    gensym("dsp")->thing = nullptr;
    // The message arrives renamed to "status" and without the caller's argument: "ignored" went in
    // and argc is 0.
    EXPECT_EQ(recorder->selector, gensym("status"));
    EXPECT_EQ(recorder->argc, 0);
}
