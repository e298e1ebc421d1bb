// The sketch's OpenGL state messages of clipping, culling, fog, hints,
// lights, materials, logic operations, polygon modes and texturing: each
// message by name, then the state read back from the renderer, with the
// fallbacks of the symbol tables and the values OpenGL rejects; and renders
// where culling, lighting and polygon mode change the pixels.

#include "jpatcherlib/sketch_support.h"

#include "kiv/attribute_access.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace kivtest::sketch;

using Query = std::function<std::vector<double>()>;

// Widens n values to double so that integer, float and double state all go through one comparison.
// n may not exceed the array behind v; the callers below hold four values, so n is at most 4.
template <typename T> std::vector<double> doubles(const T *v, int n)
{
    return std::vector<double>(v, v + n);
}

// Returns a closure, not a value: the case tables are built before a sketch exists, so the read
// has to wait until the messages have been sent.
Query integers(GLenum pname, int n = 1)
{
    // Copies pname and n, since both parameters are gone by the time the closure runs.
    return [=] {
        // OpenGL writes as many values as pname has, whatever n says: GL_POLYGON_MODE fills two.
        // Four zeroed slots are enough for the state asked for here, and n only picks how many are
        // compared.
        GLint v[4] = {0, 0, 0, 0};
        gl<void (*)(GLenum, GLint *)>("glGetIntegerv")(pname, v);
        return doubles(v, n);
    };
}

Query floats(GLenum pname, int n = 4)
{
    return [=] {
        GLfloat v[4] = {0, 0, 0, 0};
        gl<void (*)(GLenum, GLfloat *)>("glGetFloatv")(pname, v);
        return doubles(v, n);
    };
}

Query clip_plane(GLenum plane)
{
    // Takes no count, because a plane has exactly four coefficients and glGetClipPlane writes them
    // all.
    return [=] {
        GLdouble v[4] = {0, 0, 0, 0};
        gl<void (*)(GLenum, GLdouble *)>("glGetClipPlane")(plane, v);
        return doubles(v, 4);
    };
}

// glGetLightfv, glGetMaterialfv, glGetTexEnvfv, glGetTexGenfv and
// glGetTexParameterfv share this shape.
Query pair_floats(const char *fn, GLenum a, GLenum b, int n = 4)
{
    // Captures the pointer fn, not its text, so the name must outlive the closure; string literals
    // do.
    return [=] {
        GLfloat v[4] = {0, 0, 0, 0};
        gl<void (*)(GLenum, GLenum, GLfloat *)>(fn)(a, b, v);
        return doubles(v, n);
    };
}

Query gl_error()
{
    // Reading the error flag also clears it, so the query must run once per check and reports an
    // error raised since the previous read.
    return [] { return std::vector<double>{(double)gl<GLenum (*)()>("glGetError")()}; };
}

