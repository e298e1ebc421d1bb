// The colour panel: with no client a colour goes to the selected boxes and
// cords of a patcher view as one undoable step (a box naming another colour
// attribute gets that one); a colour proxy turns the panel's notifications
// into callback phases; a second client takes the panel from the first; the
// colour selector box keeps its colour in "color".

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"

#include "kiv/colorpanel.h"
#include "kiv/jedit.h"
#include "kiv/obex.h"
#include "kiv/patcherview.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivtest;

namespace {

// A box whose colour attribute is "bgcolor", named by its "colorattrname".
struct BgBox {
    // The box header has to stay the first member: bgbox_new uses a BgBox pointer as an object
    // pointer, and the jbox functions work on this part of the same memory.
    t_jbox box;
    double bgcolor[4];
    // Names the attribute that takes the panel's colour. bgbox_new sets it to "bgcolor", so the
    // panel has to write there and not to "color".
    symbol *colorattrname;
};

// Declared ahead because the two functions need each other: bgbox_class hands this address to
// class_new, and bgbox_new calls bgbox_class to allocate.
void *bgbox_new(symbol *, long argc, atom *argv);
void bgbox_free(BgBox *x) { jbox_free(&x->box); }

kivclass *bgbox_class()
{
    // The lambda runs on the first call only, so the class is built and registered once however
    // many tests ask for it. Later calls return the same pointer.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.bgbox", as_method(bgbox_new), as_method(bgbox_free),
                                sizeof(BgBox), nullptr, ATOM_GIMME, 0);
        // Goes with the constructor, which takes its arguments as a dictionary through
        // object_dictionaryarg.
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, JBOX_COLOR);
        class_addattr(k,
                      (object *)attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr,
                                                      nullptr, 0, offsetof(BgBox, bgcolor)));
        class_addattr(k, (object *)attr_offset_new("colorattrname", gensym("symbol"), 0, nullptr,
                                                   nullptr, offsetof(BgBox, colorattrname)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// The order matters. The box part is set up first, then the default attribute name, then the
// dictionary's attributes, so that a saved "colorattrname" replaces the default and is not
// overwritten by it. jbox_ready comes last, when the box is complete.
void *bgbox_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    auto *x = (BgBox *)object_alloc(bgbox_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->colorattrname = gensym("bgcolor");
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// A patcher view as the colour panel asks it: its patcher and selection.
struct FakeView {
    object ob;
    object *patcher;
    // Counts of the entries in use. Both arrays below have room for eight atoms, so a test may
    // select at most eight boxes and eight cords.
    long nboxes, nlines;
    atom boxes[8];
    atom lines[8];
};

kivclass *fakeview_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.colorview", nullptr, nullptr, sizeof(FakeView), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("patcher", gensym("object"), 0, nullptr, nullptr,
                                                   offsetof(FakeView, patcher)));
        // The attribute is given both the count field and the array, so select() changes the
        // length of the selection just by writing nboxes. "selectedlines" below is tied to nlines
        // in the same way.
        class_addattr(k, (object *)attr_offset_array_new(
                             "selectedboxes", gensym("atom"), 8, 0, nullptr, nullptr,
                             offsetof(FakeView, nboxes), offsetof(FakeView, boxes)));
        class_addattr(k, (object *)attr_offset_array_new(
                             "selectedlines", gensym("atom"), 8, 0, nullptr, nullptr,
                             offsetof(FakeView, nlines), offsetof(FakeView, lines)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Builds the smallest box dictionary the tests need; only the left edge varies, to set boxes
// apart. "colorselector", "obj-1" and 10 give a patching_rect of [10,10.0,30.0,22.0]. The names
// are pasted in unescaped and the text is cut at 255 characters, so keep them short and free of
// quotes.
std::string box_json(const char *cls, const char *id, double x)
{
    char text[256];
    std::snprintf(
        text, sizeof text,
        "{\"box\":{\"kivclass\":\"%s\",\"patching_rect\":[%g,10.0,30.0,22.0],\"id\":\"%s\"}}", cls,
        x, id);
    return text;
}

std::vector<double> rgba_of(object *o, const char *attr)
{
    // No colour component is negative, so an entry the getter leaves unwritten shows up as -1 and
    // cannot pass for black or transparent.
    double v[4] = {-1, -1, -1, -1};
    object_attr_getdouble_array(o, gensym(attr), 4, v);
    return {v[0], v[1], v[2], v[3]};
}

// Gives each test a new empty patcher, its controller and a fake view with nothing selected. The
// panel is reached through free functions and is not owned here, so a client set by a test is
// shared state that TearDown has to deal with.
class ColorPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The box classes must exist before make_box reads a dictionary that names them.
        register_test_boxes();
        bgbox_class();
        colorpanel_initclass();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ctl = jpatcher_get_controller(patcher);
        view = (FakeView *)object_alloc(fakeview_class());
        view->patcher = patcher;
        view->nboxes = view->nlines = 0;
    }
    void TearDown() override
    {
        // Done first, while the objects of the test still exist, with whichever client the test
        // left in the panel.
        colorpanel_enable(colorpanel_getclient(), nullptr, 0);
        // The view goes before the patcher because it holds a plain pointer to it.
        object_free(view);
        object_free(patcher);
    }
    // Replaces the whole selection; entries beyond the new counts stay in the arrays but no longer
    // count. The view stores bare object pointers, so the objects must live as long as they are
    // selected.
    void select(const std::vector<object *> &boxes, const std::vector<object *> &lines)
    {
        view->nboxes = (long)boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            atom_setobj(view->boxes + i, boxes[i]);
        view->nlines = (long)lines.size();
        for (size_t i = 0; i < lines.size(); ++i)
            atom_setobj(view->lines + i, lines[i]);
    }
    object *patcher = nullptr, *ctl = nullptr;
    FakeView *view = nullptr;
};

TEST_F(ColorPanelTest, ASelectionOfBoxesAndCordsChangesInOneUndoableStep)
{
    object *a = make_box(patcher, box_json("colorselector", "obj-1", 10));
    object *b = make_box(patcher, box_json("colorselector", "obj-2", 60));
    object *bg = make_box(patcher, box_json("kivtest.bgbox", "obj-3", 110));
    object *n1 = make_box(patcher, box_json("kivtest.node", "obj-4", 10));
    object *n2 = make_box(patcher, box_json("kivtest.node", "obj-5", 60));
    ASSERT_TRUE(a && b && bg && n1 && n2);
    // Two cords between the same boxes, outlet 0 to inlet 0 and outlet 1 to inlet 1, so that more
    // than one cord has to change.
    jpatchercontroller_connectobjects(ctl, n1, 0, n2, 0, nullptr);
    jpatchercontroller_connectobjects(ctl, n1, 1, n2, 1, nullptr);
    std::vector<object *> lines;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    const auto lineBefore = rgba_of(lines[0], "patchlinecolor");
    // Making boxes and cords may already have left undo steps, so the test compares with this
    // number and not with zero.
    const long stepsBefore = jpatchercontroller_getundosize(ctl);
    select({a, b, bg}, lines);

    const t_jrgba red{1.0, 0.0, 0.0, 1.0};
    // The result says whether something changed and does not count objects: it is 1 for the five
    // selected here and 0 for the empty selection in the next test.
    EXPECT_EQ(colorpanel_applytoview((object *)view, &red), 1);
    const std::vector<double> redv{1, 0, 0, 1};
    EXPECT_EQ(rgba_of(a, "color"), redv);
    EXPECT_EQ(rgba_of(b, "color"), redv);
    EXPECT_EQ(rgba_of(bg, "bgcolor"), redv);
    EXPECT_EQ(rgba_of(lines[0], "patchlinecolor"), redv);
    EXPECT_EQ(rgba_of(lines[1], "patchlinecolor"), redv);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), stepsBefore + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(ctl), "colorchange");
    EXPECT_EQ(object_attr_getchar(a, gensym("editactive")), 0);

    // One undo must bring back all five objects. The selector boxes return to four zeros, as their
    // dictionaries gave no colour, and the cord returns to the colour read before the change.
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(rgba_of(a, "color"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_NE(rgba_of(bg, "bgcolor"), redv);
    EXPECT_EQ(rgba_of(lines[0], "patchlinecolor"), lineBefore);
}

TEST_F(ColorPanelTest, NothingSelectedChangesNothing)
{
    const long stepsBefore = jpatchercontroller_getundosize(ctl);
    const t_jrgba red{1.0, 0.0, 0.0, 1.0};
    EXPECT_EQ(colorpanel_applytoview((object *)view, &red), 0);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), stepsBefore);
    // Without a client and without a front patcher window, a change only
    // becomes the panel's colour.
    object_method(colorpanel_get(), gensym("colorchanged"), (void *)&red);
    // Starts at zero, so a red of 1.0 can only have come from the panel.
    t_jrgba now{};
    colorpanel_getcolor(&now);
    EXPECT_EQ(now.red, 1.0);
}

