// Style-aware attributes against plain ones. Reading a colour that a box
// inherits through a three-level style chain (box style -> parent ->
// grandparent, which holds it; local styles of its patcher) against reading
// a plain colour attribute of the same box; and opening a 1,000-box patcher
// with local styles whose boxes use them and carry style-aware colours,
// against the same patcher of plain boxes.

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/styleattr.h"
#include "kiv/symbol.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// The t_jbox must stay the first member: colourbox_new casts the same pointer to an object and
// hands &x->box to the jbox calls. color and plain have the same type and length, so a read of one
// differs from a read of the other only in how the attribute is set up.
struct ColourBox {
    t_jbox box;
    double color[4];
    double plain[4];
};

// Going through void (*)(void) lets a function of any signature be stored as a method; whoever
// calls it must use the real signature.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void colourbox_free(ColourBox *x) { jbox_free(&x->box); }

// Declared early because the constructor needs the class, while make_class needs the constructor.
kivclass *colourbox_class(bool styled);

// One constructor serves both classes and tells them apart by the name it is called with; any name
// but styledbox gives the plain class.
void *colourbox_new(symbol *s, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    auto *x = (ColourBox *)object_alloc(colourbox_class(s == gensym("styledbox")));
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    // The defaults go in before the dictionary is processed, so values in the document overwrite
    // them, and without a dictionary they stand.
    for (int i = 0; i < 4; i++)
        x->color[i] = x->plain[i] = 0.5;
    if (d)
        attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// Both classes are built alike except for the style mark on color, which comes after class_addattr
// because it refers to that attribute by name.
kivclass *make_class(const char *name, bool styled)
{
    kivclass *k = class_new(name, as_method(colourbox_new), as_method(colourbox_free),
                            sizeof(ColourBox), nullptr, ATOM_GIMME, 0);
    k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(k, 0);
    class_addattr(k, (object *)attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                                     nullptr, 0, offsetof(ColourBox, color)));
    class_addattr(k, (object *)attr_offset_array_new("plaincolor", gensym("float64"), 4, 0, nullptr,
                                                     nullptr, 0, offsetof(ColourBox, plain)));
    if (styled)
        class_attr_setstyle(k, gensym("color"));
    class_register(gensym("box"), k);
    return k;
}

// The first call builds and registers both classes, whichever is asked for, and later calls only
// choose one. Callers may therefore ignore the result and call it just to have the names
// registered.
kivclass *colourbox_class(bool styled)
{
    static kivclass *plain = make_class("plainbox", false);
    static kivclass *with = make_class("styledbox", true);
    return styled ? with : plain;
}

// The patcher document's "styles": three local styles, each the parent of
// the next, the first holding the colour.
const char *kStyles = "\"styles\":[{\"name\":\"bench_top\",\"parentstyle\":\"\","
                      "\"default\":{\"color\":[1.0,0.0,0.0,1.0]}},"
                      "{\"name\":\"bench_mid\",\"parentstyle\":\"bench_top\"},"
                      "{\"name\":\"bench_low\",\"parentstyle\":\"bench_mid\"}]";

struct Fixture {
    object *patcher;
    object *box;
    Fixture()
    {
        // The box below is made by class name, so the class has to be registered first.
        colourbox_class(true);
        t_dictionary *p = dictionary_fromjson((std::string("{") + kStyles + "}").c_str());
        patcher = jpatcher_new_fromdictionary(p);
        object_free(p);
        // The box gets a style but no color of its own, so its colour has to come through
        // bench_low and bench_mid from bench_top.
        t_dictionary *d = dictionary_fromjson(
            "{\"kivclass\":\"styledbox\",\"id\":\"obj-1\",\"style\":\"bench_low\","
            "\"patching_rect\":[0.0,0.0,40.0,22.0]}");
        atom arg, rv{};
        atom_setobj(&arg, d);
        jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
        object_free(d);
        box = (object *)atom_getobj(&rv);
    }
    ~Fixture() { object_free(patcher); }
};

// The caller's array is passed in with its length of four, so the value is expected in v.
void read_colour(object *box, symbol *name)
{
    atom v[4];
    atom *p = v;
    long n = 4;
    object_attr_getvalueof(box, name, &n, &p);
    benchmark::DoNotOptimize(v[0]);
}

void kivStyledColour(benchmark::State &state)
{
    Fixture f;
    symbol *name = gensym("color");
    for (auto _ : state)
        read_colour(f.box, name);
}

// This reads the same styledbox as the styled case, so only the attribute differs.
void basePlainColour(benchmark::State &state)
{
    Fixture f;
    symbol *name = gensym("plaincolor");
    for (auto _ : state)
        read_colour(f.box, name);
}

// Boxes sit 100 to a row: i = 250 gives x = 50 * 50 = 2500, y = 2 * 30 = 60 and the id obj-251.
// Red alternates between 0.5 for even i and 1.0 for odd.
std::string document(bool styled)
{
    colourbox_class(styled);
    std::string boxes;
    // The longest entry stays under 200 characters; one that outgrew the buffer would be cut short
    // and spoil the JSON.
    char buf[320];
    for (long i = 0; i < 1000; i++) {
        snprintf(buf, sizeof buf,
                 "{\"box\":{\"kivclass\":\"%s\",\"patching_rect\":[%ld.0,%ld.0,40.0,22.0],"
                 "\"id\":\"obj-%ld\"%s,\"color\":[%s,0.0,0.0,1.0]}}",
                 styled ? "styledbox" : "plainbox", (i % 100) * 50, (i / 100) * 30, i + 1,
                 styled ? ",\"style\":\"bench_low\"" : "", i % 2 ? "1.0" : "0.5");
        boxes += (i ? "," : "") + std::string(buf);
    }
    return "{\"patcher\":{\"rect\":[0.0,0.0,600.0,400.0],\"boxes\":[" + boxes + "],\"lines\":[]}}";
}

// The text is built once, outside the loop; parsing, building and freeing the patcher are all
// timed.
void open_patcher(benchmark::State &state, bool styled)
{
    const std::string text = document(styled);
    for (auto _ : state) {
        object *p = lowload_jpatcher_frombuffer(text.data(), (long)text.size());
        loadbang_clearqueue();
        benchmark::DoNotOptimize(p);
        object_free(p);
    }
}

void kivOpenStyled(benchmark::State &state) { open_patcher(state, true); }
void baseOpenPlain(benchmark::State &state) { open_patcher(state, false); }

}  // namespace

// Both names of a pair match after the kiv: or base: prefix, so rename them together.
BENCHMARK(kivStyledColour)->Name("kiv:style_chain_colour");
BENCHMARK(basePlainColour)->Name("base:style_chain_colour");
BENCHMARK(kivOpenStyled)->Name("kiv:style_open_1000")->Unit(benchmark::kMillisecond);
BENCHMARK(baseOpenPlain)->Name("base:style_open_1000")->Unit(benchmark::kMillisecond);
