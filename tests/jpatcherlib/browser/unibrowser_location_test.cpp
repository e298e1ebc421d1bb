// Where the documentation and file browser windows go: the request a
// location makes, the page server's port put before the fragment, and the
// part of an address a page server is told.

#include "jpatcherlib/browser/unibrowser_location.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds neither a query nor a fragment, so the cases below can append either one and know exactly
// where it starts.
const std::string kBase = "file:///s/docs/unibrowser/file/index.html";

TEST(UnibrowserLocation, Requests)
{
    // A null location and an empty one give the same address but differ in navigate: null loads
    // the base page, while "" leaves the window where it is. "#browse" alone does not navigate
    // either, yet "#browse/examples" does, so the match is on the whole location and not on its
    // start.
    struct Case {
        const char *location;
        std::string address;
        bool navigate;
    } cases[] = {
        {nullptr, kBase, true},
        {"", kBase, false},
        {"#search/loop", kBase + "#search/loop", true},
        {"#browse", kBase + "#browse", false},
        {"#browse/examples", kBase + "#browse/examples", true},
        {"http://localhost:5000/x#y", "http://localhost:5000/x#y", true},
        {"https://notes.example.org/v.html", "https://notes.example.org/v.html", true},
        // Outside text stays as it is: quotes, "@" and ";" are no syntax here.
        {"#search/a \"b\" @c; d", kBase + "#search/a \"b\" @c; d", true},
    };
    for (const Case &c : cases) {
        const unibrowser::Request r = unibrowser::request_for(kBase, c.location);
        EXPECT_EQ(r.address, c.address) << (c.location ? c.location : "(none)");
        EXPECT_EQ(r.navigate, c.navigate) << (c.location ? c.location : "(none)");
    }
}

TEST(UnibrowserLocation, ReleaseNotesOfAVersion)
{
    // Each part of the version is one hex digit, printed in decimal: 0x7ff gives 7_15_15. Digits
    // above the third are dropped, so 0x1a20 reads as a, 2, 0 and gives 10_2_0. Slashes ending the
    // host collapse into the single one before "support".
    struct Case {
        std::string host;
        long version;
        std::string expected;
    } cases[] = {
        {"https://kiv.example.org", 0x701, "https://kiv.example.org/support/version_7_0_1.html"},
        {"https://kiv.example.org/", 0x7ff, "https://kiv.example.org/support/version_7_15_15.html"},
        {"https://h/notes//", 0x1a20, "https://h/notes/support/version_10_2_0.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unibrowser::release_notes(c.host, c.version), c.expected) << c.host;
}

TEST(UnibrowserLocation, PortGoesBeforeTheLastFragment)
{
    // 601 characters with its "#". The last case expects 511 of them to survive, the "#" and 510
    // letters, while the base and the port stay whole.
    const std::string long_fragment = "#" + std::string(600, 'f');
    struct Case {
        std::string address, expected;
    } cases[] = {
        {kBase + "#search/x", kBase + "?port=5000#search/x"},
        {kBase, kBase + "?port=5000"},
        {"file:///a#b#c", "file:///a#b?port=5000#c"},
        {kBase + long_fragment, kBase + "?port=5000" + long_fragment.substr(0, 511)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unibrowser::with_port(c.address, 5000), c.expected) << c.address;
}

TEST(UnibrowserLocation, ServerIsToldThePartAfterTheBase)
{
    // A location that already starts with the base is not joined to it again; the base is cut off
    // to give the relative part. With an empty base both parts equal the location.
    struct Case {
        std::string base, location, full, relative;
    } cases[] = {
        {kBase, "#search/x", kBase + "#search/x", "#search/x"},
        {kBase, kBase + "#browse/y", kBase + "#browse/y", "#browse/y"},
        {kBase, "", kBase, ""},
        {"", "#search/x", "#search/x", "#search/x"},
    };
    for (const Case &c : cases) {
        const unibrowser::Target t = unibrowser::target_for(c.base, c.location);
        EXPECT_EQ(t.full, c.full) << c.location;
        EXPECT_EQ(t.relative, c.relative) << c.location;
    }
}

}  // namespace