struct Phases {
    std::vector<long> seen;
    // Called back with the Phases given to colorproxy_new as data. Phases 1 and 2 carry a colour,
    // while 3 and 4 must come with a null one, so c may be read only below phase 3.
    static void record(void *data, long phase, t_jrgba *c)
    {
        auto *p = (Phases *)data;
        p->seen.push_back(phase);
        EXPECT_EQ(c == nullptr, phase >= 3);
    }
};

TEST_F(ColorPanelTest, AProxyReportsTheGesturesPhases)
{
    // Must outlive the proxy, because freeing the proxy still calls record.
    Phases p;
    object *proxy = colorproxy_new(Phases::record, &p);
    ASSERT_NE(proxy, nullptr);
    t_jrgba c{0.2, 0.3, 0.4, 1.0};
    colorproxy_enable(proxy, &c, 0);
    EXPECT_EQ(colorpanel_getclient(), proxy);
    object *panel = colorpanel_get();
    object_method(panel, gensym("colorchanged"), (void *)&c);
    EXPECT_EQ(colorpanel_istracking(), 1);
    object_method(panel, gensym("colorchanged"), (void *)&c);
    colorpanel_mousetrack_tick(1);  // still held: waits
    colorpanel_mousetrack_tick(0);
    colorpanel_mousetrack_tick(0);  // inactive: nothing more
    object_method(panel, gensym("colorchanged"), (void *)&c);
    // The first change opens a gesture (1) and the second continues it (2). The tick with the
    // button held adds nothing, the first tick with it released ends the gesture (3), and the next
    // one finds none open. The last change therefore starts again at 1.
    EXPECT_EQ(p.seen, (std::vector<long>{1, 2, 3, 1}));
    object_free(proxy);
    EXPECT_EQ(colorpanel_getclient(), nullptr);
    EXPECT_EQ(p.seen.back(), 4);  // freeing gave the panel up
}

