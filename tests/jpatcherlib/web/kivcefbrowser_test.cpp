// "kivcefbrowser" under Xvfb: its owner sizes the page (half pixels round
// to even) and is handed its pixels, every frame at that size, blank pages
// included; a click and typed keys sent to the object reach the page (whose
// colour shows what it got); input before the first load and a free before
// any page are harmless, and no paint reaches an owner after the free. The
// web engine's shutdown ends the making of pages.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/page_support.h"
#include "support/fresh_process.h"
#include "support/test_classes.h"

#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/jweb.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct Owner {
    object ob;
    long paints;
    long width, height;
    long other_sizes;  // frames of any size but the view's
    uint32_t centre;   // the colour (0xRRGGBB) in the middle of the last paint
};

void owner_getviewrect(Owner *, void *, double *r)
{
    r[0] = 0;
    r[1] = 0;
    r[2] = 300.5;  // rounded to whole pixels, ties to even
    r[3] = 200.5;
}

void owner_onpaint(Owner *x, void *, long popup, long count, double *rects,
                   const unsigned char *pixels, long width, long height)
{
    EXPECT_EQ(popup, 0);
    if (count < 1 || !rects || !pixels)
        return;
    x->paints += 1;
    x->other_sizes += width != 300 || height != 200;
    x->width = width;
    x->height = height;
    uint32_t v;
    std::memcpy(&v, pixels + ((size_t)(height / 2) * (size_t)width + (size_t)(width / 2)) * 4, 4);
    x->centre = v & 0xffffff;
}

kivclass *owner_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivcefbrowser_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
        class_addmethod(k, kivtest::as_method(owner_getviewrect), "getviewrect", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(owner_onpaint), "onpaint", ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

object *new_browser(Owner *owner)
{
    kivcefbrowser_initclass();
    return (object *)object_new(_sym_nobox, gensym("kivcefbrowser"), owner);
}

// The mouse messages take a point by value: called as the view calls them.
void mouse(object *browser, const char *what, double x, double y, long modifiers)
{
    using MouseFn = void (*)(object *, object *, t_pt, long);
    const method m = zgetfn(browser, gensym(what));
    ASSERT_NE(m, nullptr);
    MouseFn call;
    std::memcpy(&call, &m, sizeof call);
    call(browser, nullptr, t_pt{x, y}, modifiers);
}

TEST(KivCefBrowser, DrawsThroughItsOwnerAndTakesItsInput)
{
    if (!kivtest::with_display())
        return;
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string page = std::string("file://") + folder + "/kivcefbrowser.html";
    // Red at first, green once clicked, yellow once the field has the focus and
    // blue once a key is typed in it.
    std::ofstream(std::string(folder) + "/kivcefbrowser.html")
        << "<html><body style='margin:0;background:#ff0000' "
           "onmousedown=\"document.body.style.background='#00ff00'\">"
           "<input id='f' style='position:absolute;left:0;top:0;width:40px' "
           "onfocus=\"document.body.style.background='#ffff00'\" "
           "oninput=\"document.body.style.background='#0000ff'\"></body></html>";

    Owner *owner = (Owner *)object_alloc(owner_class());
    object *browser = new_browser(owner);
    ASSERT_NE(browser, nullptr);
    mouse(browser, "mousedown", 100, 50, 16);  // no page yet: dropped
    object_method(browser, gensym("loadurl"), gensym(page.c_str()));
    EXPECT_TRUE(webtest::pump_until([&] { return owner->paints > 0 && owner->centre == 0xff0000; }))
        << owner->paints << " " << std::hex << owner->centre;
    EXPECT_EQ(owner->width, 300);
    EXPECT_EQ(owner->height, 200);
    EXPECT_EQ(owner->other_sizes, 0);

    mouse(browser, "mousemove", 160, 120, 0);
    mouse(browser, "mousedown", 100, 50, 16);
    mouse(browser, "mouseup", 100, 50, 0);
    EXPECT_TRUE(webtest::pump_until([&] { return owner->centre == 0x00ff00; }));

    mouse(browser, "mousemove", 10, 5, 0);
    mouse(browser, "mousedown", 10, 5, 16);
    mouse(browser, "mouseup", 10, 5, 0);
    EXPECT_TRUE(webtest::pump_until([&] { return owner->centre == 0xffff00; }));
    object_method(browser, gensym("key"), nullptr, (void *)(long)'a', (void *)0L,
                  (void *)(long)'a');
    object_method(browser, gensym("keyup"), nullptr, (void *)(long)'a', (void *)0L,
                  (void *)(long)'a');
    EXPECT_TRUE(webtest::pump_until([&] { return owner->centre == 0x0000ff; }));

    object_free(browser);
    const long paints = owner->paints;
    WebPage::pump(200);
    EXPECT_EQ(owner->paints, paints);

    // Freed before it ever had a page.
    object_free(new_browser(owner));
    object_free(&owner->ob);
}

// The start-up entry points leave this process the one that shows pages;
// after the shutdown one the engine makes no page, whoever asks, and a page
// made before still goes cleanly.
TEST(WebEngine, ShutdownEndsTheMakingOfPages)
{
    if (!kivtest::with_display())
        return;
    kivtest::in_fresh_process([] {
        kivcefapplication_init();
        EXPECT_EQ(jweb_cef_init(), -1);
        Owner *owner = (Owner *)object_alloc(owner_class());
        object *browser = new_browser(owner);
        object_method(browser, gensym("loadurl"), gensym("about:blank"));
        EXPECT_TRUE(webtest::pump_until([&] { return owner->paints > 0; }));
        EXPECT_EQ(jweb_cef_shutdown(), 0);
        EXPECT_EQ(WebPage::create(nullptr, nullptr, 40, 30), nullptr);
        object_free(browser);
        object_free(&owner->ob);
    });
}

}  // namespace

// Pages with nothing of their own to draw still reach the owner, at its
// view's size.
TEST(KivCefBrowser, BlankPagesPaintAtTheViewSize)
{
    if (!kivtest::with_display())
        return;
    for (const char *address : {"about:blank", "data:text/html,<p>hi</p>", ""}) {
        Owner *owner = (Owner *)object_alloc(owner_class());
        object *browser = new_browser(owner);
        object_method(browser, gensym("loadurl"), gensym(address));
        EXPECT_TRUE(webtest::pump_until([&] { return owner->paints > 0; })) << address;
        EXPECT_EQ(owner->width, 300) << address;
        EXPECT_EQ(owner->other_sizes, 0) << address;
        object_free(browser);
        object_free(&owner->ob);
    }
}
