// The toolbar search field's control object: without a view owner that can
// search, a search opens the file browser on "#search/" and the typed text
// percent-encoded outside A-Z a-z 0-9 - . _ ~, so characters such as
// "/ ? & = + ;" stay part of the search instead of changing the route; a
// long text is cut whole characters at a time to the route's room.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace {

std::vector<std::string> g_routes;

struct Browser {
    object ob;
};

void *browser_new(symbol *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        g_routes.push_back(atom_getsym(argv)->name);
    return nullptr;  // nothing to keep: the route is all the test wants
}

object *searchbar()
{
    patcherwindow_init();
    // The route is read from a stand-in for the browser window.
    static kivclass *c = [] {
        hashtab_chuckkey(class_namespace_fromsym(S("nobox")), S("unibrowser"));
        kivclass *k = class_new("unibrowser", (method)browser_new, nullptr, sizeof(Browser),
                                nullptr, ATOM_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    (void)c;
    return (object *)object_new(S("nobox"), S("toolbarsearchbar"), nullptr, nullptr);
}

TEST(ToolbarSearchBar, ReturnOpensTheBrowserOnTheEncodedText)
{
    object *bar = searchbar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        std::string typed, route;
    };
    const std::vector<Case> cases = {
        {"", "#search/"},
        {"sine wave", "#search/sine%20wave"},
        {"a/b?c&d=e+f;g", "#search/a%2Fb%3Fc%26d%3De%2Bf%3Bg"},
        {"../x#y%z'\"", "#search/..%2Fx%23y%25z%27%22"},
        {"keep-these_.~", "#search/keep-these_.~"},
        {"caf\xc3\xa9", "#search/caf%C3%A9"},
        // 200 slashes need 600 characters: the route keeps 170 of them.
        {std::string(200, '/'), "#search/" +
                                    [] {
                                        std::string s;
                                        for (int i = 0; i < 170; i++)
                                            s += "%2F";
                                        return s;
                                    }()},
    };
    for (const Case &c : cases) {
        g_routes.clear();
        object_method(bar, S("performsearch"), c.typed.c_str());
        ASSERT_EQ(g_routes.size(), 1u) << c.typed;
        EXPECT_EQ(g_routes[0], c.route) << c.typed;
    }
    // A cut never splits a character: 170 "é" (6 encoded characters each)
    // would need 1020; 85 fit whole.
    std::string accents;
    for (int i = 0; i < 170; i++)
        accents += "\xc3\xa9";
    g_routes.clear();
    object_method(bar, S("performsearch"), accents.c_str());
    ASSERT_EQ(g_routes.size(), 1u);
    EXPECT_EQ(g_routes[0].size(), 8u + 85 * 6);
    object_free(bar);
}

TEST(ToolbarSearchBar, NoLiveSearchWithoutAViewOwner)
{
    object *bar = searchbar();
    ASSERT_NE(bar, nullptr);
    object *target = bar;
    void *fn = bar;
    object_method(bar, S("wantslivesearch"), &target, &fn);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(fn, nullptr);
    object_free(bar);
}

}  // namespace