// With the "kiv" object's dialogs suppressed a proxy neither takes the panel
// nor hears from it.
TEST_F(ColorPanelTest, AProxyDoesNothingWhileDialogsAreSuppressed)
{
    object *kiv = gensym("kiv")->thing;
    ASSERT_NE(kiv, nullptr);
    Phases p;
    object *proxy = colorproxy_new(Phases::record, &p);
    t_jrgba c{0.2, 0.3, 0.4, 1.0};
    atom on;
    atom_setlong(&on, 1);
    object_method_typed(kiv, gensym("testing_dialogsuppress"), 1, &on, nullptr);
    colorproxy_enable(proxy, &c, 1);
    EXPECT_EQ(colorpanel_getclient(), nullptr);
    EXPECT_TRUE(p.seen.empty());
    // The "kiv" object is shared by the whole program, so suppression has to be switched off again
    // or later tests could not enable a proxy.
    atom_setlong(&on, 0);
    object_method_typed(kiv, gensym("testing_dialogsuppress"), 1, &on, nullptr);
    colorproxy_enable(proxy, &c, 0);
    EXPECT_EQ(colorpanel_getclient(), proxy);
    object_free(proxy);
}

TEST_F(ColorPanelTest, ASecondClientTakesThePanelFromTheFirst)
{
    Phases first, second;
    object *a = colorproxy_new(Phases::record, &first);
    object *b = colorproxy_new(Phases::record, &second);
    t_jrgba c{0.5, 0.5, 0.5, 1.0};
    colorproxy_enable(a, &c, 0);
    object_method(colorpanel_get(), gensym("colorchanged"), (void *)&c);
    colorproxy_enable(b, &c, 0);
    // The change opened a gesture that was never released. When b takes over, a first hears that
    // gesture end (3) and then that the panel is lost (4). b hears nothing until a colour changes.
    EXPECT_EQ(first.seen, (std::vector<long>{1, 3, 4}));
    EXPECT_TRUE(second.seen.empty());
    EXPECT_EQ(colorpanel_getclient(), b);
    // A proxy that is not the client cannot set the panel's colour.
    t_jrgba other{0.1, 0.1, 0.1, 1.0};
    // The panel still shows 0.5 from enabling b, so a red of 0.5 after this call proves it was
    // ignored. The same call through b then gives 0.1.
    colorproxy_setcolor(a, &other);
    t_jrgba now{};
    colorpanel_getcolor(&now);
    EXPECT_EQ(now.red, 0.5);
    colorproxy_setcolor(b, &other);
    colorpanel_getcolor(&now);
    EXPECT_EQ(now.red, 0.1);
    object_free(b);
    object_free(a);
}

