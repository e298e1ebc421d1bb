// The web view wrapper's addresses: what a direct load becomes (no ".com"
// on addresses that have a scheme, a dot or a port) and how navigations to
// the custom schemes hand their rest on, "%2F" kept.

#include "jpatcherlib/web/kivwebaddress.h"

#include <gtest/gtest.h>

namespace {

TEST(KivWebAddress, DirectLoads)
{
    struct Case {
        const char *text;
        KivWebLoad load;
        const char *value;
    } cases[] = {
        {"", KivWebLoad::page, "about:blank"},
        {"about:blank", KivWebLoad::page, "about:blank"},
        {"file:///tmp/readme", KivWebLoad::page, "file:///tmp/readme"},
        {"kiv", KivWebLoad::page, "http://kiv.com"},
        {"x.org", KivWebLoad::page, "http://x.org"},
        {"localhost:8000", KivWebLoad::page, "http://localhost:8000"},
        {"localhost:8000/a", KivWebLoad::page, "http://localhost:8000/a"},
        {"https://x.org/a?b", KivWebLoad::page, "https://x.org/a?b"},
        {"kiv:a%20b", KivWebLoad::kivurl, "a%20b"},
        {"kivmessage:go/1", KivWebLoad::kivmessage, "go/1"},
    };
    for (const Case &c : cases) {
        const KivWebTarget t = kivweb_directtarget(c.text);
        EXPECT_EQ(t.load, c.load) << c.text;
        EXPECT_EQ(t.load == KivWebLoad::page ? t.address : t.rest, c.value) << c.text;
    }
}

TEST(KivWebAddress, Navigations)
{
    struct Case {
        const char *address;
        KivWebLoad load;
        const char *value;
    } cases[] = {
        {"kiv:a%2Fb", KivWebLoad::kivurl, "a%2Fb"},
        {"kiv:a%20b", KivWebLoad::kivurl, "a b"},
        {"kivmessage:go/1", KivWebLoad::kivmessage, "go/1"},
        {"kivmessage:x%2fy%41", KivWebLoad::kivmessage, "x%2fyA"},
        {"http://x.org/%20", KivWebLoad::page, "http://x.org/%20"},
    };
    for (const Case &c : cases) {
        const KivWebTarget t = kivweb_navigationtarget(c.address);
        EXPECT_EQ(t.load, c.load) << c.address;
        EXPECT_EQ(t.load == KivWebLoad::page ? t.address : t.rest, c.value) << c.address;
    }
}

}  // namespace