// Runs each case on a sketch of its own: reset the modelview, clear the error flag, send the
// messages, then read OpenGL directly. Rejected values are seen as GL_INVALID_ENUM in place of a
// state value.
TEST(SketchState, MessagesSetTheOpenGLStateTheirAtomsName)
{
    // The queries call through looked-up function pointers, so a failed lookup has to end the test
    // here and not crash inside a closure.
    ASSERT_NE(gl<void *>("glGetIntegerv"), nullptr);
    // The messages are sent in order and the query runs once after the last, so want describes the
    // final state only.
    struct Case {
        const char *what;
        std::vector<Message> messages;
        Query query;
        std::vector<double> want;
    };
    const auto m = [](const char *name, std::initializer_list<Arg> args) {
        return Message{name, atoms(args)};
    };
    // Where a fallback equals OpenGL's initial value, an earlier message first moves the state
    // away, or the case would pass without the fallback. Logic operation starts as copy, so "nand"
    // is sent before the unknown "and_not". Numbers left out count as zero: {5, 0, 1} must give
    // plane 5 the coefficients 0, 1, 0, 0.
    const Case cases[] = {
        {"clip plane by name",
         {m("glclipplane", {"clip_plane2", 1, 2.5, 3, -4})},
         clip_plane(GL_CLIP_PLANE2),
         {1, 2.5, 3, -4}},
        {"clip plane by integer",
         {m("glclipplane", {5, 0, 1})},
         clip_plane(GL_CLIP_PLANE5),
         {0, 1, 0, 0}},
        {"unknown clip plane integer is plane 0",
         {m("glclipplane", {9, 0.5})},
         clip_plane(GL_CLIP_PLANE0),
         {0.5, 0, 0, 0}},
        {"colour material by name",
         {m("glcolormaterial", {"front", "specular"})},
         integers(GL_COLOR_MATERIAL_FACE),
         {GL_FRONT}},
        {"colour material parameter",
         {m("glcolormaterial", {2, "emission"})},
         integers(GL_COLOR_MATERIAL_PARAMETER),
         {GL_EMISSION}},
        {"colour material defaults",
         {m("glcolormaterial", {"front", "specular"}), m("glcolormaterial", {})},
         [] {
             // Builds two queries and runs them at once, so that one case checks both the face and
             // the parameter that the empty message has to reset.
             return std::vector<double>{integers(GL_COLOR_MATERIAL_FACE)()[0],
                                        integers(GL_COLOR_MATERIAL_PARAMETER)()[0]};
         },
         {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE}},
        {"cull front", {m("glcullface", {"front"})}, integers(GL_CULL_FACE_MODE), {GL_FRONT}},
        {"cull integer 3",
         {m("glcullface", {3})},
         integers(GL_CULL_FACE_MODE),
         {GL_FRONT_AND_BACK}},
        {"cull integer 1 and unknowns are back faces",
         {m("glcullface", {"front"}), m("glcullface", {1}), m("glcullface", {"front"}),
          m("glcullface", {"sideways"})},
         integers(GL_CULL_FACE_MODE),
         {GL_BACK}},
        {"fog mode", {m("glfog", {"exp2", 0.3})}, integers(GL_FOG_MODE), {GL_EXP2}},
        {"fog mode absent is linear", {m("glfog", {})}, integers(GL_FOG_MODE), {GL_LINEAR}},
        {"fog hint", {m("glhint", {"fog", "nicest"})}, integers(GL_FOG_HINT), {GL_NICEST}},
        {"unknown hint mode is fastest",
         {m("glhint", {"line_smooth", "nicest"}), m("glhint", {"line_smooth", "soon"})},
         integers(GL_LINE_SMOOTH_HINT),
         {GL_FASTEST}},
        {"unknown hint target is rejected",
         {m("glhint", {"everything", "nicest"})},
         gl_error(),
         {GL_INVALID_ENUM}},
        {"light model ambient",
         {m("gllightmodel", {"ambient", 0.1, 0.2, 0.3, 0.4})},
         floats(GL_LIGHT_MODEL_AMBIENT),
         {0.1, 0.2, 0.3, 0.4}},
        {"light model two-sided",
         {m("gllightmodel", {"two_side", 1})},
         integers(GL_LIGHT_MODEL_TWO_SIDE),
         {1}},
        {"light parameter",
         {m("gllight", {"light3", "diffuse", 0.5, 0.25, 0, 1})},
         pair_floats("glGetLightfv", GL_LIGHT3, GL_DIFFUSE),
         {0.5, 0.25, 0, 1}},
        {"light by integer, one-value parameter",
         {m("gllight", {2, "spot_cutoff", 45})},
         pair_floats("glGetLightfv", GL_LIGHT2, GL_SPOT_CUTOFF, 1),
         {45}},
        {"light and parameter absent: light 0's ambient",
         {m("gllight", {})},
         pair_floats("glGetLightfv", GL_LIGHT0, GL_AMBIENT),
         {0, 0, 0, 0}},
        {"logic operation", {m("gllogicop", {"xor"})}, integers(GL_LOGIC_OP_MODE), {GL_XOR}},
        {"unknown logic operation is copy",
         {m("gllogicop", {"nand"}), m("gllogicop", {"and_not"})},
         integers(GL_LOGIC_OP_MODE),
         {GL_COPY}},
        {"back material only",
         {m("glmaterial", {"back", "shininess", 20})},
         [] {
             // Reads both faces: the back must hold 20 while the front keeps 0, OpenGL's initial
             // shininess. Reading the back alone would not notice a message applied to both.
             return std::vector<double>{
                 pair_floats("glGetMaterialfv", GL_BACK, GL_SHININESS, 1)()[0],
                 pair_floats("glGetMaterialfv", GL_FRONT, GL_SHININESS, 1)()[0]};
         },
         {20, 0}},
        {"material of both faces by default",
         {m("glmaterial", {7, "emission", 0.25, 0.5, 0.75, 1})},
         pair_floats("glGetMaterialfv", GL_FRONT, GL_EMISSION),
         {0.25, 0.5, 0.75, 1}},
        {"polygon mode integer 1 is the back faces",
         {m("glpolygonmode", {1, "line"})},
         integers(GL_POLYGON_MODE, 2),
         {GL_FILL, GL_LINE}},
        {"polygon mode by integer, both faces",
         {m("glpolygonmode", {"front_and_back", 2})},
         integers(GL_POLYGON_MODE, 2),
         {GL_POINT, GL_POINT}},
        {"polygon mode absent is fill",
         {m("glpolygonmode", {3, "line"}), m("glpolygonmode", {"front"})},
         integers(GL_POLYGON_MODE, 2),
         {GL_FILL, GL_LINE}},
        {"texture environment colour",
         {m("gltexenv", {"color", 0.1, 0.2, 0.3, 0.4})},
         pair_floats("glGetTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR),
         {0.1, 0.2, 0.3, 0.4}},
        {"texture environment mode",
         {m("gltexenv", {"mode", "replace"})},
         pair_floats("glGetTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 1),
         {GL_REPLACE}},
        {"any other first atom sets the mode; unknown modes modulate",
         {m("gltexenv", {"mode", "decal"}), m("gltexenv", {"whatever", "mix"})},
         pair_floats("glGetTexEnvfv", GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 1),
         {GL_MODULATE}},
        {"texture generation mode",
         {m("gltexgen", {"t", "texture_gen_mode", "sphere_map"})},
         pair_floats("glGetTexGenfv", GL_T, GL_TEXTURE_GEN_MODE, 1),
         {GL_SPHERE_MAP}},
        {"texture generation mode by integers",
         {m("gltexgen", {2, 0, 3})},
         pair_floats("glGetTexGenfv", GL_R, GL_TEXTURE_GEN_MODE, 1),
         {GL_EYE_LINEAR}},
        {"texture generation plane",
         {m("gltexgen", {"s", "object_plane", 1, 2, 3, 4})},
         pair_floats("glGetTexGenfv", GL_S, GL_OBJECT_PLANE),
         {1, 2, 3, 4}},
        {"texture coordinate integer out of range is rejected",
         {m("gltexgen", {4, "texture_gen_mode", "object_linear"})},
         gl_error(),
         {GL_INVALID_ENUM}},
        {"texture parameter",
         {m("gltexparameter", {"min_filter", "nearest"})},
         pair_floats("glGetTexParameterfv", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 1),
         {GL_NEAREST}},
        {"texture wrap",
         {m("gltexparameter", {"wrap_t", "clamp"})},
         pair_floats("glGetTexParameterfv", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 1),
         {GL_CLAMP}},
        {"texture border colour",
         {m("gltexparameter", {"border_color", 0.5, 0.25, 0, 1})},
         pair_floats("glGetTexParameterfv", GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR),
         {0.5, 0.25, 0, 1}},
        {"a parameter without a value makes no call",
         {m("gltexparameter", {"mag_filter", "nearest"}), m("gltexparameter", {"mag_filter"})},
         pair_floats("glGetTexParameterfv", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 1),
         {GL_NEAREST}},
        {"unknown texture parameter is rejected",
         {m("gltexparameter", {"anisotropy", "linear"})},
         gl_error(),
         {GL_INVALID_ENUM}},
    };
    for (const Case &c : cases) {
        // A new sketch per case keeps state set by one case, such as a fog mode, out of the next.
        void *x = sketch({8, 8});
        ASSERT_NE(x, nullptr);
        // Clip planes are stored in eye coordinates: with an identity
        // modelview they read back as given.
        send(x, "glmatrixmode", {"modelview"});
        send(x, "glloadidentity");
        // Drops an error that may be left from setting up, so that the cases querying glGetError
        // see one caused by their own messages.
        gl<GLenum (*)()>("glGetError")();
        for (const Message &msg : c.messages)
            send(x, msg.first, msg.second);
        // Names the case in a failure reported from inside expect_near; it holds until the end of
        // this pass of the loop.
        SCOPED_TRACE(c.what);
        // The query talks to the current OpenGL context, so it must run before the sketch is
        // freed.
        expect_near(c.query(), c.want);
        object_free(x);
    }
}

// Draws the same red rectangle after each case's messages and reads one pixel inside it. This
// shows that the state governs drawing, beyond being stored.
TEST(SketchState, CullingLightingAndPolygonModeChangeThePixels)
{
    // The expected centre is the four bytes of one pixel, with opaque alpha last.
    struct Case {
        const char *what;
        std::vector<Message> messages;
        std::vector<int> centre;
    };
    const auto m = [](const char *name, std::initializer_list<Arg> args) {
        return Message{name, atoms(args)};
    };
    // The rectangle runs counterclockwise, which OpenGL takes as front facing by default, so
    // culling fronts leaves white and culling backs leaves red. With lighting on, the material
    // replaces the current red: the light lies along the normal, so white diffuse times green
    // light gives 0, 255, 0. In line mode only the edges are drawn and the centre stays white.
    const Case cases[] = {
        {"front faces culled", {m("glenable", {"cull_face"}), m("glcullface", {"front"})}, kWhite},
        {"back faces culled", {m("glenable", {"cull_face"}), m("glcullface", {1})}, kRed},
        {"a green light",
         {m("glenable", {"lighting"}), m("glenable", {"light0"}),
          m("gllight", {"light0", "diffuse", 0, 1, 0, 1}),
          m("gllight", {"light0", "position", 0, 0, 1, 0}),
          m("gllightmodel", {"ambient", 0, 0, 0, 1}),
          m("glmaterial", {"front", "diffuse", 1, 1, 1, 1})},
         {0, 255, 0, 255}},
        {"outlines only", {m("glpolygonmode", {"front_and_back", "line"})}, kWhite},
    };
    for (const Case &c : cases) {
        void *x = sketch({16, 16});
        // The pixel must match byte for byte, so fsaa is turned off before drawing.
        object_attr_setlong(x, S("fsaa"), 0);
        send(x, "glcolor", {1.0, 0.0, 0.0});
        for (const Message &msg : c.messages)
            send(x, msg.first, msg.second);
        // Matters for the lighting case only: the normal points at the light on +z, which gives
        // the full diffuse term.
        send(x, "glnormal", {0.0, 0.0, 1.0});
        // Comes after the case's messages, because OpenGL state affects only what is drawn later.
        send(x, "glrect", {-0.5, -0.5, 0.5, 0.5});
        // At 16 pixels for two world units the rectangle covers pixels 4 to 12 both ways, so (8,
        // 8) lies well clear of its edges.
        EXPECT_EQ(bytes_at(x, 8, 8), c.centre) << c.what;
        object_free(x);
    }
}

}  // namespace
