// The sketch's OpenGL state messages: one fixed-function call each, with
// enumerations given by symbol through small tables. All but "glvertex",
// "glnormal" and "gltexcoord" first make the sketch's context current; none
// reads the GL error flag (the set-ups and texture steps report it).

#include "jpatcherlib/sketch/sketch_internal.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"

#include <cstddef>

namespace {

// Several words share one primitive: "tri_grid" draws as a plain triangle strip and "quad_grid" as
// a plain quad strip. GL_POINTS is 0, so 0 could not serve as a "not found" value for this table;
// glbegin passes GL_LINES as its fallback instead.
const sketch_enum kPrimitives[] = {{"points", GL_POINTS},
                                   {"lines", GL_LINES},
                                   {"line_loop", GL_LINE_LOOP},
                                   {"line_strip", GL_LINE_STRIP},
                                   {"triangles", GL_TRIANGLES},
                                   {"tri_strip", GL_TRIANGLE_STRIP},
                                   {"triangle_strip", GL_TRIANGLE_STRIP},
                                   {"tri_grid", GL_TRIANGLE_STRIP},
                                   {"tri_fan", GL_TRIANGLE_FAN},
                                   {"triangle_fan", GL_TRIANGLE_FAN},
                                   {"quads", GL_QUADS},
                                   {"quad_strip", GL_QUAD_STRIP},
                                   {"quad_grid", GL_QUAD_STRIP},
                                   {"polygon", GL_POLYGON}};

// Shared by glenable and gldisable. No value here is 0, which lets enable() use 0 to mean an
// unknown word; a row added with value 0 would be ignored. "texture" means the 2D target.
const sketch_enum kCapabilities[] = {{"fog", GL_FOG},
                                     {"lighting", GL_LIGHTING},
                                     {"texture", GL_TEXTURE_2D},
                                     {"line_stipple", GL_LINE_STIPPLE},
                                     {"polygon_stipple", GL_POLYGON_STIPPLE},
                                     {"cull_face", GL_CULL_FACE},
                                     {"alpha_test", GL_ALPHA_TEST},
                                     {"blend", GL_BLEND},
                                     {"index_logic_op", GL_INDEX_LOGIC_OP},
                                     {"color_logic_op", GL_COLOR_LOGIC_OP},
                                     {"dither", GL_DITHER},
                                     {"stencil_test", GL_STENCIL_TEST},
                                     {"depth_test", GL_DEPTH_TEST},
                                     {"clip_plane0", GL_CLIP_PLANE0},
                                     {"clip_plane1", GL_CLIP_PLANE1},
                                     {"clip_plane2", GL_CLIP_PLANE2},
                                     {"clip_plane3", GL_CLIP_PLANE3},
                                     {"clip_plane4", GL_CLIP_PLANE4},
                                     {"clip_plane5", GL_CLIP_PLANE5},
                                     {"light0", GL_LIGHT0},
                                     {"light1", GL_LIGHT1},
                                     {"light2", GL_LIGHT2},
                                     {"light3", GL_LIGHT3},
                                     {"light4", GL_LIGHT4},
                                     {"light5", GL_LIGHT5},
                                     {"light6", GL_LIGHT6},
                                     {"light7", GL_LIGHT7},
                                     {"texture_gen_s", GL_TEXTURE_GEN_S},
                                     {"texture_gen_t", GL_TEXTURE_GEN_T},
                                     {"texture_gen_r", GL_TEXTURE_GEN_R},
                                     {"texture_gen_q", GL_TEXTURE_GEN_Q},
                                     {"point_smooth", GL_POINT_SMOOTH},
                                     {"line_smooth", GL_LINE_SMOOTH},
                                     {"polygon_smooth", GL_POLYGON_SMOOTH},
                                     {"scissor_test", GL_SCISSOR_TEST},
                                     {"color_material", GL_COLOR_MATERIAL},
                                     {"normalize", GL_NORMALIZE},
                                     {"auto_normal", GL_AUTO_NORMAL},
                                     {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
                                     {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
                                     {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}};

// A message picks one row, since glclear decodes its first atom alone. Clearing stencil or accum
// therefore takes a glclear message of its own, while colour and depth together are what the bare
// message clears.
const sketch_enum kClearMasks[] = {{"color", GL_COLOR_BUFFER_BIT},
                                   {"depth", GL_DEPTH_BUFFER_BIT},
                                   {"stencil", GL_STENCIL_BUFFER_BIT},
                                   {"accum", GL_ACCUM_BUFFER_BIT}};

// Read for symbols. Integers for the same three modes are mapped by hand in m_glmatrixmode, so a
// row added here gets no number until that method is changed too.
const sketch_enum kMatrixModes[] = {
    {"modelview", GL_MODELVIEW}, {"projection", GL_PROJECTION}, {"texture", GL_TEXTURE}};

// Blend factors by symbol, or by their index in this table as an integer.
const sketch_enum kBlendFactors[] = {{"zero", GL_ZERO},
                                     {"one", GL_ONE},
                                     {"dst_color", GL_DST_COLOR},
                                     {"src_color", GL_SRC_COLOR},
                                     {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                                     {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                                     {"src_alpha", GL_SRC_ALPHA},
                                     {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                                     {"dst_alpha", GL_DST_ALPHA},
                                     {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                                     {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE}};

// Decoders that take a symbol or a small integer. A row whose integer is -1
// is reached by symbol only; a decoder without integers reads a number atom
// as a symbol it does not know.
struct coded_enum {
    // Compared through gensym() in decode, so it has to match the message word exactly, including
    // case.
    const char *name;
    // The number a message may send in place of the word. It need not follow row order or the
    // value of the GL constant: in kFaceRows front is 2 and back is 1.
    int64_t integer;
    GLenum value;
};

// One table with its fallbacks, so that a single decode() serves every kind of argument. The three
// fallbacks are separate because a wrong word, a wrong number and a missing atom may need
// different answers, as kTexCoord shows. It holds a pointer to the rows and no copy, so the rows
// must outlive it; the tables here are at namespace scope and do.
struct decoder {
    const coded_enum *rows;
    size_t count;
    GLenum other;          // a symbol not in the table
    GLenum other_integer;  // an integer not in the table
    GLenum none;           // no atom
    // When false, a number atom yields `other`, and `other_integer` is not consulted.
    bool integers;
};

// Takes the rows as an array reference so that N is deduced and the count follows the table when
// rows are added. Being constexpr, it needs rows with static storage, whose address is a constant.
template <size_t N>
constexpr decoder make_decoder(const coded_enum (&rows)[N], GLenum other, GLenum other_integer,
                               GLenum none, bool integers)
{
    return {rows, N, other, other_integer, none, integers};
}

// The integers run from 0 in step with the names, so "glclipplane 2 ..." and "glclipplane
// clip_plane2 ..." select the same plane.
const coded_enum kClipPlaneRows[] = {
    {"clip_plane0", 0, GL_CLIP_PLANE0}, {"clip_plane1", 1, GL_CLIP_PLANE1},
    {"clip_plane2", 2, GL_CLIP_PLANE2}, {"clip_plane3", 3, GL_CLIP_PLANE3},
    {"clip_plane4", 4, GL_CLIP_PLANE4}, {"clip_plane5", 5, GL_CLIP_PLANE5}};
const coded_enum kLightRows[] = {{"light0", 0, GL_LIGHT0}, {"light1", 1, GL_LIGHT1},
                                 {"light2", 2, GL_LIGHT2}, {"light3", 3, GL_LIGHT3},
                                 {"light4", 4, GL_LIGHT4}, {"light5", 5, GL_LIGHT5},
                                 {"light6", 6, GL_LIGHT6}, {"light7", 7, GL_LIGHT7}};
// Used by both kCullFace and kMaterialFace, which differ in their fallbacks alone. No row has
// integer 0, so 0 goes to the fallback: "glcullface 0" culls GL_BACK, while "glmaterial 0 ..."
// sets GL_FRONT_AND_BACK.
const coded_enum kFaceRows[] = {
    {"front", 2, GL_FRONT}, {"back", 1, GL_BACK}, {"front_and_back", 3, GL_FRONT_AND_BACK}};
const coded_enum kPolygonModeRows[] = {
    {"fill", 0, GL_FILL}, {"line", 1, GL_LINE}, {"point", 2, GL_POINT}};
const coded_enum kLightParamRows[] = {{"ambient", -1, GL_AMBIENT},
                                      {"diffuse", -1, GL_DIFFUSE},
                                      {"specular", -1, GL_SPECULAR},
                                      {"position", -1, GL_POSITION},
                                      {"spot_direction", -1, GL_SPOT_DIRECTION},
                                      {"spot_exponent", -1, GL_SPOT_EXPONENT},
                                      {"spot_cutoff", -1, GL_SPOT_CUTOFF},
                                      {"constant_attenuation", -1, GL_CONSTANT_ATTENUATION},
                                      {"linear_attenuation", -1, GL_LINEAR_ATTENUATION},
                                      {"quadratic_attenuation", -1, GL_QUADRATIC_ATTENUATION}};
const coded_enum kMaterialParamRows[] = {
    {"ambient", -1, GL_AMBIENT},     {"diffuse", -1, GL_DIFFUSE},
    {"specular", -1, GL_SPECULAR},   {"emission", -1, GL_EMISSION},
    {"shininess", -1, GL_SHININESS}, {"ambient_and_diffuse", -1, GL_AMBIENT_AND_DIFFUSE}};
const coded_enum kLightModelParamRows[] = {{"ambient", -1, GL_LIGHT_MODEL_AMBIENT},
                                           {"local_viewer", -1, GL_LIGHT_MODEL_LOCAL_VIEWER},
                                           {"two_side", -1, GL_LIGHT_MODEL_TWO_SIDE}};
const coded_enum kLogicOpRows[] = {{"clear", -1, GL_CLEAR},
                                   {"and", -1, GL_AND},
                                   {"and_inverse", -1, GL_AND_REVERSE},
                                   {"copy", -1, GL_COPY},
                                   {"noop", -1, GL_NOOP},
                                   {"xor", -1, GL_XOR},
                                   {"or", -1, GL_OR},
                                   {"nor", -1, GL_NOR},
                                   {"equiv", -1, GL_EQUIV},
                                   {"invert", -1, GL_INVERT},
                                   {"or_reverse", -1, GL_OR_REVERSE},
                                   {"copy_inverted", -1, GL_COPY_INVERTED},
                                   {"or_inverted", -1, GL_OR_INVERTED},
                                   {"nand", -1, GL_NAND},
                                   {"set", -1, GL_SET}};
const coded_enum kHintTargetRows[] = {
    {"perspective_correction", -1, GL_PERSPECTIVE_CORRECTION_HINT},
    {"point_smooth", -1, GL_POINT_SMOOTH_HINT},
    {"line_smooth", -1, GL_LINE_SMOOTH_HINT},
    {"polygon_smooth", -1, GL_POLYGON_SMOOTH_HINT},
    {"fog", -1, GL_FOG_HINT}};
// There is no row for "fastest": it is reached as the fallback of kHintMode, as is any other
// unlisted word. Changing that fallback without adding a row would make "fastest" mean something
// else.
const coded_enum kHintModeRows[] = {{"dont_care", -1, GL_DONT_CARE}, {"nicest", -1, GL_NICEST}};
const coded_enum kTexEnvModeRows[] = {{"modulate", -1, GL_MODULATE},
                                      {"decal", -1, GL_DECAL},
                                      {"blend", -1, GL_BLEND},
                                      {"replace", -1, GL_REPLACE}};
const coded_enum kTexCoordRows[] = {{"s", 0, GL_S}, {"t", 1, GL_T}, {"r", 2, GL_R}, {"q", 3, GL_Q}};
const coded_enum kTexGenParamRows[] = {{"texture_gen_mode", 0, GL_TEXTURE_GEN_MODE},
                                       {"object_plane", 1, GL_OBJECT_PLANE},
                                       {"eye_plane", 2, GL_EYE_PLANE}};
// The integers start at 1. A 0 matches no row and gives the fallback GL_OBJECT_LINEAR, the same
// result as 1.
const coded_enum kTexGenModeRows[] = {{"object_linear", 1, GL_OBJECT_LINEAR},
                                      {"sphere_map", 2, GL_SPHERE_MAP},
                                      {"eye_linear", 3, GL_EYE_LINEAR}};
const coded_enum kTexParamNameRows[] = {{"mag_filter", -1, GL_TEXTURE_MAG_FILTER},
                                        {"min_filter", -1, GL_TEXTURE_MIN_FILTER},
                                        {"wrap_s", -1, GL_TEXTURE_WRAP_S},
                                        {"wrap_t", -1, GL_TEXTURE_WRAP_T},
                                        {"border_color", -1, GL_TEXTURE_BORDER_COLOR}};
// Filter and wrap words share one table, and the pairing with the parameter name is left to
// OpenGL: "gltexparameter wrap_s linear" decodes without complaint here and is rejected there.
const coded_enum kTexParamValueRows[] = {{"nearest", -1, GL_NEAREST},
                                         {"linear", -1, GL_LINEAR},
                                         {"clamp", -1, GL_CLAMP},
                                         {"repeat", -1, GL_REPEAT}};
const coded_enum kFogModeRows[] = {
    {"linear", -1, GL_LINEAR}, {"exp", -1, GL_EXP}, {"exp2", -1, GL_EXP2}};

// Unknown hint targets, texture parameter names and texture coordinate
// integers give 0: OpenGL rejects it and keeps the error for the next report.
constexpr decoder kClipPlane =
    make_decoder(kClipPlaneRows, GL_CLIP_PLANE0, GL_CLIP_PLANE0, GL_CLIP_PLANE0, true);
// Any unusable argument falls back to the first light, so "gllight 9 ..." changes GL_LIGHT0 and is
// not dropped.
constexpr decoder kLight = make_decoder(kLightRows, GL_LIGHT0, GL_LIGHT0, GL_LIGHT0, true);
constexpr decoder kCullFace = make_decoder(kFaceRows, GL_BACK, GL_BACK, GL_BACK, true);
// Also the face decoder of glcolormaterial and glpolygonmode, so leaving out or misspelling the
// face there applies the setting to both sides.
constexpr decoder kMaterialFace =
    make_decoder(kFaceRows, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK, GL_FRONT_AND_BACK, true);
constexpr decoder kPolygonMode = make_decoder(kPolygonModeRows, GL_FILL, GL_FILL, GL_FILL, true);
constexpr decoder kLightParam =
    make_decoder(kLightParamRows, GL_AMBIENT, GL_AMBIENT, GL_AMBIENT, false);
constexpr decoder kMaterialParam =
    make_decoder(kMaterialParamRows, GL_AMBIENT_AND_DIFFUSE, GL_AMBIENT_AND_DIFFUSE,
                 GL_AMBIENT_AND_DIFFUSE, false);
constexpr decoder kLightModelParam =
    make_decoder(kLightModelParamRows, GL_LIGHT_MODEL_AMBIENT, GL_LIGHT_MODEL_AMBIENT,
                 GL_LIGHT_MODEL_AMBIENT, false);
constexpr decoder kLogicOp = make_decoder(kLogicOpRows, GL_COPY, GL_COPY, GL_COPY, false);
constexpr decoder kHintTarget = make_decoder(kHintTargetRows, 0, 0, 0, false);
constexpr decoder kHintMode =
    make_decoder(kHintModeRows, GL_FASTEST, GL_FASTEST, GL_FASTEST, false);
constexpr decoder kTexEnvMode =
    make_decoder(kTexEnvModeRows, GL_MODULATE, GL_MODULATE, GL_MODULATE, false);
// The one decoder whose fallbacks differ: an unknown word or no atom gives GL_S, but an integer
// outside 0 to 3 gives 0. "gltexgen 4 ..." thus reaches OpenGL as an invalid coordinate instead of
// quietly changing s.
constexpr decoder kTexCoord = make_decoder(kTexCoordRows, GL_S, 0, GL_S, true);
constexpr decoder kTexGenParam = make_decoder(kTexGenParamRows, GL_TEXTURE_GEN_MODE,
                                              GL_TEXTURE_GEN_MODE, GL_TEXTURE_GEN_MODE, true);
constexpr decoder kTexGenMode =
    make_decoder(kTexGenModeRows, GL_OBJECT_LINEAR, GL_OBJECT_LINEAR, GL_OBJECT_LINEAR, true);
constexpr decoder kTexParamName = make_decoder(kTexParamNameRows, 0, 0, 0, false);
// An unlisted word, or a number, becomes 0, which names no filter or wrap mode; OpenGL refuses it
// and the bound texture keeps its setting.
constexpr decoder kTexParamValue = make_decoder(kTexParamValueRows, 0, 0, 0, false);
constexpr decoder kFogMode = make_decoder(kFogModeRows, GL_LINEAR, GL_LINEAR, GL_LINEAR, false);

// Turns atom i into a GL constant by way of `d`. The missing atom is handled first, then symbols,
// then numbers, and a fallback is returned in place of any error, so callers can pass the result
// straight to OpenGL. `i` must not be negative, since only the upper end is checked. Tracing
// "glpolygonmode front 1": atom 0 matches the "front" row by name, and atom 1 matches integer 1,
// giving GL_LINE.
GLenum decode(const decoder &d, long argc, const atom *argv, long i)
{
    // Has to come before the type test, which would otherwise read past the end of the list or
    // through a null argv.
    if (!argv || i >= argc)
        return d.none;
    if (atom_gettype(argv + i) == ATOM_SYM) {
        symbol *s = atom_getsym(argv + i);
        // Symbols are interned, so equal names give the same pointer and comparing pointers is
        // enough. The first matching row wins.
        for (size_t k = 0; k < d.count; ++k)
            if (s == gensym(d.rows[k].name))
                return d.rows[k].value;
        return d.other;
    }
    if (!d.integers)
        return d.other;
    const int64_t n = atom_getlong(argv + i);
    // The test for a non-negative row integer keeps symbol-only rows out of reach: without it, a
    // message that sends -1 would match the first row marked -1.
    for (size_t k = 0; k < d.count; ++k)
        if (d.rows[k].integer >= 0 && d.rows[k].integer == n)
            return d.rows[k].value;
    return d.other_integer;
}

// Overload for the plain symbol tables; it supplies the row count from the array type. Unlike the
// decoders, these tables have no integer codes, so a number gives `other`: "glbegin 4" opens
// GL_LINES.
template <size_t N>
GLenum decode(const sketch_enum (&table)[N], long argc, const atom *argv, long i, GLenum other)
{
    return sketch_decode(table, (long)N, argc, argv, i, other);
}

// `out` must have room for three floats. Atoms past the end of the list are left to
// sketch_arg_float, so callers need not check argc.
void read3(long argc, const atom *argv, long from, float *out)
{
    for (long k = 0; k < 3; ++k)
        out[k] = sketch_arg_float(argc, argv, from + k);
}

// Opens a primitive that following glvertex messages fill. The order of steps used here recurs in
// the methods below: make the context current, then test x->context, because a GL call acts on
// whatever context is current and a sketch without one has nowhere to draw.
void m_glbegin(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (!x->context)
        return;
    // OpenGL refuses a glBegin inside another glBegin, so a primitive still open is ended first.
    // Two glbegin messages in a row thus start a second primitive, and the vertices sent so far
    // belong to the first.
    if (x->primitive_open)
        glEnd();
    x->primitive_open = 1;
    glBegin(decode(kPrimitives, argc, argv, 0, GL_LINES));
}

// Reads one factor as a symbol or as an index into kBlendFactors. The index is the row position,
// so inserting or reordering rows changes what numeric messages mean. `absent` applies when there
// is no atom at all; an unknown word or an index out of range gives GL_ZERO. With eleven rows, 10
// is "src_alpha_saturate" and 11 becomes GL_ZERO.
GLenum blend_factor(long argc, const atom *argv, long i, int64_t absent)
{
    constexpr int64_t count = (int64_t)(sizeof kBlendFactors / sizeof *kBlendFactors);
    if (argv && i < argc && atom_gettype(argv + i) == ATOM_SYM)
        return decode(kBlendFactors, argc, argv, i, GL_ZERO);
    // The fallback index goes through the same lookup as a number from the message, so 6 as
    // `absent` yields the row at position 6.
    int64_t n = argv && i < argc ? atom_getlong(argv + i) : absent;
    return n >= 0 && n < count ? kBlendFactors[n].value : GL_ZERO;
}

void m_glblendfunc(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    // With no arguments, indices 6 and 7 select "src_alpha" and "one_minus_src_alpha", the usual
    // alpha blending. Each factor falls back on its own: "glblendfunc one" gives GL_ONE with
    // GL_ONE_MINUS_SRC_ALPHA. The factors matter once "blend" is enabled.
    if (x->context)
        glBlendFunc(blend_factor(argc, argv, 0, 6), blend_factor(argc, argv, 1, 7));
}

// Sets the value that a later glclear writes to the depth buffer; nothing is cleared here. OpenGL
// clamps it to the range 0 to 1.
void m_glcleardepth(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glClearDepth(sketch_arg_float(argc, argv, 0));
}

void m_glcolormask(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    GLboolean on[4];
    // Each argument is tested as a float against zero, so 0.5 enables a channel; converting it to
    // an integer first would turn it off.
    for (long k = 0; k < 4; ++k)
        on[k] = sketch_arg_float(argc, argv, k) != 0.f ? GL_TRUE : GL_FALSE;
    if (x->context)
        glColorMask(on[0], on[1], on[2], on[3]);
}

// Keeps the low eight bits of the integer, and OpenGL takes any non-zero result as true: 1 and -1
// turn depth writes on, 0 and 256 turn them off. The mask also governs glclear, which leaves the
// depth buffer alone while writes are off.
void m_gldepthmask(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glDepthMask((GLboolean)(sketch_arg_long(argc, argv, 0) & 0xFF));
}

void m_gldepthrange(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glDepthRange(sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1));
}

void m_gledgeflag(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glEdgeFlag((GLboolean)(sketch_arg_long(argc, argv, 0) & 0xFF));
}

// The default pattern 240 is binary 11110000. OpenGL consumes the sixteen bits from the lowest up,
// so a line shows four fragments off, four on and eight off, then repeats; a factor of 2 doubles
// each run. The stipple shows while "line_stipple" is enabled.
void m_gllinestipple(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    const int64_t factor = argc > 0 ? sketch_arg_long(argc, argv, 0) : 1;
    const int64_t pattern = argc > 1 ? sketch_arg_long(argc, argv, 1) : 240;
    // A pattern keeps its low sixteen bits, so 65535 and -1 both give a solid line.
    if (x->context)
        glLineStipple((GLint)factor, (GLushort)(pattern & 0xFFFF));
}

// The identity with the numbers given replacing its elements in column order.
void read_matrix(long argc, const atom *argv, double *m)
{
    // In a 4 by 4 matrix stored as sixteen numbers the diagonal sits at 0, 5, 10 and 15, the
    // multiples of 5.
    for (int k = 0; k < 16; ++k)
        m[k] = k % 5 == 0 ? 1.0 : 0.0;
    // Numbers beyond the sixteenth are ignored, and a short list leaves the rest as identity: "2."
    // alone scales x by 2. In column order the translation is at 12, 13 and 14.
    for (long k = 0; k < argc && k < 16; ++k)
        m[k] = atom_getfloat(argv + k);
}

// Replaces the top of whichever stack glmatrixmode selected last, so a bare message has the effect
// of glloadidentity.
void m_glloadmatrix(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double m[16];
    read_matrix(argc, argv, m);
    if (x->context)
        glLoadMatrixd(m);
}

// Multiplies on the right of the current matrix, so the new transform reaches vertices before
// those already there. A bare message multiplies by the identity and changes nothing.
void m_glmultmatrix(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double m[16];
    read_matrix(argc, argv, m);
    if (x->context)
        glMultMatrixd(m);
}

void m_glpolygonoffset(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPolygonOffset(sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1));
}

// Saves the attribute groups whose bits lie in the low twenty of the mask. Matrix contents are not
// attributes and need glpushmatrix. Each push should be matched by a glpopattrib, because the
// stack has a limited depth.
void m_glpushattrib(t_sketch *x, symbol *, long, atom *)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPushAttrib(0xFFFFF);
}

// Restores OpenGL's state alone; the sketch's own fields, such as x->color and x->pos, keep their
// latest values.
void m_glpopattrib(t_sketch *x, symbol *, long, atom *)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPopAttrib();
}

// Takes x, y, width and height in window pixels, with the origin at the lower left. The box limits
// drawing and glclear while "scissor_test" is enabled.
void m_glscissor(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glScissor((GLint)sketch_arg_long(argc, argv, 0), (GLint)sketch_arg_long(argc, argv, 1),
                  (GLsizei)sketch_arg_long(argc, argv, 2), (GLsizei)sketch_arg_long(argc, argv, 3));
}

// The word "smooth" or a non-zero number selects smooth shading; any other word, 0 or no argument
// selects flat. The bare message therefore differs from OpenGL's initial state, which is smooth.
void m_glshademodel(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    bool smooth = false;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        smooth = atom_getsym(argv) == gensym("smooth");
    else if (argc > 0)
        smooth = atom_getlong(argv) != 0;
    if (x->context)
        glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
}

void m_glend(t_sketch *x, symbol *, long, atom *) { sketch_glend(x); }

// Goes through sketch_glend before glFinish, since OpenGL does not accept glFinish between glBegin
// and glEnd. glflush follows the same order for the same reason.
void m_glfinish(t_sketch *x, symbol *, long, atom *)
{
    sketch_glend(x);
    if (x->context)
        glFinish();
}

void m_glflush(t_sketch *x, symbol *, long, atom *)
{
    sketch_glend(x);
    if (x->context)
        glFlush();
}

// Relies on an earlier message, normally glbegin, having made the right context current, as it
// does not do so itself. The point is stored in x->pos as well as sent, so the sketch's position
// ends at the last vertex given.
void m_glvertex(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!x->context)
        return;
    read3(argc, argv, 0, x->pos);
    glVertex3fv(x->pos);
}

// Sets the normal for the vertices that follow, so it must be sent before the glvertex it belongs
// to. Unlike a vertex, it leaves no trace in the sketch's fields.
void m_glnormal(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!x->context)
        return;
    float n[3];
    read3(argc, argv, 0, n);
    glNormal3fv(n);
}

// Reads s and t; further atoms are ignored. Like glnormal, it applies to later vertices and counts
// on the context being current already.
void m_gltexcoord(t_sketch *x, symbol *, long argc, atom *argv)
{
    if (!x->context)
        return;
    const float st[2] = {sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1)};
    glTexCoord2fv(st);
}

