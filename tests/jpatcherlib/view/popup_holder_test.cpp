// Popup holder windows ("jpopupholder"): a view made with that window kind
// opens at its owner's toolbar item with the arrow pointing at it, keeps its
// content in place when the border changes, answers the window-holder
// messages, and keeps the attributes' values; under Xvfb it shows with its
// arrow (KIV_SCREENSHOTS: the picture is written there as popup_arrow.png).

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An owner view as the popup sees one: its rectangle and one toolbar item.
struct t_owner {
    object ob;
    double rect[4];
    t_rect item;
    long side;
};

kivclass *g_owner = nullptr;

void owner_itembounds(t_owner *x, symbol *, t_rect *r, long *side)
{
    *r = x->item;
    *side = x->side;
}

void owner_getcomponent(t_owner *, void **out) { *out = nullptr; }

void *owner_new(symbol *, long, atom *)
{
    auto *x = (t_owner *)object_alloc(g_owner);
    x->rect[0] = 100, x->rect[1] = 100, x->rect[2] = 600, x->rect[3] = 400;
    x->item = {300, 100, 30, 30};
    x->side = 1;
    return x;
}

object *make_owner()
{
    if (!g_owner) {
        kivclass *c = class_new("popupholdertest.owner", kivtest::as_method(owner_new), nullptr,
                                sizeof(t_owner), nullptr, ATOM_GIMME, 0);
        class_addattr(c, (object *)attr_offset_array_new("rect", S("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(t_owner, rect)));
        class_addmethod(c, kivtest::as_method(owner_itembounds), "gettoolbaritemscreenboundsandbar",
                        ATOM_CANT, 0);
        class_addmethod(c, kivtest::as_method(owner_getcomponent), "getcomponent", ATOM_CANT, 0);
        class_register(S("nobox"), c);
        g_owner = c;
    }
    return (object *)object_new_typed(S("nobox"), S("popupholdertest.owner"), 0, nullptr);
}

const char *kFixture =
    R"({"patcher": {"rect": [40.0, 50.0, 200.0, 120.0], "bgcolor": [0.93, 0.93, 0.9, 1.0],
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [20.0, 20.0, 60.0, 22.0]}},
   {"box": {"kivclass": "message", "id": "obj-2", "text": "open", "patching_rect": [20.0, 70.0, 50.0, 22.0]}}]}})";

class PopupHolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcher = kivtest::load_document(kFixture);
        ASSERT_NE(patcher, nullptr);
        owner = make_owner();
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        if (view)
            object_free(view);
        object_free(patcher);
        object_free(owner);
    }
    // A popup view with the attributes a toolbar button gives its popup
    // (and the extra ones asked), placed at the owner's item.
    object *make_popup(bool withItem, std::vector<std::pair<const char *, double>> extra = {})
    {
        t_dictionary *d = dictionary_new();
        dictionary_appendobject_flags(d, S("ownerview"), owner, 1);
        if (withItem)
            dictionary_appendsym(d, S("toolbarcmd"), S("palette"));
        dictionary_appendlong(d, S("drawarrow"), withItem ? 1 : 0);
        dictionary_appendlong(d, S("positioninsidetoolbar"), 1);
        dictionary_appendfloat(d, S("toolbaroffset"), 3.0);
        dictionary_appendfloat(d, S("bordercornersize"), 8.0);
        atom grey[4];
        atom_setfloat(grey, 0.55), atom_setfloat(grey + 1, 0.55), atom_setfloat(grey + 2, 0.6);
        atom_setfloat(grey + 3, 1.0);
        dictionary_appendatoms(d, S("bordercolor"), 4, grey);
        for (const auto &[name, value] : extra)
            dictionary_appendfloat(d, S(name), value);
        atom a[3];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, S("jpopupholder"));
        atom_setobj(a + 2, d);
        view = (object *)object_new_typed(S("nobox"), S("patcherview"), 3, a);
        object_free(d);
        holder = nullptr;
        if (view)
            object_method(view, S("getholder"), &holder);
        return holder;
    }
    std::vector<double> probe()
    {
        double out[8] = {0};
        const long n = jpopupholder_probe(holder, out, 8);
        return n < 0 ? std::vector<double>() : std::vector<double>(out, out + n);
    }
    t_rect content()
    {
        t_rect r = {0, 0, 0, 0};
        object_method(holder, S("getrect"), &r);
        return r;
    }

    object *patcher = nullptr, *owner = nullptr, *view = nullptr, *holder = nullptr;
};

TEST_F(PopupHolderTest, OpensBelowATopToolbarItemWithTheArrowOnTheItemsEdge)
{
    ASSERT_NE(make_popup(true), nullptr);
    EXPECT_EQ(object_classname(holder), S("jpopupholder"));
    const std::vector<double> p = probe();
    ASSERT_EQ(p.size(), 8u);
    // The tip sits in the middle of the item's bottom edge; the arrow is on
    // the popup's top.
    EXPECT_EQ(p[0], 315);
    EXPECT_EQ(p[1], 130);
    EXPECT_EQ(p[2], 0);
    // The window (200 x 120 of content in a border of 3) is 32 taller:
    // twice the arrow. It starts the toolbar offset below the item; wider
    // than twice the item, it is centred on the owner and then moved in by
    // the arrow's size.
    EXPECT_EQ(p[3], (600 - 238) / 2 + 100 + 16);
    EXPECT_EQ(p[4], 133);
    EXPECT_EQ(p[5], 206);
    EXPECT_EQ(p[6], 126 + 32);
    // The content sits below the arrow, inside the border.
    const t_rect r = content();
    EXPECT_EQ(r.x, 297 + 3);
    EXPECT_EQ(r.y, 133 + 3 + 16);
}

