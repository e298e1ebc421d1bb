// The run-only documentation window's results pages: snippets around the
// search text (table); harvested names, texts and file names written as
// text and addresses, never as markup; and, under Xvfb, the results page of
// a fixture query shown in the run-only web page box, where a harvested
// reference page holding a script shows the script as text without running
// it.

#include "runtime/docwindow.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/web_support.h"
#include "runtime/pathcache_support.h"
#include "support/file_text.h"
#include "probes/probes.h"
#include "support/fresh_process.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jweb.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows also fix some smaller rules: without a capital before the hit the snippet begins at the
// hit itself, the search ignores case but the text keeps its own, and a tab or line break becomes
// a space.
TEST(DocWindowResults, Snippets)
{
    // The snippet drops the 18 characters before the capital of "Loops". The cut is counted from
    // there, in characters of the text without the added tags: "Loops repeat a patch. " is 22,
    // which leaves room for 128 of the 200 x's, so " tail" is lost.
    const std::string long_text =
        "intro words here. Loops repeat a patch. " + std::string(200, 'x') + " tail";
    struct Case {
        std::string text, search, expected;
    } cases[] = {
        // Back to the nearest capital within 50 characters; every hit marked.
        {"a tick, The metro ticks", "metro", "The <strong>metro</strong> ticks"},
        {"no capital before the loop here", "loop", "<strong>loop</strong> here"},
        {"METRO and metro", "metro", "<strong>METRO</strong> and <strong>metro</strong>"},
        // Markup in a document is text.
        {"Runs <script>alert(1)</script> loop & more", "loop",
         "Runs &lt;script&gt;alert(1)&lt;/script&gt; <strong>loop</strong> &amp; more"},
        {"Tabs\tand\nlines", "and", "Tabs <strong>and</strong> lines"},
        // Long texts are cut to about 150 characters.
        {long_text, "repeat",
         "Loops <strong>repeat</strong> a patch. " + std::string(150 - 22, 'x') + " ..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(docwindow_snippet(c.text, c.search), c.expected) << c.text;
}

TEST(DocWindowResults, HarvestedTextIsNeverMarkup)
{
    DocResults r;
    r.refpages.push_back({"<img src=x onerror=alert(1)>", "evil.kivref.xml",
                          "A \"quoted\" <b>page</b> about loops", "file:///docs/evil.kivref.xml"});
    // The empty last field stands for a reference page that was not found, and keeps it off the
    // page. The help file below has that field empty too and is still listed, since its link is
    // built from its file name.
    r.refpages.push_back({"missing", "gone.kivref.xml", "loops", ""});
    r.helpfiles.push_back({"o'hare", "a b/\"c\".kivhelp", "", ""});
    const std::string page = docwindow_results_html("loops", r);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>page"), std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(page.find("A &quot;quoted&quot; &lt;b&gt;page&lt;/b&gt; about <strong>loops"),
              std::string::npos);
    // A file that is not found is left out; the count still has it.
    EXPECT_EQ(page.find("missing"), std::string::npos);
    // Two reference pages and one help file make the 3.
    EXPECT_NE(page.find("\t\t 3 total search results\n"), std::string::npos);
    // Link parts are percent-encoded, so they can neither end the attribute
    // nor add parts to the message.
    EXPECT_NE(page.find("<a href=\"kiv:openfilefront/a%20b%2F%22c%22.kivhelp/"
                        "a%20b%2F%22c%22.kivhelp\">o&#39;hare</a>"),
              std::string::npos)
        << page;
    char address[64] = "x";
    // An empty search is refused with -1.
    EXPECT_EQ(docwindow_generate_result_page("", address, sizeof address), -1);
}

// The application with the run-only program's web page box in place of the
// main program's.
void start_runonly_web()
{
    // The jweb entry must leave the box namespace before jweb_initclass registers the class again,
    // so that boxes made under that name afterwards are of the run-only kind. This changes state
    // of the whole process, which is why the tests call it inside in_fresh_process.
    kivapplication_init();
    hashtab_chuckkey(class_namespace_fromsym(_sym_box), gensym("jweb"));
    kiv_setrunonly(1);
    jweb_initclass();
}

TEST(DocWindowResults, AFixtureQueryShowsItsPageWithoutRunningHarvestedScripts)
{
    // Without a display the test ends here with nothing checked.
    if (!kivtest::with_display())
        return;
    kivtest::in_fresh_process([] {
        start_runonly_web();

        kivtest::open_database();
        kivtest::TempTree tree;
        // The script is written with entities, so the XML is well formed and its parsed text holds
        // real angle brackets. The results page has to escape them once more; copying the parsed
        // text as it is would create a live script element.
        tree.file("tickler.kivref.xml",
                  "<?xml version=\"1.0\"?>\n<oqzobject name=\"tickler\">\n"
                  "<digest>Ticks a loop</digest><description>Then &lt;script&gt;"
                  "document.title='ran'&lt;/script&gt; for every loop.</description>"
                  "</oqzobject>\n");
        ASSERT_EQ(kivtest::scan({tree.id()}), 0);
        path_addsearchpath(tree.id(), 0);
        char address[4096] = "";
        ASSERT_EQ(docwindow_generate_result_page("loop", address, sizeof address), 0);
        const std::string page = address;
        const std::string text = kivtest::read_text(page.substr(7));
        EXPECT_NE(text.find("&lt;script&gt;document.title=&#39;ran&#39;&lt;/script&gt;"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("<script"), std::string::npos);

        object *patcher = jpatcher_new_fromdictionary(nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb @patching_rect 0. 0. 600. 300.");
        ASSERT_NE(box, nullptr);
        webtest::Wired wired;
        // The recorder is connected before the url is set, so that no title message from the
        // loading page is missed.
        outlet_add(outlet_nth(box, 0), wired.recorder());
        object_attr_setsym(box, gensym("url"), gensym(page.c_str()));
        object_attr_setlong(patcher, gensym("locked"), 1);
        object_method(patcher, gensym("vis"));
        // Waits for the title for at most 900 rounds of 100, and stops as soon as it arrives, so a
        // fast machine does not pay for the limit.
        for (int i = 0; i < 900 && !webtest::has(wired.messages, "title 'Search Results'"); ++i)
            kivtest::run_for(100);
        EXPECT_TRUE(webtest::has(wired.messages, "title 'Search Results'"))
            << ::testing::PrintToString(wired.messages);
        // The missing title 'ran' means something only once the page has loaded and a script has
        // had time to change the title, hence the extra wait after the page's own title was seen.
        kivtest::run_for(1500);
        EXPECT_FALSE(webtest::has(wired.messages, "title 'ran'"));
        ASSERT_GE(jwind_getcount(), 1);
        jwind_writeimage(jwind_getat(jwind_getcount() - 1),
                         kivtest::shot("docwindow_results.png").c_str());
        object_free(patcher);
        kivapplication_free();
    });
}

// Follows one shared window through requests of different kinds, with a separate window beside it.
// The tutorial placement is changed before any window opens, so the position found later can only
// come from the preference and not from the default.
TEST(DocWindowResults, EachKindOfPageKeepsItsPlacementAndTheSharedWindowMoves)
{
    if (!kivtest::with_display())
        return;
    kivtest::in_fresh_process([] {
        start_runonly_web();
        docwindow_initclass();
        // The last argument decides between a window of its own (1) and the shared one (null). It
        // is passed as a pointer because object_new takes untyped arguments of pointer size.
        auto open = [](const char *doc, const char *style, bool separate) {
            return (object *)object_new(_sym_nobox, gensym("docwindow"), gensym(doc), gensym(style),
                                        separate ? (void *)1 : nullptr);
        };
        // The placement of a kind of page is its preference.
        long n = 0;
        // The null pointer and zero count ask preferences_getatoms for memory of its own, which
        // the test then has to free.
        atom *a = nullptr;
        ASSERT_EQ(preferences_getatoms("docwindow_tutrect", &n, &a), 0);
        ASSERT_EQ(n, 4);
        EXPECT_EQ(atom_getfloat(a), 600);
        sysmem_freeptr(a);
        atom moved[4];
        // The four numbers are x, y, width and height; the 640 and 700 are looked for again in the
        // patcher's rectangle once the tutorial is open.
        for (int i = 0; i < 4; i++)
            atom_setfloat(moved + i, (double[]){640, 120, 700, 500}[i]);
        ASSERT_EQ(preferences_setatoms("docwindow_tutrect", 4, moved), 0);

        object *shared = open("about:blank", "reference", false);
        ASSERT_NE(shared, nullptr);
        // A tutorial reuses the shared window, which moves to where tutorials open.
        EXPECT_EQ(open("about:blank", "tutorial", false), shared);
        // Goes from the window to its view and on to the patcher, and gives null if the window has
        // no view.
        auto patcher_of = [](object *w) {
            auto *view = (object *)object_attr_getobj(w, gensym("view"));
            return view ? patcherview_get_patcher(view) : (object *)nullptr;
        };
        object *patcher = patcher_of(shared);
        ASSERT_NE(patcher, nullptr);
        t_rect r{};
        ASSERT_EQ(jpatcher_get_rect(patcher, &r), 0);
        EXPECT_EQ(r.x, 640);
        EXPECT_EQ(r.width, 700);
        // A separate window is made, and later requests still go to the shared one.
        object *own = open("about:blank", "reference", true);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, shared);
        EXPECT_EQ(open("about:blank", "document", false), shared);

        struct Case {
            const char *command;
            long enabled;
        } cases[] = {
            {"find", 1},          {"browser_home", 1}, {"browser_related", 0},
            {"browser_patch", 0}, {"browser_web", 0},  // "about:blank" is no file
        };
        for (const Case &c : cases) {
            // Reset in each round, so that a 1 left by the previous command cannot pass for an
            // answer. A command can be handled and still be disabled: handled tells that the
            // window knows it, the returned value whether it can be used now.
            long handled = 0;
            const long on = (long)(intptr_t)object_method(shared, gensym("updatecommand"),
                                                          gensym(c.command), &handled);
            EXPECT_EQ(handled, 1) << c.command;
            EXPECT_EQ(on, c.enabled) << c.command;
        }
        // A box of the window's patcher going leaves the window open.
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_kivclass(b) == gensym("searchentry")) {
                // The loop has to end with the free, because the next step would ask the freed box
                // for its neighbour.
                object_free(b);
                break;
            }
        // Lets work put off by the removal run first; the window must still answer a command after
        // it.
        kivtest::run_for(300);
        long handled = 0;
        EXPECT_EQ(object_method(shared, gensym("updatecommand"), gensym("browser_home"), &handled),
                  (void *)1);
        EXPECT_EQ(handled, 1);
        // The separate window's patcher is reached through its window, so it is fetched while that
        // window still exists. Both patchers go before the application is shut down.
        object_free(patcher_of(own));
        object_free(patcher);
        kivapplication_free();
    });
}

// Resizes the window through its view and checks that the two boxes fill it: the search field is a
// strip 24 high across the top, and the page takes the rest.
TEST(DocWindowResults, ThePageAndTheSearchFieldFollowTheWindowsSize)
{
    if (!kivtest::with_display())
        return;
    kivtest::in_fresh_process([] {
        start_runonly_web();
        docwindow_initclass();
        auto *window = (object *)object_new(_sym_nobox, gensym("docwindow"), gensym("about:blank"),
                                            gensym("reference"), nullptr);
        ASSERT_NE(window, nullptr);
        kivtest::run_for(300);
        auto *view = (object *)object_attr_getobj(window, gensym("view"));
        ASSERT_NE(view, nullptr);
        object *patcher = patcherview_get_patcher(view);
        atom size[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(size + i, (double[]){520, 140, 640, 420}[i]);
        ASSERT_EQ(object_attr_setvalueof(view, gensym("rect"), 4, size), 0);
        kivtest::run_for(500);
        double now[4] = {0, 0, 0, 0};
        // The rectangle is read back after the wait, and the expected sizes are built from it,
        // because a window manager may grant another size than the one asked for. If 640 by 420 is
        // granted, the page must be 640 by 396.
        ASSERT_EQ(object_attr_getdouble_array(view, gensym("rect"), 4, now), 4);
        ASSERT_GT(now[2], 0);
        struct Expected {
            const char *kivclass;
            double top, width, height;
        } expected[] = {
            {"jweb", 24, now[2], now[3] - 24},
            {"searchentry", 0, now[2], 24},
        };
        for (const Expected &e : expected) {
            // Starts at null for each class, so a class with no box in the patcher fails the check
            // below instead of passing with the previous box.
            object *box = nullptr;
            for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
                if (jbox_get_kivclass(b) == gensym(e.kivclass))
                    box = b;
            ASSERT_NE(box, nullptr) << e.kivclass;
            t_rect r{};
            jbox_get_patching_rect(box, &r);
            EXPECT_EQ(r.y, e.top) << e.kivclass;
            EXPECT_EQ(r.width, e.width) << e.kivclass;
            EXPECT_EQ(r.height, e.height) << e.kivclass;
        }
        // The new size is where reference pages open from now on.
        long n = 0;
        atom *kept = nullptr;
        ASSERT_EQ(preferences_getatoms("docwindow_refrect", &n, &kept), 0);
        ASSERT_EQ(n, 4);
        // Elements 2 and 3 are the width and height. The window was opened in the "reference"
        // style, so its size is kept under docwindow_refrect.
        EXPECT_EQ(atom_getfloat(kept + 2), now[2]);
        EXPECT_EQ(atom_getfloat(kept + 3), now[3]);
        sysmem_freeptr(kept);
        object_free(patcher);
        kivapplication_free();
    });
}

}  // namespace
