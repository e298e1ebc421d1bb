// The host's colours: lookups by name fall back on the built-in colours until
// the host sends its own, and class attributes registered to follow a host
// colour get it as their named object default, now and at every change.

#include "parameter/param_fixture.h"

#include "kiv/defaults.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/method.h"
#include "kiv/parameter.h"

#include <array>

using namespace paramtest;

namespace {

using Rgba = std::array<double, 4>;

Rgba colour(const char *name, long *err = nullptr)
{
    Rgba c = {-1, -1, -1, -1};
    long e = object_parameter_color_get(nullptr, S(name), c.data());
    if (err)
        *err = e;
    return c;
}

void send_colours(const char *name, Rgba c)
{
    t_dictionary *d = dictionary_new();
    atom v[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(v + i, c[i]);
    dictionary_appendatoms(d, S(name), 4, v);
    object *g = S("param_global_instance")->thing;
    ASSERT_TRUE(g);
    object_method(g, S("colors_changed"), d);
    object_free(d);
}

// A box class of its own with one colour attribute, so that its named default
// belongs to this test alone.
struct Painted {
    object ob;
    double bg[4];
};

kivclass *painted_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("param_colour_painted", nullptr, nullptr, (long)sizeof(Painted), nullptr, 0);
        class_addattr(k, (object *)attr_offset_array_new("knobcolor", _sym_float64, 4, 0, nullptr,
                                                         nullptr, 0, (long)offsetof(Painted, bg)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

Rgba named_default(const char *name)
{
    Rgba c = {-1, -1, -1, -1};
    long n = 0;
    atom *av = nullptr;
    object_attr_getvalueof(defaults_getinstance(), S(name), &n, &av);
    for (long i = 0; i < n && i < 4; i++)
        c[i] = atom_getfloat(av + i);
    if (av)
        sysmem_freeptr(av);
    return c;
}

TEST(ParamColours, NamesAreListedInTheirFixedOrder)
{
    object *g = S("param_global_instance")->thing;
    ASSERT_TRUE(g);
    EXPECT_EQ(object_method(g, S("index_to_colorname"), (void *)0), S("surface_bg"));
    EXPECT_EQ(object_method(g, S("index_to_colorname"), (void *)23), S("led_bg"));
    EXPECT_EQ(object_method(g, S("index_to_colorname"), (void *)24), nullptr);
    EXPECT_EQ((long)object_method(g, S("colorname_to_index"), S("value_arc")), 8);
    EXPECT_EQ((long)object_method(g, S("colorname_to_index"), S("no_such_colour")), -1);
    EXPECT_EQ(object_method(g, S("getdefaults")), defaults_getinstance());
}

TEST(ParamColours, LookupTakesTheHostsColourThenTheBuiltInOne)
{
    param_global_initializecolors();
    long err = 1;
    Rgba arc = colour("value_arc", &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(arc, (Rgba{0.94902, 0.376471, 0, 1}));
    Rgba bg = colour("control_bg", &err);
    EXPECT_EQ(bg, (Rgba{0.6, 0.6, 0.6, 1}));

    send_colours("control_bg", {0.1, 0.2, 0.3, 0.5});
    EXPECT_EQ(colour("control_bg"), (Rgba{0.1, 0.2, 0.3, 0.5}));
    EXPECT_EQ(colour("value_arc"), arc);  // untouched by a partial change

    // An unknown name: alpha becomes 1, the rest is left alone.
    Rgba none = colour("no_such_colour", &err);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(none, (Rgba{-1, -1, -1, 1}));
    param_global_initializecolors();
    EXPECT_EQ(colour("control_bg"), bg);
}

TEST(ParamColours, RegisteredAttributesFollowTheirHostColour)
{
    param_global_initializecolors();
    kivclass *c = painted_class();
    EXPECT_EQ(class_parameter_register_default_color(c, S("knobcolor"), S("led_bg")), 0);
    // The colour exists already, so the named default takes it at once.
    EXPECT_EQ(named_default("param_colour_painted_knobcolor"), (Rgba{0.4, 0.4, 0.4, 1}));

    send_colours("led_bg", {0.9, 0.8, 0.7, 1});
    EXPECT_EQ(named_default("param_colour_painted_knobcolor"), (Rgba{0.9, 0.8, 0.7, 1}));
    send_colours("surface_bg", {0, 0, 0, 1});
    EXPECT_EQ(named_default("param_colour_painted_knobcolor"), (Rgba{0.9, 0.8, 0.7, 1}));
    param_global_initializecolors();
    EXPECT_EQ(named_default("param_colour_painted_knobcolor"), (Rgba{0.4, 0.4, 0.4, 1}));
}

}  // namespace
