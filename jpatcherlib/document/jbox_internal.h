// Parts of the box the other modules of the patcher library share: the
// cast, the saved-attribute writer, the drawing-order moves and the
// placeholder box's questions. Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/textfield.h"

#include <span>
#include <string>
#include <vector>

// The bits of a box's b_boxstate: jbox_ready ran (changes are told to the
// patcher), the first layout in a view is still to come, (object boxes) the
// box has no text and holds a placeholder with one inlet and one outlet, and
// the box's style inheritance flags are still to be made, when first asked.
enum : char {
    JBOX_STATE_READY = 0x1,
    JBOX_STATE_LAYOUTPENDING = 0x2,
    JBOX_STATE_EMPTY = 0x4,
    JBOX_STATE_STYLEPENDING = 0x8
};

// The box record when x is a box, else null.
t_jbox *jbox_cast(object *x);

// Writes the saved attributes that differ from their defaults.
void jbox_appendsaved(t_jbox *b, t_dictionary *d);

// Writes the saved attributes of an object box's held object that differ
// from their defaults, as one dictionary under key (nothing when none).
void jbox_appendobjectattributes(object *held, t_dictionary *d, symbol *key);

// The box moved between the background and the foreground layer: it goes
// to the back of its new layer.
void jbox_layer_changed(t_jbox *b);

// The class a placeholder box stands for, or null for other boxes.
symbol *jbogus_realclass(object *box);
// The box's own class as its dictionary names it: what a placeholder stands
// for, else the box's class ("newobj" for an object box whatever it holds).
symbol *jbox_boxclass(object *box);
// Gives a placeholder box inlets or outlets up to the index; the inlet or
// outlet, or null for other boxes.
void *jbogus_makeinlet(object *box, long index);
void *jbogus_makeoutlet(object *box, long index);

// Tells the box's patcher that an attribute of the box changed, once the
// box is ready (jbox_ready ran).
void jbox_tellpatcher(t_jbox *b, symbol *what);
// Replaces an owned text slot with a copy of text (null or "": empty).
void jbox_storetext(char **slot, const char *text);

// Boxes of a class given here make their text field when it is first asked
// for (drawn, measured, edited, saved with a measurement, or read through
// jbox_textfield), not in jbox_new; setup then gives the field the class's
// settings, before it hears that the box is ready.
typedef void (*jbox_fieldsetup)(t_textfield *tf);
void jbox_deferfield(kivclass *c, jbox_fieldsetup setup);
// The box's text field, made now if it waits; null for boxes without one.
t_textfield *jbox_textfield(t_jbox *b);
// True for a box with a text field, made or waiting.
bool jbox_hastextfield(const t_jbox *b);
// The text of a field still waiting to be made, or null.
const char *jbox_waitingtext(const t_jbox *b);

// The box attribute table (jbox_attrs.cpp): one row per box attribute, read
// by registration, the default test and the dictionary writer.
enum class jbox_attrkind { rect4, double2, chr, sym, dbl, rgba, computed };
struct jbox_attrrow {
    const char *name;
    const char *type;
    jbox_attrkind kind;
    long offset;
    long flags;
    long needflag;  // box flag the class must have, 0 for every box
    bool save;
    const char *deflt;  // the "default" attribute-attribute, or null
    method get;
    method set;
};
std::span<const jbox_attrrow> jbox_attrtable();
// Adds the rows the class's box flags ask for to the class.
void jbox_attrs_register(kivclass *c, long flags);
bool jbox_attrrow_inclass(const jbox_attrrow &a, long flags);
// The box's value of a row, as atoms (count 0 when none).
long jbox_attrrow_value(t_jbox *b, const jbox_attrrow &a, atom *out, long most);
// Fonts a box did not choose for itself follow its patcher's defaults; such
// values count as defaults and are not written.
bool jbox_attrrow_inherited(t_jbox *b, const jbox_attrrow &a);

// Registers the ordering, forwarding and description messages of boxes.
void jbox_addmessages(kivclass *c);

// Text boxes (jbox_text.cpp). The size check a proposed rectangle passes
// before it is stored (it may change it); 0.
long jbox_checksize(t_jbox *b, symbol *which, t_rect *r);
// Makes the text take n lines (0: as few as fit) by changing the width.
void jbox_reline(t_jbox *b, symbol *which, long n);
// Fits the width to the text.
void jbox_bfixwidth(t_jbox *b, symbol *which);
// What a font change keeps of a text box: each rectangle's line count and
// the share of its width the text fills (the patching one first, then the
// presentation one while the box is in presentation).
struct jbox_textshape {
    bool measured = false;
    long lines[2] = {0, 0};
    double ratio[2] = {0, 0};
};
// Measures the shape now; unmeasured without a text field or a first layout.
jbox_textshape jbox_measureshape(t_jbox *b);
// Sizes the box so that its text, in its new font, has the measured shape.
void jbox_keepshape(t_jbox *b, const jbox_textshape &shape);
// Keeps the dictionary's fixwidth and line counts for the first layout.
void jbox_keeptextinfo(t_jbox *b, t_dictionary *d);
// The lines the text takes in the rectangle; 0 without text or size.
long jbox_linecount(t_jbox *b, symbol *which);
// The box's first layout in a view (its first paint): the text takes the
// width and lines its dictionary recorded, the kept counts are forgotten,
// and from now on every rectangle passes the size check. A box never shown
// keeps what it was loaded with, so writing it changes nothing.
void jbox_firstlayout(t_jbox *b);
void jbox_addtextmessages(kivclass *c, long flags);

// Values from the patcher's arguments (jbox_frozen.cpp). The text the box
// shows, with "#N" replaced; the unreplaced text is kept in "frozen_text"
// when anything changed (only for boxes that keep their text as atoms).
std::string jbox_frozen_replacetext(t_jbox *b, const char *text);
// Replaces "#N" in the other entries of the box dictionary; the unreplaced
// atoms go to "replaced_args" and freeze the attribute of that name.
void jbox_frozen_replaceentries(t_jbox *b, t_dictionary *d);
// Instance attributes, frozen names and saved attributes of attributes.
void jbox_frozen_fromdictionary(t_jbox *b, t_dictionary *d);
void jbox_frozen_ready(t_jbox *b);
// After the parameters registered at the patcher's first loadbang: the
// saved attributes of attributes count as unchanged as they stand then.
void jbox_frozen_settle(t_jbox *b);
void jbox_frozen_free(t_jbox *b);
// The unreplaced text, or null.
const char *jbox_frozen_text(t_jbox *b);
// 1 when the attribute is frozen on this box (*autofrozen: by arguments).
long jbox_attr_isfrozen(t_jbox *b, symbol *name, long *autofrozen);
long jbox_attr_freezevalue(t_jbox *b, symbol *name, long *count, atom **atoms);
// Writes "instance_attributes" and "frozen_box_attributes".
void jbox_frozen_appendtodictionary(t_jbox *b, t_dictionary *d,
                                    const std::vector<symbol *> &frozen_names);
