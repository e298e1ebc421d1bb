// Addresses as messages: how a part becomes a number or a symbol, how the
// text splits at unescaped '/' and decodes, where each scheme sends, the
// refusal of requests larger than a message holds, and the search address
// with its values escaped so a query cannot add parameters.

#include "jpatcherlib/web/web_support.h"
#include "support/console_capture.h"

#include "kiv/fileops.h"
#include "kiv/jweb.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A part counts as a number only with digits, at most one point and a minus in front; a plus sign,
// an exponent or a second point makes it a symbol. The quotes in the expected text tell the two
// apart. "-." passes as a number and reads 0, while "-" and "." alone are symbols.
TEST(WebMakeAtom, NumbersOnlyWhenPlainDecimal)
{
    struct Case {
        const char *text;
        std::string atom;
    } cases[] = {{"12", "12"},     {"-3", "-3"},     {"2.5", "2.5"},   {".5", "0.5"},
                 {"-", "'-'"},     {".", "'.'"},     {"-.", "0"},      {"1.2.3", "'1.2.3'"},
                 {"+1", "'+1'"},   {"1e5", "'1e5'"}, {"abc", "'abc'"}, {"7", "7"},
                 {"1-2", "'1-2'"}, {"a b", "'a b'"}};
    for (const Case &c : cases) {
        atom a;
        EXPECT_EQ(make_atom(&a, c.text), 1) << c.text;
        EXPECT_EQ(webtest::atom_text(a), c.atom) << c.text;
    }
    atom a;
    // Empty text returns 0 yet still sets the atom, to the empty symbol; `a` has no earlier value
    // for the next check to read.
    EXPECT_EQ(make_atom(&a, ""), 0);
    EXPECT_EQ(webtest::atom_text(a), "''");
}

TEST(WebUrlMessage, OutletMessagesSplitAndDecode)
{
    // Splitting comes before decoding, so "x%2Fy" stays one part and becomes 'x/y'. A doubled
    // slash gives an empty symbol, a trailing one adds nothing, and a leading one stays in the
    // first part. An escaped slash keeps its backslash, and malformed percent sequences pass
    // through unchanged.
    struct Case {
        const char *text;
        std::string message;
    } cases[] = {
        {"play/1/2.5/hello%20world", "kivmessage 'play' 1 2.5 'hello world'"},
        {"", "kivmessage"},
        {"a/b/", "kivmessage 'a' 'b'"},
        {"a//b", "kivmessage 'a' '' 'b'"},
        {"/a", "kivmessage '/a'"},
        {"a\\/b", "kivmessage 'a\\/b'"},
        {"x%2Fy", "kivmessage 'x/y'"},
        {"a+b/%2B/%zz/%4", "kivmessage 'a b' '+' '%zz' '%4'"},
        {"db.refwindowsearch/x", "kivmessage 'db.refwindowsearch' 'x'"},
    };
    for (const Case &c : cases) {
        webtest::Wired wired;
        jweb_urlmessage(wired.out(), "kivmessage", c.text);
        EXPECT_EQ(wired.messages, std::vector<std::string>{c.message}) << c.text;
    }
}

TEST(WebUrlMessage, KivSchemeGoesToTheKivReceiver)
{
    // The first part is the message name and the rest are its arguments. A number there yields an
    // empty name, hence the leading space in " 'x'"; empty text sends nothing.
    struct Case {
        const char *text;
        std::vector<std::string> messages;
    } cases[] = {
        {"name/1", {"name 1"}},
        {"", {}},
        {"3/x", {" 'x'"}},
        {"openfile/my%20patch.kivpat", {"openfile 'my patch.kivpat'"}},
    };
    for (const Case &c : cases) {
        webtest::Wired wired;
        // Receiver and outlet record into the same list, so a message that also reached the outlet
        // would show up as an extra entry.
        webtest::KivReceiver kiv(wired.recorder());
        jweb_urlmessage(wired.out(), "kiv", c.text);
        EXPECT_EQ(wired.messages, c.messages) << c.text;
    }
}

