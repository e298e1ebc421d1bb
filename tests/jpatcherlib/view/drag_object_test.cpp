// The drag object: a description names it only when it is this process's
// own drag (hostile texts, other objects' and freed objects' addresses name
// nothing); roles of items; inquiries that record what an object would do
// with each role; URL and colour drags reused for the same text or colour;
// item strings that stay inside their room.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jdrag.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using kivtest::as_method;

template <typename F> F as_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(m));
}

object *file_item(const char *name, const char *role)
{
    return (object *)object_new(S("nobox"), S("filedrag"), S(name), S(role));
}

std::string hex(const void *p)
{
    char text[64];
    snprintf(text, sizeof text, "%p", p);
    return text;
}

// An object asked without dropping: it asks about two file roles that lead
// to one message, then one more that leads to another.
long inquired_accepts(object *, t_jdrag *drag, object *)
{
    jdrag_matchdragrole(drag, S("audiofile"), 0);
    jdrag_matchdragrole(drag, S("textfile"), 0);
    jdrag_add(drag, nullptr, S("drag_read"), "Read %s", nullptr);
    jdrag_matchdragrole(drag, S("folder"), 0);
    jdrag_box_add(drag, nullptr, S("open"));
    return 1;
}

kivclass *inquired_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("dragtest_inquired", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(inquired_accepts), "acceptsdrag_unlocked", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST(DragObject, DescriptionNamesOnlyThisProcessDrag)
{
    t_jdrag *drag = jdrag_new();
    ASSERT_NE(drag, nullptr);
    const std::string own = jdrag_tostring(drag);
    EXPECT_EQ(jdrag_fromstring(own.c_str()), drag);
    EXPECT_EQ(jdrag_fromstring((" " + own + " and more").c_str()), drag);

    // An object of another class, and one already freed: their addresses
    // are compared, never followed.
    object *other = file_item("x", "file");
    const std::string other_text = hex(other);
    EXPECT_EQ(jdrag_fromstring(other_text.c_str()), nullptr);
    object_free(other);
    EXPECT_EQ(jdrag_fromstring(other_text.c_str()), nullptr);

    const std::string hostile[] = {
        "",
        "nonsense",
        "0x",
        "(nil)",
        "0x1",
        "0xdeadbeefcafe",
        "0x7fffffffffff",
        "ffffffffffffffffffffffff",
        hex((const char *)drag + 1),
        hex((const char *)drag - 8),
        "0x0" + own.substr(2) + "0",
        "object:" + own,
    };
    for (const std::string &text : hostile) {
        SCOPED_TRACE(text);
        EXPECT_EQ(jdrag_fromstring(text.c_str()), nullptr);
    }
    EXPECT_EQ(jdrag_fromstring(nullptr), nullptr);

    // Made by name, the class hands out the same drag; freeing it gives back
    // only the caller's reference.
    object *named = (object *)object_new(S("nobox"), S("jdrag"));
    EXPECT_EQ((t_jdrag *)named, drag);
    object_free(named);
    EXPECT_EQ(jdrag_fromstring(own.c_str()), drag);
    EXPECT_EQ(jdrag_new(), drag);
    EXPECT_EQ(jdrag_addowneditem(drag, file_item("a", "file")), 1);
}

TEST(DragObject, RolesOfItems)
{
    t_jdrag *drag = jdrag_new();
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 0), 0) << "no items";
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 1), 0);
    jdrag_addowneditem(drag, file_item("a.txt", "textfile"));
    jdrag_addowneditem(drag, file_item("b.aif", "audiofile"));
    jdrag_addsource(drag, nullptr);  // no object: skipped
    jdrag_addowneditem(drag, file_item("c.txt", "textfile"));
    struct Case {
        const char *role;
        long flags;
        long answer;
    } cases[] = {
        {"audiofile", 1, 1}, {"audiofile", 0, 0}, {"textfile", 0, 0},
        {"textfile", 1, 1},  {"folder", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(jdrag_matchdragrole(drag, S(c.role), c.flags), c.answer);
    }
    drag = jdrag_new();
    jdrag_addowneditem(drag, file_item("a.txt", "textfile"));
    jdrag_addowneditem(drag, file_item("c.txt", "textfile"));
    EXPECT_EQ(jdrag_matchdragrole(drag, S("textfile"), 0), 1) << "every item";
    EXPECT_EQ(jdrag_itemcount(drag), 2);
    EXPECT_EQ(jdrag_getobject(drag, 2), nullptr);
    EXPECT_EQ(jdrag_getobject(drag, -1), nullptr);
    EXPECT_STREQ(jdrag_getitemstring(drag, 5, 0, 0), "");
}

