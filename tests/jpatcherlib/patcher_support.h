// Small box classes for the patcher tests and helpers that load documents
// and write them back as JSON text.
//
// "kivtest.node": a user-interface box with two inlets and two outlets; an
// int in its left inlet is logged as "<id> <n>" and goes out of its left
// outlet; "loadbang" is logged as "loadbang <id>". Its own attribute
// "value" (saved, default 0) is written only when set.
// "kivtest.text": a box with a text field.
// "kivtest.holder": a box that holds a sub-patcher made from its "patcher"
// entry, reached through "subpatcher".
// "preset": a node class of that name, served first by loadbang.

#pragma once

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "support/file_text.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kivtest {

inline std::vector<std::string> &box_log()
{
    static std::vector<std::string> log;
    return log;
}

struct Node {
    t_jbox box;
    void *right_outlet;
    void *left_outlet;
    int64_t value;
    int64_t in1;
};

inline std::string node_id(Node *x) { return x->box.b_id ? x->box.b_id->name : "?"; }

inline void node_int(Node *x, int64_t n)
{
    box_log().push_back(node_id(x) + " " + std::to_string(n));
    outlet_int((outlet *)x->left_outlet, n);
}

inline void node_loadbang(Node *x) { box_log().push_back("loadbang " + node_id(x)); }

inline void *node_new(symbol *s, long argc, atom *argv);
inline void node_free(Node *x) { jbox_free(&x->box); }

inline kivclass *node_class_named(const char *name)
{
    if (kivclass *c = class_findbyname(gensym("box"), gensym(name)))
        return c;
    kivclass *c = class_new(name, as_method(node_new), as_method(node_free), sizeof(Node), nullptr,
                            ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(node_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(node_loadbang), "loadbang", 0);
    class_addattr(c, (object *)attr_offset_new("value", gensym("long"), 0, nullptr, nullptr,
                                               offsetof(Node, value)));
    class_attr_addattr_parse(c, gensym("value"), "save", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, gensym("value"), "default", gensym("long"), 0, "0");
    class_register(gensym("box"), c);
    return c;
}

inline void *node_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    symbol *cls = nullptr;
    dictionary_getsym(d, gensym("kivclass"), &cls);
    kivclass *c = class_findbyname(gensym("box"), cls ? cls : gensym("kivtest.node"));
    if (!c)
        c = node_class_named("kivtest.node");
    Node *x = (Node *)object_alloc(c);
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    intin(x, 1);
    x->right_outlet = outlet_new(x, nullptr);
    x->left_outlet = outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

struct TextBox {
    t_jbox box;
};

inline void *textbox_new(symbol *, long argc, atom *argv);
inline void textbox_free(TextBox *x) { jbox_free(&x->box); }

inline kivclass *textbox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.text", as_method(textbox_new), as_method(textbox_free),
                                sizeof(TextBox), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, JBOX_TEXTFIELD);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline void *textbox_new(symbol *, long argc, atom *argv)
{
    TextBox *x = (TextBox *)object_alloc(textbox_class());
    jbox_new(&x->box, JBOX_TEXTFIELD, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}

struct Holder {
    t_jbox box;
    object *sub;
};

inline void *holder_new(symbol *, long argc, atom *argv);
inline void holder_free(Holder *x)
{
    jbox_free(&x->box);
    if (x->sub)
        object_free(x->sub);
}
inline object *holder_subpatcher(Holder *x, long index, void *)
{
    return index == 0 ? x->sub : nullptr;
}
inline void holder_jsave(Holder *x, t_dictionary *d)
{
    t_dictionary *inner = dictionary_new();
    jpatcher_appendtodictionary(x->sub, inner);
    object *p = nullptr;
    dictionary_getdictionary(inner, gensym("patcher"), &p);
    dictionary_chuckentry(inner, gensym("patcher"));
    dictionary_appenddictionary(d, gensym("patcher"), p);
    object_free(inner);
}

inline kivclass *holder_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.holder", as_method(holder_new), as_method(holder_free),
                                sizeof(Holder), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(holder_subpatcher), "subpatcher", ATOM_CANT, 0);
        class_addmethod(k, as_method(holder_jsave), "jsave", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

inline void *holder_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    Holder *x = (Holder *)object_alloc(holder_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    object *p = nullptr;
    symbol *bound = gensym("#B");
    object *saved = bound->thing;
    bound->thing = (object *)x;
    if (d && dictionary_getdictionary(d, gensym("patcher"), &p) == 0 && p)
        x->sub = jpatcher_new_fromdictionary((t_dictionary *)p);
    else
        x->sub = jpatcher_new_fromdictionary(nullptr);
    bound->thing = saved;
    jbox_ready(&x->box);
    return x;
}

inline void register_test_boxes()
{
    node_class_named("kivtest.node");
    node_class_named("preset");
    textbox_class();
    holder_class();
}

inline std::string json_text(t_dictionary *d)
{
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    std::string text = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return text;
}

// The patcher a document's text makes, as the loader makes it: from the
// "patcher" dictionary, then loadbang; null when the text is no document.
// A box made by the patcher from its dictionary in JSON text; null when the
// patcher made none.
// The component a box handed the view, as the view writes it to the
// caller's address; null when there is none.
inline void *contained_component(object *view, object *box)
{
    void *component = nullptr;
    object_method(view, gensym("getcontainedcomponent"), box, &component);
    return component;
}

inline object *make_box(object *patcher, const std::string &json)
{
    t_dictionary *d = dictionary_fromjson(json.c_str());
    EXPECT_NE(d, nullptr) << json;
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
    object_free(d);
    return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
}

// A fixture that gives each test one empty top-level patcher, with the
// test box classes registered, and frees it afterwards.
class OnePatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_test_boxes();
        patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override
    {
        if (patcher)
            object_free(patcher);
    }
    object *patcher = nullptr;
};

