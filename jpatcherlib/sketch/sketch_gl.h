// The OpenGL entry points the sketch calls, taken from the software renderer
// itself. The process also links the system's libGL for the window layer,
// whose functions would otherwise win symbol lookup and draw into no context;
// every sketch source includes this header, so the plain names below call
// through the table that sketch_gl_load fills.
#pragma once

// Routes the OpenGL calls of each including source through one shared table of function pointers.
// The X-macro list is expanded once into pointer types and once into table members, and a block of
// macros then turns each plain gl name into a member access. sketch_gl_load has to succeed before
// the first gl call, since a call goes through its pointer unchecked. A new entry point needs a
// line in the list and a macro at the bottom. Without the macro, the name still compiles but binds
// to whatever the linker finds.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

// clang-format off
#define SKETCH_GL_FUNCTIONS(X) \
    X(glBegin) \
    X(glBlendFunc) \
    X(glClear) \
    X(glClearColor) \
    X(glColor3fv) \
    X(glColor4fv) \
    X(glColorMask) \
    X(glDeleteTextures) \
    X(glDisable) \
    X(glDrawPixels) \
    X(glEnable) \
    X(glEnd) \
    X(glFinish) \
    X(glFlush) \
    X(glFrustum) \
    X(glGetDoublev) \
    X(glGetError) \
    X(glGetIntegerv) \
    X(glLightModeli) \
    X(glLineWidth) \
    X(glLoadIdentity) \
    X(glMaterialfv) \
    X(glMatrixMode) \
    X(glMultMatrixd) \
    X(glNormal3d) \
    X(glNormal3dv) \
    X(glNormal3f) \
    X(glNormal3fv) \
    X(glOrtho) \
    X(glPointSize) \
    X(glPolygonMode) \
    X(glPopAttrib) \
    X(glPopMatrix) \
    X(glPushAttrib) \
    X(glPushMatrix) \
    X(glReadPixels) \
    X(glRectf) \
    X(glRotatef) \
    X(glScalef) \
    X(glShadeModel) \
    X(glTexCoord2d) \
    X(glTexCoord2fv) \
    X(glTexEnvf) \
    X(glTexParameteri) \
    X(glTranslatef) \
    X(glVertex3d) \
    X(glVertex3f) \
    X(glVertex3fv) \
    X(glViewport) \
    X(glWindowPos2i) \
    X(glClearDepth) \
    X(glDepthMask) \
    X(glDepthRange) \
    X(glEdgeFlag) \
    X(glLineStipple) \
    X(glLoadMatrixd) \
    X(glPolygonOffset) \
    X(glScissor) \
    X(glClipPlane) \
    X(glColorMaterial) \
    X(glCullFace) \
    X(glFogf) \
    X(glHint) \
    X(glLightModelfv) \
    X(glLightfv) \
    X(glLogicOp) \
    X(glTexEnvfv) \
    X(glTexGenfv) \
    X(glTexParameterfv) \
    X(glColor4f) \
    X(glTexCoord2f) \
    X(glBindTexture) \
    X(glGenTextures) \
    X(glGetBooleanv) \
    X(glGetFloatv) \
    X(glPixelStorei) \
    X(glPixelZoom) \
    X(glPopClientAttrib) \
    X(glPushClientAttrib) \
    X(glScaled) \
    X(glTexImage2D)
// clang-format on

#define SKETCH_GL_TYPE(name) using sketch_##name##_fn = decltype(&::name);
// Makes one pointer type per function from the prototypes in gl.h, so the signatures are not
// written out by hand. This has to stand before the macros below: after them, ::glBegin would
// expand to the table member, and the type would be a pointer to a pointer.
SKETCH_GL_FUNCTIONS(SKETCH_GL_TYPE)
#undef SKETCH_GL_TYPE

struct sketch_gl_table {
// The p_ prefix keeps member names apart from the function names, so the macros below do not
// rewrite the members they lead to.
#define SKETCH_GL_MEMBER(name) sketch_##name##_fn p_##name;
    // Every list entry becomes one member, for example sketch_glClear_fn p_glClear.
    SKETCH_GL_FUNCTIONS(SKETCH_GL_MEMBER)
#undef SKETCH_GL_MEMBER
};

// One table shared by all including sources. It is only declared here, so a single source has to
// define it.
extern sketch_gl_table g_sketch_gl;

// Fills the table; false when an entry point is missing.
bool sketch_gl_load(void);