TEST(DragObject, InquiryRecordsEachRoleWithItsMessage)
{
    object *o = object_alloc(inquired_class());
    void *list = nullptr;
    jdrag_inquire(o, &list);
    ASSERT_NE(list, nullptr);
    // The list is the kernel's own linked list, read with its functions.
    t_linklist *records = (t_linklist *)list;
    ASSERT_EQ(linklist_getsize(records), 3);
    const std::pair<const char *, const char *> wanted[] = {
        {"audiofile", "drag_read"}, {"textfile", "drag_read"}, {"folder", "open"}};
    for (long i = 0; i < 3; i++) {
        auto *r = (t_jdrag_inquiry *)linklist_getindex(records, i);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->role->name, wanted[i].first);
        EXPECT_STREQ(r->message->name, wanted[i].second);
    }
    // Nothing was offered for real, and the drag asks no more.
    t_jdrag *drag = jdrag_new();
    EXPECT_EQ(jdrag_getactioncount(drag), 0);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("folder"), 1), 0);
    jdrag_freeinquirylist(list);

    // An object with neither method leaves the list alone.
    object *plain = file_item("a", "file");
    list = nullptr;
    jdrag_inquire(plain, &list);
    EXPECT_EQ(list, nullptr);
    object_free(plain);
    object_free(o);
}

TEST(DragObject, UrlAndColourDragsReusedForTheSameContent)
{
    const std::string first = jdrag_url_tostring("object:metro");
    t_jdrag *drag = jdrag_fromstring(first.c_str());
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(jdrag_itemcount(drag), 1);
    object *item = jdrag_getobject(drag, 0);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("object"), 0), 1);
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 0, 0), "metro");
    EXPECT_EQ(jdrag_url_tostring("object:metro"), first);
    EXPECT_EQ(jdrag_getobject(drag, 0), item) << "the same drag, not rebuilt";
    jdrag_url_tostring("http://example.org/");
    EXPECT_EQ(jdrag_matchdragrole(drag, S("url"), 0), 1);
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 0, 0), "");

    jdrag_color_tostring(S("red"), 1, 0, 0, 1);
    item = jdrag_getobject(drag, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("color"), 0), 1);
    jdrag_color_tostring(S("scarlet"), 1, 0, 0, 1);
    EXPECT_EQ(jdrag_getobject(drag, 0), item);
    EXPECT_EQ(object_attr_getsym(item, S("label")), S("scarlet"));
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(item, S("color"), &n, &av), 0);
    ASSERT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 1.0);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 0.0);
    sysmem_freeptr(av);
    jdrag_color_tostring(S("blue"), 0, 0, 1, 1);
    EXPECT_EQ(object_attr_getsym(jdrag_getobject(drag, 0), S("label")), S("blue"));
}

TEST(DragObject, ItemStringsQuotedWithinTheirRoom)
{
    t_jdrag *drag = jdrag_new();
    jdrag_addowneditem(drag, file_item("two words.aif", "audiofile"));
    jdrag_addowneditem(drag, file_item(std::string(5000, 'x').c_str(), "file"));
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 0, 0), "two words.aif");
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 1, 0), "\"two words.aif\"");
    const std::string cut = jdrag_getitemstring(drag, 1, 1, 1);
    EXPECT_EQ(cut.size(), 2047u);
    EXPECT_EQ(cut.front(), '"');
    EXPECT_EQ(cut.back(), '"');
    long count = 0;
    atom *names = nullptr;
    jdrag_attribute_getnames(drag, &count, &names);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getsym(names), S("two words.aif"));
    sysmem_freeptr(names);
}
