// The box text field: its growing buffer, the announcements to its box and
// patcher (none before the box is ready), measurements checked by how they
// relate (longer text, wider box; more lines, taller box; wrapping at a
// width), the cached measurement, the layout flags, and painting into an
// image surface through a view.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;

namespace {

// The owner: a box with the attributes and the "textchanged" method the text
// field reads.
struct Box {
    object ob;
    symbol *fontname;
    double fontsize;
    char fontface;
    char presentation;
    double textcolor[4];
    double patching_rect[4];
    double presentation_rect[4];
    long textchanged;
    void *extension;
};

void box_textchanged(Box *b) { b->textchanged++; }

kivclass *box_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("textfield_test_box", nullptr, nullptr, sizeof(Box), nullptr, 0);
        class_obexoffset_set(k, (long)offsetof(Box, extension));
        class_addattr(k, (object *)attr_offset_new("fontname", gensym("symbol"), 0, nullptr,
                                                   nullptr, offsetof(Box, fontname)));
        class_addattr(k, (object *)attr_offset_new("fontsize", gensym("float64"), 0, nullptr,
                                                   nullptr, offsetof(Box, fontsize)));
        class_addattr(k, (object *)attr_offset_new("fontface", gensym("char"), 0, nullptr, nullptr,
                                                   offsetof(Box, fontface)));
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("char"), 0, nullptr,
                                                   nullptr, offsetof(Box, presentation)));
        for (auto [name, offset] :
             {std::pair{"textcolor", offsetof(Box, textcolor)},
              std::pair{"patching_rect", offsetof(Box, patching_rect)},
              std::pair{"presentation_rect", offsetof(Box, presentation_rect)}})
            class_addattr(k, (object *)attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                                             nullptr, 0, (long)offset));
        class_addmethod(k, as_method(box_textchanged), "textchanged", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A view: locked and presentation flags, and the drawing context it paints
// into while painting.
struct View {
    object ob;
    long locked;
    long presentation;
    t_jgraphics *g;
};

t_jgraphics *view_get_jgraphics(View *v) { return v->g; }

kivclass *view_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("textfield_test_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(k, (object *)attr_offset_new("locked", gensym("long"), 0, nullptr, nullptr,
                                                   offsetof(View, locked)));
        class_addattr(k, (object *)attr_offset_new("presentation", gensym("long"), 0, nullptr,
                                                   nullptr, offsetof(View, presentation)));
        class_addmethod(k, as_method(view_get_jgraphics), "get_jgraphics", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A client of a patcher, keeping the names of the box changes it hears.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

void listener_notify(Listener *l, symbol *, symbol *message, void *, void *)
{
    l->heard->push_back(message->name);
}

kivclass *listener_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("textfield_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class TextfieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box = (Box *)object_alloc(box_class());
        box->fontname = gensym("Liberation Sans");
        box->fontsize = 12;
        const double black[4] = {0, 0, 0, 1}, rect[4] = {10, 10, 200, 40};
        memcpy(box->textcolor, black, sizeof black);
        memcpy(box->patching_rect, rect, sizeof rect);
        memcpy(box->presentation_rect, rect, sizeof rect);
        tf = make_field(nullptr);
        ASSERT_NE(tf, nullptr);
    }

    void TearDown() override
    {
        if (tf)
            object_free(tf);
        if (patcher)
            object_free(patcher);  // frees its boxes
        else
            object_free(box);
        if (listener)
            object_free(listener);
    }

    t_textfield *make_field(t_dictionary *saved)
    {
        atom args[2];
        atom_setobj(args, box);
        atom_setobj(args + 1, saved);
        return (t_textfield *)object_new_typed(gensym("nobox"), gensym("textfield"), saved ? 2 : 1,
                                               args);
    }

    void ready() { object_attr_setchar(tf, gensym("ready"), 1); }

    // Puts the box in a patcher whose client records what it is told.
    void in_patcher()
    {
        patcher = vpatcher_new(0, 0, 400, 300);
        ASSERT_NE(patcher, nullptr);
        ASSERT_EQ(jpatcher_addbox(patcher, (object *)box), 0);
        listener = (Listener *)object_alloc(listener_class());
        listener->heard = &heard;
        object_attach_byptr_register(listener, patcher, gensym("nobox"));
    }

    uint64_t capacity()
    {
        char *text = nullptr;
        uint64_t cap = 0;
        EXPECT_EQ(textfield_gettextptr(tf, &text, &cap), 0);
        return cap;
    }

    struct Size {
        double width, height;
        long lines;
    };

    // Measures text in a box of the width (height 0: the box grows to fit).
    Size measure(const char *text, double width = 1000, long flag = 0)
    {
        EXPECT_EQ(textfield_settext(tf, text), 0);
        Size s = {width, 0, -1};
        textfield_getlayoutinfo(tf, flag, &s.width, &s.height, &s.lines, nullptr, nullptr);
        return s;
    }

    Box *box = nullptr;
    t_textfield *tf = nullptr;
    object *patcher = nullptr;
    Listener *listener = nullptr;
    std::vector<std::string> heard;
};

