// The style tests' box classes and helpers: "kivtest.stylebox" and
// "kivtest.stylebox2", boxes with a style-aware "color", "tricolor" served
// under "color", "bordercolor" (which the default style leaves out) and the
// fill "bgfillcolor" saved flat; styles made from one colour; a fixture with
// one patcher, the style class and both box classes.

#pragma once

#include "jpatcherlib/patcher_support.h"

#include "kiv/attrtable.h"
#include "kiv/jfill.h"
#include "kiv/style.h"
#include "kiv/styleattr.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace styletest {

using namespace kivtest;

struct StyleBox {
    t_jbox box;
    double color[4];
    double tricolor[4];
    double bordercolor[4];
    double bgfill[4];
};

inline void *stylebox_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    symbol *cls = nullptr;
    if (!d || dictionary_getsym(d, S("kivclass"), &cls) != 0)
        return nullptr;
    kivclass *c = class_findbyname(S("box"), cls);
    auto *x = c ? (StyleBox *)object_alloc(c) : nullptr;
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

inline void stylebox_free(StyleBox *x) { jbox_free(&x->box); }

inline void add_colour(kivclass *c, const char *name, long offset)
{
    class_addattr(
        c, (object *)attr_offset_array_new(name, S("float64"), 4, 0, nullptr, nullptr, 0, offset));
    class_attr_addattr_parse(c, S(name), "style", S("symbol"), 0, "rgba");
    class_attr_setstyle(c, S(name));
}

// A box class with a style-aware "color", "tricolor" served under "color",
// "bordercolor" (which the default style leaves out) and the fill
// "bgfillcolor" saved flat.
inline kivclass *stylebox_class(const char *name)
{
    kivclass *c = class_findbyname(S("box"), S(name));
    if (c)
        return c;
    c = class_new(name, as_method(stylebox_new), as_method(stylebox_free), sizeof(StyleBox),
                  nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    add_colour(c, "color", offsetof(StyleBox, color));
    add_colour(c, "tricolor", offsetof(StyleBox, tricolor));
    class_attr_stylemap(c, S("tricolor"), S("color"));
    add_colour(c, "bordercolor", offsetof(StyleBox, bordercolor));
    add_colour(c, "bgfillcolor", offsetof(StyleBox, bgfill));
    class_attr_setfill(c, S("bgfillcolor"), 1);
    class_register(S("box"), c);
    return c;
}

inline std::vector<double> colour_of(object *x, const char *attr)
{
    long n = 0;
    atom *v = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, S(attr), &n, &v) == 0)
        for (long i = 0; i < n; i++)
            out.push_back(atom_getfloat(v + i));
    if (v)
        sysmem_freeptr(v);
    return out;
}

inline long read_error(object *x, const char *attr)
{
    long n = 0;
    atom *v = nullptr;
    long err = object_attr_getvalueof(x, S(attr), &n, &v);
    if (v)
        sysmem_freeptr(v);
    return err;
}

inline void set_colour(object *x, const char *attr, std::vector<double> c)
{
    atom v[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(v + i, c[i]);
    object_attr_setvalueof(x, S(attr), 4, v);
}

// A style with one colour under the class (or "default"), stored as a
// local style of the owner, or a library style with none.
inline t_style *add_style(object *owner, const char *name, const char *parent, const char *key,
                          std::vector<double> c, const char *cls = "default", long multi = 0)
{
    t_style *s = style_new(S(name));
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("name"), S(name));
    dictionary_appendlong(d, S("multi"), multi);
    dictionary_appendsym(d, S("parentstyle"), S(parent));
    if (key) {
        t_dictionary *per = dictionary_new();
        atom v[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(v + i, c[i]);
        dictionary_appendatoms(per, S(key), 4, v);
        dictionary_appenddictionary(d, S(cls), (object *)per);
    }
    object_free(s);
    s = style_fromdictionary(d);
    object_free(d);
    style_store(owner, s);
    return s;
}

inline const std::vector<double> kRed = {1, 0, 0, 1}, kGreen = {0, 1, 0, 1}, kBlue = {0, 0, 1, 1};

inline std::vector<double> default_color() { return {205 / 255.0, 229 / 255.0, 232 / 255.0, 1}; }

class StyleTest : public OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        style_initclass();
        stylebox_class("kivtest.stylebox");
        stylebox_class("kivtest.stylebox2");
    }
    object *box(const char *id, const char *extra = "", const char *cls = "kivtest.stylebox")
    {
        return make_box(patcher, std::string("{\"kivclass\":\"") + cls + "\",\"id\":\"" + id +
                                     "\",\"patching_rect\":[10.0,10.0,30.0,22.0]" + extra + "}");
    }
};

// The factory styles' names now, sorted: the ones the program ships, and
// any a test has added.
inline std::vector<std::string> factory_names()
{
    long n = 0;
    symbol **names = nullptr;
    style_getfactorynames(&n, &names);
    std::vector<std::string> out;
    for (long i = 0; i < n; i++)
        out.push_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    std::sort(out.begin(), out.end());
    return out;
}

// The names sorted, with the ones the program ships among them.
inline std::vector<std::string> with_shipped(std::vector<std::string> names,
                                             const std::vector<std::string> &shipped)
{
    names.insert(names.end(), shipped.begin(), shipped.end());
    std::sort(names.begin(), names.end());
    return names;
}

// The patcher's document as JSON text.
inline std::string document_text(object *p) { return write_document(p); }

// The patcher a document's text makes, without loadbang; null when the
// text is no document.
inline object *patcher_from_text(const std::string &text) { return load_document(text, false); }

}  // namespace styletest
