// Every hook record a layer fills at start-up has each entry set once the
// libraries are loaded: a layer that forgets one would fail silently where
// the entry is asked. The entries' names are read from the record's header,
// in order, so a record that gains a member other than a function pointer
// fails here rather than being walked wrongly. The run-only program, which
// starts otherwise and leaves out the editing shell, is read the same way
// from a run of it (its "kiv" object writes its records when asked).

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "probes/probes.h"
#include "support/downloaded_home.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text without its comments.
std::string without_comments(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s.compare(i, 2, "//") == 0)
            i = s.find('\n', i) == std::string::npos ? s.size() : s.find('\n', i);
        else if (s.compare(i, 2, "/*") == 0)
            i = s.find("*/", i) == std::string::npos ? s.size() : s.find("*/", i) + 1;
        else
            out += s[i];
    }
    return out;
}

// The name of a function pointer member's declaration ("ret (*name)(...)"),
// or empty when the declaration is of something else.
std::string pointer_name(const std::string &decl)
{
    size_t open = decl.find('(');
    if (open == std::string::npos)
        return "";
    size_t i = decl.find_first_not_of(" \t\n", open + 1);
    if (i == std::string::npos || decl[i] != '*')
        return "";
    i = decl.find_first_not_of(" \t\n", i + 1);
    size_t end = i;
    while (end < decl.size() && (std::isalnum((unsigned char)decl[end]) || decl[end] == '_'))
        end++;
    return end > i ? decl.substr(i, end - i) : "";
}

// The entries a build (the full or the run-only program) may leave null,
// as "record.entry", each with why.
const std::set<std::string> kMayStayNull = {
    // Set when the web view class is first made (it registers on first use,
    // and making it here would start the page engine).
    "layer_hooks.web_shutdown",
    // The shell leaves the clippings menu empty until the file browser
    // lists the clippings folders.
    "view_interface_hooks.listclippings",
    // Set when the patcher window class is made, with the first window.
    "favoritesave_commandhooks.name",
    "favoritesave_commandhooks.setstate",
};

// And those the run-only program leaves null besides.
const std::set<std::string> kRunOnlyMayStayNull = {};

// The members of "struct type { ... };" in the header, in order; a member
// that is not a function pointer is named "?" followed by its declaration.
std::vector<std::string> declared_entries(const std::string &header, const std::string &type)
{
    std::ifstream in(std::string(KIV_SOURCE_DIR) + "/" + header);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = without_comments(text.str());
    std::vector<std::string> names;
    size_t at = s.find("struct " + type + " {");
    if (at == std::string::npos)
        return names;
    size_t open = s.find('{', at);
    int depth = 0;
    size_t end = open;
    for (; end < s.size(); end++) {
        if (s[end] == '{')
            depth++;
        else if (s[end] == '}' && --depth == 0)
            break;
    }
    std::string body = s.substr(open + 1, end - open - 1);
    std::string decl;
    int parens = 0;
    for (char c : body) {
        if (c == '(')
            parens++;
        else if (c == ')')
            parens--;
        if (c == ';' && parens == 0) {
            std::string name = pointer_name(decl);
            names.push_back(name.empty() ? "?" + decl : name);
            decl.clear();
        } else {
            decl += c;
        }
    }
    return names;
}

// One record as read: its type, its header and whether each entry is set.
struct Record {
    std::string type, header;
    std::vector<bool> set;
};

// The entries of the records still null and not allowed to be; a record
// whose header declares another count of entries, or a member other than a
// function pointer, fails the test.
std::vector<std::string> unset_entries(const std::vector<Record> &records,
                                       const std::set<std::string> &allowed)
{
    std::vector<std::string> unset;
    for (const Record &r : records) {
        std::vector<std::string> names = declared_entries(r.header, r.type);
        EXPECT_EQ(names.size(), r.set.size()) << r.type << " in " << r.header;
        for (size_t e = 0; e < names.size() && e < r.set.size(); e++) {
            EXPECT_NE(names[e][0], '?') << r.type << ": " << names[e];
            std::string entry = r.type + "." + names[e];
            if (!r.set[e] && !allowed.count(entry))
                unset.push_back(entry);
        }
    }
    return unset;
}

std::string listed(const std::vector<std::string> &entries)
{
    std::string text;
    for (const std::string &u : entries)
        text += u + "\n";
    return text;
}

}  // namespace

