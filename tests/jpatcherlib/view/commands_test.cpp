// The view's clipboard and duplicate commands: which are enabled in each
// state of the view (selection, text editing, lock, an open transaction),
// what an owner's answer does, the displacement a duplicate remembers, and
// the edit-box messages.

#include "kiv/sysmem.h"

#include "jpatcherlib/view/keys_support.h"
#include "probes/probes.h"

namespace {

using namespace kivtest;

class CommandsTest : public KeysFixture
{
protected:
    long enabled(const char *command)
    {
        return (long)object_method(view, gensym("updatecommand"), gensym(command));
    }
    void run(const char *command)
    {
        atom rv;
        object_method_typed(view, gensym(command), 0, nullptr, &rv);
    }
};

TEST_F(CommandsTest, EnablersFollowTheSelectionTheEditBoxTheLockAndTransactions)
{
    enum State { nothing, onebox, onecord, editing, intransaction, locked };
    struct Case {
        State state;
        long cut, copy, copycompressed, clr, dup;
    };
    const Case cases[] = {
        {nothing, 0, 0, 0, 0, 0},
        {onebox, 1, 1, 1, 1, 1},
        {onecord, 0, 0, 0, 1, 0},
        // The object box's whole text is highlighted when its edit opens.
        {editing, 1, 1, 1, 1, 1},
        {intransaction, 0, 0, 0, 0, 0},
        // A locked view has no focused box here: only the box would answer.
        {locked, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        select({});
        switch (c.state) {
        case nothing:
            break;
        case onebox:
            select({box("obj-1")});
            break;
        case onecord:
            select({}, {jpatcher_get_firstline(patcher)});
            break;
        case editing: {
            atom a;
            atom_setobj(&a, box("obj-2"));
            object_method_typed(view, gensym("begineditbox"), 1, &a, nullptr);
            ASSERT_EQ(editbox(), box("obj-2"));
            break;
        }
        case intransaction:
            select({box("obj-1")});
            jpatchercontroller_begintransaction(controller, "test");
            break;
        case locked:
            select({box("obj-1")});
            object_method(view, gensym("lock"));
            break;
        }
        EXPECT_EQ(enabled("cut"), c.cut) << c.state;
        EXPECT_EQ(enabled("copy"), c.copy) << c.state;
        EXPECT_EQ(enabled("copycompressed"), c.copycompressed) << c.state;
        EXPECT_EQ(enabled("clr"), c.clr) << c.state;
        EXPECT_EQ(enabled("dup"), c.dup) << c.state;
        EXPECT_EQ(enabled("nosuchcommand"), 0) << c.state;
        if (c.state == editing)
            end_edit();
        if (c.state == intransaction)
            jpatchercontroller_endtransaction(controller);
        if (c.state == locked)
            object_method(view, gensym("lock"));
    }
}

TEST_F(CommandsTest, ADuplicateRemembersHowFarTheLastCopyWasMoved)
{
    object *original = box("obj-3");
    const t_rect o = rect(original);
    select({original});
    const long before = boxcount();
    run("dup");
    ASSERT_EQ(boxcount(), before + 1);
    std::vector<object *> first = selected();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_NE(first.front(), original);
    const t_rect f = rect(first.front());
    EXPECT_DOUBLE_EQ(f.x - o.x, 15);
    EXPECT_DOUBLE_EQ(f.y - o.y, 15);
    double span[4] = {0};
    ASSERT_EQ(patcherview_keys_probe(view, "dupspan", span, 4), 4);
    EXPECT_DOUBLE_EQ(span[0], o.x);

    // The copy moved to (40, 20) from its original: the next copy keeps
    // that displacement from it.
    jpatchercontroller_moveboxes(controller, gensym("patching_rect"), 40 - 15, 20 - 15, 1,
                                 first.data());
    run("dup");
    std::vector<object *> second = selected();
    ASSERT_EQ(second.size(), 1u);
    const t_rect s = rect(second.front());
    EXPECT_DOUBLE_EQ(s.x - (o.x + 40), 40);
    EXPECT_DOUBLE_EQ(s.y - (o.y + 20), 20);

    // Any other selection change forgets it: the default offset again.
    select({});
    select(second);
    run("dup");
    std::vector<object *> third = selected();
    ASSERT_EQ(third.size(), 1u);
    const t_rect t = rect(third.front());
    EXPECT_DOUBLE_EQ(t.x - s.x, 15);
    EXPECT_DOUBLE_EQ(t.y - s.y, 15);

    // Each duplicate is one undo step.
    const long boxes = boxcount();
    jpatchercontroller_undo(controller);
    EXPECT_EQ(boxcount(), boxes - 1);
}

TEST_F(CommandsTest, ClearRemovesTheSelectionAndNothingWithoutOne)
{
    const long boxes = boxcount(), steps = jpatchercontroller_getundosize(controller);
    run("clr");
    EXPECT_EQ(boxcount(), boxes);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps);
    select({}, {jpatcher_get_firstline(patcher)});
    run("clr");
    EXPECT_EQ(jpatcher_get_firstline(patcher), nullptr);
    select({box("obj-3")});
    run("clr");
    EXPECT_EQ(boxcount(), boxes - 1);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps + 2);
}

