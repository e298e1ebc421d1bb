// The "jweb" box on the web engine (under Xvfb): a saved address loads only
// once a view shows the box; the page's address and title, its
// "kivmessage:" link and the dictionary value its script is allowed to read
// leave the box's outlet; a message bound by the page reaches it; back and
// forward follow the history, and the box says which way it can go. In a
// window the box paints the page itself, at any size, and a box deleted
// there fades out safely.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/page_support.h"
#include "jpatcherlib/web/web_support.h"
#include "jpatcherlib/web/webpage.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/attribute_access.h"
#include "kiv/jweb.h"
#include "kiv/jwind.h"
#include "kiv/mess.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/outlet.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <cairo/cairo.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace {

TEST(JwebBox, ShowsAPageAndPassesItsMessagesOn)
{
    if (!kivtest::with_display())
        return;
    jweb_cef_initclass();
    symbol *name = gensym("jweb_box_song");
    t_dictionary *song = dictobj_register(dictionary_new(), &name);
    dictionary_appendlong(song, gensym("tempo"), 120);

    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string first = std::string("file://") + folder + "/one.html";
    const std::string second = std::string("file://") + folder + "/two.html";
    std::ofstream(std::string(folder) + "/one.html")
        << "<html><head><title>One</title></head><body><a id='p' href='kivmessage:play/1'>p</a>"
           "<script>kiv.getDict('jweb_box_song', function (d) { kiv.outlet(d.tempo); });"
           "kiv.bindInlet('go', function (a, b) { kiv.outlet('went', a + b); });"
           "document.getElementById('p').click();</script></body></html>";
    std::ofstream(std::string(folder) + "/two.html")
        << "<html><head><title>Two</title></head><body>two</body></html>";

    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@kivclass jweb @url %s @dictionaries jweb_box_song",
                                    first.c_str());
    ASSERT_NE(box, nullptr);
    webtest::Wired wired;
    outlet_add(outlet_nth(box, 0), wired.recorder());
    // Whether the box can go back and forward, as "back forward" (1 or 0).
    const auto can = [box] {
        char back = 7, forward = 7;
        object_method(box, gensym("canback"), &back);
        object_method(box, gensym("canforward"), &forward);
        return std::to_string(back) + " " + std::to_string(forward);
    };
    EXPECT_EQ(can(), "0 0");  // no page yet
    WebPage::pump(50);
    EXPECT_TRUE(wired.messages.empty());  // no view shows it yet

    object_method(box, gensym("patcherview_vis"), nullptr);
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(wired.messages, "kivmessage 'play' 1") &&
               webtest::has(wired.messages, "int 120") &&
               webtest::has(wired.messages, "url '" + first + "'") &&
               webtest::has(wired.messages, "title 'One'");
    })) << ::testing::PrintToString(wired.messages);

    atom args[2];
    atom_setlong(args, 2);
    atom_setlong(args + 1, 3);
    object_method_typed(box, gensym("go"), 2, args, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "list 'went' 5"); }))
        << ::testing::PrintToString(wired.messages);

    atom a;
    atom_setsym(&a, gensym(second.c_str()));
    object_method_typed(box, gensym("read"), 1, &a, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'Two'"); }));
    EXPECT_TRUE(webtest::pump_until([&] { return can() == "1 0"; })) << can();
    wired.messages.clear();
    object_method_typed(box, gensym("back"), 0, nullptr, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'One'"); }));
    EXPECT_TRUE(webtest::pump_until([&] { return can() == "0 1"; })) << can();
    object_method_typed(box, gensym("forward"), 0, nullptr, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'Two'"); }));
    EXPECT_TRUE(webtest::pump_until([&] { return can() == "1 0"; })) << can();

    object_free(patcher);
    dictobj_unregister(song);
}

// Pixels of the colour (0xRRGGBB) in a PNG file.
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

// Pages arrive in their own time: the window's picture is written to the
// file until it shows what `done` looks for (about thirty seconds at most).
bool window_shows(t_jwind *w, const std::string &file, const std::function<bool()> &done)
{
    for (int tries = 0; tries < 300; ++tries) {
        kivtest::run_for(100);
        if (jwind_writeimage(w, file.c_str()) == 0 && done())
            return true;
    }
    return false;
}

// A locked patcher shown in a window, and the window.
t_jwind *show_locked(object *patcher)
{
    object_attr_setlong(patcher, gensym("locked"), 1);
    object_method(patcher, gensym("vis"));
    kivtest::run_for(300);
    return jwind_getcount() > 0 ? jwind_getat(jwind_getcount() - 1) : nullptr;
}

// What the box's page client tells it, with no page made: the address and
// title leave the outlet, custom-scheme addresses are routed (any message
// from the program's own pages, a search, nothing to "kiv" from elsewhere),
// and the find bar and edit questions are answered.
TEST(JwebBox, AnswersItsClientsPrivateMessages)
{
    jweb_cef_initclass();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@kivclass jweb");
    ASSERT_NE(box, nullptr);
    webtest::Wired wired;
    webtest::KivReceiver kiv(wired.recorder());
    outlet_add(outlet_nth(box, 0), wired.recorder());
    kivtest::ConsoleCapture console;
    char app[KIV_PATH_MAX] = "";
    path_tonativename(path_getapppath(), "", app, 0);
    const std::string own = std::string("file://") + app + "/reference/index.html";
    const auto url = [box] { return std::string(object_attr_getsym(box, gensym("url"))->name); };

    object_method(box, gensym("onaddresschange"), (void *)own.c_str());
    EXPECT_EQ(url(), own);
    object_method(box, gensym("ontitlechange"), (void *)"Home");
    struct Case {
        const char *scheme, *rest;
        std::vector<std::string> messages;
    } cases[] = {
        {"kivmessage", "play/1", {"kivmessage 'play' 1"}},
        {"kivmessage", "db.refwindowsearch/x", {"kivmessage 'db.refwindowsearch' 'x'"}},
        {"kiv", "ab", {"ab"}},
        {"kiv", "name/1", {"name 1"}},
    };
    std::vector<std::string> expected = {"url '" + own + "'", "title 'Home'"};
    EXPECT_EQ(wired.messages, expected);
    for (const Case &c : cases) {
        wired.messages.clear();
        object_method(box, gensym("kivurlcallback"), (void *)c.scheme, (void *)c.rest);
        EXPECT_EQ(wired.messages, c.messages) << c.scheme << ":" << c.rest;
    }
    object_method(box, gensym("kivurlcallback"), (void *)"kiv", (void *)"db.refwindowsearch/metro");
    EXPECT_EQ(url().rfind(own + "?search_results=", 0), 0u) << url();
    EXPECT_NE(url().find("&query=metro"), std::string::npos) << url();

    // A reference page anywhere on disk searches the same way.
    object_method(box, gensym("onaddresschange"), (void *)"file:///docs/ref/index.html");
    object_method(box, gensym("kivurlcallback"), (void *)"kiv", (void *)"db.refwindowsearch/zebra");
    EXPECT_EQ(url().rfind("file:///docs/ref/index.html?search_results=", 0), 0u) << url();
    EXPECT_NE(url().find("&query=zebra"), std::string::npos) << url();

    // A page from the internet never reaches "kiv".
    wired.messages.clear();
    object_method(box, gensym("onaddresschange"), (void *)"https://example.org/");
    object_method(box, gensym("kivurlcallback"), (void *)"kiv", (void *)"quit");
    EXPECT_EQ(wired.messages, std::vector<std::string>{"url 'https://example.org/'"});
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{
                  "refused a \"kiv:\" message from https://example.org: not a trusted page"});

    const auto answer = [box](const char *question) {
        char c = 7;
        object_method(box, gensym(question), &c);
        return (int)c;
    };
    EXPECT_EQ(answer("canback"), 0);  // no page, no history
    EXPECT_EQ(answer("cancopy"), 1);
    EXPECT_EQ(answer("canpaste"), 1);
    for (long mode : {0L, 1L}) {
        object_attr_setlong(box, gensym("rendermode"), mode);
        long show = 7;
        object_method(box, gensym("showfind"), &show);
        EXPECT_EQ(show, mode);
    }
    object_free(patcher);
}

// An on-screen box takes the find bar of the view that shows it: the bar's
// text is read (and its copy freed) as it changes, "done" closes the bar, and
// the view forgets the box when the box goes. An off-screen box leaves the
// bar to the view.
TEST(JwebBox, ServesTheFindBarOfItsViewOnScreenOnly)
{
    jweb_cef_initclass();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    std::vector<std::string> messages;
    for (long mode : {0L, 1L}) {
        messages.clear();
        auto *view = (webtest::FindView *)object_alloc(webtest::findview_class());
        view->messages = &messages;
        view->text = "needle";
        object *box = newobject_sprintf(patcher, "@kivclass jweb @rendermode %ld", mode);
        ASSERT_NE(box, nullptr);
        object_method(box, gensym("patcherview_vis"), view);
        EXPECT_EQ(view->findmaster, mode == 1 ? box : nullptr) << mode;
        object_method(box, gensym("findtextchanged"));
        object_method(box, gensym("findreturnkeypressed"));
        object_method(box, gensym("finddoneclicked"));
        const std::vector<std::string> asked =
            mode == 1 ? std::vector<std::string>{"getfindtext", "finddoneclicked"}
                      : std::vector<std::string>{};
        EXPECT_EQ(messages, asked) << mode;
        object_free(box);
        EXPECT_EQ(view->findmaster, nullptr) << mode;
        object_free(&view->ob);
    }
    object_free(patcher);
}

TEST(JwebBox, PaintsThePageInAPatcherWindow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string page = std::string("file://") + folder + "/shown.html";
    std::ofstream(std::string(folder) + "/shown.html")
        << "<html><head><title>Shown</title></head><body style='background:#ff0000;"
           "font:24px sans-serif;color:#ffffff'><p>A page in a box</p>"
           "<div style='width:120px;height:40px;background:#0000ff'></div></body></html>";
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(
        patcher, "@kivclass jweb @patching_rect 20. 20. 320. 240. @url %s", page.c_str());
    ASSERT_NE(box, nullptr);
    // A box made at a size of part tiles of the copies (200 by 100).
    std::ofstream(std::string(folder) + "/small.html")
        << "<html><body style='background:#00ff00'></body></html>";
    object *small = newobject_sprintf(patcher,
                                      "@kivclass jweb @patching_rect 360. 20. 200. 100. @url "
                                      "file://%s/small.html",
                                      folder);
    ASSERT_NE(small, nullptr);
    t_jwind *w = show_locked(patcher);
    ASSERT_NE(w, nullptr);
    // Most of the 320 by 240 box is the page's red, and its blue block is
    // there too; the placeholder would be grey. The small box is its
    // page's green.
    const std::string file = kivtest::shot("jweb_page_in_box.png");
    EXPECT_TRUE(window_shows(w, file,
                             [&] {
                                 return count_colour(file, 0xff0000) >= 40000 &&
                                        count_colour(file, 0x00ff00) >= 18000;
                             }))
        << count_colour(file, 0xff0000) << " " << count_colour(file, 0x00ff00);
    EXPECT_GE(count_colour(file, 0x0000ff), 3000);

    // Shrunk to that size, the box shows what its page paints next: the
    // page turned yellow, save its white line of text.
    jbox_set_size(box, 200., 100.);
    atom script;
    atom_setsym(&script, gensym("document.body.style.background = '#ffff00';"));
    object_method_typed(box, gensym("executejavascript"), 1, &script, nullptr);
    const std::string shrunk = kivtest::shot("jweb_page_shrunk.png");
    EXPECT_TRUE(window_shows(w, shrunk, [&] { return count_colour(shrunk, 0xffff00) >= 12000; }))
        << count_colour(shrunk, 0xffff00);
    EXPECT_LE(count_colour(shrunk, 0xffff00), 20000);
    EXPECT_LT(count_colour(shrunk, 0xff0000), 100);
    EXPECT_GE(count_colour(shrunk, 0x00ff00), 18000);

    // Keys are the page's, except those with the command modifier, which
    // stay with the program's menus and shortcuts.
    using KeyFn = long (*)(object *, object *, long, long, long);
    const method m = zgetfn(box, gensym("key"));
    ASSERT_NE(m, nullptr);
    KeyFn key;
    std::memcpy(&key, &m, sizeof key);
    EXPECT_EQ(key(box, nullptr, 'c', 1, 'c'), 0);
    EXPECT_EQ(key(box, nullptr, 'c', 0, 'c'), 1);
    object_free(patcher);
    kivapplication_free();
}

// With "patcher_title" on, the page's title becomes the title of the
// patcher the box is shown in, behind the prefix when there is one.
TEST(JwebBox, PageTitlesBecomeThePatchersTitle)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    std::ofstream(std::string(folder) + "/home.html")
        << "<html><head><title>Home</title></head><body></body></html>";
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@kivclass jweb @patching_rect 20. 20. 200. 100. "
                                             "@patcher_title 1 @patcher_title_prefix Docs");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(show_locked(patcher), nullptr);
    const auto title = [patcher] {
        symbol *t = object_attr_getsym(patcher, gensym("title"));
        return std::string(t ? t->name : "");
    };
    const std::string page = std::string("file://") + folder + "/home.html";
    atom a;
    atom_setsym(&a, gensym(page.c_str()));
    object_method_typed(box, gensym("url"), 1, &a, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] {
        kivtest::run_for(20);
        return title() == "Docs: Home";
    })) << "'"
        << title() << "'";
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(object_attr_getsym(view, gensym("title"))->name, "Docs: Home");

    object_attr_setsym(box, gensym("patcher_title_prefix"), gensym(""));
    object_method(box, gensym("ontitlechange"), (void *)"Home");
    EXPECT_TRUE(webtest::pump_until([&] {
        kivtest::run_for(20);
        return title() == "Home";
    })) << "'"
        << title() << "'";
    // Nothing the page reports later takes it back.
    kivtest::run_for(500);
    EXPECT_EQ(title(), "Home");
    object_free(patcher);
    kivapplication_free();
}

