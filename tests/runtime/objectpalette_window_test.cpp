// The run-only object palette over a real patcher window (the tests run
// themselves again under Xvfb): the program's own palette file's items in
// item order, its tabs, the model's size, a click on an icon
// making that class in the target window as one undoable step, "Recent",
// keys and type-ahead, and the palette shown in its holder window
// (screenshot).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/objectpalette.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *kPatch = R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 500.0, 300.0],
  "boxes": [], "lines": []}})";

// The program's own palette, in item order: message (first), the numbered
// ones, then print by name.
const std::vector<std::string> kShipped{"message.svg", "comment.svg", "number.svg", "flonum.svg",
                                        "toggle.svg",  "button.svg",  "slider.svg", "panel.svg",
                                        "preset.svg",  "attrui.svg",  "newobj.svg"};
constexpr size_t kMessage = 0, kToggle = 4, kPrint = 10;

atom ask(object *palette, const char *message, object *view, object *box, long extra = 0,
         bool withextra = false)
{
    atom args[4], rv{};
    atom_setobj(args, view);
    atom_setobj(args + 1, view);
    atom_setobj(args + 2, box);
    atom_setlong(args + 3, extra);
    object_method_typed(palette, gensym(message), withextra ? 4 : 3, args, &rv);
    return rv;
}

long answer(const atom &a) { return atom_gettype(&a) == ATOM_LONG ? (long)atom_getlong(&a) : -99; }
object *answer_box(const atom &a)
{
    return atom_gettype(&a) == ATOM_OBJ ? (object *)atom_getobj(&a) : nullptr;
}

// The icon boxes the palette patcher shows, in order, and their pictures.
std::vector<object *> icons(object *patcher)
{
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym("svgcolor"))
            out.push_back(b);
    return out;
}
std::vector<std::string> pictures(object *patcher)
{
    std::vector<std::string> out;
    for (object *b : icons(patcher)) {
        symbol *f = object_attr_getsym(b, gensym("filename"));
        out.push_back(f ? f->name : "");
    }
    return out;
}

std::vector<std::string> box_texts(object *patcher)
{
    std::vector<std::string> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        object *o = jbox_get_object(b);
        out.push_back(o ? object_classname(o)->name : "");
    }
    return out;
}

// The palette opens over an unlocked window.
void add_palette_files(kivtest::LockedWindow &window) { patcherview_set_locked(window.view, 0); }