TEST_F(ColorPanelTest, TheSelectorBoxTakesOnlyFourNumbers)
{
    object *box = make_box(patcher, box_json("colorselector", "obj-1", 10));
    ASSERT_NE(box, nullptr);
    struct Case {
        std::vector<double> sent;
        std::vector<double> expected;
    } cases[] = {
        {{0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
        {{0.9, 0.9, 0.9}, {0.1, 0.2, 0.3, 0.4}},
        {{1, 0, 1, 1, 7}, {1, 0, 1, 1}},
    };
    // The cases share one box and build on each other. Three numbers are refused, so the second
    // case still expects the first one's colour; of five numbers the first four are taken and the
    // 7 is dropped.
    for (const auto &c : cases) {
        std::vector<atom> av(c.sent.size());
        for (size_t i = 0; i < av.size(); ++i)
            atom_setfloat(&av[i], c.sent[i]);
        object_method_typed(box, gensym("list"), (long)av.size(), av.data(), nullptr);
        EXPECT_EQ(rgba_of(box, "color"), c.expected);
    }
    atom three[3];
    for (atom &a : three)
        atom_setfloat(&a, 0.5);
    // Setting the attribute directly keeps the same rule as the list message: three values leave
    // the colour of the last case in place.
    object_attr_setvalueof(box, gensym("color"), 3, three);
    EXPECT_EQ(rgba_of(box, "color"), (std::vector<double>{1, 0, 1, 1}));
}

}  // namespace

namespace {

// A patcher view that keeps the component a box gives it.
struct HoldingView {
    object ob;
    void *contained;
};

// Keeps only the pointer. The view does not own the component and never deletes it.
void holdingview_setcontained(HoldingView *x, void *component) { x->contained = component; }

kivclass *holdingview_class()
{
    static kivclass *c = [] {
        // Not registered under a name, unlike the fake view's class: the test allocates straight
        // from the returned class pointer.
        kivclass *k =
            class_new("kivtest.holdingview", nullptr, nullptr, sizeof(HoldingView), nullptr, 0);
        class_addmethod(k, as_method(holdingview_setcontained), "setcontainedcomponent", ATOM_CANT,
                        0);
        return k;
    }();
    return c;
}

TEST_F(ColorPanelTest, TheSelectorBoxGivesItsViewASelectorInItsColour)
{
    object *box = make_box(patcher, box_json("colorselector", "obj-1", 10));
    ASSERT_NE(box, nullptr);
    atom rgba[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(rgba + i, i == 3 ? 1.0 : 0.25 * i);
    object_attr_setvalueof(box, gensym("color"), 4, rgba);
    auto *holder = (HoldingView *)object_alloc(holdingview_class());
    // Cleared by hand so that a pointer found after "newpatcherview" must have been put there by
    // the box.
    holder->contained = nullptr;
    object_method(box, gensym("newpatcherview"), holder);
    EXPECT_NE(holder->contained, nullptr);
    object_method(box, gensym("freepatcherview"), holder);
    // This second round gets no "freepatcherview", so the selector is still with the box when
    // TearDown frees the patcher.
    object_method(box, gensym("newpatcherview"), holder);
    EXPECT_NE(holder->contained, nullptr);
    object_free(holder);
    // Freeing the box with a view's selector deletes the selector too (the
    // leak checker sees it otherwise).
}

}  // namespace

namespace {

// A panel as the selector box tells it of its colour.
struct PanelSpy {
    object ob;
    long calls;
    t_jrgba last;
};

void panelspy_colorchanged(PanelSpy *x, t_jrgba *c)
{
    x->calls++;
    // Copies the colour, so the test can read it after the sender's own value is gone.
    x->last = *c;
}

kivclass *panelspy_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.panelspy", nullptr, nullptr, sizeof(PanelSpy), nullptr, 0);
        class_addmethod(k, as_method(panelspy_colorchanged), "colorchanged", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TEST_F(ColorPanelTest, ASetPanelHearsTheSelectorBoxsColour)
{
    object *box = make_box(patcher, box_json("colorselector", "obj-1", 10));
    ASSERT_NE(box, nullptr);
    auto *spy = (PanelSpy *)object_alloc(panelspy_class());
    // Zeroed before "setpanel", so the count of 1 below also shows that setting the panel sends no
    // colour by itself, and that four components set together are told once.
    spy->calls = 0;
    object_method(box, gensym("setpanel"), spy);
    atom rgba[4];
    for (int i = 0; i < 4; ++i)
        atom_setfloat(rgba + i, 0.5);
    object_attr_setvalueof(box, gensym("color"), 4, rgba);
    EXPECT_EQ(spy->calls, 1);
    EXPECT_EQ(spy->last.red, 0.5);
    EXPECT_EQ(spy->last.alpha, 0.5);
    // The box lives until TearDown, so it has to let go of the spy before the spy is freed.
    object_method(box, gensym("setpanel"), nullptr);
    object_free(spy);
}

}  // namespace
