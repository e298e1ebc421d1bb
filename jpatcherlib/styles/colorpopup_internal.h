// The colour popup ("colorpopup", "nobox") and the colour palettes it shows,
// as the colour well and the popup's component see them. At most one popup
// is open in the program. Main thread.
#pragma once

#include "jpatcherlib/styles/colorwell_internal.h"

#include "kiv/jgraphics.h"
#include "kiv/linklist.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class ColorPopupComponent;

// A palette of swatch colours ("colorpalette", "nobox"), for the colour
// attribute named by its key (none: any), read from a palette file or built
// in. A file gives at most kPaletteMax colours; the rest are dropped.
constexpr long kPaletteMax = 512;
struct t_colorpalette {
    object ob;
    symbol *attrname;  // the key; empty for none
    symbol *label;
    symbol *filename;
    long user;
    long isdefault;
    long count, capacity;
    t_jrgba *colours;  // owned; count of them
};

void colorpalette_initclass(void);
// The colour at an index; white past the last one.
t_jrgba colorpalette_colour(const t_colorpalette *p, long index);
// A palette read from a palette file, not yet registered; null when the
// file does not read as a patcher with boxes.
t_colorpalette *colorpalette_read(const char *filename, short path);
// Forgets every palette and reads the palette files of these folders (path
// ids, as packages_createsubpathlist gives them); "Standard" is made when no
// file gave a default.
void colorpalette_load(t_linklist *folders);
// colorpalette_load over the "palettes" folders of the packages.
void colorpalette_loadpackages(void);
// The palettes sorted by label; the one for a colour attribute (else the
// default one). The first call reads the packages' palettes when nothing
// was loaded yet.
const std::vector<t_colorpalette *> &colorpalette_list(void);
t_colorpalette *colorpalette_for(symbol *attrname);

enum ColorPopupFlags : long {
    COLORPOPUP_HEADER = 1,
    COLORPOPUP_DARK = 2,
    COLORPOPUP_FILL = 8,
};

struct t_colorpopup {
    object ob;
    t_colorwell *well;  // the owner
    object *ownerview;
    long offset;
    long flags;
    t_colorpalette *palette;
    long pressed;   // the swatch pressed, or -1
    long mode;      // gradients: 0 the swatches write colour 1, 1 colour 2; 2 the editor
    long filltype;  // 0 colour, 1 gradient
    t_jrgba color, color1, color2;
    ColorPopupComponent *window;  // owned; null until shown
};

void colorpopup_initclass(void);
object *colorpopup_new(t_colorwell *well, long offset, long flags);
// Moves an open popup under the well's rectangle on the screen.
void colorpopup_place(object *popup, t_rect wellOnScreen);
// The popup's rectangle for a well's rectangle on the screen.
t_rect colorpopup_rect(const t_colorpopup *x, t_rect wellOnScreen);

// What the popup's controls do.
// A press (down) or release on the swatches at a point of the swatch area.
void colorpopup_swatchpress(t_colorpopup *x, juce::Point<int> p, bool down);
void colorpopup_swatchchosen(t_colorpopup *x, long index);
void colorpopup_opacitychosen(t_colorpopup *x, long percent);
// The start and end of a drag of the slider or the gradient editor.
void colorpopup_gesture(t_colorpopup *x, bool begins);
void colorpopup_filltypeflipped(t_colorpopup *x);
void colorpopup_modechosen(t_colorpopup *x, long mode);
void colorpopup_pickerclicked(t_colorpopup *x);
void colorpopup_palettechosen(t_colorpopup *x, t_colorpalette *p);
void colorpopup_gradientchanged(t_colorpopup *x, const t_jfill &edited);
// The current colour (none in mode 2, which has no swatches).
bool colorpopup_currentcolour(t_colorpopup *x, t_jrgba &out);
// A fill popup showing its gradient editor (a gradient, mode 2).
bool colorpopup_editing(const t_colorpopup *x);
// Closes and frees the popup, later: a control may be mid-event.
void colorpopup_dismiss(t_colorpopup *x);
