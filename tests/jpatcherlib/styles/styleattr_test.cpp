// Style-aware attributes on boxes and the object-list queries over them: a
// new box inherits every style-aware attribute, writing the value it already
// has keeps it inheriting and any other value makes it the box's own; the
// class keeps the attribute's own accessors behind the style ones; a style
// key reaches each class's own attribute, and a change by key is one undo
// step per member.

#include "jpatcherlib/patcher_support.h"

#include "kiv/attrtable.h"
#include "kiv/jedit.h"
#include "kiv/objectlist.h"
#include "kiv/registry.h"
#include "kiv/styleattr.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivtest;

namespace {

// The attribute's own setter: values above 10 are cut to 10, so a test can
// tell that the style setter still calls it.
long clamp_set(Node *x, void *, long count, atom *atoms)
{
    int64_t v = count > 0 && atoms ? atom_getlong(atoms) : 0;
    x->value = v > 10 ? 10 : v;
    return 0;
}

// "kivtest.styled" carries the key "accentcolor" in "value", whose own
// setter clamps; "kivtest.styled2" carries it in "level".
void make_styled_classes()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    register_test_boxes();
    symbol *key = gensym("accentcolor");
    kivclass *a = node_class_named("kivtest.styled");
    object *value = class_attr_get(a, gensym("value"));
    object_method(value, gensym("setmethod"), gensym("set"), kivtest::as_method(clamp_set));
    EXPECT_NE(class_attr_setstyle(a, gensym("value")), nullptr);
    // A second call changes nothing: the style accessors are never kept as
    // the attribute's own.
    EXPECT_EQ(class_attr_setstyle(a, gensym("value")), class_attr_get(a, gensym("style")));
    EXPECT_EQ(class_attr_stylemap(a, gensym("value"), key), 0);
    kivclass *b = node_class_named("kivtest.styled2");
    class_addattr(b, (object *)attr_offset_new("level", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(Node, in1)));
    class_attr_setstyle(b, gensym("level"));
    class_attr_stylemap(b, gensym("level"), key);
}

// A box without inheritance flags whose own methods answer for its
// "value" flag: the one it was last told, kept per class for the test.
long g_own_flag = 0;
long own_defaultattr(Node *, symbol *) { return g_own_flag; }
void own_setdefaultattr(Node *, symbol *, long on, long) { g_own_flag = on; }

kivclass *own_flag_class()
{
    static kivclass *c = [] {
        kivclass *k = node_class_named("kivtest.ownflag");
        class_addmethod(k, kivtest::as_method(own_defaultattr), "defaultattr", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(own_setdefaultattr), "setdefaultattr", ATOM_CANT, 0);
        class_attr_addattr_parse(k, gensym("value"), "defaultattr", gensym("long"), 0, "1");
        return k;
    }();
    return c;
}

struct Listener {
    object ob;
    std::vector<symbol *> *heard;
};

void listener_notify(Listener *x, symbol *, symbol *msg, void *, void *)
{
    x->heard->push_back(msg);
}

kivclass *listener_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.stylelistener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class StyleAttrTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        make_styled_classes();
        ctl = jpatcher_get_controller(patcher);
    }
    object *box(const char *cls, const char *id, const char *extra = "")
    {
        return make_box(patcher, std::string("{\"kivclass\":\"") + cls + "\",\"id\":\"" + id +
                                     "\",\"patching_rect\":[10.0,10.0,30.0,22.0]" + extra + "}");
    }
    int64_t value(object *b) { return object_attr_getlong(b, gensym("value")); }
    object *ctl = nullptr;
};

TEST_F(StyleAttrTest, NewBoxInheritsUntilItGetsAValueOfItsOwn)
{
    object *b = box("kivtest.styled", "obj-1");
    object *plain = box("kivtest.node", "obj-2");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(plain, nullptr);
    symbol *v = gensym("value");
    EXPECT_EQ(object_attr_getinherited(b, v), 1);
    EXPECT_EQ(object_attr_getinherited(plain, v), 0);
    EXPECT_EQ(object_attr_getsym(b, gensym("style")), gensym(""));

    // The value it already has (the default style's accent colour) keeps it
    // inheriting; another becomes its own, through the class's own setter.
    long n = 0;
    atom *now = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b, v, &n, &now), 0);
    EXPECT_EQ(n, 4);
    object_attr_setvalueof(b, v, n, now);
    sysmem_freeptr(now);
    EXPECT_EQ(object_attr_getinherited(b, v), 1);
    object_attr_setlong(b, v, 50);
    EXPECT_EQ(value(b), 10);
    EXPECT_EQ(object_attr_getinherited(b, v), 0);

    // A saved value that differs is the box's own from the start.
    object *saved = box("kivtest.styled", "obj-3", ",\"value\":4");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(value(saved), 4);
    EXPECT_EQ(object_attr_getinherited(saved, v), 0);

    // Setting the flag tells the box's clients; a plain box has no flags to
    // set and still tells them.
    std::vector<symbol *> heard;
    auto *l = (Listener *)object_alloc(listener_class());
    l->heard = &heard;
    object_attach_byptr_register(l, b, gensym("box"));
    object_attach_byptr_register(l, plain, gensym("box"));
    object *both[] = {b, plain};
    t_objectlist *list = objectlist_new(2, both);
    objectlist_attr_setinherited(list, v, nullptr, 1);
    EXPECT_EQ(object_attr_getinherited(b, v), 1);
    EXPECT_EQ(object_attr_getinherited(plain, v), 0);
    EXPECT_EQ(heard, (std::vector<symbol *>{gensym("attr_modified"), gensym("attr_modified")}));
    object_detach_byptr(l, b);
    object_detach_byptr(l, plain);
    object_free(list);
    object_free(l);

    own_flag_class();
    object *own = box("kivtest.ownflag", "obj-4");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(object_attr_getinherited(own, v), 0);
    object_attr_setinherited(own, v, 1, 0);
    EXPECT_EQ(g_own_flag, 1);
    EXPECT_EQ(object_attr_getinherited(own, v), 1);
}

