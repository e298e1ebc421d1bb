// A draglist's picture grid: its layout by width, pictures from full paths
// and from names looked for on the search path, a refill that does not show
// the items twice, the single selection moving from press to press with
// "mouse" to the draglist, a drag of what the draglist's "getdrag" gives,
// and an owner that paints its items and hears their mouse actions. Last,
// a two-view draglist in a real, locked patcher window shows the grid
// (written as draglistgrid.png with KIV_SCREENSHOTS set).

#include "jpatcherlib/browser/browser_shots.h"
#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/styles/locked_window_support.h"
#include "probes/probes.h"
#include "support/temp_tree.h"

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The draglist's owner: its items' sources, whether it paints them, and
// what it heard.
struct Owner {
    // The header is the struct's first member, so an Owner pointer can pass as an object pointer.
    // The items themselves sit in the globals below, shared by whatever answers with these
    // functions, so a test sets g_sources and g_manages before it makes a grid.
    object ob;
};
std::vector<std::string> g_sources;
long g_manages = 0;
std::vector<std::string> g_heard;

// The count travels back as a pointer-sized value, the way an untyped method returns its result.
void *owner_getnumitems(Owner *) { return (void *)(intptr_t)g_sources.size(); }
void *owner_getitem_source(Owner *, long i)
{
    // An index outside the list gives null instead of reading past the vector.
    return i >= 0 && i < (long)g_sources.size() ? S(g_sources[(size_t)i].c_str()) : nullptr;
}
long owner_photomanagecontent(Owner *) { return g_manages; }
void owner_paintphoto(Owner *, object *view, long index, long, long width, long height)
{
    // Without a view there is no context: the call is still recorded, but nothing is drawn and the
    // " context" suffix is left off, so the expected text in the test also proves that a context
    // was there.
    t_jgraphics *g = view ? (t_jgraphics *)patcherview_get_jgraphics(view) : nullptr;
    g_heard.push_back("paint " + std::to_string(index) + " " + std::to_string(width) + "x" +
                      std::to_string(height) + (g ? " context" : ""));
    if (g) {
        // The green part rises with the index to tell items apart: item 1 gets 0.5.
        jgraphics_set_source_rgba(g, 0.2, 0.3 + 0.2 * index, 0.8, 1);
        jgraphics_rectangle(g, 4, 4, width - 8, height - 8);
        jgraphics_fill(g);
    }
}
void owner_mouse(const char *what, long index, t_pt *pt, double *width, long *modifiers)
{
    // The point and width are cut to whole numbers to keep the text stable. A null modifiers
    // pointer adds " ?", which makes the comparison in the test fail without a check of its own.
    // The point and the width must not be null.
    g_heard.push_back(std::string(what) + " " + std::to_string(index) + " at " +
                      std::to_string((int)pt->x) + "," + std::to_string((int)pt->y) + " width " +
                      std::to_string((int)*width) + (modifiers ? "" : " ?"));
}
// The macro's argument gives both the function's suffix and, as a string, the word it records, so
// a recorded line starts with the name of the method that was called, as in "photomousedown 1 at
// 50,50 width 100".
#define OWNER_MOUSE(name)                                                                          \
    void owner_##name(Owner *, long i, t_pt *p, double *w, long *m)                                \
    {                                                                                              \
        owner_mouse(#name, i, p, w, m);                                                            \
    }
OWNER_MOUSE(photomousedown)
OWNER_MOUSE(photomouseup)
OWNER_MOUSE(photomousedrag)

kivclass *owner_class(bool paints)
{
    auto make = [](const char *name, bool withPaint) {
        kivclass *c = class_new(name, nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(c, kivtest::as_method(owner_getnumitems), "getnumitems", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(owner_getitem_source), "getitem_source", ATOM_CANT,
                        0);
        // Only the painter answers the two content methods. Both classes get the mouse methods, so
        // a plain owner that hears no mouse shows that the grid did not call it, not that it could
        // not.
        if (withPaint) {
            class_addmethod(c, kivtest::as_method(owner_photomanagecontent), "photomanagecontent",
                            ATOM_CANT, 0);
            class_addmethod(c, kivtest::as_method(owner_paintphoto), "paintphoto", ATOM_CANT, 0);
        }
        class_addmethod(c, kivtest::as_method(owner_photomousedown), "photomousedown", ATOM_CANT,
                        0);
        class_addmethod(c, kivtest::as_method(owner_photomouseup), "photomouseup", ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(owner_photomousedrag), "photomousedrag", ATOM_CANT,
                        0);
        class_register(S("nobox"), c);
        return c;
    };
    // Function statics register each class name once per process, however many tests ask. The
    // first call makes both classes, whichever one it returns.
    static kivclass *plain = make("draglistgridtest.owner", false);
    static kivclass *painter = make("draglistgridtest.painter", true);
    return paints ? painter : plain;
}

// The draglist's side: the presses it hears and the item it gives a drag.
struct List {
    object ob;
};
// What list_getdrag hands out. It is borrowed, not owned, and null means that there is nothing to
// drag.
object *g_dragitem = nullptr;

// Down is 1 for a press and 0 for a release, so a click on item 0 records "mouse 0 1" and then
// "mouse 0 0".
void list_mouse(List *, long index, long down)
{
    g_heard.push_back("mouse " + std::to_string(index) + " " + std::to_string(down));
}
void list_getdrag(List *, long index, object **item)
{
    g_heard.push_back("getdrag " + std::to_string(index));
    *item = g_dragitem;
}

object *new_list()
{
    // The lambda runs on the first call only, which keeps the class from being registered twice.
    // The caller frees the returned object.
    static kivclass *c = [] {
        kivclass *k =
            class_new("draglistgridtest.list", nullptr, nullptr, sizeof(List), nullptr, 0);
        class_addmethod(k, kivtest::as_method(list_mouse), "mouse", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(list_getdrag), "getdrag", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

// Writes a square PNG of one colour. It returns void because ASSERT_EQ needs that, and a failed
// assertion leaves this function only, not the test that called it.
void write_picture(const fs::path &file, t_jrgba colour, int size)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            jgraphics_image_surface_set_pixel(s, x, y, colour);
    char name[KIV_PATH_MAX] = "";
    short folder = 0;
    ASSERT_EQ(path_frompotentialpathname(file.c_str(), &folder, name), 0);
    EXPECT_EQ(jgraphics_image_surface_writepng(s, name, folder, 72), 0);
    jgraphics_surface_destroy(s);
}

// Puts a question to the grid's probe and returns its answer as text; the buffer starts empty, so
// a probe that writes nothing reads as "". Some questions also act: "drag" starts a drag and
// "paintedwidth" makes the owner paint.
std::string ask(void *grid, const char *what, long i = 0)
{
    char text[256] = "";
    draglistgrid_probe(grid, what, i, text, sizeof text);
    return text;
}

// Five items at several widths. Below 160 pixels two columns share the width; from there a column
// is added for every further 80, as 240 gives three. At 159 a cell is 79.5 wide: its side is cut
// to 79 and the third row starts at 158, while the height keeps the fraction, 3 x 79.5 = 238.5,
// cut to 238.
TEST(DragListGrid, ColumnsOfEightyFromAHundredSixtyPixels)
{
    g_sources.assign(5, "none.png");
    g_manages = 0;
    object *owner = (object *)object_alloc(owner_class(false));
    struct Case {
        long width;
        const char *columns, *height, *lastCell;
    } cases[] = {
        {150, "2", "225", "0 150 75 75"}, {159, "2", "238", "0 158 79 79"},
        {160, "2", "240", "0 160 80 80"}, {240, "3", "160", "80 80 80 80"},
        {400, "5", "100", "320 0 80 80"},
    };
    // The size given here does not matter to the cases, as each one resizes the grid first.
    void *grid = draglistgrid_probe_new(nullptr, owner, nullptr, 400, 300);
    for (const Case &c : cases) {
        draglistgrid_probe(grid, "resize", c.width, nullptr, 0);
        EXPECT_EQ(ask(grid, "columns"), c.columns) << c.width;
        EXPECT_EQ(ask(grid, "height"), c.height) << c.width;
        EXPECT_EQ(ask(grid, "cell", 4), c.lastCell) << c.width;
    }
    // Refilling shows each item once, as the owner has them now.
    draglistgrid_probe(grid, "refill", 0, nullptr, 0);
    // Ten here would mean that the refill added to the old items instead of replacing them.
    EXPECT_EQ(ask(grid, "items"), "5");
    // The grid is not told of this change; it finds the shorter list when the refill asks the
    // owner again.
    g_sources.resize(2);
    draglistgrid_probe(grid, "refill", 0, nullptr, 0);
    EXPECT_EQ(ask(grid, "items"), "2");
    // The grid goes before the owner, which it asks for its items.
    draglistgrid_probe(grid, "free", 0, nullptr, 0);
    // Without an owner the grid stays empty.
    grid = draglistgrid_probe_new(nullptr, nullptr, nullptr, 200, 200);
    EXPECT_EQ(ask(grid, "items"), "0");
    draglistgrid_probe(grid, "free", 0, nullptr, 0);
    object_free(owner);
}

TEST(DragListGrid, PressesMoveTheOneSelectionAndADragTakesTheListsItem)
{
    if (!kivtest::with_display())
        return;
    kivtest::TempTree files;
    const fs::path red = files.dir("pictures") / "red.png";
    write_picture(red, {0.9, 0.1, 0.1, 1}, 40);
    // The middle name has no file behind it: its item keeps a place and a tooltip but has no
    // picture.
    g_sources = {red.string(), "nowhere-to-be-found.png", red.string()};
    g_manages = 0;
    object *owner = (object *)object_alloc(owner_class(false));
    object *list = new_list();
    // Any object will do as the dragged item, so the owner serves again.
    g_dragitem = owner;
    void *grid = draglistgrid_probe_new(list, owner, nullptr, 240, 200);
    EXPECT_EQ(ask(grid, "tooltip", 0), "red.png");
    EXPECT_EQ(ask(grid, "tooltip", 1), "nowhere-to-be-found.png");
    EXPECT_EQ(ask(grid, "picture", 0), "1");
    EXPECT_EQ(ask(grid, "picture", 1), "0");
    // Drops whatever was recorded before the presses, so the comparison below can be exact.
    g_heard.clear();
    EXPECT_EQ(ask(grid, "selected"), "-1");
    draglistgrid_probe(grid, "press", 0, nullptr, 0);
    draglistgrid_probe(grid, "release", 0, nullptr, 0);
    draglistgrid_probe(grid, "press", 2, nullptr, 0);
    EXPECT_EQ(ask(grid, "selected"), "2");
    // Items of files go to the draglist alone, not to the owner.
    EXPECT_EQ(ask(grid, "drag", 2), "dragging");
    draglistgrid_probe(grid, "release", 2, nullptr, 0);
    // The order matters: the list is asked for its item between the press and the release. No
    // photomouse line appears, although this owner has those methods.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"mouse 0 1", "mouse 0 0", "mouse 2 1", "getdrag 2",
                                                 "mouse 2 0"}));
    // No item to drag: no drag.
    g_dragitem = nullptr;
    draglistgrid_probe(grid, "press", 1, nullptr, 0);
    EXPECT_EQ(ask(grid, "drag", 1), "");
    draglistgrid_probe(grid, "free", 0, nullptr, 0);
    object_free(list);
    object_free(owner);
}

TEST(DragListGrid, AnOwnerThatManagesTheContentPaintsAndHearsTheMouse)
{
    if (!kivtest::with_display())
        return;
    kivtest::register_test_boxes();
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    // The view is what owner_paintphoto gets its drawing context from.
    object *view = kivtest::new_headless_view(patcher);
    g_sources = {"", ""};
    g_manages = 1;
    object *owner = (object *)object_alloc(owner_class(true));
    object *list = new_list();
    void *grid = draglistgrid_probe_new(list, owner, view, 200, 200);
    g_heard.clear();
    // Two items across 200 pixels make two columns of 100, hence the 100x100 in the recorded
    // paint.
    EXPECT_EQ(ask(grid, "paintedwidth", 1), "100");
    draglistgrid_probe(grid, "press", 1, nullptr, 0);
    EXPECT_EQ(ask(grid, "drag", 1), "");
    // The owner hears the press before the list does, at the middle of the cell, and the drag 8
    // pixels further on. There is no "getdrag": here the drag goes to the owner and the list is
    // not asked for an item.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"paint 1 100x100 context",
                                                 "photomousedown 1 at 50,50 width 100", "mouse 1 1",
                                                 "photomousedrag 1 at 58,58 width 100"}));
    draglistgrid_probe(grid, "free", 0, nullptr, 0);
    object_free(list);
    object_free(owner);
    object_free(view);
    object_free(patcher);
}

}  // namespace