TEST(RunOnlyObjectPaletteWindow, ReadsItsItemsAndMakesTheClickedClassInTheTarget)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    {
        kivtest::LockedWindow window(kPatch);
        ASSERT_NE(window.view, nullptr);
        add_palette_files(window);

        // "print" has one prototype, "loud".
        window.dir.file("protos/print/loud.kivproto",
                        R"({"boxes": [{"box": {"kivclass": "newobj", "text": "print loud",
                            "patching_rect": [0.0, 0.0, 80.0, 22.0]}}]})");
        prototype_findfiles(gensym("print"), window.dir.id("protos/print"));

        object *palette = nullptr;
        object *patcher = objectpalette_startup(&palette, nullptr);
        ASSERT_NE(patcher, nullptr);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(gensym("__objectpalette__")->thing, palette);
        t_rect r{};
        object_method(palette, gensym("getrect"), &r);
        EXPECT_EQ(r.x, 78);  // the shipped model's
        EXPECT_EQ(r.width, 554);

        const std::vector<std::string> &all = kShipped;
        EXPECT_EQ(pictures(patcher), all);
        object *tab = nullptr;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (jbox_get_kivclass(b) == gensym("tab"))
                tab = b;
        ASSERT_NE(tab, nullptr);
        long n = 0;
        atom *tabs = nullptr;
        ASSERT_EQ(object_attr_getvalueof(tab, gensym("tabs"), &n, &tabs), 0);
        std::vector<std::string> names;
        for (long i = 0; i < n; i++)
            names.push_back(atom_getsym(tabs + i)->name);
        sysmem_freeptr(tabs);
        EXPECT_EQ(names, (std::vector<std::string>{"All", "Recent", "Basic", "Interface"}));
        EXPECT_EQ(answer(ask(palette, "clickaction", window.view, tab)), 255);

        // A click makes the class in the target, as one undoable step.
        std::vector<object *> shown = icons(patcher);
        ASSERT_EQ(shown.size(), all.size());
        object *target = window.patcher;
        EXPECT_EQ(answer(ask(palette, "clickaction", window.view, shown[kPrint])), 1);
        EXPECT_EQ(box_texts(target), std::vector<std::string>{"print"});
        kivtest::run_for(200);
        jpatchercontroller_undo(jpatcher_get_controller(target));
        EXPECT_TRUE(box_texts(target).empty());
        EXPECT_EQ(answer(ask(palette, "doubleclickaction", window.view, shown[kPrint])), 1);
        EXPECT_EQ(answer(ask(palette, "clickaction", window.view, shown[kMessage])), 1);
        EXPECT_EQ(answer(ask(palette, "clickaction", window.view, shown[kPrint])), 1);
        EXPECT_EQ(box_texts(target).size(), 3u);
        const atom caption = ask(palette, "caption", window.view, shown[kPrint]);
        ASSERT_EQ(atom_gettype(&caption), ATOM_SYM);
        EXPECT_STREQ(atom_getsym(&caption)->name, "print");

        // A class's prototypes: counted on its icon, shown in a category no
        // tab names, and made like any other item.
        EXPECT_EQ(answer(ask(palette, "specialcount", window.view, shown[kPrint])), 1);
        EXPECT_EQ(answer(ask(palette, "specialcount", window.view, shown[kMessage])), 0);
        EXPECT_EQ(answer(ask(palette, "specialclick", window.view, shown[kPrint])), 1);
        EXPECT_EQ(pictures(patcher), (std::vector<std::string>{"newobj.svg", "generic.svg"}));
        const size_t before = box_texts(target).size();
        EXPECT_EQ(answer(ask(palette, "clickaction", window.view, icons(patcher)[1])), 1);
        EXPECT_EQ(box_texts(target).size(), before + 1);
        EXPECT_EQ(box_texts(target).back(), "print");
        object_attr_setlong(tab, gensym("activetab"), 0);
        EXPECT_EQ(pictures(patcher), all) << "a tab leaves the prototypes";

        // "Recent" holds each item once, the latest first; hiding the
        // palette returns to the category shown before.
        object_method(palette, gensym("showrecent"));
        EXPECT_EQ(pictures(patcher), (std::vector<std::string>{"newobj.svg", "message.svg"}));
        object_method(palette, gensym("invisaction"));
        EXPECT_EQ(pictures(patcher), all);

        // Keys: arrows step through the icons; typing selects by caption and
        // starts again after a pause; Return makes the selected class.
        shown = icons(patcher);
        ASSERT_EQ(shown.size(), all.size());
        object *last = shown.back();
        struct Key {
            long code;
            object *from, *expected;
        } keys[] = {
            {KEY_PALETTE_NEXT, nullptr, shown[0]},      {KEY_PALETTE_NEXT, shown[0], shown[1]},
            {KEY_PALETTE_PREVIOUS, nullptr, last},      {KEY_PALETTE_NEXT, last, last},
            {KEY_PALETTE_PREVIOUS, shown[0], shown[0]}, {KEY_PALETTE_PREVIOUS, shown[2], shown[1]},
        };
        for (const Key &k : keys)
            EXPECT_EQ(answer_box(ask(palette, "keyaction", window.view, k.from, k.code, true)),
                      k.expected)
                << k.code;
        auto type = [&](const char *text) {
            object *selected = nullptr;
            for (const char *c = text; *c; ++c)
                selected = answer_box(ask(palette, "keyaction", window.view, selected, *c, true));
            return selected;
        };
        auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
        EXPECT_EQ(type("t"), shown[kToggle]);
        EXPECT_EQ(type("m"), shown[kToggle]) << "\"tm\" still finds toggle";
        pause();
        EXPECT_EQ(type("me"), shown[kMessage]);
        pause();
        // "p" finds panel (number, below 'p', was closer than message on the
        // way), "pr" preset, "pri" print.
        EXPECT_EQ(type("p"), shown[7]);
        EXPECT_EQ(type("r"), shown[8]);
        object *print = type("i");
        EXPECT_EQ(print, shown[kPrint]);
        pause();
        EXPECT_EQ(type("z"), nullptr) << "no caption begins with z";
        EXPECT_EQ(answer(ask(palette, "keyaction", window.view, print, KEY_PALETTE_CREATE, true)),
                  1);
        EXPECT_EQ(box_texts(target).back(), "print");
        EXPECT_EQ(answer(ask(palette, "keyaction", window.view, nullptr, KEY_PALETTE_CREATE, true)),
                  0);
        EXPECT_EQ(answer(ask(palette, "keyaction", window.view, nullptr, KEY_PALETTE_CLOSE, true)),
                  1);

        // Shown in its holder window over the target view.
        atom a[4];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, gensym("jpatcherholder"));
        atom_setobj(a + 2, window.view);
        atom_setobj(a + 3, palette);
        object *view = (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 4, a);
        ASSERT_NE(view, nullptr);
        // Where the palette's rectangle puts it, as its view's owner places it.
        object *holder = nullptr;
        object_method(view, gensym("getholder"), &holder);
        ASSERT_NE(holder, nullptr);
        patcherview_set_visible(view, 1);
        t_rect place{60, 70, 420, 200};
        object_method(holder, gensym("setrect"), &place);
        kivtest::run_for(500);
        t_rect now{};
        object_method(palette, gensym("getrect"), &now);
        EXPECT_EQ(now.width, 420) << "the palette hears of its holder's size";
        t_rect area{0, 0, 420, 200};
        if (t_jsurface *shown_image =
                patcherview_exportimage_getsize(view, 72, 0, nullptr, 0, 0, &area)) {
            char filename[KIV_PATH_MAX] = "";
            short folder = 0;
            const std::string file = kivtest::shot("objectpalette.png");
            if (path_frompotentialpathname(file.c_str(), &folder, filename) == 0) {
                EXPECT_EQ(jgraphics_image_surface_writepng(shown_image, filename, folder, 72), 0);
            }
            jgraphics_surface_destroy(shown_image);
        }
        object_free(view);
        object_free(palette);
        window.close();
    }
}

}  // namespace