// With these macros glClear(mask) becomes g_sketch_gl.p_glClear(mask). They are plain object-like
// macros, so they also work where a function is named without being called. A header that first
// declares one of these functions must be included before this point, or its prototype is
// rewritten into a member access and does not compile. If SKETCH_GL_FUNCTIONS is expanded again
// later, the plain name survives only where the parameter is an operand of # or ##.
#define glBegin g_sketch_gl.p_glBegin
#define glBlendFunc g_sketch_gl.p_glBlendFunc
#define glClear g_sketch_gl.p_glClear
#define glClearColor g_sketch_gl.p_glClearColor
#define glColor3fv g_sketch_gl.p_glColor3fv
#define glColor4fv g_sketch_gl.p_glColor4fv
#define glColorMask g_sketch_gl.p_glColorMask
#define glDeleteTextures g_sketch_gl.p_glDeleteTextures
#define glDisable g_sketch_gl.p_glDisable
#define glDrawPixels g_sketch_gl.p_glDrawPixels
#define glEnable g_sketch_gl.p_glEnable
#define glEnd g_sketch_gl.p_glEnd
#define glFinish g_sketch_gl.p_glFinish
#define glFlush g_sketch_gl.p_glFlush
#define glFrustum g_sketch_gl.p_glFrustum
#define glGetDoublev g_sketch_gl.p_glGetDoublev
#define glGetError g_sketch_gl.p_glGetError
#define glGetIntegerv g_sketch_gl.p_glGetIntegerv
#define glLightModeli g_sketch_gl.p_glLightModeli
#define glLineWidth g_sketch_gl.p_glLineWidth
#define glLoadIdentity g_sketch_gl.p_glLoadIdentity
#define glMaterialfv g_sketch_gl.p_glMaterialfv
#define glMatrixMode g_sketch_gl.p_glMatrixMode
#define glMultMatrixd g_sketch_gl.p_glMultMatrixd
#define glNormal3d g_sketch_gl.p_glNormal3d
#define glNormal3dv g_sketch_gl.p_glNormal3dv
#define glNormal3f g_sketch_gl.p_glNormal3f
#define glNormal3fv g_sketch_gl.p_glNormal3fv
#define glOrtho g_sketch_gl.p_glOrtho
#define glPointSize g_sketch_gl.p_glPointSize
#define glPolygonMode g_sketch_gl.p_glPolygonMode
#define glPopAttrib g_sketch_gl.p_glPopAttrib
#define glPopMatrix g_sketch_gl.p_glPopMatrix
#define glPushAttrib g_sketch_gl.p_glPushAttrib
#define glPushMatrix g_sketch_gl.p_glPushMatrix
#define glReadPixels g_sketch_gl.p_glReadPixels
#define glRectf g_sketch_gl.p_glRectf
#define glRotatef g_sketch_gl.p_glRotatef
#define glScalef g_sketch_gl.p_glScalef
#define glShadeModel g_sketch_gl.p_glShadeModel
#define glTexCoord2d g_sketch_gl.p_glTexCoord2d
#define glTexCoord2fv g_sketch_gl.p_glTexCoord2fv
#define glTexEnvf g_sketch_gl.p_glTexEnvf
#define glTexParameteri g_sketch_gl.p_glTexParameteri
#define glTranslatef g_sketch_gl.p_glTranslatef
#define glVertex3d g_sketch_gl.p_glVertex3d
#define glVertex3f g_sketch_gl.p_glVertex3f
#define glVertex3fv g_sketch_gl.p_glVertex3fv
#define glViewport g_sketch_gl.p_glViewport
// This function came with OpenGL 1.4, later than the others in the list. Its prototype commonly
// sits in the extension header, which declares it only when GL_GLEXT_PROTOTYPES is defined before
// the include.
#define glWindowPos2i g_sketch_gl.p_glWindowPos2i
#define glClearDepth g_sketch_gl.p_glClearDepth
#define glDepthMask g_sketch_gl.p_glDepthMask
#define glDepthRange g_sketch_gl.p_glDepthRange
#define glEdgeFlag g_sketch_gl.p_glEdgeFlag
#define glLineStipple g_sketch_gl.p_glLineStipple
#define glLoadMatrixd g_sketch_gl.p_glLoadMatrixd
#define glPolygonOffset g_sketch_gl.p_glPolygonOffset
#define glScissor g_sketch_gl.p_glScissor
#define glClipPlane g_sketch_gl.p_glClipPlane
#define glColorMaterial g_sketch_gl.p_glColorMaterial
#define glCullFace g_sketch_gl.p_glCullFace
#define glFogf g_sketch_gl.p_glFogf
#define glHint g_sketch_gl.p_glHint
#define glLightModelfv g_sketch_gl.p_glLightModelfv
#define glLightfv g_sketch_gl.p_glLightfv
#define glLogicOp g_sketch_gl.p_glLogicOp
#define glTexEnvfv g_sketch_gl.p_glTexEnvfv
#define glTexGenfv g_sketch_gl.p_glTexGenfv
#define glTexParameterfv g_sketch_gl.p_glTexParameterfv
#define glColor4f g_sketch_gl.p_glColor4f
#define glTexCoord2f g_sketch_gl.p_glTexCoord2f
#define glBindTexture g_sketch_gl.p_glBindTexture
#define glGenTextures g_sketch_gl.p_glGenTextures
#define glGetBooleanv g_sketch_gl.p_glGetBooleanv
#define glGetFloatv g_sketch_gl.p_glGetFloatv
#define glPixelStorei g_sketch_gl.p_glPixelStorei
#define glPixelZoom g_sketch_gl.p_glPixelZoom
#define glPopClientAttrib g_sketch_gl.p_glPopClientAttrib
#define glPushClientAttrib g_sketch_gl.p_glPushClientAttrib
#define glScaled g_sketch_gl.p_glScaled
// The macros stay in force to the end of the including source, so a local variable, parameter or
// member with one of these names is rewritten as well.
#define glTexImage2D g_sketch_gl.p_glTexImage2D