// Sets the drawing colour and the material together, so shapes keep the colour whether lighting is
// on or off. x->color is updated even without a context. "glcolor 1. 0. 0." stores 1, 0, 0, 1.
void m_glcolor(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    for (long k = 0; k < 3; ++k)
        x->color[k] = sketch_arg_float(argc, argv, k);
    // Must be filled in for three-number messages too: glMaterialfv reads four floats below,
    // whichever glColor variant was used.
    x->color[3] = argc >= 4 ? sketch_arg_float(argc, argv, 3) : 1.f;
    if (!x->context)
        return;
    if (argc >= 4)
        glColor4fv(x->color);
    else
        glColor3fv(x->color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
}

// Common body of glenable and gldisable. A missing, numeric or unknown argument decodes to 0 and
// the message is dropped, with no GL call and so no GL error to report.
void enable(t_sketch *x, long argc, atom *argv, bool on)
{
    sketch_enforcecontext(x);
    GLenum cap = decode(kCapabilities, argc, argv, 0, 0);
    if (!x->context || cap == 0)
        return;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

void m_glenable(t_sketch *x, symbol *, long argc, atom *argv) { enable(x, argc, argv, true); }
void m_gldisable(t_sketch *x, symbol *, long argc, atom *argv) { enable(x, argc, argv, false); }

// A missing, numeric or unknown argument clears colour and depth together, while "color" clears
// colour and keeps depth. OpenGL applies the current scissor box and write masks to a clear, so
// earlier glscissor, glcolormask and gldepthmask messages affect it.
void m_glclear(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glClear(decode(kClearMasks, argc, argv, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

// Records the colour for later clears and changes no pixels until a glclear that includes the
// colour buffer.
void m_glclearcolor(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glClearColor(sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1),
                     sketch_arg_float(argc, argv, 2), sketch_arg_float(argc, argv, 3));
}

// Shared by line width and point size, which OpenGL measures in pixels. When sketch_supersampled()
// reports true the value is doubled, so "gllinewidth 1.5" asks for 3 pixels. Coordinates need no
// such step, as they pass through the matrices.
void scaled(t_sketch *x, long argc, atom *argv, void (*call)(GLfloat))
{
    sketch_enforcecontext(x);
    float v = sketch_arg_float(argc, argv, 0);
    if (x->context)
        call(sketch_supersampled(x) ? 2.f * v : v);
}

void m_gllinewidth(t_sketch *x, symbol *, long argc, atom *argv)
{
    scaled(x, argc, argv, glLineWidth);
}
void m_glpointsize(t_sketch *x, symbol *, long argc, atom *argv)
{
    scaled(x, argc, argv, glPointSize);
}

void m_glloadidentity(t_sketch *x, symbol *, long, atom *)
{
    sketch_enforcecontext(x);
    if (x->context)
        glLoadIdentity();
}

// Chooses the stack that later load, multiply, push, pop, rotate, scale and translate messages act
// on, until the next mode change. Numbers follow the order of kMatrixModes: 1 is projection, 2 is
// texture, and 0 or any other number is modelview, as are unknown words and a bare message.
void m_glmatrixmode(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (!x->context)
        return;
    GLenum mode = GL_MODELVIEW;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        mode = decode(kMatrixModes, argc, argv, 0, GL_MODELVIEW);
    else if (argc > 0) {
        int64_t n = atom_getlong(argv);
        mode = n == 1 ? GL_PROJECTION : n == 2 ? GL_TEXTURE : GL_MODELVIEW;
    }
    glMatrixMode(mode);
}

// Duplicates the top of the stack picked by glmatrixmode. A matching glpopmatrix has to be sent
// under the same mode, or it pops a different stack.
void m_glpushmatrix(t_sketch *x, symbol *, long, atom *)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPushMatrix();
}

void m_glpopmatrix(t_sketch *x, symbol *, long, atom *)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPopMatrix();
}

// The numbers are two opposite corners, x1 y1 x2 y2, not a corner and a size; the rectangle lies
// at z = 0. OpenGL does not allow this call inside an open primitive.
void m_glrect(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glRectf(sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1),
                sketch_arg_float(argc, argv, 2), sketch_arg_float(argc, argv, 3));
}

// The angle comes first, in degrees, then the axis: "glrotate 90. 0. 0. 1." is a quarter turn
// about z.
void m_glrotate(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glRotatef(sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1),
                  sketch_arg_float(argc, argv, 2), sketch_arg_float(argc, argv, 3));
}