TEST(HookRecords, EveryEntryIsSetOnceTheLibrariesAreLoaded)
{
    std::vector<Record> records;
    const char *type = nullptr, *header = nullptr;
    long count = 0;
    for (long i = 0; (count = hookrecords_probe(i, &type, &header)) >= 0; i++) {
        records.push_back({type, header, {}});
        for (long e = 0; e < count; e++)
            records.back().set.push_back(hookrecords_probe_isset(i, e) == 1);
    }
    std::vector<std::string> unset = unset_entries(records, kMayStayNull);
    EXPECT_TRUE(unset.empty()) << "null hook entries:\n" << listed(unset);
}

TEST(HookRecords, EveryEntryIsSetInTheRunOnlyProgram)
{
    kivtest::DownloadedHome home("hookrecords-");
    const std::filesystem::path out = home.top / "records.txt", ask = home.folder / "ask.txt";
    std::ofstream(ask) << "kiv hookrecords " << out.string() << ";\nkiv quit;\n";
    kivtest::ProgramRun run = kivtest::runUntilSignal("--headless '" + ask.string() + "'", 0,
                                                      home.environment(), KIV_RUNTIME_PATH, 120);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.out;
    std::ifstream in(out);
    std::vector<Record> records;
    std::string type, header, flags;
    while (in >> type >> header >> flags) {
        records.push_back({type, header, {}});
        for (char f : flags)
            records.back().set.push_back(f == '1');
    }
    ASSERT_FALSE(records.empty()) << run.out;
    EXPECT_EQ((long)records.size(), [] {
        long n = 0;
        while (hookrecords_probe(n, nullptr, nullptr) >= 0)
            n++;
        return n;
    }());
    // It leaves no entry null that the full program sets.
    std::vector<std::string> unset = unset_entries(records, kMayStayNull);
    EXPECT_TRUE(unset.empty()) << "null hook entries of the run-only program:\n" << listed(unset);
}

namespace {

symbol *g_heard_symbol;
long g_heard_count;

void *heard_symbol(object *, symbol *s)
{
    g_heard_symbol = s;
    return nullptr;
}
void *heard_atoms(object *, symbol *, long argc, atom *)
{
    g_heard_count = argc;
    return nullptr;
}

}  // namespace

// The hook that gives a message of the "kiv" object a module's handler: the
// message of that name and argument types takes it (one the object was made
// with, and one added to it after start-up, too); one that takes other
// arguments, or a name the object has no message for, keeps what it had and
// the hook says so.
TEST(HookRecords, AModulesHandlerTakesTheKivMessageOfItsNameAndTypes)
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    kivclass *c = object_class(kiv);
    auto function_of = [&](const char *name) -> method {
        for (long i = 1; i < c->message_count && c->message_list[i].selector; i++)
            if (c->message_list[i].selector == gensym(name))
                return c->message_list[i].function;
        return nullptr;
    };
    const method before = function_of("getversion");
    ASSERT_NE(before, nullptr);

    EXPECT_NE(hookrecords_probe_sethandler("getversion", (method)heard_symbol, ATOM_LONG), 0);
    EXPECT_EQ(function_of("getversion"), before) << "a message of other arguments stays";
    EXPECT_NE(hookrecords_probe_sethandler("nosuchkivmessage", (method)heard_symbol, -1), 0);

    ASSERT_EQ(hookrecords_probe_sethandler("getversion", (method)heard_symbol, ATOM_SYM), 0);
    atom reply;
    atom_setsym(&reply, gensym("versionreply"));
    g_heard_symbol = nullptr;
    typedmess(kiv, gensym("getversion"), 1, &reply);
    EXPECT_EQ(g_heard_symbol, gensym("versionreply"));
    EXPECT_EQ(hookrecords_probe_sethandler("getversion", before, ATOM_SYM), 0);
    EXPECT_EQ(function_of("getversion"), before);

    // A message the object was made with, before any of its own.
    const method classname = function_of("classname");
    ASSERT_NE(classname, nullptr);
    ASSERT_EQ(hookrecords_probe_sethandler("classname", (method)heard_symbol, -1), 0);
    EXPECT_EQ(function_of("classname"), (method)heard_symbol);
    EXPECT_EQ(hookrecords_probe_sethandler("classname", classname, -1), 0);

    class_addmethod(c, (method)heard_symbol, "lateaddedkivmessage", ATOM_GIMME, 0);
    ASSERT_EQ(hookrecords_probe_sethandler("lateaddedkivmessage", (method)heard_atoms, -1), 0);
    atom two[2];
    atom_setlong(&two[0], 1);
    atom_setlong(&two[1], 2);
    g_heard_count = 0;
    typedmess(kiv, gensym("lateaddedkivmessage"), 2, two);
    EXPECT_EQ(g_heard_count, 2);
}