TEST(WebUrlMessage, RequestsLargerThanAMessageAreDroppedWithAWarning)
{
    const std::string long_part(1024, 'a');
    std::string many;
    // 1025 rounds and the final "1" make 1026 one-character parts, whereas `long_part` is a single
    // part one character above the 1023 accepted below.
    for (int i = 0; i < 1025; ++i)
        many += "1/";
    many += "1";
    for (const std::string &text : {long_part, many}) {
        webtest::Wired wired;
        kivtest::ConsoleCapture console;
        EXPECT_EQ(jweb_urlmessage(wired.out(), "kivmessage", text.c_str()), -1);
        EXPECT_TRUE(wired.messages.empty());
        EXPECT_EQ(console.texts().size(), 1u);
    }
    // The largest that fits still goes out.
    webtest::Wired wired;
    EXPECT_EQ(jweb_urlmessage(wired.out(), "kivmessage", std::string(1023, 'a').c_str()), 1);
    EXPECT_EQ(wired.messages.size(), 1u);
}

TEST(WebRefWindowSearch, PointsThePageAtAResultsAddress)
{
    webtest::Wired wired;
    // The page's old parameters are dropped before the new ones are added, so "old.json" must not
    // survive.
    EXPECT_EQ(jweb_dorefwindowsearch(wired.recorder(),
                                     "file:///docs/ref/index.html?search_results=old.json&query=x",
                                     "db.refwindowsearch/metro%20nome"),
              0);
    ASSERT_EQ(wired.messages.size(), 1u);
    const std::string &m = wired.messages[0];
    const std::string prefix = "read 'file:///docs/ref/index.html?search_results=";
    ASSERT_EQ(m.compare(0, prefix.size(), prefix), 0) << m;
    EXPECT_EQ(m.find("old.json"), std::string::npos);
    EXPECT_NE(m.find(".json&query=metro%20nome'"), std::string::npos) << m;
    // The results name is letters only: digits of the unique name become a-j.
    const std::string results = m.substr(prefix.size(), m.find("&query=") - prefix.size());
    // Without a slash, `rfind` gives npos, and adding 1 wraps to 0, so the whole text is taken as
    // the name.
    const std::string name = results.substr(results.rfind('/') + 1);
    EXPECT_EQ(name.find_first_of("0123456789"), std::string::npos) << name;
    // Read from the page's folder, the relative path names the results file
    // in the temporary folder.
    char temp[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", temp, 0);
    // `lexically_normal` folds ".." textually, so /docs/ref need not exist on disk.
    const std::filesystem::path reached =
        (std::filesystem::path("/docs/ref") / results).lexically_normal();
    EXPECT_EQ(reached, (std::filesystem::path(temp) / name).lexically_normal()) << results;

    // Not a file page: nothing.
    webtest::Wired remote;
    EXPECT_EQ(jweb_dorefwindowsearch(remote.recorder(), "https://x.org/", "s/q"), -1);
    EXPECT_TRUE(remote.messages.empty());
}

TEST(WebRefWindowSearch, AQueryCannotAddParameters)
{
    webtest::Wired wired;
    jweb_dorefwindowsearch(wired.recorder(), "file:///d/i.html",
                           "db.refwindowsearch/x&search_results=%2Fetc%2Fpasswd?a=b#c");
    ASSERT_EQ(wired.messages.size(), 1u);
    const std::string &m = wired.messages[0];
    // 7 is the length of "&query="; the recorder's closing quote stays at the end of the expected
    // text.
    const std::string query = m.substr(m.find("&query=") + 7);
    EXPECT_EQ(query, "x%26search_results%3D%2Fetc%2Fpasswd%3Fa%3Db%23c'");
    // The genuine parameter follows '?', so a match after '&' could only have come from the query.
    EXPECT_EQ(m.find("&search_results"), std::string::npos);
}

}  // namespace