// A box deleted from a shown window fades out there; the fade shows the
// picture the box had, never a box already freed (clean under ASan).
TEST(JwebBox, DeletedFromAShownWindowFadesOutSafely)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    std::ofstream(std::string(folder) + "/gone.html")
        << "<html><body style='background:#ff0000'></body></html>";
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    t_jwind *w = show_locked(patcher);
    ASSERT_NE(w, nullptr);
    const std::string file = kivtest::shot("jweb_deleted.png");
    // Deleted while its page loads, and again once it has painted.
    for (bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "painted" : "loading");
        object *box = newobject_sprintf(
            patcher, "@kivclass jweb @patching_rect 20. 20. 200. 100. @url file://%s/gone.html",
            folder);
        ASSERT_NE(box, nullptr);
        if (painted)
            EXPECT_TRUE(
                window_shows(w, file, [&] { return count_colour(file, 0xff0000) >= 18000; }));
        else
            kivtest::run_for(50);
        jpatcher_deleteobj(patcher, box);
        kivtest::run_for(600);  // the fade runs its course
        ASSERT_EQ(jwind_writeimage(w, file.c_str()), 0);
        EXPECT_EQ(count_colour(file, 0xff0000), 0);
    }
    object_free(patcher);
    kivapplication_free();
}

}  // namespace
