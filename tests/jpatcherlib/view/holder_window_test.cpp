// Palette windows: the holder needs a view, a target and a handler; its
// rectangle goes out as it came in; the click screen asks the handler what
// each gesture means (caption, pass-through, close, a new tracking box by
// key, a numbered pill on the box) and a kept aspect ratio follows the
// last rectangle set.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/view/headless_view.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handler answers by the box: obj-1 is captioned, passes clicks
// through and carries a pill of 3; obj-2 tracks the mouse itself and closes
// the palette when clicked. A key answers obj-2 as the new tracking box,
// except Escape (27), which closes.
struct Handler {
    // First member, because make_handler hands out its address as an object pointer and
    // make_holder casts that pointer back to a Handler.
    object ob;
    // Boxes of the test's patcher, filled in by make_holder and not owned here: the callbacks only
    // compare them or answer with them.
    object *one, *two;
    long options;
};

// One log for the whole program, so entries outlive a test; a test clears it just before the
// gesture whose calls it checks.
std::vector<std::string> &handler_log()
{
    static std::vector<std::string> log;
    return log;
}

// The box a message is about is its third argument. With fewer arguments, or another type there,
// the result is null, which the callbacks treat like any box other than obj-1.
object *box_arg(long argc, atom *argv)
{
    return argc >= 3 && atom_gettype(argv + 2) == ATOM_OBJ ? (object *)atom_getobj(argv + 2)
                                                           : nullptr;
}

long h_track(Handler *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setsym(rv, box_arg(argc, argv) == x->one ? S("Caption") : S("__track__"));
    return 0;
}
// Serves both clickaction and doubleclickaction, so the two gestures get the same answer for a
// box.
long h_click(Handler *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, box_arg(argc, argv) == x->one ? -1 : 1);
    return 0;
}
long h_key(Handler *x, symbol *, long argc, atom *argv, atom *rv)
{
    // The key code is the fourth argument. The type of the answer matters as well as its value: 27
    // gives the number 1, 9 the number 0, and any other key, or a call with too few arguments,
    // gives an object.
    if (argc >= 4 && atom_getlong(argv + 3) == 27)
        atom_setlong(rv, 1);
    else if (argc >= 4 && atom_getlong(argv + 3) == 9)
        atom_setlong(rv, 0);
    else
        atom_setobj(rv, x->two);
    return 0;
}
long h_count(Handler *x, symbol *, long argc, atom *argv, atom *rv)
{
    atom_setlong(rv, box_arg(argc, argv) == x->one ? 3 : 0);
    return 0;
}
long h_caption(Handler *, symbol *, long, atom *, atom *rv)
{
    atom_setsym(rv, S("Second"));
    return 0;
}
void h_invis(Handler *) { handler_log().push_back("invisaction"); }
// Answers through the caller's pointer instead of a result atom, so it is registered apart from
// the typed methods.
void h_options(Handler *x, long *options) { *options = x->options; }

object *make_handler(long options)
{
    // The static initializer runs once, so the class is registered a single time however many
    // tests make a handler.
    static kivclass *c = [] {
        kivclass *k =
            class_new("holdertest_handler", nullptr, nullptr, sizeof(Handler), nullptr, 0);
        const std::pair<const char *, method> typed[] = {
            {"trackaction", kivtest::as_method(h_track)},
            {"clickaction", kivtest::as_method(h_click)},
            {"doubleclickaction", kivtest::as_method(h_click)},
            {"keyaction", kivtest::as_method(h_key)},
            {"specialcount", kivtest::as_method(h_count)},
            {"caption", kivtest::as_method(h_caption)},
        };
        // ATOM_GIMMEBACK matches the signature of these callbacks: symbol, argument count,
        // arguments and a result atom to fill.
        for (const auto &[name, fn] : typed)
            class_addmethod(k, fn, name, ATOM_GIMMEBACK, 0);
        class_addmethod(k, kivtest::as_method(h_invis), "invisaction", 0);
        class_addmethod(k, kivtest::as_method(h_options), "holderoptions", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *h = (Handler *)object_alloc(c);
    h->options = options;
    return &h->ob;
}

class HolderWindowTest : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override { open(kivtest::kTwoPrintBoxes); }
    // Frees in reverse order of making: the holder was built on the view and the handler, so it
    // goes before both, and the base class then frees the views and the patcher.
    void TearDown() override
    {
        if (holder)
            object_free(holder);
        object_free(handler);
        kivtest::HeadlessViewTest::TearDown();
    }
    object *make_holder(long options)
    {
        handler = make_handler(options);
        auto *h = (Handler *)handler;
        // Set before the holder is made, so that a callback it triggers already finds both boxes.
        h->one = box("obj-1");
        h->two = box("obj-2");
        atom a[3];
        atom_setobj(a, view);
        atom_setobj(a + 1, view);
        atom_setobj(a + 2, handler);
        holder = (object *)object_new_typed(S("nobox"), S("jpatcherholder"), 3, a);
        return holder;
    }
    // Returns the first value the probe writes. A failed probe gives -99, not -1, since -1 is a
    // real answer here: clicking obj-1 yields it.
    double ask(const char *what, const char *id = nullptr, long code = 0)
    {
        double out[5] = {0};
        return jpatcherholder_probe(holder, what, id ? box(id) : nullptr, code, out, 1) < 0
                   ? -99
                   : out[0];
    }

    object *holder = nullptr;
    object *handler = nullptr;
};

}  // namespace

