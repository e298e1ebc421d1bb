// Keys on the canvas of an unlocked view: arrows move the selection by the
// grid or by one unit (one undo step each), Command-arrows walk to the next
// box, Option-arrows walk between a box and its cords, Delete removes the
// selection, Tab clears it, Return or (with "autoboxedit") a letter opens the
// selected box for typing, key commands put a new box under the pointer, a
// pending cord swallows everything but Escape, "h" and "z", and every key
// reaches the key delegate.

#include "kiv/preferences.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/view/keys_support.h"
#include "probes/probes.h"

namespace {

using namespace kivtest;

class KeysTest : public KeysFixture
{
};

TEST_F(KeysTest, ArrowsStepByTheGridOrByOneAndEachStepIsOneUndo)
{
    struct Case {
        long gridsnap, modifiers, key;
        double dx, dy;
    };
    const Case cases[] = {
        {0, 0, kRight, 1, 0},     {0, kShift, kRight, 15, 0}, {1, 0, kDown, 0, 15},
        {1, kShift, kDown, 0, 1}, {0, 0, kLeft, -1, 0},       {1, 0, kUp, 0, -15},
    };
    object *b = box("obj-3");
    for (const Case &c : cases) {
        object_attr_setlong(view, gensym("gridsnap"), c.gridsnap);
        select({b});
        const t_rect before = rect(b);
        const long steps = jpatchercontroller_getundosize(controller);
        EXPECT_EQ(press(c.key, c.modifiers), 1);
        const t_rect after = rect(b);
        EXPECT_DOUBLE_EQ(after.x - before.x, c.dx) << c.gridsnap << " " << c.modifiers;
        EXPECT_DOUBLE_EQ(after.y - before.y, c.dy) << c.gridsnap << " " << c.modifiers;
        EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    }
    // Without a selection an arrow moves nothing.
    select({});
    const long steps = jpatchercontroller_getundosize(controller);
    press(kRight);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps);
}

TEST_F(KeysTest, CommandAndOptionArrowsWalkBoxesAndCords)
{
    // Nothing selected: the patcher's first box.
    EXPECT_EQ(press(kRight, kCommand), 1);
    EXPECT_EQ(selected(), std::vector<object *>{jpatcher_get_firstobject(patcher)});

    object *cord = jpatcher_get_firstline(patcher);
    select({box("obj-1")});
    EXPECT_EQ(press(kDown, kOption), 1);
    EXPECT_EQ(selected("selectedlines"), std::vector<object *>{cord});
    EXPECT_TRUE(selected().empty());
    // From the one cord, up selects its source and down its destination.
    EXPECT_EQ(press(kDown, kOption), 1);
    EXPECT_EQ(selected(), std::vector<object *>{box("obj-2")});
    EXPECT_TRUE(selected("selectedlines").empty());
    EXPECT_EQ(press(kUp, kOption), 1);
    EXPECT_EQ(selected("selectedlines"), std::vector<object *>{cord});

    // A Command key that is not an arrow is not the editor's.
    EXPECT_EQ(type('k', kCommand), 0);
}

TEST_F(KeysTest, DeleteRemovesTheSelectionAndTabClearsIt)
{
    select({box("obj-3")});
    EXPECT_EQ(press(kTab), 1);
    EXPECT_TRUE(selected().empty());

    select({box("obj-1")}, {jpatcher_get_firstline(patcher)});
    const long steps = jpatchercontroller_getundosize(controller);
    EXPECT_EQ(press(kBackspace), 1);
    EXPECT_EQ(box("obj-1"), nullptr);
    EXPECT_EQ(jpatcher_get_firstline(patcher), nullptr);
    // Boxes and cords together are one step, named for the deletion.
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    EXPECT_STREQ(jpatchercontroller_topundoname(controller), "delete");
    jpatchercontroller_undo(controller);
    EXPECT_NE(box("obj-1"), nullptr);
    EXPECT_NE(jpatcher_get_firstline(patcher), nullptr);
}

TEST_F(KeysTest, ReturnOpensTheSelectedBoxAndALetterOnlyWithAutoboxedit)
{
    atom off, on;
    atom_setlong(&off, 0);
    atom_setlong(&on, 1);
    send_kiv("autoboxedit", {off});
    select({box("obj-3")});
    type('a');
    EXPECT_EQ(editbox(), nullptr);

    EXPECT_EQ(press(kReturn, 0, 13), 1);
    EXPECT_EQ(editbox(), box("obj-3"));
    EXPECT_TRUE(selected().empty());
    // Return in an object box ends the typing and selects the box again.
    EXPECT_EQ(press(kReturn, 0, 13), 1);
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(selected(), std::vector<object *>{box("obj-3")});

    send_kiv("autoboxedit", {on});
    const long steps = jpatchercontroller_getundosize(controller);
    EXPECT_EQ(type('x'), 1);
    EXPECT_EQ(editbox(), box("obj-3"));
    for (char c : std::string(" 2"))
        type(c);
    EXPECT_EQ(press(kReturn, 0, 13), 1);
    send_kiv("autoboxedit", {off});
    // The whole text was highlighted, so the typing replaced it: one step.
    object *retyped = selected().empty() ? nullptr : selected().front();
    ASSERT_NE(retyped, nullptr);
    EXPECT_STREQ(jbox_get_text(retyped), "x 2");
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 1);
    jpatchercontroller_undo(controller);
    EXPECT_STREQ(jbox_get_text(box("obj-3")), "print b");
}

