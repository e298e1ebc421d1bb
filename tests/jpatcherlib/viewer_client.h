// A data-view client box of a table window, made in a patcher of its own and
// asked what the data view would ask it: its rows, cell texts, values and
// menus, and the choices a cell component writes.

#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/atomtext.h"
#include "kiv/jdataview.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivtest {

struct CellMenu {
    std::vector<std::string> items;
    std::vector<int> enabled;  // -1 when the client gave no enabled array
    long current = -1;
};

class ViewerClient
{
public:
    // Makes the box of the class; false (with a test failure) when it or its
    // data view could not be made.
    bool make(const char *classname)
    {
        holder = load_document(R"({"patcher":{"boxes":[]}})", false);
        if (!holder)
            return false;
        t_dictionary *box =
            dictionary_sprintf("@kivclass %s @patching_rect 0. 0. 400. 400.", classname);
        t_dictionary *d = dictionary_new();
        dictionary_appenddictionary(d, gensym("box"), (object *)box);
        object *made = newobject_fromdictionary(holder, d);
        object_free(d);
        viewer = made ? jbox_get_object(made) : nullptr;
        dv = viewer ? (t_jdataview *)object_attr_getobj(viewer, gensym("dv")) : nullptr;
        EXPECT_NE(dv, nullptr) << classname;
        return dv != nullptr;
    }
    ~ViewerClient()
    {
        if (holder)
            object_free(holder);
    }
    long rows() { return jdataview_getnumrows(dv); }
    void *row(long i) { return jdataview_id2row(dv, jdataview_defaultsection(dv), i); }
    std::string text(const char *col, void *r)
    {
        char buf[256] = "?";
        object_method(viewer, gensym("getcelltext"), gensym(col), r, buf, (void *)sizeof buf);
        return buf;
    }
    long value(const char *col, void *r)
    {
        atom a;
        long n = 1;
        object_method(viewer, gensym("getcellvalue"), gensym(col), r, &n, &a);
        return n == 1 ? (long)atom_getlong(&a) : -1;
    }
    CellMenu menu(const char *col, void *r)
    {
        atom items[64];
        long n = 64;
        char *enabled = nullptr;
        CellMenu m;
        object_method(viewer, gensym("getcellmenu"), gensym(col), r, &n, items, &enabled,
                      &m.current);
        for (long i = 0; i < n; i++) {
            if (atom_gettype(items + i) == ATOM_SYM) {
                m.items.push_back(atom_getsym(items + i)->name);
            } else {
                char *t = nullptr;
                long size = 0;
                atom_gettext(1, items + i, &size, &t, 0);
                m.items.push_back(t ? t : "");
                sysmem_freeptr(t);
            }
            m.enabled.push_back(enabled ? enabled[i] : -1);
        }
        sysmem_freeptr(enabled);
        return m;
    }
    // What a cell component writes for a choice: its value message with one
    // number.
    void choose(const char *message, void *r, long index)
    {
        atom a;
        atom_setlong(&a, index);
        object_method(viewer, gensym(message), gensym("x"), r, (void *)1, &a);
    }

    object *holder = nullptr;
    object *viewer = nullptr;
    t_jdataview *dv = nullptr;
};

}  // namespace kivtest