struct Owner {
    object ob;
    object *activeview;
    long calls;
    long answer;
    object *seen;
};

void *owner_dup(Owner *x, symbol *, long, atom *, atom *rv)
{
    x->calls++;
    x->seen = x->activeview;
    if (rv)
        atom_setlong(rv, x->answer);
    return nullptr;
}

TEST_F(CommandsTest, TheOwnerIsAskedFirstAndAZeroAnswerLetsTheViewRunIt)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.viewowner", nullptr, nullptr, sizeof(Owner), nullptr, 0, 0);
        class_addmethod(k, as_method(owner_dup), "dup", ATOM_GIMMEBACK, 0);
        class_addattr(k, (object *)attr_offset_new("activeview", gensym("object"), 0, nullptr,
                                                   nullptr, offsetof(Owner, activeview)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *owner = (Owner *)object_alloc(c);
    object_attr_setobj(view, gensym("owner"), owner);
    select({box("obj-3")});
    const long boxes = boxcount();

    owner->answer = 1;
    run("dup");
    EXPECT_EQ(owner->calls, 1);
    EXPECT_EQ(owner->seen, view);
    EXPECT_EQ(owner->activeview, nullptr);
    EXPECT_EQ(boxcount(), boxes);

    owner->answer = 0;
    run("dup");
    EXPECT_EQ(owner->calls, 2);
    EXPECT_EQ(boxcount(), boxes + 1);

    object_attr_setobj(view, gensym("owner"), nullptr);
    object_free(owner);
}

TEST_F(CommandsTest, EditBoxMessagesOpenPlaceTheCaretAndClose)
{
    atom a[2];
    atom_setobj(a, box("obj-2"));
    object_method_typed(view, gensym("begineditbox"), 1, a, nullptr);
    ASSERT_EQ(editbox(), box("obj-2"));
    // One atom is not a region: nothing changes; a negative count runs to
    // the end of the text.
    atom_setlong(a, 2);
    object_method_typed(view, gensym("seteditboxhighlightedregion"), 1, a, nullptr);
    atom_setlong(a + 1, -1);
    object_method_typed(view, gensym("seteditboxhighlightedregion"), 2, a, nullptr);
    object_method_typed(view, gensym("seteditboxcaretposition"), 1, a, nullptr);
    // Ending without a change records nothing.
    const long steps = jpatchercontroller_getundosize(controller);
    atom rv;
    object_method_typed(view, gensym("endeditbox"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getobj(&rv), box("obj-2"));
    EXPECT_EQ(editbox(), nullptr);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), steps);
    // A box that goes while it is edited leaves no edit box behind.
    atom_setobj(a, box("obj-3"));
    object_method_typed(view, gensym("begineditbox"), 1, a, nullptr);
    ASSERT_EQ(editbox(), box("obj-3"));
    jpatcher_deleteobj(patcher, box("obj-3"));
    EXPECT_EQ(editbox(), nullptr);
    // A box the patcher does not hold opens nothing.
    atom_setsym(a, gensym("obj-99"));
    object_method_typed(view, gensym("begineditbox"), 1, a, nullptr);
    EXPECT_EQ(editbox(), nullptr);
}

}  // namespace
