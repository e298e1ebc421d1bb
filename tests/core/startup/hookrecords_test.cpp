// Every hook record a layer fills at start-up has each entry set once the
// libraries are loaded: a layer that forgets one would fail silently where
// the entry is asked. The entries' names are read from the record's header,
// in order, so a record that gains a member other than a function pointer
// fails here rather than being walked wrongly.

#include "probes/probes.h"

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

// The entries a build may leave null, as "record.entry", each with why.
const std::set<std::string> kMayStayNull = {
    // Set when the web view class is first made (it registers on first use,
    // and making it here would start the page engine).
    "layer_hooks.web_shutdown",
    // The shell leaves the clippings menu empty until the file browser
    // lists the clippings folders.
    "view_interface_hooks.listclippings",
};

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

}  // namespace

TEST(HookRecords, EveryEntryIsSetOnceTheLibrariesAreLoaded)
{
    std::vector<std::string> unset, unlisted;
    const char *type = nullptr, *header = nullptr;
    long count = 0;
    for (long i = 0; (count = hookrecords_probe(i, &type, &header)) >= 0; i++) {
        std::vector<std::string> names = declared_entries(header, type);
        ASSERT_EQ((long)names.size(), count) << type << " in " << header;
        for (long e = 0; e < count; e++) {
            ASSERT_NE(names[e][0], '?') << type << ": " << names[e];
            std::string entry = std::string(type) + "." + names[e];
            if (!hookrecords_probe_isset(i, e) && !kMayStayNull.count(entry))
                unset.push_back(entry);
        }
    }
    std::string listed;
    for (const std::string &u : unset)
        listed += u + "\n";
    EXPECT_TRUE(unset.empty()) << "null hook entries:\n" << listed;
}