TEST_F(PopupHolderTest, AThinnerBorderShrinksTheWindowAndLeavesTheContentInPlace)
{
    ASSERT_NE(make_popup(false), nullptr);
    const t_rect before = content();
    const std::vector<double> b = probe();
    EXPECT_EQ(before.width, 200);
    EXPECT_EQ(before.height, 120);
    object_attr_setfloat(holder, S("borderthickness"), 1.0);
    const t_rect after = content();
    const std::vector<double> a = probe();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(a[3], b[3] + 2);
    EXPECT_EQ(a[4], b[4] + 2);
    EXPECT_EQ(a[5], b[5] - 4);
    EXPECT_EQ(a[6], b[6] - 4);
    // Without a toolbar command the popup stays where its rectangle put it.
    EXPECT_EQ(before.x, 40);
    EXPECT_EQ(before.y, 50);
}

TEST_F(PopupHolderTest, KeepsItsAttributesAndRefusesASetWithoutAValue)
{
    ASSERT_NE(make_popup(false), nullptr);
    struct Case {
        const char *name;
        double set, get;
    };
    const Case cases[] = {
        {"drawarrow", 5, 1},         {"candragbackground", 1, 1}, {"ignorekeypresses", 0, 0},
        {"autodismiss", 2, 1},       {"followownerview", 1, 1},   {"bordercornersize", 4.5, 4.5},
        {"toolbaroffset", 2.5, 2.5}, {"animationtime", 12.7, 12}, {"animationgrowpos", 3, 3},
        {"followedges", 9, 9},
    };
    for (const Case &c : cases) {
        atom a;
        atom_setfloat(&a, c.set);
        if (std::string(c.name) != "bordercornersize" && std::string(c.name) != "toolbaroffset" &&
            std::string(c.name) != "animationtime")
            atom_setlong(&a, (long)c.set);
        EXPECT_EQ(object_attr_setvalueof(holder, S(c.name), 1, &a), 0) << c.name;
        EXPECT_DOUBLE_EQ(object_attr_getfloat(holder, S(c.name)), c.get) << c.name;
        EXPECT_NE(object_attr_setvalueof(holder, S(c.name), 0, nullptr), 0) << c.name;
    }
    // The colour: three values mean opaque.
    atom rgb[3];
    atom_setfloat(rgb, 1.0), atom_setfloat(rgb + 1, 0.0), atom_setfloat(rgb + 2, 0.0);
    object_attr_setvalueof(holder, S("bordercolor"), 3, rgb);
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(holder, S("bordercolor"), &argc, &argv), 0);
    ASSERT_EQ(argc, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv), 1.0);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv + 3), 1.0);
    sysmem_freeptr(argv);
    EXPECT_EQ(object_attr_getobj(holder, S("ownerview")), owner);
}

TEST_F(PopupHolderTest, TurningTheClickScreenOffLetsClicksThroughAgain)
{
    ASSERT_NE(make_popup(false), nullptr);
    EXPECT_EQ(probe()[7], -1);
    object_attr_setchar(holder, S("clickscreenshouldblockmouse"), 1);
    EXPECT_EQ(probe()[7], 1);
    object_attr_setchar(holder, S("clickscreenshouldblockmouse"), 0);
    EXPECT_EQ(probe()[7], 0);
}

TEST_F(PopupHolderTest, AnswersTheWindowHolderMessages)
{
    ASSERT_NE(make_popup(false), nullptr);
    EXPECT_EQ((long)(intptr_t)object_method(holder, S("paintsbackground")), 1);
    long help = 7;
    object_method(holder, S("helpok"), &help);
    EXPECT_EQ(help, 0);
    void *focus = &help;
    object_method(holder, S("getdefaultfocuscomponent"), &focus);
    EXPECT_EQ(focus, nullptr);
    void *peer = &help;
    object_method(holder, S("getcomponentpeer"), &peer);
    EXPECT_EQ(peer, nullptr);  // not on the desktop
    t_rect moved = {60, 70, 180, 90};
    object_method(holder, S("setrect"), &moved);
    const t_rect r = content();
    EXPECT_EQ(r.x, 60);
    EXPECT_EQ(r.width, 180);
    // Hiding remembers the window's place as the patcher's default.
    object_method(holder, S("invis"));
    t_rect def = {0, 0, 0, 0};
    jpatcher_get_defrect(patcher, &def);
    EXPECT_EQ(def.x, 57);
    EXPECT_EQ(def.width, 186);
    // No view, no holder.
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpopupholder"), 0, nullptr), nullptr);
}

TEST_F(PopupHolderTest, ShowsOnTheDesktopWithItsArrow)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    // An item further right, so that the arrow stands clear of the corner.
    ((t_owner *)owner)->item.x = 400;
    ASSERT_NE(make_popup(true, {{"borderthickness", 1.5}}), nullptr);
    EXPECT_EQ(probe()[0], 415);
    object_method(holder, S("vis"));
    kivtest::run_for(300);
    void *peer = nullptr;
    object_method(holder, S("getcomponentpeer"), &peer);
    EXPECT_NE(peer, nullptr);
    const char *keep = std::getenv("KIV_SCREENSHOTS");
    const char *tmp = std::getenv("TMPDIR");
    const std::string file = std::string(keep ? keep : tmp ? tmp : "/tmp") + "/popup_arrow.png";
    EXPECT_EQ(jpopupholder_writeimage(holder, file.c_str()), 0);
    object_method(holder, S("invis"));
    kivtest::run_for(100);
    peer = nullptr;
    object_method(holder, S("getcomponentpeer"), &peer);
    EXPECT_EQ(peer, nullptr);
    EXPECT_EQ(patcherview_get_visible(view), 0);
}

}  // namespace
