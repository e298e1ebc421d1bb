// A controller of the results protocol for the tests of the results list
// and the photo grid: it answers under one prefix for a number of rows,
// with row texts "row N", alternating row colours, submenu entries on the
// rows asked for, and it writes down every message it hears ("itemselected
// 2", "itemdblclick 1" ...), its own prefix included. Bound to a name for
// the boxes' "controllername" while the test runs.
#pragma once

#include "support/test_classes.h"

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kivtest {

struct ResultsController {
    object ob;
    std::vector<std::string> *heard;
    std::vector<std::string> *texts;     // one a row
    std::vector<t_dictionary *> *items;  // the photo grid's "getnthresult" answers
    std::set<long> *submenus;            // rows with submenu entries
    bool freeable;                       // texts made anew for each question, for the asker to free
};

namespace results_controller {

inline void note(ResultsController *x, const std::string &what) { x->heard->push_back(what); }

inline void count(ResultsController *x, long *n)
{
    note(x, "count");
    *n = (long)x->texts->size();
}
inline char *copy_text(const std::string &s)
{
    auto *p = (char *)sysmem_newptr((long)s.size() + 1);
    memcpy(p, s.c_str(), s.size() + 1);
    return p;
}
inline void getitem(ResultsController *x, long row, long, char **text, void *, char **info,
                    char *mustfree)
{
    if (row < 0 || row >= (long)x->texts->size())
        return;
    const std::string &shown = (*x->texts)[(size_t)row];
    *text = x->freeable ? copy_text(shown) : (char *)shown.c_str();
    if (info)
        *info = x->freeable ? copy_text("picture") : (char *)"";
    if (mustfree)
        *mustfree = x->freeable;
}
inline void itemcolors(ResultsController *, long row, long selected, t_jrgba *bg, t_jrgba *frame,
                       t_jrgba *text)
{
    *bg = row % 2 ? t_jrgba{0.2, 0.2, 0.2, 1} : t_jrgba{0.3, 0.3, 0.3, 1};
    *frame = selected ? t_jrgba{1, 0.5, 0, 1} : t_jrgba{0, 0, 0, 0};
    *text = {1, 1, 1, 1};
}
inline void submenucount(ResultsController *x, long row, long *n)
{
    *n = x->submenus->count(row) ? 3 : 0;
}
inline void row_message(ResultsController *x, const char *what, long row)
{
    note(x, std::string(what) + " " + std::to_string(row));
}
inline void itemselected(ResultsController *x, long row) { row_message(x, "itemselected", row); }
inline void itemdblclick(ResultsController *x, long row) { row_message(x, "itemdblclick", row); }
inline void displayinfo(ResultsController *, long) {}
inline void submenupopup(ResultsController *x, long row, t_rect *)
{
    row_message(x, "submenu", row);
}
inline void getdrag(ResultsController *x, long row, object **item)
{
    row_message(x, "getdrag", row);
    *item = nullptr;
}
inline t_dictionary *getnthresult(ResultsController *x, long n)
{
    return n >= 0 && n < (long)x->items->size() ? (*x->items)[(size_t)n] : nullptr;
}
inline void freecontroller(ResultsController *x)
{
    for (t_dictionary *d : *x->items)
        object_free(d);
    delete x->heard;
    delete x->texts;
    delete x->items;
    delete x->submenus;
}

}  // namespace results_controller

// A new controller answering under the prefix, bound to the name.
inline ResultsController *new_results_controller(const char *prefix, symbol *name, long rows)
{
    const std::string classname = std::string("kivtest.resultscontroller.") + prefix;
    kivclass *c = class_findbyname(gensym("nobox"), gensym(classname.c_str()));
    if (!c) {
        namespace rc = results_controller;
        c = class_new(classname.c_str(), nullptr, as_method(rc::freecontroller),
                      sizeof(ResultsController), nullptr, 0);
        auto add = [&](method m, const char *verb) {
            class_addmethod(c, m, (std::string(prefix) + "_" + verb).c_str(), ATOM_CANT, 0);
        };
        add(as_method(rc::count), "count");
        add(as_method(rc::getitem), "getitem");
        add(as_method(rc::itemcolors), "itemcolors");
        add(as_method(rc::submenucount), "itemsubmenucount");
        add(as_method(rc::submenupopup), "itemsubmenupopup");
        add(as_method(rc::itemselected), "itemselected");
        add(as_method(rc::itemdblclick), "itemdblclick");
        add(as_method(rc::displayinfo), "displayinfo");
        add(as_method(rc::getdrag), "getdrag");
        class_addmethod(c, as_method(rc::getnthresult), "getnthresult", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    auto *x = (ResultsController *)object_alloc(c);
    x->heard = new std::vector<std::string>;
    x->texts = new std::vector<std::string>;
    x->items = new std::vector<t_dictionary *>;
    x->submenus = new std::set<long>;
    for (long i = 0; i < rows; i++)
        x->texts->push_back("row " + std::to_string(i));
    name->thing = &x->ob;
    return x;
}

// A result row for the file: its name as the row text and, for the photo
// grid's "getnthresult", its "filename" with the folder as "metadata" "path".
inline void add_file_result(ResultsController *c, const std::filesystem::path &file)
{
    t_dictionary *d = dictionary_new();
    t_dictionary *metadata = dictionary_new();
    dictionary_appendsym(metadata, gensym("path"), gensym(file.parent_path().c_str()));
    dictionary_appendsym(d, gensym("filename"), gensym(file.filename().c_str()));
    dictionary_appenddictionary(d, gensym("metadata"), (object *)metadata);
    c->items->push_back(d);
    c->texts->push_back(file.filename().string());
}

}  // namespace kivtest
