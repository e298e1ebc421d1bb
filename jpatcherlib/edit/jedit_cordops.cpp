// The undoable operations of the edit controller on cords: making and
// removing cords, reshaping their paths and completing a connection. Each
// is a controller message the operation table in jedit_ops.cpp registers.
// Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"

#include "core/internal/callcast.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/globalsymbol.h"
#include "kiv/jbox.h"
#include "kiv/attribute_access.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/localize.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/stringobj.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using Atoms = std::vector<atom>;

}  // namespace

// Each atom must hold a dictionary with a "patchline" dictionary inside, the shape jedit_linestate
// makes, so the states that jedit_op_removelines records can be replayed here. An atom that fails
// is passed over and the rest are still tried. The return value is the outcome of the last atom,
// or -1 when there are no atoms.
long jedit_op_newlines(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    bool opened = jedit_open_level(c, argc == 1 ? "insertline" : "insertlines");
    std::vector<object *> made;
    long result = -1;
    for (long i = 0; i < argc; i++) {
        t_dictionary *e = atom_gettype(argv + i) == ATOM_OBJ
                              ? (t_dictionary *)object_dictionaryarg(1, argv + i)
                              : nullptr;
        object *inner = nullptr;
        if (!e || dictionary_getdictionary(e, _sym_patchline, &inner) != 0 || !inner) {
            result = -1;
            continue;
        }
        atom args[2] = {jedit_obj(c->patcher), jedit_obj(inner)};
        object *line = (object *)object_new_typed(_sym_nobox, _sym_jpatchline, 2, args);
        result = line ? 0 : -1;
        if (line) {
            made.push_back(line);
            // The outlet a new cord leaves from is told about it; a cord without a first box, or
            // with an outlet the box does not have, is passed over.
            if (object *b1 = jpatchline_get_box1(line))
                if (void *o = jbox_getoutlet(b1, jpatchline_get_outletnum(line)))
                    outlet_notify((outlet *)o);
        }
    }
    if (opened && !made.empty()) {
        // Undo names the cords by moniker, while redo holds their full states, read from the cords
        // as they were made rather than from the arguments. If no cord was made, the step stays
        // empty.
        Atoms undo = jedit_monikers(c, made);
        jedit_record(c, false, _sym_removelines, undo);
        Atoms state;
        for (object *l : made)
            state.push_back(jedit_linestate(l));
        jedit_record(c, true, s, state);
    }
    jedit_close_level(c, opened);
    return result;
}

long jedit_op_removelines(object *x, symbol *s, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    std::vector<object *> lines = jedit_linesfrom(c, argc, argv);
    if (lines.empty())
        return -1;
    bool opened = jedit_open_level(c, lines.size() == 1 ? "removeline" : "removelines");
    // Both lists are built before the loop below frees the cords, because states and monikers are
    // read from the living objects.
    if (opened) {
        Atoms undo;
        for (object *l : lines)
            undo.push_back(jedit_linestate(l));
        jedit_record(c, false, _sym_newlines, undo);
        Atoms args = jedit_monikers(c, lines);
        jedit_record(c, true, s, args);
    }
    for (object *l : lines) {
        // The outlet must be looked up while the cord can still be read, and is notified after the
        // cord is gone. The first box needs no null check because jedit_linesfrom drops cords
        // without one.
        void *o = jbox_getoutlet(jpatchline_get_box1(l), jpatchline_get_outletnum(l));
        object_free(l);
        if (o)
            outlet_notify((outlet *)o);
    }
    jedit_close_level(c, opened);
    return 0;
}

namespace {

// Bend points of cords, recorded before and after as "setattr" "midpoints".
long reshape(object *x, long argc, atom *argv, const char *command, long (*shape)(object *))
{
    JEDIT_CONTROLLER(x);
    std::vector<object *> lines = jedit_linesfrom(c, argc, argv);
    if (lines.empty())
        return -1;
    bool opened = jedit_open_level(c, command);
    // The bend points are saved before and after shaping, so undo and redo set stored points and
    // do not run the shaping again.
    if (opened)
        jedit_saveattr(c, false, lines, _sym_midpoints);
    for (object *l : lines)
        shape(l);
    if (opened)
        jedit_saveattr(c, true, lines, _sym_midpoints);
    jedit_close_level(c, opened);
    return 0;
}
}  // namespace

long jedit_op_alignlines(object *x, symbol *, long argc, atom *argv, atom *)
{
    return reshape(x, argc, argv, "lineup", jpatchline_lineup);
}

long jedit_op_route(object *x, symbol *, long argc, atom *argv, atom *)
{
    return reshape(x, argc, argv, "route", jpatchline_route);
}

// A half-made cord finished on a box's inlet: one "connect" step.
long jedit_op_completeconnection(object *x, symbol *, long argc, atom *argv, atom *)
{
    JEDIT_CONTROLLER(x);
    if (argc < 3 || atom_gettype(argv) != ATOM_OBJ || atom_gettype(argv + 1) != ATOM_OBJ ||
        atom_gettype(argv + 2) != ATOM_LONG)
        return -1;
    // The cord comes as a live object, not as a moniker, and its magic number is tested before the
    // cast looks at it.
    object *line = (object *)atom_getobj(argv);
    object *box = jpatchercontroller_boxfromatom(&c->ob, argv + 1);
    if (!line || line->magic != OBJECT_MAGIC || !jpatchline_cast(line) || !box)
        return -1;
    bool opened = jedit_open_level(c, "connect");
    // A nonzero result means no connection was made: nothing is recorded, but the level opened
    // above must still be closed.
    long r = jpatchline_completeconnection(line, box, (long)atom_getlong(argv + 2));
    if (r == 0) {
        if (object *b1 = jpatchline_get_box1(line))
            if (void *o = jbox_getoutlet(b1, jpatchline_get_outletnum(line)))
                outlet_notify((outlet *)o);
        if (opened) {
            // Undo removes the whole cord instead of returning it to its half-made form; redo
            // builds it anew from its full state through jedit_op_newlines.
            Atoms undo{jedit_moniker_atom(c, line)};
            jedit_record(c, false, _sym_removelines, undo);
            Atoms state{jedit_linestate(line)};
            jedit_record(c, true, _sym_newlines, state);
        }
    }
    jedit_close_level(c, opened);
    return r;
}