TEST_F(HolderWindowTest, NeedsViewTargetAndHandlerAndKeepsItsRectangle)
{
    atom a[3];
    atom_setobj(a, view);
    // A number in the target's place must be refused, and so must the two-argument call below,
    // which lacks the handler.
    atom_setlong(a + 1, 0);
    atom_setobj(a + 2, view);
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpatcherholder"), 3, a), nullptr);
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpatcherholder"), 2, a), nullptr);

    ASSERT_NE(make_holder(1 | 4), nullptr);
    EXPECT_EQ((long)object_method(holder, S("paintsbackground")), 1);
    t_rect in{100, 120, 300, 150}, out{};
    object_method(holder, S("setrect"), &in);
    object_method(holder, S("getrect"), &out);
    EXPECT_EQ(out.x, 100);
    EXPECT_EQ(out.y, 120);
    EXPECT_EQ(out.width, 300);
    EXPECT_EQ(out.height, 150);
    // The rectangle set above is 300 by 150, a ratio of 2.
    EXPECT_GT(ask("aspect"), 1.5) << "the window keeps the shape last set";
}

TEST_F(HolderWindowTest, HandlerDecidesEachGesture)
{
    ASSERT_NE(make_holder(0), nullptr);
    // The pointer has to move onto the box first: the tracking box, caption and pill checked next
    // all follow from this move.
    ask("move", "obj-1");
    EXPECT_EQ(ask("trackingbox", "obj-1"), 1);
    EXPECT_EQ(ask("hascaption"), 1);
    EXPECT_EQ(ask("prototype"), 3) << "the pill reads the handler's count";
    double out[5] = {0};
    ASSERT_EQ(jpatcherholder_probe(holder, "prototype", nullptr, 0, out, 5), 5);
    // Centred on the box's top edge: the box component's canvas bounds
    // hold the 7-unit margin.
    EXPECT_NEAR(out[1] + out[3] / 2, 20 + 80 / 2.0, 1);

    ask("move", "obj-2");
    EXPECT_EQ(ask("tracked", "obj-2"), 1) << "moves pass through";
    EXPECT_EQ(ask("hascaption"), 0);
    EXPECT_EQ(ask("trackingbox", "obj-2"), 0);

    EXPECT_EQ(ask("click", "obj-1"), -1);
    // Drops anything logged earlier, so the comparison below proves that this click alone sent
    // exactly one invisaction.
    handler_log().clear();
    EXPECT_EQ(ask("click", "obj-2"), 1);
    EXPECT_EQ(handler_log(), std::vector<std::string>{"invisaction"});

    // 'a' is neither 27 nor 9, so h_key answers obj-2, which becomes the tracking box with a
    // caption although moving over it gave neither.
    EXPECT_EQ(ask("key", nullptr, 'a'), 1);
    EXPECT_EQ(ask("trackingbox", "obj-2"), 1);
    EXPECT_EQ(ask("hascaption"), 1);
    EXPECT_EQ(ask("key", nullptr, 9), 0) << "Tab with no box answered";
    EXPECT_EQ(ask("hascaption"), 0);
    EXPECT_EQ(ask("trackingbox", "obj-2"), 0);
    handler_log().clear();
    EXPECT_EQ(ask("key", nullptr, 27), 1);
    EXPECT_EQ(handler_log(), std::vector<std::string>{"invisaction"});
}