TEST_F(TextfieldTest, BufferGrowsToWhatTheTextNeedsAndKeepsItsText)
{
    EXPECT_STREQ(textfield_getptr(tf), "");
    EXPECT_EQ(capacity(), 31u);
    const std::string fits(31, 'x'), grows(32, 'y');
    EXPECT_EQ(textfield_settext(tf, fits.c_str()), 0);
    EXPECT_EQ(capacity(), 31u);
    EXPECT_EQ(textfield_settext(tf, grows.c_str()), 0);
    EXPECT_EQ(capacity(), 32u);
    EXPECT_EQ(textfield_getptr(tf), grows);

    // Appending grows to exactly the joined length.
    EXPECT_EQ(textfield_settext(tf, "ab"), 0);
    EXPECT_EQ(textfield_resizetextbuffer(tf, 2), 0);
    EXPECT_EQ(capacity(), 2u);
    EXPECT_EQ(textfield_appendtext(tf, "c"), 0);
    EXPECT_EQ(capacity(), 3u);
    EXPECT_STREQ(textfield_getptr(tf), "abc");
    EXPECT_EQ(textfield_prependtext(tf, "xy"), 0);
    EXPECT_STREQ(textfield_getptr(tf), "xyabc");
    EXPECT_EQ(capacity(), 5u);

    // The field's own text passed back to it: appended to itself, and a tail
    // of it set as the whole.
    EXPECT_EQ(textfield_appendtext(tf, textfield_getptr(tf)), 0);
    EXPECT_STREQ(textfield_getptr(tf), "xyabcxyabc");
    EXPECT_EQ(textfield_settext(tf, textfield_getptr(tf) + 5), 0);
    EXPECT_STREQ(textfield_getptr(tf), "xyabc");

    // Shrinking below the text keeps it terminated inside the buffer.
    EXPECT_EQ(textfield_resizetextbuffer(tf, 2), 0);
    EXPECT_STREQ(textfield_getptr(tf), "xy");

    EXPECT_EQ(textfield_settext(tf, nullptr), -1);
    EXPECT_EQ(textfield_settext(nullptr, "a"), -1);
    EXPECT_EQ(textfield_gettextptr(tf, nullptr, nullptr), -1);
    EXPECT_EQ(textfield_resizetextbuffer(nullptr, 10), -1);
    EXPECT_EQ(textfield_resizetextbuffer(tf, -1), -1);
    EXPECT_STREQ(textfield_getptr(tf), "xy");
}