// Reads all three factors from the message; a single number is not spread to y and z.
void m_glscale(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    float v[3];
    read3(argc, argv, 0, v);
    if (x->context)
        glScalef(v[0], v[1], v[2]);
}

void m_gltranslate(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    float v[3];
    read3(argc, argv, 0, v);
    if (x->context)
        glTranslatef(v[0], v[1], v[2]);
}

// Four numbers from atom `from` on, as a parameter array of OpenGL.
void read4(long argc, const atom *argv, long from, float *out)
{
    for (long k = 0; k < 4; ++k)
        out[k] = sketch_arg_float(argc, argv, from + k);
}

// Atom 0 names the plane and atoms 1 to 4 are its coefficients, zero when missing. OpenGL keeps
// points where ax + by + cz + d is at least 0, so "glclipplane 0 0. 1. 0. 0.5" keeps y >= -0.5.
// The plane is fixed by the modelview matrix in force now, so transforms must be sent first, and
// it cuts once "clip_plane0" is enabled.
void m_glclipplane(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double eq[4];
    for (long k = 0; k < 4; ++k)
        eq[k] = argv && k + 1 < argc ? atom_getfloat(argv + k + 1) : 0.0;
    if (x->context)
        glClipPlane(decode(kClipPlane, argc, argv, 0), eq);
}

