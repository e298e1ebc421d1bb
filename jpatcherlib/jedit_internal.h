// The edit controller's record and the helpers its operations share
// (jedit.cpp, jedit_ops.cpp, jundo_log.cpp). Main thread only.

#pragma once

#include "kiv/jedit.h"
#include "kiv/jundo.h"

#include <cstdint>
#include <string>
#include <vector>

struct jpatchercontroller_record {
    object ob;
    void *obex;
    object *patcher;  // never null
    t_undomanager *undo;
    t_undoable_command *open;  // the open transaction's group, owned
    int64_t nesting;
    object *view;  // not owned
    double pasteoffset[2];
    long offsetdisabled;
    long keepnewobjects;
    int64_t savedserial;  // the serial number of the state last saved
    short logpath;        // 0: no log file yet
    char logname[512];
};

jpatchercontroller_record *jpatchercontroller_cast(object *x);

// Inside an undo or redo replay: operations apply without recording.
bool jedit_replaying(jpatchercontroller_record *c);

// A recorded invocation to the controller; the atoms pass into it.
void jedit_record(jpatchercontroller_record *c, bool do_list, symbol *message,
                  std::vector<atom> &args, t_invocation_compare compare = nullptr, long flags = 0);
// The moniker of a box or cord as an object atom (owned by the atom's
// holder), or a null object atom.
atom jedit_moniker_atom(jpatchercontroller_record *c, object *o);
// Boxes named by atoms (pointers, monikers, ids); unresolved ones dropped.
std::vector<object *> jedit_boxes(jpatchercontroller_record *c, long argc, atom *argv);

// Frees a box of the patcher and the cords that touch it (cords first, so
// that none is left pointing at a freed box).
void jedit_freebox(object *patcher, object *box);

// Adds the patcher's editing messages ("script") to its class.
void jpatcher_addeditmethods(kivclass *c);

// Registers the operations on the controller class.
void jedit_addoperations(kivclass *c);