TEST_F(TextfieldTest, CreationNeedsAnOwnerAndTakesTheSavedText)
{
    {
        ConsoleCapture console;
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("textfield"), 0, nullptr), nullptr);
        atom notowner;
        atom_setlong(&notowner, 3);
        EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("textfield"), 1, &notowner), nullptr);
        EXPECT_EQ(
            console.texts(CONSOLE_ERROR),
            std::vector<std::string>(2, "textfield_new: first parameter needs to be the owner."));
    }
    textfield_settext(tf, "saved text");
    t_dictionary *d = dictionary_new();
    textfield_appendtodictionary(tf, d);
    t_textfield *again = make_field(d);
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(textfield_getptr(again), "saved text");
    EXPECT_EQ(box->textchanged, 0);  // not ready: nothing announced
    EXPECT_EQ(object_attr_getobj(again, gensym("owner")), box);
    object_free(again);
    object_free(d);
}

TEST_F(TextfieldTest, AnnouncesChangesOnlyOnceReadyAndNotForTheSameText)
{
    in_patcher();
    EXPECT_EQ(textfield_settext(tf, "before"), 0);
    EXPECT_EQ(textfield_appendtext(tf, " ready"), 0);
    EXPECT_EQ(box->textchanged, 0);
    EXPECT_TRUE(heard.empty());

    ready();
    heard.clear();
    EXPECT_EQ(textfield_settext(tf, "after"), 0);
    EXPECT_EQ(box->textchanged, 1);
    EXPECT_EQ(textfield_settext(tf, "after"), 0);  // the same text: no change
    EXPECT_EQ(box->textchanged, 1);
    textfield_notifytextchanged(tf);  // a change made in place
    EXPECT_EQ(box->textchanged, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"textchanged", "textchanged"}));

    // Attribute changes: layout ones and look ones reach the patcher, others
    // do not.
    heard.clear();
    const double margins[4] = {8, 3, 8, 3};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, margins);
    object_attr_setchar(tf, gensym("readonly"), 1);
    object_attr_setchar(tf, gensym("selectallonedit"), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"textmargins", "readonly"}));
}

TEST_F(TextfieldTest, ReadyFieldOfABoxInNoPatcherStillTellsItsBox)
{
    ConsoleCapture console;
    ready();
    EXPECT_EQ(textfield_settext(tf, "x"), 0);
    EXPECT_EQ(box->textchanged, 1);
    console.clear();
    object_attr_setchar(tf, gensym("wordwrap"), 0);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{"textfield_notify: no patcher."});
}

TEST_F(TextfieldTest, MeasurementsFollowTheText)
{
    const Size shorter = measure("Hello"), longer = measure("Hello, world of boxes");
    EXPECT_GT(longer.width, shorter.width);
    EXPECT_EQ(longer.height, shorter.height);
    EXPECT_EQ(shorter.lines, 1);

    const Size two = measure("Hello\nworld"), three = measure("Hello\nworld\nagain");
    EXPECT_EQ(two.lines, 2);
    EXPECT_EQ(three.lines, 3);
    EXPECT_GT(two.height, shorter.height);
    EXPECT_GT(three.height, two.height);

    // Wrapping at the box's width, unless wordwrap is off.
    const char *words = "one two three four five six seven eight nine ten";
    const Size wide = measure(words, 2000), narrow = measure(words, 80);
    EXPECT_EQ(wide.lines, 1);
    EXPECT_GT(narrow.lines, 2);
    EXPECT_LE(narrow.width, 80);
    EXPECT_GT(narrow.height, wide.height);
    object_attr_setchar(tf, gensym("wordwrap"), 0);
    const Size unwrapped = measure(words, 80);
    EXPECT_EQ(unwrapped.lines, 1);
    EXPECT_EQ(unwrapped.width, wide.width);

    // A bigger font measures bigger.
    const Size small = measure("Hello");
    box->fontsize = 24;
    textfield_clearlayoutcache(tf);
    const Size big = measure("Hello");
    EXPECT_GT(big.width, small.width);
    EXPECT_GT(big.height, small.height);
}

