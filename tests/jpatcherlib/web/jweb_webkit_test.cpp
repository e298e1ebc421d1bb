// The run-only build's web page box and its system web view wrapper: what a
// typed address and a page's own navigation become (tables); then, under
// Xvfb, the box in a patcher window: a "read" before any view loads once the
// view shows the box, the page reports its title, address and "kivmessage:"
// links, a "kiv:" message goes through the trust rule, a failed load puts
// the address and title back, a page without a title is named by its
// address, and the box deleted from the window goes cleanly.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/kivweb.h"
#include "jpatcherlib/web/web_support.h"
#include "support/console_capture.h"
#include "probes/probes.h"
#include "support/fresh_process.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jweb.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/outlet.h"
#include "kiv/pathname.h"
#include "kiv/variant.h"

#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(KivWebWrapper, TypedAddresses)
{
    struct Case {
        const char *typed;
        long scheme;
        const char *text;
    } cases[] = {
        {"", -1, "about:blank"},
        {"example", -1, "http://example.com"},
        {"example.org", -1, "http://example.org"},
        // Anything with a scheme (or a port) loads as typed.
        {"about:blank", -1, "about:blank"},
        {"file:///tmp/readme", -1, "file:///tmp/readme"},
        {"localhost:8000", -1, "localhost:8000"},
        // The custom schemes go to the box, their text still escaped.
        {"kiv:a%20b", 0, "a%20b"},
        {"kivmessage:go/1", 1, "go/1"},
    };
    for (const Case &c : cases) {
        const KivWebTarget t = kivweb_target(c.typed);
        EXPECT_EQ(t.scheme, c.scheme) << c.typed;
        EXPECT_EQ(t.text, c.text) << c.typed;
    }
}

TEST(KivWebWrapper, PageNavigationsToCustomSchemes)
{
    struct Case {
        const char *address;
        bool custom;
        long isMessage;
        const char *text;
    } cases[] = {
        {"kiv:a%2Fb", true, 0, "a%2Fb"},      {"kiv:a%20b", true, 0, "a b"},
        {"kivmessage:go/1", true, 1, "go/1"}, {"kivmessage:say/%22hi%22", true, 1, "say/\"hi\""},
        {"http://kiv/x", false, 0, ""},       {"kivx:y", false, 0, ""},
    };
    for (const Case &c : cases) {
        long isMessage = -1;
        std::string text;
        EXPECT_EQ(kivweb_policy(c.address, isMessage, text), c.custom) << c.address;
        if (c.custom) {
            EXPECT_EQ(isMessage, c.isMessage) << c.address;
            EXPECT_EQ(text, c.text) << c.address;
        }
    }
}

// The run-only program registers this box as "jweb" in place of the main
// program's; a test process has the main program's, so it is replaced.
void use_runonly_box()
{
    hashtab_chuckkey(class_namespace_fromsym(_sym_box), gensym("jweb"));
    kiv_setrunonly(1);
    jweb_initclass();
}

long count_colour(const std::string &file, uint32_t colour)
{
    cairo_surface_t *s = cairo_image_surface_create_from_png(file.c_str());
    long n = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char *p = cairo_image_surface_get_data(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, p + (size_t)y * stride + (size_t)x * 4, 4);
                n += (v & 0xffffff) == colour;
            }
    }
    cairo_surface_destroy(s);
    return n;
}

bool run_until(const std::function<bool()> &done)
{
    for (int tries = 0; tries < 250; ++tries) {
        if (done())
            return true;
        kivtest::run_for(100);
    }
    return done();
}

void read(object *box, const std::string &address)
{
    atom a;
    atom_setsym(&a, gensym(address.c_str()));
    object_method_typed(box, gensym("read"), 1, &a, nullptr);
}