TEST_F(KeysTest, KeyCommandsPutABoxUnderThePointerAndAPendingCordHoldsKeys)
{
    define_new_box_keys();
    const long boxes = boxcount();
    EXPECT_EQ(type('n', 0, 200, 40), 1);
    EXPECT_EQ(boxcount(), boxes + 1);
    object *made = editbox();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("newobj"));
    const t_rect r = rect(made);
    EXPECT_DOUBLE_EQ(r.x, 200);
    EXPECT_DOUBLE_EQ(r.y, 40);
    // Return with nothing typed leaves the empty box.
    press(kReturn, 0, 13);
    EXPECT_EQ(editbox(), nullptr);

    // While a cord waits for its end, "n" does nothing, "z" still runs its
    // command, and Escape drops the cord.
    double on = 1, down = 0;
    patcherview_keys_probe(view, "pendinglines", &on, 1);
    EXPECT_EQ(type('n', 0, 300, 40), 1);
    EXPECT_EQ(boxcount(), boxes + 1);
    EXPECT_EQ(type('z', 0, 300, 200), 1);
    EXPECT_EQ(boxcount(), boxes + 2);
    end_edit();
    EXPECT_EQ(press(kEscape, 0, 27), 1);
    EXPECT_EQ(type('n', 0, 300, 250), 1);
    EXPECT_EQ(boxcount(), boxes + 3);
    patcherview_keys_probe(view, "downcount", &down, 1);
    EXPECT_GE(down, 1);
}

TEST_F(KeysTest, ANewObjectBoxGrowsWithItsTextAndKeepsOneLine)
{
    define_new_box_keys();
    type('n', 0, 200, 40);
    object *made = editbox();
    ASSERT_NE(made, nullptr);
    type('p');
    const t_rect first = rect(made);
    for (char c : std::string("rint something longer"))
        type(c);
    ASSERT_EQ(editbox(), made);
    const t_rect typed = rect(made);
    // Wider with each word, never a second line.
    EXPECT_GT(typed.width, first.width + 60);
    EXPECT_DOUBLE_EQ(typed.height, first.height);
    EXPECT_STREQ(jbox_get_text(made), "print something longer");
    end_edit();
}

TEST_F(KeysTest, ShiftReturnWithPatchingMechanicsOpensTheNextObjectBox)
{
    define_new_box_keys();
    const long was = preferences_getlong("patchingmechanics");
    for (long mechanics : {0L, 1L}) {
        preferences_setchar("patchingmechanics", mechanics);
        const long boxes = boxcount();
        type('n', 0, 40, 200);
        for (char c : std::string("+ 1"))
            type(c);
        EXPECT_EQ(press(kReturn, kShift, 13), 1);
        // Either way the typed box is made; with the mechanics on, a new
        // empty one waits for typing below it.
        EXPECT_EQ(boxcount(), boxes + 1 + mechanics) << mechanics;
        EXPECT_EQ(editbox() != nullptr, mechanics == 1) << mechanics;
        end_edit();
    }
    preferences_setchar("patchingmechanics", was);
}

struct Delegate {
    object ob;
    long code, modifiers, character;
};

long delegate_key(Delegate *x, object *, long code, long modifiers, long character)
{
    x->code = code, x->modifiers = modifiers, x->character = character;
    return 1;
}

TEST_F(KeysTest, TheKeyDelegateHearsKeysInALockedView)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.keydelegate", nullptr, nullptr, sizeof(Delegate), nullptr, 0, 0);
        class_addmethod(k, as_method(delegate_key), "key", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *d = (Delegate *)object_alloc(c);
    object_attr_setobj(view, gensym("keydelegate"), d);
    object_method(view, gensym("lock"));
    ASSERT_EQ(patcherview_get_locked(view), 1);
    select({});
    EXPECT_EQ(press(kUp, kShift), 1);
    EXPECT_EQ(d->code, kUp);
    EXPECT_EQ(d->modifiers, kShift);
    EXPECT_EQ(type('q'), 1);
    EXPECT_EQ(d->character, 'q');
    object_attr_setobj(view, gensym("keydelegate"), nullptr);
    object_free(d);
}

}  // namespace