namespace {

// The palette views shown in holder windows now.
std::vector<object *> shown_palettes()
{
    object *views[4] = {};
    const long n = objectpalette_shownviews(views, 4);
    return std::vector<object *>(views, views + std::min(n, 4L));
}

// A click on a box through the holder's click screen, as the mouse gives it.
void click_in(object *paletteview, object *box)
{
    object *holder = nullptr;
    object_method(paletteview, gensym("getholder"), &holder);
    double out[1] = {0};
    ASSERT_EQ(jpatcherholder_probe(holder, "click", box, 0, out, 1), 1);
}

// What the view's double click on an empty place asks for (the gesture
// itself is driven in the user scenario "runtime_object_palette").
TEST(RunOnlyObjectPaletteWindow, OpenedAtAPointItMakesItsBoxThereAndGoesWithTheView)
{
    if (!kivtest::with_display())
        GTEST_SKIP() << "needs a display";
    {
        kivtest::LockedWindow window(kPatch);
        ASSERT_NE(window.view, nullptr);
        add_palette_files(window);
        EXPECT_EQ(objectpalette_open(window.view, 140, 90), 1);
        kivtest::run_for(300);
        std::vector<object *> shown = shown_palettes();
        ASSERT_EQ(shown.size(), 1u);
        auto *palette = (object *)gensym("__objectpalette__")->thing;
        ASSERT_NE(palette, nullptr);
        t_rect size{};
        object_method(palette, gensym("getrect"), &size);
        EXPECT_EQ(size.width, 554) << "the model's size, not the new window's";

        // A click on an icon makes its class where the user double-clicked
        // and closes the palette (its holder hides its view, which hides the
        // holder: once).
        object *patcher = patcherview_get_patcher(shown[0]);
        std::vector<object *> made = icons(patcher);
        ASSERT_EQ(made.size(), kShipped.size());
        click_in(shown[0], made[kPrint]);
        object *box = jpatcher_get_firstobject(window.patcher);
        ASSERT_NE(box, nullptr);
        t_rect r{};
        jbox_get_patching_rect(box, &r);
        EXPECT_EQ(r.x, 140);
        EXPECT_EQ(r.y, 90);
        kivtest::run_for(200);
        EXPECT_TRUE(shown_palettes().empty());

        // Opened again elsewhere: the same palette, aimed at the new point.
        EXPECT_EQ(objectpalette_open(window.view, 300, 200), 1);
        kivtest::run_for(300);
        ASSERT_EQ(shown_palettes().size(), 1u);
        EXPECT_EQ(gensym("__objectpalette__")->thing, palette);
        click_in(shown[0], icons(patcher)[0]);
        object *second = jbox_get_nextobject(jpatcher_get_firstobject(window.patcher));
        ASSERT_NE(second, nullptr);
        jbox_get_patching_rect(second, &r);
        EXPECT_EQ(r.x, 300);

        // Closing the window takes the palette along (ASan sees no freed
        // view touched).
        window.close();
        kivtest::run_for(300);
        EXPECT_EQ(gensym("__objectpalette__")->thing, nullptr);
        EXPECT_TRUE(shown_palettes().empty());
    }
}

}  // namespace