namespace {

// A box that shows its pictures through a two-view draglist, as an outside
// object would, with the grid shown.
struct PictureBox {
    // The box comes first, so the struct can pass as a t_jbox. The list is made in picturebox_new
    // and belongs to the box, which frees it.
    t_jbox box;
    object *list;
};
kivclass *g_picturebox = nullptr;

void picturebox_newpatcherview(PictureBox *x, object *view)
{
    // The list has to know the view before it is told which of its own views to show.
    object_method(x->list, S("newpatcherview"), view);
    object_method(x->list, S("showview"), (void *)(intptr_t)1);
}
void picturebox_freepatcherview(PictureBox *x, object *view)
{
    object_method(x->list, S("freepatcherview"), view);
}
void *picturebox_new(symbol *, long argc, atom *argv)
{
    // A box can only be built from a dictionary; without one nothing is allocated and the result
    // is null.
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    auto *x = d ? (PictureBox *)object_alloc(g_picturebox) : nullptr;
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // The box passes itself as the list's owner, so the list asks it for getnumitems and
    // getitem_source. The list exists before jbox_ready, after which a view may reach
    // picturebox_newpatcherview.
    x->list = (object *)object_new(S("nobox"), S("draglist"), x, (void *)(intptr_t)1);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}
void picturebox_free(PictureBox *x)
{
    // The list goes last, because picturebox_freepatcherview still hands views on to it for as
    // long as the box has any.
    jbox_free(&x->box);
    object_free(x->list);
}

void register_picturebox()
{
    if (g_picturebox)
        return;
    kivclass *c =
        class_new("draglistgridtest.box", kivtest::as_method(picturebox_new),
                  kivtest::as_method(picturebox_free), sizeof(PictureBox), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, kivtest::as_method(picturebox_newpatcherview), "newpatcherview", ATOM_CANT,
                    0);
    class_addmethod(c, kivtest::as_method(picturebox_freepatcherview), "freepatcherview", ATOM_CANT,
                    0);
    // The Owner functions ignore their first argument, so they can answer for a PictureBox too.
    // With no photomanagecontent here, the items are shown as pictures from files.
    class_addmethod(c, kivtest::as_method(owner_getnumitems), "getnumitems", ATOM_CANT, 0);
    class_addmethod(c, kivtest::as_method(owner_getitem_source), "getitem_source", ATOM_CANT, 0);
    // Registered under "box", unlike the helper classes above, so that the patcher's "kivclass"
    // entry can name it. g_picturebox must be set before the window builds its box, since
    // picturebox_new allocates from it.
    class_register(S("box"), c);
    g_picturebox = c;
}

TEST(DragListGridWindow, ATwoViewDragListShowsItsPicturesInAPatcherWindow)
{
    if (!kivtest::with_display())
        return;
    // The class and the sources must be in place before the window is made, as loading the patcher
    // creates the box and its list.
    register_picturebox();
    kivtest::TempTree files;
    const t_jrgba colours[] = {{0.9, 0.2, 0.2, 1},
                               {0.2, 0.7, 0.3, 1},
                               {0.2, 0.4, 0.9, 1},
                               {0.9, 0.8, 0.2, 1},
                               {0.6, 0.3, 0.7, 1}};
    g_sources.clear();
    for (size_t i = 0; i < std::size(colours); i++) {
        const fs::path file = files.dir("pictures") / ("p" + std::to_string(i) + ".png");
        write_picture(file, colours[i], 90);
        g_sources.push_back(file.string());
    }
    g_manages = 0;
    kivtest::LockedWindow window(
        R"({"patcher": {"fileversion": 1, "rect": [80.0, 80.0, 280.0, 220.0], "boxes": [
          {"box": {"kivclass": "draglistgridtest.box", "id": "obj-1",
                   "patching_rect": [10.0, 10.0, 240.0, 170.0]}}], "lines": []}})");
    ASSERT_NE(window.view, nullptr);
    const t_rect area = {0, 0, 260, 190};
    // Three columns of 80 from x 10, y 10; a point inside each cell.
    auto cell = [&](int i) {
        // Item 4 is in column 1 of row 1, so its middle is at 10 + 80 + 40 = 130 both across and
        // down.
        return kivtest::pixel_at(window.view, area, 10 + (i % 3) * 80 + 40, 10 + (i / 3) * 80 + 40);
    };
    // The pictures may show some time after the window opens, so this waits for the last cell to
    // turn its colour, for at most 100 rounds of 100 ms. If it never does, the loop just ends and
    // the checks below report it.
    for (int tries = 0; tries < 100 && std::abs(cell(4).red - colours[4].red) > 0.1; tries++)
        kivtest::run_for(100);
    for (size_t i = 0; i < std::size(colours); i++) {
        const t_jrgba c = cell((int)i);
        EXPECT_NEAR(c.red, colours[i].red, 0.1) << i;
        EXPECT_NEAR(c.green, colours[i].green, 0.1) << i;
        EXPECT_NEAR(c.blue, colours[i].blue, 0.1) << i;
    }
    kivtest::save_view_png(window.view, area, "draglistgrid.png");
    window.close();
    // Asking the view for its component without an out pointer once let it
    // write the component over the common symbol the call was made with.
    EXPECT_EQ(_sym_getcomponent, S("getcomponent"));
}

}  // namespace
