// The format palette as its own files see it: the record of one palette,
// the parts of its layout that are plain arithmetic, and the calls between
// the window half (formatpalette.cpp: targets, controls, refresh, layout),
// the editing half (formatpalette_edit.cpp: what each control changes) and
// the style renamer (renamer.cpp). Main thread only.
#pragma once

#include "kiv/jgraphics.h"
#include "kiv/objectlist.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <string>
#include <vector>

struct t_fpwell {
    object *box;  // the "colorwell" in the palette patcher
    char isfill;  // its attribute holds a fill, not a plain colour
};

struct t_formatpalette {
    object ob;
    object *patcher;  // the palette patcher, owned; its "free" frees the palette
    object *view;     // the palette view the frame shows
    object *targetview, *targetpatcher;
    t_objectlist *targets;  // owned, or null
    // The colour keys: style keys first, then plain attribute names; split
    // is the size of the first group when both groups have keys, else 0.
    std::vector<symbol *> *keys;
    long split;
    std::vector<t_fpwell> *wells;
    // Well geometry, whole pixels: first well's left edge, the right limit
    // of the well area, the spacing and the number of wells shown.
    long wellx, wellright, spacing, visible;
    object *stylelabel, *styleclick;
    object *fontlabel, *fontclick;
    object *sizelabel, *sizeclick;
    object *boldlabel, *italiclabel, *faceclick;
    object *justify[3];
    object *closebutton, *background, *overridebar, *toggle, *divider;
    object *caption;  // owned; hover texts
    object *renamer;  // the open style renamer, or null
    char applyingcolour, welltransaction, dragging, patcherlevel, hasstyles, skipcords;
};

// ---- Arithmetic of the layout (formatpalette.cpp) ----

// The spacing and number of visible wells for `count` keys (one place more
// for the divider when split is non-zero) in `avail` pixels.
void formatpalette_fitwells(long count, long split, long avail, long *spacing, long *visible);
// What ends a menu label: two spaces and a down arrowhead (U+02C5), which
// the shipped fonts draw (neither has the small triangle U+25BE).
inline constexpr const char *kMenuArrow = "  \xCB\x85";
// A menu label: the text, cut with "…" from its end until it and the arrow
// measure at most 112 pixels in the system font at 12, then the arrow.
std::string formatpalette_shorten(const char *text);
// The face after a click on "B" (bold 1) or on "I" (bold 0): setting a bit
// keeps the others, clearing one keeps only the other of the two.
long formatpalette_toggleface(long face, long bold);

// The interface colour of that name, or the fall-back when none is defined.
t_jrgba formatpalette_colour(const char *name, t_jrgba fallback);
// A text as one quoted word of attribute text, and the system font's name
// so quoted.
std::string formatpalette_quoted(const char *text);
std::string formatpalette_systemfont();

// ---- Window half (formatpalette.cpp) ----

object *formatpalette_controller(t_formatpalette *x);
void formatpalette_choosetargets(t_formatpalette *x);
void formatpalette_refreshstyle(t_formatpalette *x);
void formatpalette_refreshfont(t_formatpalette *x, symbol *attr);
void formatpalette_refreshwells(t_formatpalette *x);
// The override state of the attribute (a colour key when colourkey is set)
// sent to the bar; owner is the target to ask for a plain attribute.
void formatpalette_sendoverride(t_formatpalette *x, symbol *key, bool colourkey, object *owner);
bool formatpalette_iskey(t_formatpalette *x, symbol *name);

// ---- Editing half (formatpalette_edit.cpp) ----

// Writes the attribute to every target that has it, in one undoable step
// (or into the open well transaction).
void formatpalette_write(t_formatpalette *x, symbol *attr, bool stylemapped, long count,
                         atom *atoms);
void formatpalette_clickscreen(t_formatpalette *x, object *screen, object *view, long modifiers,
                               double px, double py);
void formatpalette_stylerenamed(t_formatpalette *x, symbol *name);
void formatpalette_colorchange(t_formatpalette *x, object *well);
void formatpalette_welltransaction(t_formatpalette *x, bool begin);
void formatpalette_overridemodified(t_formatpalette *x, symbol *key);
void formatpalette_attrmodified(t_formatpalette *x, object *target, symbol *name);
// The style menu for the first target with a style, as built (ids as in
// the palette's numbering); null without such a target. The caller
// destroys it.
struct _jpopupmenu *formatpalette_stylemenu(t_formatpalette *x, long modifiers);
void formatpalette_stylechoice(t_formatpalette *x, long id);

// ---- Renamer (renamer.cpp) ----

void renamer_initclass(void);
// Registers "formatpalette" (nobox), with the renamer and the "stripey" box
// it shows, and defines its preference; once.
void formatpalette_initclass(void);
// Defines the palette's preference option ("showpatcherstyle") without
// making its classes; once.
void formatpalette_definepreferences(void);
// Opens the renamer under the palette; newstyle says which title it shows.
object *renamer_open(t_formatpalette *palette, symbol *name, bool newstyle);
// The palette goes first: the renamer forgets it.
void renamer_forgetpalette(object *renamer);