// Makes the named material property follow the current colour while "color_material" is enabled.
// With no arguments, both faces track ambient and diffuse.
void m_glcolormaterial(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glColorMaterial(decode(kMaterialFace, argc, argv, 0),
                        decode(kMaterialParam, argc, argv, 1));
}

void m_glcullface(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glCullFace(decode(kCullFace, argc, argv, 0));
}

// One call can set one fog parameter: the mode is what the message names, so
// the mode is what it sets; start, end and density keep OpenGL's defaults.
void m_glfog(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    // The mode is an enumeration sent through the float call. Constants of this size are exact in
    // a float, so OpenGL gets back the same value.
    if (x->context)
        glFogf(GL_FOG_MODE, (GLfloat)decode(kFogMode, argc, argv, 0));
}

// Target first, then mode, as in "glhint fog nicest". A missing mode means GL_FASTEST, while a
// missing target gives 0 and OpenGL refuses the call.
void m_glhint(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glHint(decode(kHintTarget, argc, argv, 0), decode(kHintMode, argc, argv, 1));
}

// Four floats are prepared whatever the parameter: OpenGL reads all four for "ambient" and the
// first alone for "local_viewer" and "two_side". A shorter array could be read past its end.
void m_gllightmodel(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    float v[4];
    read4(argc, argv, 1, v);
    if (x->context)
        glLightModelfv(decode(kLightModelParam, argc, argv, 0), v);
}