TEST(JwebRunOnlyBox, ShowsPagesInAViewAndReportsTheirLoads)
{
    if (!kivtest::with_display())
        return;
    kivtest::in_fresh_process([] {
        kivapplication_init();
        use_runonly_box();
        char folder[KIV_PATH_MAX] = "";
        path_tonativename(path_tempfolder(), "", folder, 0);
        const std::string dir = folder;
        const std::string one = "file://" + dir + "/runonly_one.html";
        const std::string untitled = "file://" + dir + "/runonly_untitled.html";
        std::ofstream(dir + "/runonly_one.html")
            << "<html><head><title>One</title><link rel='stylesheet' href='runonly_one.css'>"
               "</head><body style='background:#ff0000'>"
               "<a id='go' href='kivmessage:go/1'>go</a><a id='reset' href='kiv:db.reset'>r</a>"
               "<script>setTimeout(function () { document.getElementById('go').click();"
               "document.getElementById('reset').click(); }, 50);</script></body></html>";
        std::ofstream(dir + "/runonly_untitled.html") << "<html><body>no title</body></html>";
        std::ofstream(dir + "/runonly_one.css") << "a { color: blue; }";

        kivtest::ConsoleCapture console;
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb @patching_rect 20. 20. 320. 240. "
                                                 "@patcher_title 1 @patcher_title_prefix Docs "
                                                 "@res_report 1");
        ASSERT_NE(box, nullptr);
        webtest::Wired wired;
        outlet_add(outlet_nth(box, 0), wired.recorder());
        read(box, one);
        kivtest::run_for(200);
        EXPECT_TRUE(wired.messages.empty());  // no view shows the box yet

        object_attr_setlong(patcher, gensym("locked"), 1);
        object_method(patcher, gensym("vis"));
        EXPECT_TRUE(run_until([&] {
            return webtest::has(wired.messages, "title 'One'") &&
                   webtest::has(wired.messages, "url '" + one + "'") &&
                   webtest::has(wired.messages, "kivmessage 'go' 1");
        })) << ::testing::PrintToString(wired.messages);
        // With "res_report" on, the page's resources are counted out: asked
        // for, arrived, failed.
        EXPECT_TRUE(run_until([&] {
            for (const std::string &m : wired.messages) {
                long count = 0, completed = 0, failed = -1;
                if (std::sscanf(m.c_str(), "resource %ld %ld %ld", &count, &completed, &failed) ==
                        3 &&
                    count >= 1 && completed == count && failed == 0)
                    return true;
            }
            return false;
        })) << ::testing::PrintToString(wired.messages);
        EXPECT_STREQ(jpatcher_get_title(patcher)->name, "Docs: One");
        // The page's own folder is trusted, but not with that message.
        EXPECT_TRUE(run_until([&] {
            return console.contains(
                "refused the \"kiv:\" message 'db.reset' from file://: not an allowed message");
        }));

        // The page paints into the locked view.
        ASSERT_GE(jwind_getcount(), 1);
        t_jwind *w = jwind_getat(jwind_getcount() - 1);
        const std::string file = kivtest::shot("jweb_runonly_page.png");
        EXPECT_TRUE(run_until([&] {
            return jwind_writeimage(w, file.c_str()) == 0 && count_colour(file, 0xff0000) > 40000;
        }));

        // Unlocked, the view shows the grey placeholder in place of the
        // page; locked again, the page.
        object *view = jpatcher_get_firstview(patcher);
        ASSERT_NE(view, nullptr);
        object_method(view, gensym("lock"));  // the view's own lock toggles
        ASSERT_EQ(object_attr_getlong(view, gensym("locked")), 0);
        const std::string unlocked = kivtest::shot("jweb_runonly_unlocked.png");
        EXPECT_TRUE(run_until([&] {
            return jwind_writeimage(w, unlocked.c_str()) == 0 &&
                   count_colour(unlocked, 0xdddddd) > 40000 &&
                   count_colour(unlocked, 0xff0000) == 0;
        }));
        object_method(view, gensym("lock"));
        EXPECT_TRUE(run_until([&] {
            return jwind_writeimage(w, file.c_str()) == 0 && count_colour(file, 0xff0000) > 40000;
        }));

        // A load that fails puts the address and title back and says why.
        wired.messages.clear();
        read(box, "file://" + dir + "/runonly_missing_folder/none.html");
        EXPECT_TRUE(run_until([&] {
            for (const std::string &m : wired.messages)
                if (m.rfind("error ", 0) == 0)
                    return true;
            return false;
        })) << ::testing::PrintToString(wired.messages);
        EXPECT_STREQ(object_attr_getsym(box, gensym("url"))->name, one.c_str());

        // A page without a title is named by its address.
        wired.messages.clear();
        read(box, untitled);
        EXPECT_TRUE(run_until([&] {
            return webtest::has(wired.messages, "title '" + untitled + "'");
        })) << ::testing::PrintToString(wired.messages);

        // Deleted from the shown window, the box leaves it and nothing
        // paints it again (its pages are gone with it).
        read(box, one);
        EXPECT_TRUE(run_until([&] {
            return jwind_writeimage(w, file.c_str()) == 0 && count_colour(file, 0xff0000) > 40000;
        }));
        jpatcher_deleteobj(patcher, box);
        kivtest::run_for(600);
        ASSERT_EQ(jwind_writeimage(w, file.c_str()), 0);
        EXPECT_EQ(count_colour(file, 0xff0000), 0);

        object_free(patcher);
        kivapplication_free();
    });
}

