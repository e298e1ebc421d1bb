// The colour popup ("colorpopup", "nobox"): made by a colour well with its
// offset and flags, shown under the well's rectangle by "show". Its swatches
// and opacity slider write the well's colour (or, in a fill popup, the
// gradient colour chosen in its fill bar) and send the well "updatecolor",
// whose "colorchange" reaches the well's clients. The well and the popup are
// clients of each other; hiding tells the well's clients "popuphiding",
// freeing tells the popup's clients "free". One popup is open at a time.
// Main thread.

#include "jpatcherlib/styles/ColorPopupComponent.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher_hooks.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

kivclass *g_class = nullptr;
t_colorpopup *g_open = nullptr;  // the popup on screen, or null
long g_serial = 0;               // tells a later popup from a freed one

void well_setcolour(t_colorpopup *x, const char *attr, const t_jrgba &c)
{
    object_attr_setjrgba(x->well, S(attr), &c);
}

t_jrgba well_colour(t_colorpopup *x, const char *attr)
{
    t_jrgba c{0, 0, 0, 1};
    object_attr_getjrgba(x->well, S(attr), &c);
    return c;
}

bool has_fill(const t_colorpopup *x) { return (x->flags & COLORPOPUP_FILL) != 0; }

void refresh(t_colorpopup *x)
{
    if (x->window)
        x->window->refresh();
}

// Writes a colour where the swatches write: the well's colour, or the
// gradient colour of the mode. A solid fill keeps its colour in "color", so
// a fill popup showing one writes that too.
void write_colour(t_colorpopup *x, t_jrgba c)
{
    if (has_fill(x) && x->mode == 2)
        return;
    if (!has_fill(x)) {
        x->color = c;
        well_setcolour(x, "color", c);
    } else {
        if (x->mode == 0) {
            x->color1 = c;
            well_setcolour(x, "color1", c);
        } else {
            x->color2 = c;
            well_setcolour(x, "color2", c);
        }
        if (x->filltype == 0) {
            x->color = c;
            well_setcolour(x, "color", c);
        }
    }
    object_method(x->well, S("updatecolor"), &c);
    refresh(x);
}

void reload(t_colorpopup *x)
{
    x->filltype = x->well->fill.type == 1 ? 1 : 0;
    x->color = well_colour(x, "color");
    if (has_fill(x)) {
        x->color1 = well_colour(x, "color1");
        x->color2 = well_colour(x, "color2");
    }
}

void *colorpopup_alloc(t_colorwell *well, long offset, long flags)
{
    if (!well)
        return nullptr;
    auto *x = (t_colorpopup *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->well = well;
    x->ownerview = nullptr;
    x->offset = offset;
    x->flags = flags;
    x->palette = colorpalette_for(well->colorattrname);
    x->pressed = -1;
    x->mode = 0;
    x->window = nullptr;
    reload(x);
    // Each hears the other: the well the popup's "free", the popup the
    // well's colour changes.
    object_attach_byptr_register(well, x, _sym_nobox);
    object_attach_byptr_register(x, well, _sym_nobox);
    return x;
}

void colorpopup_free(t_colorpopup *x)
{
    if (g_open == x)
        g_open = nullptr;
    object_notify(x->well, S("popuphiding"), nullptr);
    delete x->window;
    x->window = nullptr;
    object_detach_byptr(x, x->well);
}

// Windows need a display and a running application; without them the popup
// is built and works, off the screen.
bool can_show() { return g_jpatcher_hooks.windows_canshow && g_jpatcher_hooks.windows_canshow(); }

void colorpopup_show(t_colorpopup *x, object *, object *ownerview, t_rect *wellrect)
{
    if (g_open && g_open != x) {
        t_colorpopup *other = g_open;
        g_open = nullptr;
        object_free(other);
    }
    x->ownerview = ownerview;
    if (!x->window) {
        x->window = new ColorPopupComponent(x);
        if (can_show()) {
            x->window->setAlwaysOnTop(true);
            x->window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        }
    }
    colorpopup_place((object *)x, wellrect ? *wellrect : t_rect{});
    x->window->setVisible(true);
    if (x->window->isOnDesktop())
        x->window->grabKeyboardFocus();
    g_open = x;
    ++g_serial;
    t_jrgba c;
    if (colorpopup_currentcolour(x, c))
        object_method(x->well, S("picker"), (long)0, &c);
}

long colorpopup_notify(t_colorpopup *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender != x->well)
        return 0;
    if (msg == _sym_attr_modified) {
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (name == S("pickercolor")) {
            write_colour(x, well_colour(x, "pickercolor"));
        } else if (name == _sym_color && x->window) {
            t_jrgba c;
            if (colorpopup_currentcolour(x, c))
                x->window->showOpacity(c);
        }
    } else if (msg == S("colorchanged")) {
        reload(x);
        refresh(x);
    }
    return 0;
}