// Atoms are light, parameter, then up to four values. How many OpenGL uses depends on the
// parameter: four for colours and position, three for "spot_direction", one for the cutoff,
// exponent and attenuations. Position and spot direction are transformed by the modelview matrix
// at this moment, so the message must come after the transforms that should place the light.
void m_gllight(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    float v[4];
    read4(argc, argv, 2, v);
    if (x->context)
        glLightfv(decode(kLight, argc, argv, 0), decode(kLightParam, argc, argv, 1), v);
}

// The word selects how a fragment is combined with the stored pixel; GL_COPY, the fallback, simply
// writes the fragment. It takes effect while "color_logic_op" or "index_logic_op" is enabled.
void m_gllogicop(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glLogicOp(decode(kLogicOp, argc, argv, 0));
}

// Same layout as gllight, with a face in place of the light: "glmaterial front shininess 50."
// sends 50 as the first of four floats, and OpenGL reads that one. A later glcolor overwrites the
// ambient and diffuse values set here.
void m_glmaterial(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    float v[4];
    read4(argc, argv, 2, v);
    if (x->context)
        glMaterialfv(decode(kMaterialFace, argc, argv, 0), decode(kMaterialParam, argc, argv, 1),
                     v);
}

void m_glpolygonmode(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (x->context)
        glPolygonMode(decode(kMaterialFace, argc, argv, 0), decode(kPolygonMode, argc, argv, 1));
}