TEST_F(TextfieldTest, MarginsMinimumAndTheEditedLastLine)
{
    const Size plain = measure("Hello");
    double width = 1000, height = 0, minwidth = 0, minheight = 0;
    textfield_getlayoutinfo(tf, 0, &width, &height, nullptr, &minwidth, &minheight);
    EXPECT_GT(minwidth, 8);   // the em width and both side margins
    EXPECT_GT(minheight, 6);  // the em height and top and bottom margins
    EXPECT_LE(minheight, plain.height);

    const double margins[4] = {14, 3, 4, 13};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, margins);
    const Size wider = measure("Hello");
    EXPECT_EQ(wider.width, plain.width + 10);
    EXPECT_EQ(wider.height, plain.height + 10);

    // While editing, a text ending in a line feed counts its empty last line.
    const Size a = measure("a"), a_lf = measure("a\n");
    EXPECT_EQ(a_lf.height, a.height);
    textfield_seteditview(tf, (object *)box);
    EXPECT_EQ(object_attr_getchar(tf, gensym("isediting")), 1);
    const Size editing = measure("a\n");
    EXPECT_EQ(editing.lines, 2);
    EXPECT_GT(editing.height, a.height);
    textfield_seteditview(tf, nullptr);
    EXPECT_EQ(object_attr_getchar(tf, gensym("isediting")), 0);
}

TEST_F(TextfieldTest, KeepsTheLastMeasurementUntilSomethingChanges)
{
    ready();  // the margins change below reaches the cache also when ready
    in_patcher();
    const Size first = measure("Hello");
    // Writing into the buffer in place, behind the field's back, shows
    // whether the cached measurement is handed out.
    auto again = [&] {
        Size s = {1000, 0, -1};
        textfield_getlayoutinfo(tf, 0, &s.width, &s.height, &s.lines, nullptr, nullptr);
        return s;
    };
    char *text = nullptr;
    textfield_gettextptr(tf, &text, nullptr);  // drops the cache
    const Size fresh = again();
    EXPECT_EQ(fresh.width, first.width);
    strcpy(text, "Hello, much longer");  // the cache is valid again: not seen
    EXPECT_EQ(again().width, first.width);
    const double margins[4] = {4, 3, 4, 3};
    object_attr_setdouble_array(tf, gensym("textmargins"), 4, margins);  // drops it
    EXPECT_GT(again().width, first.width);
}

TEST_F(TextfieldTest, LayoutFlagsFollowWrappingAndEllipsis)
{
    // A long text in a box 60 wide: wrapped, it takes several lines; with
    // wordwrap off (flags 1) it is one line cut short; with the ellipsis
    // (flags 3, whatever wordwrap says) it is one line that ends in one.
    const char *words = "one two three four five six seven";
    box->patching_rect[2] = 60 + 8;
    box->patching_rect[3] = 200;
    textfield_settext(tf, words);
    auto layout = [&](long &lines) {
        t_jtextlayout *tl = nullptr;
        EXPECT_EQ(textfield_newtextlayout(tf, nullptr, &tl), 0);
        jtextlayout_measuretext(tl, 0, -1, 0, nullptr, nullptr, &lines);
        long chars = jtextlayout_getnumchars(tl);
        jtextlayout_destroy(tl);
        return chars;
    };
    long lines = 0;
    const long wrapped = layout(lines);
    EXPECT_GT(lines, 1);
    EXPECT_EQ(wrapped, (long)strlen(words));
    object_attr_setchar(tf, gensym("wordwrap"), 0);
    const long cut = layout(lines);
    EXPECT_EQ(lines, 1);
    EXPECT_LT(cut, wrapped);
    object_attr_setchar(tf, gensym("useellipsis"), 1);
    const long ellipsis = layout(lines);
    EXPECT_EQ(lines, 1);
    EXPECT_NE(ellipsis, cut);
    object_attr_setchar(tf, gensym("wordwrap"), 1);
    EXPECT_EQ(layout(lines), ellipsis);
    EXPECT_EQ(lines, 1);

    t_jtextlayout *tl = nullptr;
    EXPECT_EQ(textfield_newtextlayout(nullptr, nullptr, &tl), -1);
    EXPECT_EQ(textfield_newtextlayout(tf, nullptr, nullptr), -1);
}

