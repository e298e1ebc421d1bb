// The text window: text given, inserted and taken back; closing asks the
// owner (4 keeps it open) and tells it the text; a watchpoint's history
// opens in one titled after the sender; with a display (the test runs
// itself again under Xvfb) the text shows in a window of its own.

#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jed.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/wiretap.h"
#include "support/test_classes.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// An owner that answers "okclose" with a set answer and records "edclose".
struct Owner {
    object ob;
    short answer;
    int asked;
    std::string *closedwith;
};

void owner_okclose(Owner *x, char *, short *result)
{
    x->asked++;
    *result = x->answer;
}

void owner_edclose(Owner *x, char **text, long size)
{
    *x->closedwith = text && *text ? std::string(*text, (size_t)size) : "";
}

Owner *make_owner()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.jedowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, kivtest::as_method(owner_okclose), "okclose", ATOM_CANT, 0);
        class_addmethod(k, kivtest::as_method(owner_edclose), "edclose", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Owner *x = (Owner *)object_alloc(c);
    x->closedwith = new std::string("(not closed)");
    return x;
}

void free_owner(Owner *x)
{
    delete x->closedwith;
    object_free(x);
}

std::string text_of(object *jed)
{
    long size = 0;
    char *text = nullptr;
    object_method(jed, gensym("gettext"), &size, &text);
    std::string out = text ? text : "";
    if (text)
        sysmem_freeptr(text);
    return out;
}

TEST(TextWindow, GivesTakesAndClosesThroughItsOwner)
{
    Owner *owner = make_owner();
    object *jed = jed_new(&owner->ob, "Notes");
    ASSERT_NE(jed, nullptr);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "Notes");
    object_method(jed, gensym("settext"), "first line\n", gensym("utf-8"));
    object_method(jed, gensym("selectline"), 2L);  // the caret starts at 0
    object_method(jed, gensym("inserttext"), "second", gensym("utf-8"));
    EXPECT_EQ(text_of(jed), "first line\nsecond");

    owner->answer = 4;  // the owner keeps it open
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(owner->asked, 1);
    EXPECT_EQ(*owner->closedwith, "(not closed)");
    owner->answer = 3;
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(*owner->closedwith, "first line\nsecond");
    object_free(jed);
    free_owner(owner);
}

TEST(TextWindow, AHistoryOpensTitledAfterItsSender)
{
    if (!std::getenv("DISPLAY")) {
        t_history *h = history_new(4);
        atom one;
        atom_setlong(&one, 1);
        history_appendatom(h, &one);
        EXPECT_EQ(history_open(h, gensym("counter")), nullptr) << "no display, no window";
        history_free(h);
        if (!kivtest::with_display())
            return;
    }
    kivapplication_init();
    t_history *h = history_new(4);
    EXPECT_EQ(history_open(h, gensym("counter")), nullptr);  // nothing to show
    for (long i = 1; i <= 6; i++) {
        atom a;
        atom_setlong(&a, i);
        history_appendatom(h, &a);
    }
    object *jed = history_open(h, gensym("counter"));
    ASSERT_NE(jed, nullptr);
    EXPECT_STREQ(object_attr_getsym(jed, gensym("title"))->name, "Wiretap History (counter)");
    EXPECT_EQ(text_of(jed), "3 4 5 6");  // the ring's newest, oldest first
    EXPECT_EQ(jed_haswindow(jed), 1);
    object_method(jed, gensym("wclose"));  // and it frees itself
    EXPECT_EQ(jed_haswindow(jed), 0);
    sched_dequeue();
    history_free(h);
    kivapplication_free();
}

TEST(TextWindow, ShowsItsTextInAWindowOfItsOwn)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    Owner *owner = make_owner();
    object *jed = jed_new(&owner->ob, "Wiretap History (counter)");
    ASSERT_NE(jed, nullptr);
    object_method(jed, gensym("settext"), "1 2 3", gensym("utf-8"));
    EXPECT_EQ(jed_haswindow(jed), 0);
    object_method(jed, gensym("vis"));
    EXPECT_EQ(jed_haswindow(jed), 1);
    EXPECT_EQ(object_attr_getlong(jed, gensym("visible")), 1);
    object_method(jed, gensym("selectline"), 2L);  // past the last line: the end
    object_method(jed, gensym("inserttext"), " 4", gensym("utf-8"));
    EXPECT_EQ(text_of(jed), "1 2 3 4");

    owner->answer = 4;
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(jed_haswindow(jed), 1);
    owner->answer = 0;
    object_method(jed, gensym("wclose"));
    EXPECT_EQ(jed_haswindow(jed), 0);
    EXPECT_EQ(*owner->closedwith, "1 2 3 4");
    object_attr_setlong(jed, gensym("visible"), 1);  // shown again, text kept
    EXPECT_EQ(jed_haswindow(jed), 1);
    EXPECT_EQ(text_of(jed), "1 2 3 4");
    object_free(jed);
    free_owner(owner);
    kivapplication_free();
}

}  // namespace
