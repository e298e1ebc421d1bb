// Test scenes of the drawing API: each draws a fixed picture into a 200 x 150
// ARGB32 surface through the exported calls alone. The scene tool writes
// them as PNG (the reference images in tests/data/jgraphics/) and the scene
// tests compare fresh renderings with those images pixel for pixel.
#ifndef KIV_TESTS_JGRAPHICS_SCENES_H
#define KIV_TESTS_JGRAPHICS_SCENES_H

#include "kiv/jgraphics.h"

namespace kivtest {

struct Scene {
    const char *name;
    void (*draw)(t_jgraphics *g);
};

constexpr int kSceneWidth = 200, kSceneHeight = 150;

// The scenes in a fixed order; count written to *count.
const Scene *jgraphics_scenes(int *count);

// A new surface with the scene drawn on a white background.
t_jsurface *render_scene(const Scene &scene);

}  // namespace kivtest

#endif
