// A patcher loaded into a view without a window, driven with synthetic
// mouse events at canvas points (patcherview_mouseevent: each press goes to
// the component the toolkit would pick there, the drags and the release to
// the one that took the press), with the document and the undo stack at
// hand.

#pragma once

#include "jpatcherlib/view/headless_view.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace kivtest {

// Modifier bits for the mods argument of the mouse helpers. They are separate bits, so they can be
// combined: kCommand | kShift is 3.
enum : long { kNone = 0, kCommand = 1, kShift = 2, kAlt = 8, kRight = 32 };

// "kivtest.narrow": a box whose object keeps its width at 100 or less.
inline long narrow_oksize(object *, object *, t_rect *r, symbol *)
{
    // Only the width is capped, in place: a proposed 140 by 50 becomes 100 by 50, while a width of
    // 60 stays as it is.
    r->width = std::min(r->width, 100.0);
    return 1;
}

inline void narrow_class()
{
    // Registration lasts for the whole process, so a second test calling this must find the class
    // and leave it alone.
    if (class_findbyname(gensym("box"), gensym("kivtest.narrow")))
        return;
    // The constructor, the destructor and the size all belong to Node, so they have to change
    // together; the oksize method is what this class adds.
    kivclass *c = class_new("kivtest.narrow", as_method(node_new), as_method(node_free),
                            sizeof(Node), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(narrow_oksize), "oksize", ATOM_CANT, 0);
    class_register(gensym("box"), c);
}

// A test calls load first, since the other helpers use view or patcher without checking them.
// Gestures go in through mouse, and the results are read back from the view by probe or from the
// document by the box, cord and undo helpers.
class MouseFixture : public ::testing::Test
{
protected:
    // Stays void because ASSERT_NE returns from the function it stands in. That ends load but not
    // the calling test.
    void load(const char *doc, bool window = false)
    {
        patcherwindow_init();
        patcher = load_document(doc);
        ASSERT_NE(patcher, nullptr);
        atom a[2];
        atom_setobj(a, patcher);
        atom_setsym(a + 1, gensym(""));
        // The window flag only changes the argument count: with it the view gets the patcher
        // alone, without it the symbol in a[1] as well.
        view =
            (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), window ? 1 : 2, a);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        // The view goes before the patcher it shows. The checks cover a load that failed halfway;
        // a test that frees either one itself must set the member to null, or it is freed twice
        // here.
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }

    long mouse(const char *what, double x, double y, long mods = kNone, long clicks = 1)
    {
        return patcherview_mouseevent(view, what, x, y, mods, clicks);
    }
    void press(double x, double y, long mods = kNone) { EXPECT_EQ(mouse("down", x, y, mods), 0); }
    void drag(double x, double y, long mods = kNone) { EXPECT_EQ(mouse("drag", x, y, mods), 0); }
    void release(double x, double y, long mods = kNone) { EXPECT_EQ(mouse("up", x, y, mods), 0); }
    void click(double x, double y, long mods = kNone)
    {
        press(x, y, mods);
        release(x, y, mods);
    }
    // Press, drag in steps of at most 5 units, release.
    void dragFromTo(double x0, double y0, double x1, double y1, long mods = kNone)
    {
        press(x0, y0, mods);
        // The longer axis sets the number of drags, and max keeps at least one even for a move of
        // no length. From (0, 0) to (30, 10) gives 6 drags, the last exactly on the end point.
        const int steps = std::max(1, (int)(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 5));
        for (int i = 1; i <= steps; i++)
            drag(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, mods);
        release(x1, y1, mods);
    }

    std::vector<double> probe(const char *what, object *about = nullptr,
                              std::vector<double> in = {})
    {
        // One buffer serves both ways: up to 8 input values go in at the front and the answer is
        // read from the same place. A negative count becomes an empty vector.
        double out[8] = {0};
        for (size_t i = 0; i < in.size() && i < 8; i++)
            out[i] = in[i];
        const long n = patcherview_mouseprobe(view, what, about, out, 8);
        return n < 0 ? std::vector<double>() : std::vector<double>(out, out + n);
    }
    double one(const char *what, object *about = nullptr, std::vector<double> in = {})
    {
        // An empty answer reads as -1, so a probe that can really yield -1 needs probe itself to
        // tell the two apart.
        std::vector<double> v = probe(what, about, in);
        return v.empty() ? -1 : v[0];
    }

    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    t_rect rect(const char *id) { return rect(box(id)); }
    t_rect rect(object *b)
    {
        t_rect r = {};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    long boxCount()
    {
        long n = 0;
        atom *all = nullptr;
        jpatcher_getboxes(patcher, &n, &all);
        // The array is the caller's to free, even though only the count is wanted; the boxes in it
        // stay with the patcher.
        if (all)
            sysmem_freeptr(all);
        return n;
    }
    // Cords with both ends (a dropped pending cord stays until it has
    // retracted).
    long lineCount()
    {
        long n = 0;
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) && jpatchline_get_box2(l))
                n++;
        return n;
    }
    object *controller() { return jpatcher_get_controller(patcher); }
    long undoSize() { return jpatchercontroller_getundosize(controller()); }
    void undo() { jpatchercontroller_undo(controller()); }
    std::vector<object *> selected() { return view_selectedboxes(view); }
    std::vector<object *> selectedLines()
    {
        long n = 0;
        atom *v = nullptr;
        std::vector<object *> out;
        if (object_attr_getvalueof(view, gensym("selectedlines"), &n, &v) == 0)
            for (long i = 0; i < n; i++)
                out.push_back((object *)atom_getobj(v + i));
        // Freed outside the success branch, so an array handed back with an error is released too.
        // The cord pointers were copied out before.
        if (v)
            sysmem_freeptr(v);
        return out;
    }
    void setSelected(const std::vector<object *> &boxes)
    {
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&a[i], boxes[i]);
        object_attr_setvalueof(view, gensym("selectedboxes"), (long)a.size(), a.data());
    }
    void setSwitches(long grid, long objects)
    {
        object_attr_setlong(view, gensym("gridsnap"), grid);
        object_attr_setlong(view, gensym("snaptoobjects"), objects);
    }

    // Both start null so that TearDown can run when load never did.
    object *patcher = nullptr;
    object *view = nullptr;
};

}  // namespace kivtest