// Two forms. After "color", atoms 1 to 4 are the environment colour. Otherwise the mode word is
// atom 1 and atom 0 is passed over unchecked, so "gltexenv mode decal" sets GL_DECAL, and a
// message without a second atom sets GL_MODULATE.
void m_gltexenv(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (!x->context)
        return;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == _sym_color) {
        float v[4];
        read4(argc, argv, 1, v);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, v);
        return;
    }
    // OpenGL reads one float for the mode; the zeros just fill the array.
    const float mode[4] = {(float)decode(kTexEnvMode, argc, argv, 1), 0.f, 0.f, 0.f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// Atoms are coordinate, parameter, then a mode or a plane. "gltexgen s texture_gen_mode
// sphere_map" and "gltexgen 0 0 2" do the same thing, while "gltexgen s object_plane 1. 0. 0. 0."
// makes s follow x. Each coordinate is generated once its own "texture_gen_" capability is
// enabled.
void m_gltexgen(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    const GLenum param = argc >= 2 ? decode(kTexGenParam, argc, argv, 1) : GL_TEXTURE_GEN_MODE;
    float v[4] = {0.f, 0.f, 0.f, 0.f};
    // A generation mode is a word or a code and has to be decoded; plane coefficients are plain
    // numbers and are read as they stand.
    if (param == GL_TEXTURE_GEN_MODE && argc >= 3)
        v[0] = (float)decode(kTexGenMode, argc, argv, 2);
    else
        read4(argc, argv, 2, v);
    if (x->context)
        glTexGenfv(decode(kTexCoord, argc, argv, 0), param, v);
}

// Acts on whichever 2D texture is bound at the time. "border_color" takes four numbers and needs
// the array call; the other parameters take one word. With a name but no value nothing is sent, so
// the setting stays as it was.
void m_gltexparameter(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    if (!x->context)
        return;
    const GLenum name = decode(kTexParamName, argc, argv, 0);
    if (name == GL_TEXTURE_BORDER_COLOR) {
        float v[4];
        read4(argc, argv, 1, v);
        glTexParameterfv(GL_TEXTURE_2D, name, v);
    } else if (argc >= 2) {
        glTexParameteri(GL_TEXTURE_2D, name, (GLint)decode(kTexParamValue, argc, argv, 1));
    }
}

}  // namespace

