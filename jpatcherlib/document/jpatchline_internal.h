// The patch cord record and the calls of the cord the patcher shares.
// Main thread only.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <cstdint>

// A cord's own animation, stepped by the patcher animator.
struct jpatchline_animation {
    double progress;  // 0 to 1
    double leadin;    // fraction of the run in which the loose end moves in
    double dropx, dropy;
    char startanimated, endanimated, retract;
};

// The watchpoint a cord was asked for: kept while no watchpoint object
// exists, so that plugging in makes it. Made at the first request; most
// cords are never watched.
struct jpatchline_watch {
    int64_t flags;
    int64_t number;
    object *wiretap;  // owned
};

struct jpatchline_record {
    object ob;
    void *obex;
    object *patcher;  // never null
    object *box1;     // null while the start is loose
    int64_t outletnum;
    object *box2;  // null while the end is loose
    int64_t inletnum;
    void *outlet;          // kernel outlet, while connected
    void *inlet;           // receiver of the connection, while connected
    double *midpoints;     // x, y pairs; owned
    int32_t nummidpoints;  // at most kMaxMidpoints
    int32_t capacity;
    t_jrgba color;
    double straightthresh;
    char disabled;
    char connected;
    char hidden;
    char owncolor;
    char listed;                      // in the patcher's cord list
    char marked;                      // chosen for a write of marked cords only
    char probing;                     // between "startprobe" and "endprobe"
    signed char probephase;           // 0 to 31: the signal probe's dash advance
    char pulsate;                     // read by the views
    char straightstart, straightend;  // keep the end bend points aligned
    char editactive;                  // suppresses the selection highlight
    jpatchline_watch *watch;          // owned; null until a watchpoint is asked for
    jpatchline_animation *animation;  // owned, while animating
    symbol *defpaintmethod;           // painter key for an untyped outlet
};
// The flags share one word: a patcher holds thousands of cords.
static_assert(sizeof(jpatchline_record) == 192, "cord record");

// The cord's watchpoint object, or null.
inline object *jpatchline_wiretap(const jpatchline_record *x)
{
    return x->watch ? x->watch->wiretap : nullptr;
}

kivclass *jpatchline_initclass(void);
jpatchline_record *jpatchline_cast(object *x);
// Sets the missing end from box and index, when given, and plugs the cord
// in; jpatchline_completeconnection does this after taking the loose end's
// bend point as its drop point.
long jpatchline_plugin_ends(object *line, object *box, long index);
// A cord whose box lost an inlet or outlet takes the numbers its inlet and
// outlet now have, and its source outlet re-sorts.
void jpatchline_renumber(jpatchline_record *x);
// The wiggle phase w, the end blend t and whether the path is curved, for
// a cord now; curved_pref is the curved-cords preference.
void jpatchline_pathphase(jpatchline_record *l, long curved_pref, double *w, double *t,
                          long *curved);
// A copy of the cord's drawing path (the caller destroys it), or null.
t_jpath *jpatchline_newpath(object *line);
// The painter registered for the cord's outlet type, or null.
typedef void (*jpatchline_painter)(object *, t_jgraphics *, long, long);
jpatchline_painter jpatchline_findpainter(jpatchline_record *l);
// Adds the animation and probe messages ("animate", "showprobe",
// "exitprobe") and the "defpaintmethod" attribute.
void jpatchline_addanimationmethods(kivclass *c);
// Called by the curved-cords preference's setter with its new value.
void jpatchline_curvedchanged(long on);
// Adds the read-only views of the cord's state ("startpoint", "endpoint",
// "pending" and the rest), its alignment and edit flags, and "pulsate".
void jpatchline_addstateattributes(kivclass *c);
// Re-aligns the first and last real bend points with the outlet and inlet
// where straightstart and straightend ask for it; the views hear of it
// when notify is set and a point moved.
long jpatchline_dostraighten(jpatchline_record *l, long notify);
// Sets straightstart and straightend from where the end bend points stand
// (within 6 pixels of the outlet or inlet) and re-aligns them, silently;
// after a plug-in and after the bend points are set.
void jpatchline_straightenends(jpatchline_record *l);
// Adds the geometry messages ("lineup", "route", "movementcost").
void jpatchline_addgeometrymethods(kivclass *c);
// The "patchline_curved" preference, defined at start-up before the cord
// class is made; once.
void jpatchline_definepreferences(void);
// Makes the placeholder box classes "jbogus" and "juibogus".
void jbogus_initclass(void);