TEST_F(StyleAttrTest, ListQueriesFindStyleAttributesByNameAndByKey)
{
    object *plain = box("kivtest.node", "obj-1");
    object *one = box("kivtest.styled", "obj-2");
    object *two = box("kivtest.styled2", "obj-3");
    ASSERT_TRUE(plain && one && two);
    symbol *key = gensym("accentcolor");
    object *all[] = {plain, one, two};
    t_objectlist *list = objectlist_new(3, all);
    t_objectlist *styled = objectlist_new(2, all + 1);
    t_objectlist *empty = objectlist_new(0, nullptr);

    // "value" is an attribute of the plain box too, but not a style one.
    EXPECT_EQ(objectlist_styleattr_find(list, gensym("value")), one);
    EXPECT_EQ(objectlist_styleattr_find(list, gensym("style")), nullptr);
    EXPECT_EQ(objectlist_styleattr_find(empty, gensym("value")), nullptr);

    struct Case {
        t_objectlist *list;
        object *found;
        const char *mapped;
    } cases[] = {{list, one, "value"}, {styled, one, "value"}, {empty, nullptr, ""}};
    for (const Case &c : cases) {
        symbol *mapped = gensym("");
        EXPECT_EQ(objectlist_styleattr_findmapped(c.list, key, &mapped), c.found);
        EXPECT_EQ(mapped, gensym(c.mapped));
    }
    object *rest[] = {plain, two};
    t_objectlist *tail = objectlist_new(2, rest);
    symbol *mapped = nullptr;
    EXPECT_EQ(objectlist_styleattr_findmapped(tail, key, &mapped), two);
    EXPECT_EQ(mapped, gensym("level"));

    EXPECT_EQ(objectlist_anyhasstyle(list), 1);
    EXPECT_EQ(objectlist_allhavestyle(list), 0);
    EXPECT_EQ(objectlist_allhavestyle(styled), 1);
    EXPECT_EQ(objectlist_anyhasstyle(empty), 0);

    t_objectlist *kept = nullptr;
    objectlist_filter_styleattr(list, key, &kept);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(objectlist_sameobjects(kept, 2, all + 1));
    object_free(kept);
    kept = list;
    objectlist_filter_styleattr(list, gensym("stripecolor"), &kept);
    EXPECT_EQ(kept, nullptr);

    for (t_objectlist *l : {list, styled, empty, tail})
        object_free(l);
}

TEST_F(StyleAttrTest, ChangeByKeyIsOneUndoStepPerMember)
{
    object *one = box("kivtest.styled", "obj-1");
    object *two = box("kivtest.styled2", "obj-2");
    ASSERT_TRUE(one && two && ctl);
    object *both[] = {one, two};
    t_objectlist *list = objectlist_new(2, both);
    const long before = jpatchercontroller_getundosize(ctl);
    atom seven;
    atom_setlong(&seven, 7);
    EXPECT_EQ(objectlist_setstyleattr(list, gensym("accentcolor"), ctl, 1, &seven), 0);
    EXPECT_EQ(value(one), 7);
    EXPECT_EQ(object_attr_getlong(two, gensym("level")), 7);
    EXPECT_EQ(jpatchercontroller_getundosize(ctl), before + 2);
    jpatchercontroller_undo(ctl);
    EXPECT_EQ(object_attr_getlong(two, gensym("level")), 0);
    EXPECT_EQ(value(one), 7);

    t_objectlist *empty = objectlist_new(0, nullptr);
    EXPECT_NE(objectlist_setstyleattr(empty, gensym("accentcolor"), ctl, 1, &seven), 0);
    object_free(empty);
    object_free(list);
}

}  // namespace
