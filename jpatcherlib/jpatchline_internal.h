// The patch cord record and the calls of the cord the patcher shares.
// Main thread only.

#pragma once

#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <cstdint>

struct jpatchline_record {
    object ob;
    void *obex;
    object *patcher;  // never null
    object *box1;     // null while the start is loose
    int64_t outletnum;
    object *box2;  // null while the end is loose
    int64_t inletnum;
    void *outlet;       // kernel outlet, while connected
    void *inlet;        // receiver of the connection, while connected
    double *midpoints;  // x, y pairs; owned
    long nummidpoints;
    long capacity;
    t_jrgba color;
    double straightthresh;
    char disabled;
    char connected;
    char hidden;
    char owncolor;
    char listed;   // in the patcher's cord list
    char marked;   // chosen for a write of marked cords only
    char probing;  // between "startprobe" and "endprobe"
    // The watchpoint asked for: kept while no watchpoint object exists, so
    // that plugging in makes it.
    int64_t wiretap_flags;
    int64_t wiretap_number;
    object *wiretap;  // owned
};

kivclass *jpatchline_initclass(void);
jpatchline_record *jpatchline_cast(object *x);
// A cord whose box lost an inlet or outlet takes the numbers its inlet and
// outlet now have, and its source outlet re-sorts.
void jpatchline_renumber(jpatchline_record *x);
// Adds the geometry messages ("lineup", "route", "movementcost").
void jpatchline_addgeometrymethods(kivclass *c);
// Makes the placeholder box classes "jbogus" and "juibogus".
void jbogus_initclass(void);
