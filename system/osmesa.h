// The software OpenGL renderer (OSMesa), loaded when the first sketch context
// is made rather than at start-up: through the LLVM it renders with it pulls
// in the largest share of the process's relocations. Main thread, as the
// sketch contexts are; the library stays loaded until the process ends.
#pragma once

#include <GL/osmesa.h>

struct kiv_osmesa {
    OSMesaContext (*CreateContextExt)(GLenum format, GLint depth, GLint stencil, GLint accum,
                                      OSMesaContext sharelist);
    void (*DestroyContext)(OSMesaContext context);
    GLboolean (*MakeCurrent)(OSMesaContext context, void *buffer, GLenum type, GLsizei width,
                             GLsizei height);
    OSMesaContext (*GetCurrentContext)(void);
    void (*PixelStore)(GLint pname, GLint value);
    OSMESAproc (*GetProcAddress)(const char *name);
};

// The loaded renderer, or null (with a console error, once) when it is
// missing or incomplete.
const kiv_osmesa *osmesa_load(void);
