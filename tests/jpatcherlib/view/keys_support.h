// A patcher with a view without a window for the key and command tests:
// two object boxes joined by a cord and a third box on a 15-unit grid, with
// helpers that type keys, read rectangles and select through the view's
// attributes.

#pragma once

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/patcherwindow.h"

namespace kivtest {

// System key codes of the special keys the tests type.
enum : long { kReturn = 13, kTab = 9, kEscape = 27, kBackspace = 8, kDelete = 127 };
enum : long { kLeft = 28, kRight = 29, kUp = 30, kDown = 31 };
enum : long { kCommand = 1, kShift = 2, kOption = 8 };

inline const char *kKeysFixture =
    R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "gridsize": [15.0, 15.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "newobj", "id": "obj-1", "text": "t b b", "patching_rect": [30.0, 30.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-2", "text": "print a", "patching_rect": [30.0, 120.0, 80.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "obj-3", "text": "print b", "patching_rect": [180.0, 120.0, 80.0, 22.0]}}],
  "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}}]}})";

class KeysFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patcherwindow_init();
        patcher = load_document(kKeysFixture);
        ASSERT_NE(patcher, nullptr);
        view = new_headless_view(patcher);
        ASSERT_NE(view, nullptr);
        controller = jpatcher_get_controller(patcher);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        object_free(view);
        object_free(patcher);
    }

    object *box(const char *id) { return jpatcher_getboxfromid(patcher, gensym(id)); }
    // Types one key; the point is where key commands act.
    long press(long code, long modifiers = 0, long character = 0, double x = 0, double y = 0)
    {
        double io[5] = {(double)code, (double)modifiers, (double)character, x, y};
        return patcherview_keys_probe(view, "press", io, 5);
    }
    long type(char c, long modifiers = 0, double x = 0, double y = 0)
    {
        return press(c, modifiers, c, x, y);
    }
    void select(std::vector<object *> boxes, std::vector<object *> lines = {})
    {
        std::vector<atom> a(boxes.size()), b(lines.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&a[i], boxes[i]);
        for (size_t i = 0; i < lines.size(); i++)
            atom_setobj(&b[i], lines[i]);
        object_attr_setvalueof(view, gensym("selectedboxes"), (long)a.size(), a.data());
        object_attr_setvalueof(view, gensym("selectedlines"), (long)b.size(), b.data());
    }
    std::vector<object *> selected(const char *which = "selectedboxes")
    {
        long n = 0;
        atom *v = nullptr;
        std::vector<object *> out;
        if (object_attr_getvalueof(view, gensym(which), &n, &v) == 0)
            for (long i = 0; i < n; i++)
                out.push_back((object *)atom_getobj(v + i));
        sysmem_freeptr(v);
        return out;
    }
    t_rect rect(object *b)
    {
        t_rect r = {0, 0, 0, 0};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    // Messages that answer in a result atom are sent with one.
    void end_edit()
    {
        atom rv;
        object_method_typed(view, gensym("endeditbox"), 0, nullptr, &rv);
    }
    object *editbox() { return (object *)object_attr_getobj(view, gensym("editbox")); }
    long boxcount()
    {
        long n = 0;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    }

    object *patcher = nullptr;
    object *view = nullptr;
    object *controller = nullptr;
};

inline void send_kiv(const char *selector, std::vector<atom> args)
{
    object_method_typed(gensym("kiv")->thing, gensym(selector), (long)args.size(), args.data(),
                        nullptr);
}

inline atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

// "n" and "z" put a new object box under the pointer, as a start-up file
// defines them.
inline void define_new_box_keys()
{
    for (const char *key : {"n", "z"})
        send_kiv("definecommand",
                 {sym_atom(key), sym_atom("patcher"), sym_atom("insertobj"), sym_atom("newobj")});
}

}  // namespace kivtest
