/* The QuickDraw-style drawing layer: a pen with a position and size, fore-
   and background colours, integer rectangles, frame and paint calls and
   polygons recorded by drawing lines, drawn through a drawing context. One
   "qd" state object per context; used by one thread at a time. */
#ifndef KIV_JQD_H
#define KIV_JQD_H

#include <stdint.h>

#include "kiv/jgraphics.h"
#include "kiv/object.h"

KIV_BEGIN_C

typedef struct _qdrect {
  /* The edges are stored top first, but qd_SetRect takes left first, so a brace initializer and a
     qd_SetRect call list the same four numbers in different orders. Each edge must lie within
     -32768 to 32767. */
  int16_t top, left, bottom, right;
} Rect;

/* Vertical comes before horizontal here, the reverse of qd_MoveTo and qd_LineTo: the point 30
   across and 40 down is {40, 30}. */
typedef struct _qdpoint {
  int16_t v, h;
} Point;

/* Full intensity is 65535 in each component. There is no room for alpha, so it cannot survive a
   trip through this type. */
typedef struct _rgbcolor {
  uint16_t red, green, blue;
} RGBColor;

typedef struct _qd {
  /* The object header must stay the first member, because the state is handed to object_free as an
     object. */
  object ob;
  double penx, peny;
  t_jgraphics *g;
  t_jrgba forecolor, backcolor;
  /* Pen position and size are doubles, so they can hold fractions that Rect and Point cannot. */
  double penwidth, penheight;
  int16_t recording;
  int64_t clientwords[3];
  int16_t textfont, textsize, textface;
  t_jrgba opcolor;
} t_qd;

#ifdef __cplusplus
/* Only C++ sources check these sizes; a C source that includes the header gets no such test. */
static_assert(sizeof(Rect) == 8, "Rect is four 16-bit integers");
static_assert(sizeof(RGBColor) == 6, "RGBColor is three 16-bit integers");
#endif

/* Free the state object with object_free. */
KIV_EXPORT t_qd *qd_new(t_jgraphics *g);
/* Works on a state the caller already has, where qd_new returns one; with no result, it cannot
   report a failure. */
KIV_EXPORT void qd_initialize(t_qd *x, t_jgraphics *g);
KIV_EXPORT void qd_copystate(t_qd *dst, const t_qd *src);
KIV_EXPORT void qd_initclass(void);

KIV_EXPORT void qd_PenNormal(t_qd *x);
KIV_EXPORT void qd_PenSize(t_qd *x, double width, double height);
KIV_EXPORT void qd_GetPenSize(t_qd *x, double *width, double *height);
KIV_EXPORT void qd_GetPenLoc(t_qd *x, double *px, double *py);
KIV_EXPORT void qd_MoveTo(t_qd *x, double h, double v);
/* The arguments are distances from the pen, not a position: from (10, 20), a move by (5, 0) leads
   to (15, 20). */
KIV_EXPORT void qd_Move(t_qd *x, double dh, double dv);
KIV_EXPORT void qd_LineTo(t_qd *x, double h, double v);
KIV_EXPORT void qd_Line(t_qd *x, double dh, double dv);
KIV_EXPORT void qd_LineSegment(t_qd *x, double x1, double y1, double x2, double y2);

KIV_EXPORT void qd_SetForeJColor(t_qd *x, t_jrgba c);
KIV_EXPORT void qd_RGBForeColor(t_qd *x, const RGBColor *c);
KIV_EXPORT void qd_White(t_qd *x);
KIV_EXPORT void qd_Black(t_qd *x);
KIV_EXPORT void qd_BoxcolorIndexForeColor(t_qd *x, short index);
KIV_EXPORT void qd_SetBackJColor(t_qd *x, t_jrgba c);
KIV_EXPORT void qd_RGBBackColor(t_qd *x, const RGBColor *c);
KIV_EXPORT void qd_SetOpJColor(t_qd *x, t_jrgba c);
KIV_EXPORT void qd_OpColor(t_qd *x, const RGBColor *c);
KIV_EXPORT void qd_GetForeJColor(t_qd *x, t_jrgba *c);
KIV_EXPORT void qd_GetBackJColor(t_qd *x, t_jrgba *c);
KIV_EXPORT void qd_GetOpJColor(t_qd *x, t_jrgba *c);
/* To save a colour and set it back unchanged, use the JRGBA getters, since an RGBColor holds only
   three 16-bit components. */
KIV_EXPORT void qd_GetForeColor(t_qd *x, RGBColor *c);
KIV_EXPORT void qd_GetBackColor(t_qd *x, RGBColor *c);
KIV_EXPORT void qd_GetPortOpColor(t_qd *x, RGBColor *c);
KIV_EXPORT void qd_RGBColorToJRGBA(const RGBColor *in, t_jrgba *out);
KIV_EXPORT void qd_JRGBAToRGBColor(const t_jrgba *in, RGBColor *out);