// The swatch under a point of the swatch area: six columns of 35 pixels,
// five rows of 20.
long swatch_index(long px, long py)
{
    if (px < 0 || py < 0 || px >= 210 || py >= 100)
        return -1;
    return py / 20 * 6 + px / 35;
}

void colorpopup_clickscreen_mousedown(t_colorpopup *x, object *, object *, long, long px, long py)
{
    x->pressed = colorpopup_editing(x) ? -1 : swatch_index(px, py);
}

// A release on another swatch than the pressed one changes nothing.
void colorpopup_clickscreen_mouseup(t_colorpopup *x, object *, object *, long, long px, long py)
{
    const long was = x->pressed;
    x->pressed = -1;
    if (was >= 0 && swatch_index(px, py) == was)
        colorpopup_swatchchosen(x, was);
}

// A click outside the popup, through a click screen that covers its owner;
// nothing of the popup is on the stack then.
void colorpopup_clickinscreen(t_colorpopup *x)
{
    if (g_open == x)
        g_open = nullptr;
    object_free(x);
}

}  // namespace

object *colorpopup_new(t_colorwell *well, long offset, long flags)
{
    colorpopup_initclass();
    return (object *)object_new(_sym_nobox, S("colorpopup"), well, offset, flags);
}

t_rect colorpopup_rect(const t_colorpopup *x, t_rect r)
{
    const double height = ((x->flags & COLORPOPUP_HEADER) ? 161 : 141) + (has_fill(x) ? 26 : 0);
    t_rect out{r.x + r.width / 2 - 105, r.y + r.height + (double)x->offset, 210, height};
    // Never left of the screen the well is on.
    if (const auto *display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
            juce::Point<int>((int)r.x, (int)r.y)))
        out.x = std::max(out.x, (double)display->userArea.getX());
    return out;
}

void colorpopup_place(object *popup, t_rect wellOnScreen)
{
    auto *x = (t_colorpopup *)popup;
    if (!x || !x->window)
        return;
    const t_rect r = colorpopup_rect(x, wellOnScreen);
    x->window->setTopLeftPosition((int)r.x, (int)r.y);
}

bool colorpopup_currentcolour(t_colorpopup *x, t_jrgba &out)
{
    if (!has_fill(x))
        out = well_colour(x, "color");
    else if (x->mode == 2)
        return false;
    else
        out = x->mode == 0 ? x->color1 : x->color2;
    return true;
}

bool colorpopup_editing(const t_colorpopup *x)
{
    return has_fill(x) && x->filltype == 1 && x->mode == 2;
}

// The swatch's colour keeps the current opacity.
void colorpopup_swatchchosen(t_colorpopup *x, long index)
{
    if (!x->palette || index < 0 || index >= 30)
        return;
    t_jrgba c = colorpalette_colour(x->palette, index), current;
    if (colorpopup_currentcolour(x, current))
        c.alpha = current.alpha;
    write_colour(x, c);
    if (x->window)
        x->window->showOpacity(c);
}

