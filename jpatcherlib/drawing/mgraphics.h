// Layer jpatcherlib/drawing; uses: kernel, graphics.
// The records of the scriptable drawing object and its value objects, shared
// by mgraphics.cpp (the drawing object) and mgraphics_values.cpp (paths,
// patterns and SVGs). Each value object owns what it holds.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/mgraphics.h"

#include <cstdint>

struct t_mgraphics {
    object ob;
    void *obex;
    int64_t autosketch;       // kept for the client
    int64_t autopaint;        // kept for the client
    int64_t autofill;         // fill after rectangles and ellipses
    int64_t relative_coords;  // -aspect..aspect across, 1..-1 down
    t_jgraphics *jgraphics;   // the context every message draws on; null outside paint
    t_jsurface *surface;      // own surface of a standalone object, else null
    object *box;              // owner box, null when standalone
    int64_t size[2];          // width, height in pixels
    object *view;             // the view the owner paints in
};

struct t_mgraphics_path {
    object ob;
    t_jpath *path;
};

struct t_mgraphics_pattern {
    object ob;
    t_jpattern *pattern;
};

struct t_mgraphics_svg {
    object ob;
    t_jsvg *svg;
    int64_t loaded;
    t_jsvg_remap *remap;
};

// Adds an attribute to a class, freeing it when the class refuses it.
void mgraphics_class_addattr(kivclass *c, struct _attr *a);
// Registers the three value classes in the order pattern, path, svg.
void mgraphics_values_initclass();
// New value objects holding (and owning) what they are given.
t_mgraphics_path *mgraphics_path_new_cant(t_jpath *path);
t_mgraphics_pattern *mgraphics_pattern_new_cant(t_jpattern *pattern);
// Atoms read as doubles; NaN, infinities, denormals and magnitudes of 2^1023
// and more become 0. Missing atoms (beyond argc) take the defaults.
void mgraphics_doubles_from_atoms(long argc, const atom *argv, long n, double *out,
                                  const double *defaults);