// The process's one drag, holding file items of the role.
t_jdrag *drag_of(const char *role, const std::vector<std::string> &items)
{
    t_jdrag *drag = jdrag_new();
    for (const std::string &item : items)
        jdrag_addowneditem(drag, (object *)object_new(gensym("nobox"), gensym("filedrag"),
                                                      gensym(item.c_str()), gensym(role)));
    return drag;
}

// The history functions take the box: a new box has nowhere to go, its
// first visit is recorded, and an object that is no web page box (or none)
// answers as one without history instead of being read as one.
TEST(JwebRunOnlyBox, TheHistoryIsReachedThroughTheBox)
{
    kivtest::in_fresh_process([] {
        kivapplication_init();
        use_runonly_box();
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb");
        ASSERT_NE(box, nullptr);
        object *web = jbox_get_object(box);
        char can = 7;
        jweb_history_canback(web, &can);
        EXPECT_EQ(can, 0);
        t_jweb_history *first = jweb_history_add(web, "http://a.org", gensym("A"));
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->url->name, "http://a.org/");
        jweb_history_add(web, "http://a.org/2", gensym("B"));
        jweb_history_canback(web, &can);
        EXPECT_EQ(can, 1);
        ASSERT_NE(jweb_history_back(web), nullptr);
        jweb_history_canforward(web, &can);
        EXPECT_EQ(can, 1);

        for (object *other : {patcher, (object *)nullptr}) {
            can = 7;
            jweb_history_canback(other, &can);
            EXPECT_EQ(can, 0);
            jweb_history_canforward(other, &can);
            EXPECT_EQ(can, 0);
            EXPECT_EQ(jweb_history_add(other, "http://b.org", gensym("B")), nullptr);
            EXPECT_EQ(jweb_history_back(other), nullptr);
            EXPECT_EQ(jweb_history_write(other, nullptr, 0, nullptr), -1);
            jweb_history_get(other);
        }
        object_free(patcher);
    });
}

TEST(JwebRunOnlyBox, TakesDragsOfPagesAndDrawsNoFrame)
{
    kivtest::in_fresh_process([] {
        kivapplication_init();
        use_runonly_box();
        char folder[KIV_PATH_MAX] = "";
        path_tonativename(path_tempfolder(), "", folder, 0);
        const std::string dir = folder;
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb");
        ASSERT_NE(box, nullptr);

        t_jboxdrawparams p{};
        p.d_bordercolor.alpha = p.d_boxfillcolor.alpha = 1;
        p.d_cornersize = p.d_borderthickness = 5;
        object_method(box, gensym("getdrawparams"), nullptr, &p);
        EXPECT_EQ(p.d_inletheight, 3);
        EXPECT_EQ(p.d_outletheight, 3);
        EXPECT_EQ(p.d_inletoffset + p.d_outletoffset + p.d_cornersize + p.d_borderthickness, 0);
        EXPECT_EQ(p.d_bordercolor.alpha + p.d_boxfillcolor.alpha, 0);

        // What the patcher makes boxes or windows of is refused; anything
        // else offers to load its first item, with the suffix of its role.
        struct Case {
            const char *role;
            std::vector<std::string> items;  // in the temporary folder
            const char *loads;               // null: refused
        } cases[] = {
            {"patcher", {"a.kivpat"}, nullptr},
            {"helpfile", {"a.kivhelp"}, nullptr},
            {"object", {"metro"}, nullptr},
            {"prototype", {"p.kivproto"}, nullptr},
            {"clipping", {"c.kivclip"}, nullptr},
            {"text", {"page one.html", "two.html"}, "page one.html"},
            {"tutorial", {"lesson"}, "lesson.kivtut.xml"},
            {"vignette", {"topic"}, "topic.kivvig.xml"},
        };
        for (const char *file :
             {"page one.html", "two.html", "lesson.kivtut.xml", "topic.kivvig.xml"})
            std::ofstream(dir + "/" + file) << "<html><body>page</body></html>";
        for (const Case &c : cases) {
            SCOPED_TRACE(c.role);
            std::vector<std::string> full;
            for (const std::string &item : c.items)
                full.push_back(dir + "/" + item);
            t_jdrag *drag = drag_of(c.role, full);
            for (const char *message : {"acceptsdrag_locked", "acceptsdrag_unlocked"}) {
                jdrag_clearactions(drag);
                const long accepted =
                    (long)(intptr_t)object_method(box, gensym(message), drag, nullptr);
                EXPECT_EQ(accepted, c.loads ? 1 : 0) << message;
                EXPECT_EQ(jdrag_getactioncount(drag), c.loads ? 1 : 0) << message;
            }
            if (!c.loads)
                continue;
            symbol *action = nullptr;
            const char *description = nullptr;
            object *receiver = nullptr;
            void *argument = nullptr;
            ASSERT_EQ(jdrag_getaction(drag, 0, &action, &description, &receiver, &argument), 0);
            EXPECT_EQ(receiver, box);
            EXPECT_EQ(std::string(description), "Load " + full[0] + " in web browser");
            // The drop reads the one item it names as a file (its address
            // is the file's URL, made on the main thread).
            jdrag_process_drop(drag, box, nullptr, gensym("dropaction"), nullptr, 0, 0);
            kivtest::run_for(50);
            char want[4096] = "";
            ASSERT_EQ(path_tourl((dir + "/" + c.loads).c_str(), want), 0);
            EXPECT_STREQ(object_attr_getsym(box, gensym("url"))->name, want);
        }
        object_free(patcher);
        kivapplication_free();
    });
}

}  // namespace