void colorpopup_opacitychosen(t_colorpopup *x, long percent)
{
    t_jrgba c;
    if (!colorpopup_currentcolour(x, c))
        return;
    c.alpha = (double)std::clamp(percent, 0L, 100L) * 0.01;
    write_colour(x, c);
    if (x->window)
        x->window->showOpacity(c);
}

// A drag of the slider or of a gradient handle is one step for the well's
// clients.
void colorpopup_gesture(t_colorpopup *x, bool begins)
{
    object_method(x->well, S("colornotify"),
                  S(begins ? "colorwell_begintransaction" : "colorwell_endtransaction"));
}

namespace {

// "updatecolor" with the current colour, or none while the gradient is
// edited (the well then keeps its own).
void update_well(t_colorpopup *x)
{
    t_jrgba c;
    object_method(x->well, S("updatecolor"), colorpopup_currentcolour(x, c) ? &c : nullptr);
}

}  // namespace

// A solid fill has no editor: the swatches come back writing colour 1.
void colorpopup_filltypeflipped(t_colorpopup *x)
{
    x->filltype = x->filltype == 1 ? 0 : 1;
    if (x->filltype == 0 && x->mode == 2)
        x->mode = 0;
    object_attr_setchar(x->well, S("filltype"), (char)x->filltype);
    update_well(x);
    refresh(x);
}

// The gear shows the gradient editor in place of the swatches; the colour
// buttons bring the swatches back for their colour.
void colorpopup_modechosen(t_colorpopup *x, long mode)
{
    x->mode = mode == 1 || mode == 2 ? mode : 0;
    refresh(x);
    if (x->mode == 2)
        return;
    t_jrgba c;
    colorpopup_currentcolour(x, c);
    object_method(x->well, S("picker"), (long)0, &c);
}

void colorpopup_pickerclicked(t_colorpopup *x)
{
    t_jrgba c;
    if (colorpopup_currentcolour(x, c))
        object_method(x->well, S("picker"), (long)1, &c);
}

// The editor's fill, read back as every fill dictionary is read, becomes
// the well's record; the well tells its clients as for any colour.
void colorpopup_gradientchanged(t_colorpopup *x, const t_jfill &edited)
{
    t_jfill f = edited;
    if (t_dictionary *d = dictionary_new()) {
        fill_todictionary(&edited, d);
        fill_fromdictionary(d, &f);
        object_free(d);
    }
    object_method(x->well, _sym_set, &f, (long)1, (long)0);
    update_well(x);
    if (x->window)
        x->window->showGradientText();
}

void colorpopup_palettechosen(t_colorpopup *x, t_colorpalette *p)
{
    if (p)
        x->palette = p;
    refresh(x);
}

void colorpopup_swatchpress(t_colorpopup *x, juce::Point<int> p, bool down)
{
    object_method(x, gensym(down ? "clickscreen_mousedown" : "clickscreen_mouseup"), nullptr,
                  nullptr, 0L, (long)p.x, (long)p.y);
}

void colorpopup_dismiss(t_colorpopup *x)
{
    if (g_open != x)
        return;
    const long serial = g_serial;
    juce::MessageManager::callAsync([x, serial] {
        if (g_open == x && g_serial == serial) {
            g_open = nullptr;
            object_free(x);
        }
    });
}

KIV_EXPORT object *colorpopup_getopen(void) { return (object *)g_open; }

void colorpopup_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("colorpopup", as_method(colorpopup_alloc), as_method(colorpopup_free),
                            sizeof(t_colorpopup), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"show", as_method(colorpopup_show), ATOM_CANT},
        {"notify", as_method(colorpopup_notify), ATOM_CANT},
        {"clickinscreen", as_method(colorpopup_clickinscreen), ATOM_NONE},
        {"clickscreen_mousedown", as_method(colorpopup_clickscreen_mousedown), ATOM_CANT},
        {"clickscreen_mouseup", as_method(colorpopup_clickscreen_mouseup), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
    // The packages' palettes are read when a popup first asks for one.
    colorpalette_initclass();
}