// The sub-patcher a holder or "p" box keeps.
inline object *sub_of(object *box)
{
    long index = 0;
    return object_subpatcher(jbox_get_object(box), &index, nullptr);
}

// The JSON text without layout (for texts that hold no blanks).
inline std::string compact(t_dictionary *d)
{
    std::string out;
    for (char ch : json_text(d))
        if (ch != ' ' && ch != '\t' && ch != '\n')
            out += ch;
    return out;
}

inline object *load_document(const std::string &text, bool bang = true)
{
    t_dictionary *doc = dictionary_fromjson(text.c_str());
    if (!doc)
        return nullptr;
    object *P = nullptr;
    dictionary_getdictionary(doc, gensym("patcher"), &P);
    object *patcher = P ? jpatcher_new_fromdictionary((t_dictionary *)P) : nullptr;
    object_free(doc);
    if (patcher && bang) {
        loadbang_patcher(patcher);
        loadbang_clearqueue();
    }
    return patcher;
}

// A view of the patcher without a window (window class ""), as a test's own
// to free.
inline object *new_headless_view(object *patcher)
{
    atom a[2];
    atom_setobj(a, patcher);
    atom_setsym(a + 1, gensym(""));
    return (object *)object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

inline std::string write_document(object *patcher)
{
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(patcher, d);
    std::string text = json_text(d);
    object_free(d);
    return text;
}

// A document of "kivtest.node" boxes (id and position, 40 by 22) joined by
// cords (source id, outlet, destination id, inlet).
struct NodeAt {
    const char *id;
    double x, y;
};
struct CordAt {
    const char *from;
    int outlet;
    const char *to;
    int inlet;
};
inline std::string node_document(const std::vector<NodeAt> &nodes, const std::vector<CordAt> &cords)
{
    std::ostringstream out;
    out << R"({"patcher":{"boxes":[)";
    for (size_t i = 0; i < nodes.size(); ++i)
        out << (i ? "," : "") << R"({"box":{"kivclass":"kivtest.node","patching_rect":[)"
            << nodes[i].x << "," << nodes[i].y << R"(,40.0,22.0],"id":")" << nodes[i].id
            << R"(","numinlets":2,"numoutlets":2,"outlettype":["",""]}})";
    out << R"(],"lines":[)";
    for (size_t i = 0; i < cords.size(); ++i)
        out << (i ? "," : "") << R"({"patchline":{"source":[")" << cords[i].from << R"(",)"
            << cords[i].outlet << R"(],"destination":[")" << cords[i].to << R"(",)"
            << cords[i].inlet << "]}}";
    out << "]}}";
    return out.str();
}

// The first cord leaving the box with that id, or null.
inline object *cord_from(object *patcher, const char *id)
{
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jbox_get_id(jpatchline_get_box1(l)) == gensym(id))
            return l;
    return nullptr;
}

// How many boxes and cords the patcher holds.
inline long box_count(object *patcher)
{
    long n = 0;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        n++;
    return n;
}
inline long cord_count(object *patcher)
{
    long n = 0;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        n++;
    return n;
}

}  // namespace kivtest
