// Helpers for the sketch tests: objects made by class name, messages sent by
// name with mixed atoms, value-returning messages read back as numbers, the
// pixels of a native image as bytes, the comparison of a render with a PNG
// reference in tests/data/sketch/, and the OpenGL state of the current context
// read through the software renderer's own entry points (the system's libGL
// would answer for no context).
#ifndef KIV_TESTS_SKETCH_SUPPORT_H
#define KIV_TESTS_SKETCH_SUPPORT_H

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kivtest::sketch {

struct Arg {
    atom a;
    Arg(double v) { atom_setfloat(&a, v); }
    Arg(int v) { atom_setlong(&a, v); }
    Arg(const char *s) { atom_setsym(&a, gensym(s)); }
    Arg(void *o) { atom_setobj(&a, o); }
};

inline std::vector<atom> atoms(std::initializer_list<Arg> args)
{
    std::vector<atom> v;
    for (const Arg &a : args)
        v.push_back(a.a);
    return v;
}

// A message name with its atoms, for tables of cases.
using Message = std::pair<const char *, std::vector<atom>>;

inline void *make(const char *cls, std::initializer_list<Arg> args = {})
{
    std::vector<atom> v = atoms(args);
    return object_new_typed(S("nobox"), S(cls), (long)v.size(), v.data());
}

inline void *sketch(std::initializer_list<Arg> args = {}) { return make("sketch", args); }

// The method's own result (for messages that answer a code).
inline long send(void *x, const char *name, std::vector<atom> v)
{
    return (long)(intptr_t)typedmess((object *)x, S(name), (short)v.size(), v.data());
}

inline long send(void *x, const char *name, std::initializer_list<Arg> args = {})
{
    return send(x, name, atoms(args));
}

inline std::vector<double> ask(void *x, const char *name, std::initializer_list<Arg> args = {})
{
    std::vector<atom> v = atoms(args);
    atom rv;
    atom_setlong(&rv, 0);
    object_method_typed(x, S(name), (long)v.size(), v.data(), &rv);
    std::vector<double> out;
    if (atom_gettype(&rv) == ATOM_FLOAT)
        return {atom_getfloat(&rv)};
    auto *aa = (t_atomarray *)atom_getobj(&rv);
    if (!aa)
        return out;
    for (long i = 0; i < atomarray_getsize(aa); ++i) {
        atom a;
        atomarray_getindex(aa, i, &a);
        out.push_back(atom_getfloat(&a));
    }
    object_free(aa);
    return out;
}

inline t_sketch_native_image *native(void *x)
{
    return (t_sketch_native_image *)object_method(x, S("getnative"));
}

// The pixel as bytes red, green, blue, alpha, read straight from the image.
inline std::vector<int> bytes_at(void *x, int px, int py)
{
    float f[4] = {0, 0, 0, 0};
    sketch_native_image_getpixelfloat(native(x), px, py, f);
    return {(int)std::lround(f[0] * 255), (int)std::lround(f[1] * 255),
            (int)std::lround(f[2] * 255), (int)std::lround(f[3] * 255)};
}

inline const std::vector<int> kWhite{255, 255, 255, 255};
inline const std::vector<int> kBlack{0, 0, 0, 255};
inline const std::vector<int> kRed{255, 0, 0, 255};

inline void expect_near(const std::vector<double> &got, const std::vector<double> &want,
                        double tolerance = 1e-3)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "index " << i;
}

// The image, made opaque (blending leaves alpha below 1 and the references
// are about colour), against tests/data/sketch/<name>. With
// KIV_WRITE_SKETCH_REFERENCE set to a folder, the image is written there
// under the same name first (to renew the reference).
inline void expect_matches_reference(t_sketch_native_image *img, const char *name)
{
    ASSERT_NE(img, nullptr);
    std::vector<unsigned char> opaque(sketch_native_image_getdata(img),
                                      sketch_native_image_getdata(img) +
                                          (size_t)img->rowstride * img->height);
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    t_jsurface *drawn =
        jgraphics_image_surface_create_for_data(opaque.data(), JGRAPHICS_FORMAT_ARGB32, img->width,
                                                img->height, img->rowstride, nullptr, nullptr);
    ASSERT_NE(drawn, nullptr);
    if (const char *folder = std::getenv("KIV_WRITE_SKETCH_REFERENCE"))
        jgraphics_image_surface_writepng(drawn, (std::string(folder) + "/" + name).c_str(), 0, 72);
    const std::string reference = std::string(KIV_TEST_DATA) + "/sketch/" + name;
    t_jsurface *expected = jgraphics_image_surface_create_from_file(reference.c_str(), 0);
    if (!expected) {
        ADD_FAILURE() << "no reference " << reference;
        jgraphics_surface_destroy(drawn);
        return;
    }
    EXPECT_EQ(jgraphics_image_surface_get_width(expected), img->width);
    EXPECT_EQ(jgraphics_image_surface_get_height(expected), img->height);
    int differing = 0;
    for (int py = 0; py < img->height; ++py)
        for (int px = 0; px < img->width; ++px) {
            t_jrgba a, b;
            jgraphics_image_surface_get_pixel(drawn, px, py, &a);
            jgraphics_image_surface_get_pixel(expected, px, py, &b);
            differing += std::fabs(a.red - b.red) + std::fabs(a.green - b.green) +
                             std::fabs(a.blue - b.blue) + std::fabs(a.alpha - b.alpha) >
                         1.5 / 255;
        }
    EXPECT_EQ(differing, 0) << name;
    jgraphics_surface_destroy(drawn);
    jgraphics_surface_destroy(expected);
}

// A sketch's render against its reference.
inline void expect_matches_reference(void *x, const char *name)
{
    expect_matches_reference(native(x), name);
}

// An OpenGL function of the software renderer, for reading back state. The
// kernel loads the renderer with the first context; this finds the same copy.
template <typename F> F gl(const char *name)
{
    using lookup_fn = void *(*)(const char *);
    static void *renderer = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
    static auto lookup = renderer ? (lookup_fn)dlsym(renderer, "OSMesaGetProcAddress") : nullptr;
    return lookup ? (F)lookup(name) : nullptr;
}

}  // namespace kivtest::sketch

#endif