// The run-only box's short forms: a message of its page's text, never a
// search, under the trust rule; and the search from its own address.
TEST(JwebRunOnlyBox, SendsItsPagesMessagesAndSearches)
{
    kivtest::in_fresh_process([] {
        kivapplication_init();
        use_runonly_box();
        char app[KIV_PATH_MAX] = "";
        path_tonativename(path_getapppath(), "", app, 0);
        const std::string own = std::string("file://") + app + "/reference/index.html";
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb @url %s", own.c_str());
        ASSERT_NE(box, nullptr);
        object *web = jbox_get_object(box);
        webtest::Wired wired;
        webtest::KivReceiver kiv(wired.recorder());
        outlet_add(outlet_nth(box, 0), wired.recorder());
        kivtest::ConsoleCapture console;

        jweb_kivmessage(web, 0, "ab/1");
        jweb_kivmessage(web, 1, "go/1");
        jweb_kivmessage(web, 0, "db.refwindowsearch/x");
        EXPECT_EQ(wired.messages, (std::vector<std::string>{"ab 1", "kivmessage 'go' 1",
                                                            "db.refwindowsearch 'x'"}));
        jweb_refwindowsearch(web, "db.refwindowsearch/metro");
        const std::string url = object_attr_getsym(web, gensym("url"))->name;
        EXPECT_EQ(url.rfind(own + "?search_results=", 0), 0u) << url;
        EXPECT_NE(url.find("&query=metro"), std::string::npos) << url;

        // A page from elsewhere reaches only its own outlet.
        wired.messages.clear();
        object_attr_setsym(web, gensym("url"), gensym("https://example.org/"));
        jweb_kivmessage(web, 0, "ab/1");
        jweb_kivmessage(web, 1, "go");
        EXPECT_EQ(wired.messages, std::vector<std::string>{"kivmessage 'go'"});
        EXPECT_EQ(console.texts(),
                  std::vector<std::string>{
                      "refused a \"kiv:\" message from https://example.org: not a trusted page"});

        // Another object is no such box.
        jweb_kivmessage(patcher, 1, "go");
        jweb_refwindowsearch(patcher, "db.refwindowsearch/x");
        EXPECT_EQ(wired.messages.size(), 1u);
        object_free(patcher);
    });
}

// The run-only box reads its view's find text as the copy the view hands
// out.
TEST(JwebRunOnlyBox, ReadsTheFindTextOfItsView)
{
    kivtest::in_fresh_process([] {
        kivapplication_init();
        use_runonly_box();
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        object *box = newobject_sprintf(patcher, "@kivclass jweb @enablefind 1");
        ASSERT_NE(box, nullptr);
        object *web = jbox_get_object(box);
        std::vector<std::string> messages;
        auto *view = (webtest::FindView *)object_alloc(webtest::findview_class());
        view->messages = &messages;
        view->text = "needle";
        object_method(web, gensym("patcherview_vis"), view);
        EXPECT_EQ(view->findmaster, web);
        object_method(web, gensym("findtextchanged"));
        object_method(web, gensym("finddoneclicked"));
        EXPECT_EQ(messages, (std::vector<std::string>{"getfindtext", "finddoneclicked"}));
        object_free(patcher);
        EXPECT_EQ(view->findmaster, nullptr);
        object_free(&view->ob);
    });
}