// What painting left in the surface: counts of pixels by colour.
struct Paint {
    long inked = 0, reddish = 0, greyish = 0;
};

Paint look(t_jsurface *s, long width, long height)
{
    Paint p;
    for (long y = 0; y < height; y++)
        for (long x = 0; x < width; x++) {
            t_jrgba c;
            jgraphics_image_surface_get_pixel(s, x, y, &c);
            if (c.alpha < 0.5)
                continue;
            p.inked++;
            if (c.red > 0.6 && c.green < 0.3 && c.blue < 0.3)
                p.reddish++;
            if (c.red > 0.3 && c.red < 0.7 && std::abs(c.red - c.green) < 0.05 &&
                std::abs(c.red - c.blue) < 0.05)
                p.greyish++;
        }
    return p;
}

TEST_F(TextfieldTest, PaintsTheTextInTheBoxColourAndThePlaceholderInGrey)
{
    constexpr long W = 200, H = 40;
    View *view = (View *)object_alloc(view_class());
    auto paint = [&](bool with_context) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, W, H);
        t_jgraphics *g = jgraphics_create(s);
        view->g = with_context ? g : nullptr;
        textfield_paint(tf, (object *)view);
        jgraphics_destroy(g);
        Paint p = look(s, W, H);
        jgraphics_surface_destroy(s);
        return p;
    };
    const double red[4] = {1, 0, 0, 1};
    memcpy(box->textcolor, red, sizeof red);
    textfield_settext(tf, "Hello");
    const Paint text = paint(true);
    EXPECT_GT(text.reddish, 10);
    EXPECT_EQ(text.greyish, 0);

    textfield_settext(tf, "");
    object_attr_setsym(tf, gensym("emptytext"), gensym("type here"));
    const Paint placeholder = paint(true);
    EXPECT_GT(placeholder.greyish, 10);
    EXPECT_EQ(placeholder.reddish, 0);

    // The view that edits the text, and a view not painting, get nothing.
    textfield_settext(tf, "Hello");
    EXPECT_EQ(paint(false).inked, 0);
    textfield_seteditview(tf, (object *)view);
    EXPECT_EQ(paint(true).inked, 0);
    textfield_seteditview(tf, nullptr);
    EXPECT_GT(paint(true).inked, 0);
    object_free(view);
}

TEST_F(TextfieldTest, ShowsTheFrozenTextInUnlockedViewsAndMeasuresTheLonger)
{
    // A "frozen_text" object of the owner: answers getptr with its text.
    struct Frozen {
        object ob;
        const char *text;
    };
    static kivclass *fc = [] {
        kivclass *k =
            class_new("textfield_test_frozen", nullptr, nullptr, sizeof(Frozen), nullptr, 0);
        class_addmethod(k, as_method(+[](Frozen *f) { return f->text; }), "getptr", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    Frozen *frozen = (Frozen *)object_alloc(fc);
    frozen->text = "the frozen text, longer";
    object_addattr(box,
                   (object *)attribute_new("frozen_text", gensym("object"), 0, nullptr, nullptr));
    object_attr_setobj(box, gensym("frozen_text"), frozen);
    ASSERT_EQ(object_attr_getobj(box, gensym("frozen_text")), frozen);

    View *view = (View *)object_alloc(view_class());
    textfield_settext(tf, "own");
    EXPECT_STREQ(textfield_getptr_forview(tf, (object *)view), frozen->text);
    view->locked = 1;
    EXPECT_STREQ(textfield_getptr_forview(tf, (object *)view), "own");
    EXPECT_STREQ(textfield_getptr_forview(tf, nullptr), "own");

    const Size own = measure("own");
    object_attr_setobj(box, gensym("frozen_text"), nullptr);
    textfield_clearlayoutcache(tf);  // as the box does when it thaws
    const Size alone = measure("own");
    EXPECT_GT(own.width, alone.width);
    object_free(view);
    object_free(frozen);
}

}  // namespace
