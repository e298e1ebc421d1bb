// The sketch's three set-ups ("default2d", "default3d", "ortho3d"), its
// projection, camera and viewport messages, and the mapping between world
// coordinates and the client's screen pixels (origin top left, y down,
// client pixels whatever the supersampling).

#include "jpatcherlib/sketch/sketch_internal.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"
#include "kiv/atomarray.h"

#include <cmath>
#include <cstring>

namespace {

// ---- The utility-library calls, written against the sketch's own table ----

void perspective(double fovy, double aspect, double znear, double zfar)
{
    // fovy is the full vertical angle in degrees, so dividing by 360 halves it and converts it to
    // radians in one step. For 53 the half angle is 26.5 degrees, its tangent about 0.499, and f
    // about 2.006.
    const double f = 1.0 / std::tan(fovy * M_PI / 360.0);
    double m[16] = {};
    m[0] = f / aspect;
    m[5] = f;
    // Together with m[11] = -1, which makes clip w the distance in front of the eye, this maps
    // znear to depth -1 and zfar to depth 1.
    m[10] = (zfar + znear) / (znear - zfar);
    m[11] = -1;
    m[14] = 2 * zfar * znear / (znear - zfar);
    // Multiplies onto whichever matrix is current, so the caller picks the matrix mode and loads
    // the identity first when it wants this projection alone.
    glMultMatrixd(m);
}

void normalise(double *v)
{
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero-length vector stays zero instead of turning into NaNs.
    if (len != 0)
        for (int k = 0; k < 3; ++k)
            v[k] /= len;
}

void cross(const double *a, const double *b, double *out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// v holds nine values: eye position, point looked at, up direction. The result is multiplied onto
// the current matrix.
void look_at(const double *v)
{
    double fwd[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
    double up[3] = {v[6], v[7], v[8]};
    normalise(fwd);
    double side[3], u[3];
    // u is rebuilt from side and fwd, so the given up vector need not be unit length or square to
    // the view, but it must not be parallel to it. With fwd (0,0,-1) and up (0,1,0), side is
    // (1,0,0) and u is (0,1,0).
    cross(fwd, up, side);
    normalise(side);
    cross(side, fwd, u);
    // OpenGL stores matrices by column, so each group of four here is a column, and side, u and
    // -fwd end up as the rows of the rotation.
    double m[16] = {side[0], u[0], -fwd[0], 0, side[1], u[1], -fwd[1], 0,
                    side[2], u[2], -fwd[2], 0, 0,       0,    0,       1};
    glMultMatrixd(m);
    // Multiplied after the rotation and therefore applied to a vertex before it: the eye moves to
    // the origin first, then the world turns around it.
    double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -v[0], -v[1], -v[2], 1};
    glMultMatrixd(t);
}

// out = m (column-major) times v.
void transform(const double *m, const double *v, double *out)
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

// Column-major a times b, so b acts on a vector first. out must be a different array from a and b,
// as they are still being read while it is filled.
void multiply(const double *a, const double *b, double *out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

// The inverse by cofactors; false for a singular matrix.
bool invert(const double *m, double *inv)
{
    // The cofactors collect in a local array and inv is written last, so a singular matrix leaves
    // inv untouched.
    double t[16];
    t[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    t[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    t[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    t[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    t[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    t[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    t[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    t[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    t[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    t[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    t[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    t[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    t[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    t[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    t[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    t[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first column, reusing the four cofactors already computed for the first
    // row of the inverse.
    const double det = m[0] * t[0] + m[1] * t[4] + m[2] * t[8] + m[3] * t[12];
    if (det == 0)
        return false;
    for (int k = 0; k < 16; ++k)
        inv[k] = t[k] / det;
    return true;
}

// Takes an object point to window coordinates: modelview, projection, perspective divide, then
// viewport. win[1] counts upwards from the bottom, as OpenGL does, and win[2] is the depth.
bool project(const double *obj, const double *mv, const double *pr, const GLint *vp, double *win)
{
    const double in[4] = {obj[0], obj[1], obj[2], 1.0};
    double eye[4], clip[4];
    transform(mv, in, eye);
    transform(pr, eye, clip);
    // A point level with the eye in a perspective view has w 0 and no place on the screen. A point
    // behind the eye has a negative w and still gets an answer.
    if (clip[3] == 0)
        return false;
    // Divides by w and moves the range -1..1 to 0..1, so 0.5 becomes 0.75.
    for (int k = 0; k < 3; ++k)
        clip[k] = clip[k] / clip[3] * 0.5 + 0.5;
    win[0] = vp[0] + clip[0] * vp[2];
    win[1] = vp[1] + clip[1] * vp[3];
    win[2] = clip[2];
    return true;
}

bool unproject(const double *win, const double *mv, const double *pr, const GLint *vp, double *obj)
{
    double both[16], inv[16];
    // Projection times modelview takes an object point to clip space, so one inverse undoes both
    // steps of project().
    multiply(pr, mv, both);
    if (!invert(both, inv) || vp[2] == 0 || vp[3] == 0)
        return false;
    // Undoes the viewport step: with a viewport at x 0 and 200 wide, window x 150 gives 150 / 200
    // * 2 - 1 = 0.5.
    const double in[4] = {(win[0] - vp[0]) / vp[2] * 2 - 1, (win[1] - vp[1]) / vp[3] * 2 - 1,
                          win[2] * 2 - 1, 1.0};
    double out[4];
    transform(inv, in, out);
    // The inverse yields a homogeneous point. With w 0 it lies at infinity, and there is no
    // position to answer.
    if (out[3] == 0)
        return false;
    for (int k = 0; k < 3; ++k)
        obj[k] = out[k] / out[3];
    return true;
}

// The values pass through float on their way to double, so they carry float precision.
void read_doubles(long argc, const atom *argv, int n, double *out)
{
    for (int k = 0; k < n; ++k)
        out[k] = sketch_arg_float(argc, argv, k);
}

void answer_list(atom *rv, const float *v, int n)
{
    // A caller that wants no answer passes a null rv, and then no atomarray is created.
    if (!rv)
        return;
    // Room for three atoms, so n must not exceed 3.
    atom a[3];
    for (int k = 0; k < n; ++k)
        atom_setfloat(a + k, v[k]);
    atom_setobj(rv, atomarray_new(n, a));
}

// A snapshot of the current context's transform state. The sketch's context has to be made current
// before read(), or another context's matrices are picked up.
struct saved_matrices {
    GLint viewport[4];
    GLdouble modelview[16];
    GLdouble projection[16];
    void read()
    {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    }
};

// The mode is a template argument, so each of the three messages gets a function of its own with
// the ordinary method signature. Without a context the message does nothing and defaultmode keeps
// its value.
template <int Mode> void m_setup(t_sketch *x, symbol *, long, atom *)
{
    if (x->context)
        sketch_setup(x, Mode);
}

void m_glortho(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double v[6];
    read_doubles(argc, argv, 6, v);
    // Like the other projection messages, this multiplies onto the current matrix and does not
    // reset it, so repeated messages accumulate.
    if (x->context)
        glOrtho(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void m_glfrustum(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double v[6];
    read_doubles(argc, argv, 6, v);
    if (x->context)
        glFrustum(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void m_gluperspective(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double v[4];
    read_doubles(argc, argv, 4, v);
    if (x->context)
        perspective(v[0], v[1], v[2], v[3]);
}

void m_gluortho2d(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double v[4];
    read_doubles(argc, argv, 4, v);
    // The two-dimensional form is an ordinary orthographic projection with the depth range fixed
    // at -1..1.
    if (x->context)
        glOrtho(v[0], v[1], v[2], v[3], -1, 1);
}

void m_glulookat(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    double v[9];
    read_doubles(argc, argv, 9, v);
    if (x->context)
        look_at(v);
}

void m_glviewport(t_sketch *x, symbol *, long argc, atom *argv)
{
    sketch_enforcecontext(x);
    int64_t v[4];
    // Position and size are both doubled when supersampling, so 10 10 100 50 becomes 20 20 200
    // 100. The y is not flipped and counts from the bottom.
    for (long k = 0; k < 4; ++k)
        v[k] = sketch_arg_long(argc, argv, k) * (sketch_supersampled(x) ? 2 : 1);
    if (x->context)
        glViewport((GLint)v[0], (GLint)v[1], (GLsizei)v[2], (GLsizei)v[3]);
}

long m_worldtoscreen(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    const float world[3] = {sketch_arg_float(argc, argv, 0), sketch_arg_float(argc, argv, 1),
                            sketch_arg_float(argc, argv, 2)};
    float screen[3];
    long r = sketch_doworldtoscreen(x, world, screen);
    // The list is answered even on failure. It then holds three zeros, and the return value -1
    // tells the difference.
    answer_list(rv, screen, 3);
    return r;
}

long m_screentoworld(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    const float origin[3] = {0.f, 0.f, 0.f};
    float screen[3];
    // The projected world origin supplies the coordinates the message leaves out. With only x and
    // y given, the depth is that of the origin, so the answer lies level with it. After
    // "default3d" that depth is about 0.951.
    sketch_doworldtoscreen(x, origin, screen);
    for (long k = 0; k < 3 && k < argc; ++k)
        screen[k] = sketch_arg_float(argc, argv, k);
    float world[3];
    long r = sketch_doscreentoworld(x, screen, world);
    answer_list(rv, world, 3);
    return r;
}

long m_depthatpixel(t_sketch *x, symbol *, long argc, atom *argv, atom *rv)
{
    float depth = 0.f;
    if (x->context) {
        // Reading depth needs the sketch's own context current. The one that was current before is
        // put back afterwards, so a query does not disturb other drawing.
        t_sketch_context *saved = sketch_getcontext_sys();
        sketch_setcontext_sys(x->context);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        float px = sketch_arg_float(argc, argv, 0), py = sketch_arg_float(argc, argv, 1);
        if (sketch_supersampled(x)) {
            px *= 2.f;
            py *= 2.f;
        }
        py = (float)viewport[3] - py;
        glReadPixels((GLint)px, (GLint)py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        sketch_setcontext_sys(saved);
    }
    if (rv)
        atom_setfloat(rv, depth);
    return 0;
}

}  // namespace

// Requires a context, which m_setup checks beforehand, and leaves it current on return. It resets
// drawing state and both matrices and erases the picture, but does not touch the viewport.
void sketch_setup(t_sketch *x, int mode)
{
    sketch_setcontext_sys(x->context);
    x->defaultmode = mode;
    const bool flat = mode == 0;
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    sketch_gl_report_error("sketch poly_mode");
    // Points and lines are drawn twice as wide when supersampling, so they keep their apparent
    // size once the image is scaled to client pixels.
    const float width = sketch_supersampled(x) ? 2.f : 1.f;
    glPointSize(width);
    glLineWidth(width);
    sketch_gl_report_error("pointsize/linewidth");
    if (flat)
        glDisable(GL_DEPTH_TEST);
    else
        glEnable(GL_DEPTH_TEST);
    sketch_gl_report_error("depthtest");
    glDisable(GL_FOG);
    sketch_gl_report_error("fog");
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // These parameters belong to the texture bound at this moment, not to the context as a whole.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glDisable(GL_TEXTURE_2D);
    sketch_gl_report_error("texture");
    glColor4fv(x->color);
    glShadeModel(GL_SMOOTH);
    if (flat) {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_NORMALIZE);
    } else {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_NORMALIZE);
        // With lighting on, the material decides the surface colour and glColor is not used for
        // it, so the sketch's colour is set in both places.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, x->color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, x->color);
    }
    sketch_gl_report_error("lighting/shading");
    // The vertical range is fixed and the horizontal one follows the shape: 320 by 240 gives an
    // aspect of 1.333 and an orthographic x range of -1.333..1.333.
    const double aspect = (double)x->size[0] / (double)x->size[1];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Seen from 2 units away, 53 degrees covers a half height of 2 * tan(26.5) = 0.997 at z 0, so
    // the perspective set-up shows nearly the same -1..1 range as the orthographic ones.
    if (mode == 1)
        perspective(53, aspect, 0.1, 100);
    else
        glOrtho(-aspect, aspect, -1, 1, -1, 100);
    // Has to come before look_at, which would otherwise alter the projection. Modelview also stays
    // the current mode for later messages.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye sits at z 2, looking at the origin with y up. In the orthographic set-ups the depth
    // range -1..100 then shows world z from 3 down to -98.
    const double camera[9] = {0, 0, 2, 0, 0, 0, 0, 1, 0};
    look_at(camera);
    sketch_gl_report_error("camera/view/lookat");
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

long sketch_doworldtoscreen(t_sketch *x, const float *world, float *screen)
{
    // Zeroed first, so each failing path answers zeros. world must not be the same array as
    // screen, as it is read after this.
    screen[0] = screen[1] = screen[2] = 0.f;
    if (!x->context)
        return -1;
    t_sketch_context *saved = sketch_getcontext_sys();
    sketch_setcontext_sys(x->context);
    saved_matrices m;
    m.read();
    const double obj[3] = {world[0], world[1], world[2]};
    double win[3];
    long r = -1;
    if (project(obj, m.modelview, m.projection, m.viewport, win)) {
        const double wx = win[0], wy = win[1], wz = win[2];
        const double vh = m.viewport[3];
        if (sketch_supersampled(x)) {
            // The image is twice the client size here, so both values are halved. x is truncated
            // after halving and comes out whole, while y is truncated before and can end in a
            // half: with height 200, window position (101.2, 60.7) gives (50, 69.5).
            screen[0] = (float)std::trunc((wx + 0.5) * 0.5);
            screen[1] = (float)(std::trunc(vh - wy + 0.5) * 0.5);
        } else {
            screen[0] = (float)wx;
            // OpenGL counts rows from the bottom and the client from the top, hence the flip.
            screen[1] = (float)(vh - wy);
        }
        screen[2] = (float)wz;
        r = 0;
    }
    sketch_setcontext_sys(saved);
    return r;
}

long sketch_doscreentoworld(t_sketch *x, const float *screen, float *world)
{
    // As in the opposite mapping, failure answers zeros, and the two arrays must be distinct.
    world[0] = world[1] = world[2] = 0.f;
    if (!x->context)
        return -1;
    t_sketch_context *saved = sketch_getcontext_sys();
    sketch_setcontext_sys(x->context);
    saved_matrices m;
    m.read();
    const float vh = (float)m.viewport[3];
    float wx = screen[0], wy = vh - screen[1];
    if (sketch_supersampled(x)) {
        // Client pixels are doubled before the flip, because vh is already in supersampled pixels:
        // with vh 400, client y 50 becomes 400 - 100 = 300.
        wx = 2.f * screen[0];
        wy = vh - 2.f * screen[1];
    }
    // screen[2] is a window depth, 0 at the near plane and 1 at the far plane, not a distance in
    // world units.
    const double win[3] = {wx, wy, screen[2]};
    double obj[3];
    long r = -1;
    if (unproject(win, m.modelview, m.projection, m.viewport, obj)) {
        world[0] = (float)obj[0];
        world[1] = (float)obj[1];
        world[2] = (float)obj[2];
        r = 0;
    }
    sketch_setcontext_sys(saved);
    return r;
}

void sketch_setup_addmethods(kivclass *c)
{
    // The type in each row has to agree with its function's parameters: the last three take the
    // extra rv that goes with ATOM_GIMMEBACK.
    const class_methodentry messages[] = {
        {"default2d", as_method(m_setup<0>), ATOM_GIMME},
        {"default3d", as_method(m_setup<1>), ATOM_GIMME},
        {"ortho3d", as_method(m_setup<2>), ATOM_GIMME},
        {"glortho", as_method(m_glortho), ATOM_GIMME},
        {"glfrustum", as_method(m_glfrustum), ATOM_GIMME},
        {"gluperspective", as_method(m_gluperspective), ATOM_GIMME},
        {"gluortho2d", as_method(m_gluortho2d), ATOM_GIMME},
        {"glulookat", as_method(m_glulookat), ATOM_GIMME},
        {"glviewport", as_method(m_glviewport), ATOM_GIMME},
        {"worldtoscreen", as_method(m_worldtoscreen), ATOM_GIMMEBACK},
        {"screentoworld", as_method(m_screentoworld), ATOM_GIMMEBACK},
        {"depthatpixel", as_method(m_depthatpixel), ATOM_GIMMEBACK},
    };
    class_addmethods(c, messages);
}