KIV_EXPORT void qd_SetRect(Rect *r, short left, short top, short right, short bottom);
KIV_EXPORT void qd_InsetRect(Rect *r, short dh, short dv);
/* The sums must still fit 16 bits: a left edge of 32760 moved by 10 would need 32770, past the
   limit of 32767. */
KIV_EXPORT void qd_OffsetRect(Rect *r, short dh, short dv);
KIV_EXPORT long qd_EqualRect(const Rect *a, const Rect *b);
/* Both edges count as inside. */
KIV_EXPORT long qd_PtInRect(Point pt, const Rect *r);
KIV_EXPORT void qd_SetTRect(t_rect *r, double left, double top, double right, double bottom);
KIV_EXPORT void qd_InsetTRect(t_rect *r, double dx, double dy);
KIV_EXPORT void qd_OffsetTRect(t_rect *r, double dx, double dy);
KIV_EXPORT long qd_EqualTRect(const t_rect *a, const t_rect *b);
KIV_EXPORT long qd_TPtInTRect(const t_rect *r, double x, double y);
/* Narrows to 16-bit edges, so fractions are lost and coordinates outside -32768 to 32767 have no
   matching Rect. */
KIV_EXPORT void qd_TRectToRect(const t_rect *in, Rect *out);
KIV_EXPORT void qd_RectToTRect(const Rect *in, t_rect *out);
KIV_EXPORT void qd_TRectToRectZero(const t_rect *in, Rect *out);
KIV_EXPORT void qd_TRectToTRectZero(const t_rect *in, t_rect *out);
KIV_EXPORT void qd_PointToTPt(Point in, t_pt *out);
/* The horizontal value belongs in h, the second member of Point, and the vertical one in v, the
   first. */
KIV_EXPORT void qd_TPtToPoint(t_pt in, Point *out);

KIV_EXPORT void qd_FrameRect(t_qd *x, const Rect *r);
KIV_EXPORT void qd_PaintRect(t_qd *x, const Rect *r);
KIV_EXPORT void qd_PaintTRect(t_qd *x, const t_rect *r);
KIV_EXPORT void qd_EraseRect(t_qd *x, const Rect *r);
KIV_EXPORT void qd_EraseTRect(t_qd *x, const t_rect *r);
KIV_EXPORT void qd_FrameOval(t_qd *x, const Rect *r);
KIV_EXPORT void qd_PaintOval(t_qd *x, const Rect *r);
KIV_EXPORT void qd_PaintTOval(t_qd *x, const t_rect *r);
KIV_EXPORT void qd_FrameRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight);
KIV_EXPORT void qd_PaintRoundRect(t_qd *x, const Rect *r, short ovalwidth, short ovalheight);
KIV_EXPORT void qd_PaintRoundTRect(t_qd *x, const t_rect *r, double ovalwidth, double ovalheight);
/* Angles in degrees clockwise from 12 o'clock. */
KIV_EXPORT void qd_FrameArc(t_qd *x, const Rect *r, double startangle, double arcangle);
KIV_EXPORT void qd_FramePie(t_qd *x, const Rect *r, double startangle, double arcangle);
KIV_EXPORT void qd_PaintArc(t_qd *x, const Rect *r, double startangle, double arcangle);

KIV_EXPORT void qd_OpenPoly(t_qd *x);
/* The recorded polygon (the caller destroys it); null when none is open. */
KIV_EXPORT t_jpath *qd_ClosePoly(t_qd *x);
KIV_EXPORT void qd_OpenRgn(t_qd *x);
/* Regions and polygons share the type t_jpath, so the compiler will not notice when one is passed
   for the other. */
KIV_EXPORT t_jpath *qd_CloseRgn(t_qd *x);
KIV_EXPORT void qd_FramePoly(t_qd *x, t_jpath *poly);
KIV_EXPORT void qd_PaintPoly(t_qd *x, t_jpath *poly);
KIV_EXPORT void qd_FrameRgn(t_qd *x, t_jpath *rgn);
KIV_EXPORT void qd_PaintRgn(t_qd *x, t_jpath *rgn);
KIV_EXPORT void qd_KillPoly(t_qd *x, t_jpath *poly);
KIV_EXPORT void qd_DisposeRgn(t_qd *x, t_jpath *rgn);

/* Pixels outside the surface read as black and write nothing. */
KIV_EXPORT void qd_GetCPixel(t_jsurface *s, RGBColor *c, double x, double y);
/* Takes a surface instead of a t_qd, so the pen, the current colours and a polygon being recorded
   play no part. Coordinates are whole pixels here but doubles in qd_GetCPixel. */
KIV_EXPORT void qd_SetCPixel(t_jsurface *s, int x, int y, const RGBColor *c);

KIV_END_C

#endif
