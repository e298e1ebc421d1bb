// The colour popup ("colorpopup", "nobox") and the colour palettes it shows,
// as the colour well and the popup's component see them. At most one popup
// is open in the program. Main thread.
#pragma once

#include "jpatcherlib/styles/colorwell_internal.h"

#include "kiv/jgraphics.h"

#include <vector>

class ColorPopupComponent;

// A palette of swatch colours, for the colour attribute named by key (none:
// any), read from a palette file or built in.
struct ColorPalette {
    symbol *key = nullptr;
    symbol *label = nullptr;
    symbol *filename = nullptr;
    long user = 0;
    long isdefault = 0;
    std::vector<t_jrgba> colours;
    // White past the last colour.
    t_jrgba colour(long index) const;
};

// The palettes sorted by label; the one for a colour attribute (else the
// default one).
const std::vector<ColorPalette *> &colorpalette_list(void);
ColorPalette *colorpalette_for(symbol *attrname);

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
    ColorPalette *palette;
    long pressed;   // the swatch pressed, or -1
    long mode;      // 0 colour 1, 1 colour 2 (gradients: which one the swatches write)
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
void colorpopup_swatchchosen(t_colorpopup *x, long index);
void colorpopup_opacitychosen(t_colorpopup *x, long percent);
void colorpopup_opacitygesture(t_colorpopup *x, bool begins);
void colorpopup_filltypeflipped(t_colorpopup *x);
void colorpopup_modechosen(t_colorpopup *x, long mode);
void colorpopup_pickerclicked(t_colorpopup *x);
void colorpopup_palettechosen(t_colorpopup *x, ColorPalette *p);
// The current colour (none in mode 2, which has no swatches).
bool colorpopup_currentcolour(t_colorpopup *x, t_jrgba &out);
// Closes and frees the popup, later: a control may be mid-event.
void colorpopup_dismiss(t_colorpopup *x);