// Symbol lookup behind the table overload of decode(), placed outside the unnamed namespace so
// that other sources can link to it. Every failure, whether null argv, index past the end, an atom
// that is not a symbol or an unknown word, gives `other`, so the caller should choose a value it
// can tell apart or use directly.
GLenum sketch_decode(const sketch_enum *table, long count, long argc, const atom *argv, long i,
                     GLenum other)
{
    if (!argv || i >= argc || atom_gettype(argv + i) != ATOM_SYM)
        return other;
    symbol *s = atom_getsym(argv + i);
    for (long k = 0; k < count; ++k)
        if (s == gensym(table[k].name))
            return table[k].value;
    return other;
}

// Binds each message name to its handler on the class. Handlers are all registered as ATOM_GIMME,
// which delivers the message symbol, the atom count and the atoms, so each must keep the (t_sketch
// *, symbol *, long, atom *) signature. A new handler cannot be reached by message until it has a
// row here.
void sketch_state_addmethods(kivclass *c)
{
    const class_methodentry messages[] = {
        {"glbegin", as_method(m_glbegin), ATOM_GIMME},
        {"glend", as_method(m_glend), ATOM_GIMME},
        {"glfinish", as_method(m_glfinish), ATOM_GIMME},
        {"glflush", as_method(m_glflush), ATOM_GIMME},
        {"glvertex", as_method(m_glvertex), ATOM_GIMME},
        {"glnormal", as_method(m_glnormal), ATOM_GIMME},
        {"gltexcoord", as_method(m_gltexcoord), ATOM_GIMME},
        {"glcolor", as_method(m_glcolor), ATOM_GIMME},
        {"glenable", as_method(m_glenable), ATOM_GIMME},
        {"gldisable", as_method(m_gldisable), ATOM_GIMME},
        {"glclear", as_method(m_glclear), ATOM_GIMME},
        {"glclearcolor", as_method(m_glclearcolor), ATOM_GIMME},
        {"gllinewidth", as_method(m_gllinewidth), ATOM_GIMME},
        {"glpointsize", as_method(m_glpointsize), ATOM_GIMME},
        {"glloadidentity", as_method(m_glloadidentity), ATOM_GIMME},
        {"glmatrixmode", as_method(m_glmatrixmode), ATOM_GIMME},
        {"glpushmatrix", as_method(m_glpushmatrix), ATOM_GIMME},
        {"glpopmatrix", as_method(m_glpopmatrix), ATOM_GIMME},
        {"glrect", as_method(m_glrect), ATOM_GIMME},
        {"glrotate", as_method(m_glrotate), ATOM_GIMME},
        {"glscale", as_method(m_glscale), ATOM_GIMME},
        {"gltranslate", as_method(m_gltranslate), ATOM_GIMME},
        {"glblendfunc", as_method(m_glblendfunc), ATOM_GIMME},
        {"glcleardepth", as_method(m_glcleardepth), ATOM_GIMME},
        {"glcolormask", as_method(m_glcolormask), ATOM_GIMME},
        {"gldepthmask", as_method(m_gldepthmask), ATOM_GIMME},
        {"gldepthrange", as_method(m_gldepthrange), ATOM_GIMME},
        {"gledgeflag", as_method(m_gledgeflag), ATOM_GIMME},
        {"gllinestipple", as_method(m_gllinestipple), ATOM_GIMME},
        {"glloadmatrix", as_method(m_glloadmatrix), ATOM_GIMME},
        {"glmultmatrix", as_method(m_glmultmatrix), ATOM_GIMME},
        {"glpolygonoffset", as_method(m_glpolygonoffset), ATOM_GIMME},
        {"glpushattrib", as_method(m_glpushattrib), ATOM_GIMME},
        {"glpopattrib", as_method(m_glpopattrib), ATOM_GIMME},
        {"glscissor", as_method(m_glscissor), ATOM_GIMME},
        {"glshademodel", as_method(m_glshademodel), ATOM_GIMME},
        {"glclipplane", as_method(m_glclipplane), ATOM_GIMME},
        {"glcolormaterial", as_method(m_glcolormaterial), ATOM_GIMME},
        {"glcullface", as_method(m_glcullface), ATOM_GIMME},
        {"glfog", as_method(m_glfog), ATOM_GIMME},
        {"glhint", as_method(m_glhint), ATOM_GIMME},
        {"gllightmodel", as_method(m_gllightmodel), ATOM_GIMME},
        {"gllight", as_method(m_gllight), ATOM_GIMME},
        {"gllogicop", as_method(m_gllogicop), ATOM_GIMME},
        {"glmaterial", as_method(m_glmaterial), ATOM_GIMME},
        {"glpolygonmode", as_method(m_glpolygonmode), ATOM_GIMME},
        {"gltexenv", as_method(m_gltexenv), ATOM_GIMME},
        {"gltexgen", as_method(m_gltexgen), ATOM_GIMME},
        {"gltexparameter", as_method(m_gltexparameter), ATOM_GIMME},
    };
    class_addmethods(c, messages);
}
