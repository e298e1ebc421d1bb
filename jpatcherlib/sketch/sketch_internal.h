// Layer jpatcherlib/sketch; uses: kernel, graphics, bitwrap.
// The "sketch" instance record and the operations its message groups share
// (sketch.cpp, sketch_state.cpp, sketch_setup.cpp, sketch_shapes.cpp).
#pragma once

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"

#include "jpatcherlib/sketch/sketch_gl.h"

#include <cstdint>

struct t_sketch {
    object ob;
    void *obex;
    t_sketch_native_image *offscreen;
    t_sketch_context *context;
    int64_t size[2];
    int64_t defaultmode;
    int64_t depthbuffer;
    int64_t fsaa;
    int64_t nofsaa;
    int64_t quality;
    float color[4];
    float pos[3];
    float orient[3];
    int64_t slices[4];
    int64_t shapeprim;
    char primitive_open;
    symbol *fontname;
    float fontsize;
    symbol *halign;
    symbol *valign;
    int64_t texture_made;
    GLuint texture_name;
    int64_t staging_size[2];
    unsigned char *staging;
    object *stroke;
    t_jgraphics *text_context;
    t_jsurface *text_surface;
};

bool sketch_supersampled(const t_sketch *x);
int64_t sketch_arg_long(long argc, const atom *argv, long i);
float sketch_arg_float(long argc, const atom *argv, long i);
void sketch_enforcecontext(t_sketch *x);
void sketch_glend(t_sketch *x);
void sketch_gl_report_error(const char *label);

// Runs set-up 0 "default2d", 1 "default3d" or 2 "ortho3d".
void sketch_setup(t_sketch *x, int mode);
long sketch_doworldtoscreen(t_sketch *x, const float *world, float *screen);
long sketch_doscreentoworld(t_sketch *x, const float *screen, float *world);

// A symbol-to-OpenGL-value table row; `sym` is interned by sketch_decode.
struct sketch_enum {
    const char *name;
    GLenum value;
};
// The value of the symbol in the table, or `other` for an absent atom, a
// number or a symbol not in it.
GLenum sketch_decode(const sketch_enum *table, long count, long argc, const atom *argv, long i,
                     GLenum other);

void sketch_state_addmethods(kivclass *c);
void sketch_setup_addmethods(kivclass *c);
void sketch_shapes_addmethods(kivclass *c);

// Strokes (sketch_stroke.cpp): the four stroke messages, and the two stroke
// classes registered with them.
void sketch_stroke_addmethods(kivclass *c);
void sketch_stroke_line_init(void);
void sketch_stroke_basic2d_init(void);

// Hands a rectangle of the off-screen's memory to OpenGL's colour buffer,
// after something other than OpenGL wrote it (sketch_text.cpp).
void sketch_pixels_to_gl(t_sketch *x, int left, int top, int columns, int rows);
// Destroys the text context and its surface (they wrap the off-screen).
void sketch_text_release(t_sketch *x);
void sketch_text_addmethods(kivclass *c);
// A pixel position; one beyond any image reads as an outside position whose
// double still fits an int.
int sketch_arg_position(long argc, const atom *argv, long i);
