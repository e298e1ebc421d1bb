// For the tests, which reach the library through its C functions
// only: steps of user input played on a colour well's swatch or on the open
// colour popup, with what they showed written as text (the steps are listed
// in tests/probes/probes.h).

#include "core/base/textout.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/styles/ColorPopupComponent.h"
#include "jpatcherlib/styles/ColorWellComponent.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "kiv/fileops.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Steps given as text are played on a colour well, an open colour popup or the colour palettes,
// and the result is collected in one string that textout_copy hands to the caller. Each exported
// function compares the step with its patterns in turn and returns -1 for a missing argument or a
// step it does not know. The well is painted by a component made for the single call, while popup
// steps act on the window already open, so their effects last into later steps. Mouse input is
// built here and passed straight to the components' handlers.
juce::MouseEvent event_at(juce::Component &c, juce::Point<int> p)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), {}, {}, {},
                            {}, {}, &c, &c, juce::Time::getCurrentTime(), p.toFloat(),
                            juce::Time::getCurrentTime(), 1, false);
}

// The image starts fully transparent, so a point the component leaves unpainted, or one outside
// the image, reads as 00000000. The text includes alpha, in the order ARGB.
std::string pixel(juce::Component &c, int w, int h, int x, int y)
{
    c.setBounds(0, 0, w, h);
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image.getPixelAt(x, y).toDisplayString(true).toStdString();
}

juce::Point<int> swatch_centre(ColorPopupComponent &w, int i)
{
    return w.swatchBounds(i).getCentre().toInt();
}

// The popup's picture over the window it opened above, placed as they lie
// on the screen.
bool shot(ColorPopupComponent &popup, const char *path)
{
    juce::Component *under = nullptr;
    // One popup height above the popup's centre is half a height above its top edge: with top 300
    // and height 200 the centre is at 400 and the point at 200.
    const auto at = popup.getScreenBounds().getCentre().translated(0, -popup.getHeight());
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *c = desktop.getComponent(i);
            c && c != &popup && c->isVisible() && c->getScreenBounds().contains(at))
            under = c;
    juce::Rectangle<int> area = popup.getScreenBounds();
    if (under)
        area = area.getUnion(under->getScreenBounds());
    // The image covers both windows, and each is drawn at its screen position less the area's
    // corner: with left edges at 100 and 150 they land at 0 and 50. With no window found, the area
    // is the popup alone.
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g(image);
        if (under)
            g.drawImageAt(under->createComponentSnapshot(under->getLocalBounds()),
                          under->getScreenX() - area.getX(), under->getScreenY() - area.getY());
        // Drawn second so that the popup covers the window where they overlap.
        g.drawImageAt(popup.createComponentSnapshot(popup.getLocalBounds()),
                      popup.getScreenX() - area.getX(), popup.getScreenY() - area.getY());
    }
    return probes::write_png(image, path) == 0;
}

// A mouse gesture on the gradient editor: pressed at a handle's centre,
// dragged and released at (x, y).
void editor_drag(GradientEditorComponent &e, int handle, float x, float y)
{
    // The handle's centre is read before the press, since the gesture itself may move the handle.
    const juce::Point<float> from = e.handleCentre(handle), to{x, y};
    e.mouseDown(event_at(e, from.toInt()));
    e.mouseDrag(event_at(e, to.toInt()));
    e.mouseUp(event_at(e, to.toInt()));
}

std::string palette_line(const t_colorpalette *p)
{
    char text[512];
    const t_jrgba c = colorpalette_colour(p, 0);
    // The text buffer bounds the line, so a long label is cut short. The colour's string is a
    // temporary that lives until the snprintf call ends, which is long enough for its raw pointer.
    std::snprintf(text, sizeof text, "%s attrname=%s user=%ld default=%ld count=%ld first=%s",
                  p->label->name, p->attrname->name, p->user, p->isdefault, p->count,
                  jg::colour_from_jrgba(c).toDisplayString(true).toRawUTF8());
    return text;
}

}  // namespace

KIV_EXPORT long colorwell_probe(object *well, const char *step, char *out, long size)
{
    // The class is checked before the cast below, which would accept any object.
    if (!well || !step || object_classname(well) != gensym("colorwell"))
        return -1;
    auto *x = (t_colorwell *)well;
    const std::string s = step;
    std::string shown;
    int w = 0, h = 0, px = 0, py = 0, press = 0;
    ColorWellComponent c(x);
    // All four numbers must be read and the size must be positive. "pixel 0 5 1 1" fails here,
    // matches nothing further down and ends in -1.
    if (std::sscanf(step, "pixel %d %d %d %d", &w, &h, &px, &py) == 4 && w > 0 && h > 0) {
        shown = pixel(c, w, h, px, py);
    } else if (std::sscanf(step, "pressed %d %d %d %d %d", &press, &w, &h, &px, &py) == 5 &&
               w > 0 && h > 0) {
        // The size is set before the press so that the handler sees the final bounds; pixel then
        // sets the same ones again. No release follows, so the picture shows the button still
        // held, pressed at half height: y 9 for a height of 18.
        c.setBounds(0, 0, w, h);
        c.mouseDown(event_at(c, {press, h / 2}));
        shown = pixel(c, w, h, px, py);
    } else if (s == "drag") {
        shown = colorwell_dragdescription(x);
    } else {
        return -1;
    }
    return textout_copy(shown, out, size);
}

KIV_EXPORT long colorpopup_probe(object *popup, const char *step, char *out, long size)
{
    if (!popup || !step || object_classname(popup) != gensym("colorpopup"))
        return -1;
    auto *x = (t_colorpopup *)popup;
    ColorPopupComponent *w = x->window;
    // Without a window the popup is not on show, and no step can be played.
    if (!w)
        return -1;
    const std::string s = step;
    std::string shown;
    int i = 0, j = 0;
    if (s == "describe") {
        const auto r = w->getScreenBounds();
        char text[256];
        std::snprintf(text, sizeof text, "%s flags=%ld mode=%ld filltype=%ld %d %d %d %d",
                      x->palette ? x->palette->label->name : "", x->flags, x->mode, x->filltype,
                      r.getX(), r.getY(), r.getWidth(), r.getHeight());
        shown = text;
    } else if (std::sscanf(step, "swatch %d", &i) == 1) {
        w->mouseDown(event_at(*w, swatch_centre(*w, i)));
        w->mouseUp(event_at(*w, swatch_centre(*w, i)));
    } else if (std::sscanf(step, "drag %d %d", &i, &j) == 2) {
        w->mouseDown(event_at(*w, swatch_centre(*w, i)));
        w->mouseUp(event_at(*w, swatch_centre(*w, j)));
    } else if (std::sscanf(step, "opacity %d", &i) == 1) {
        juce::Slider &slider = w->getOpacitySlider();
        // The callbacks may be unset, and calling an empty std::function throws. The synchronous
        // notification makes the change arrive between drag start and drag end.
        if (slider.onDragStart)
            slider.onDragStart();
        slider.setValue(i, juce::sendNotificationSync);
        if (slider.onDragEnd)
            slider.onDragEnd();
    } else if (s == "filltype") {
        const auto p = w->fillTypeArea().getCentre();
        w->mouseDown(event_at(*w, p));
        w->mouseUp(event_at(*w, p));
    } else if (std::sscanf(step, "mode %d", &i) == 1) {
        // Any number other than 1 presses button 0.
        const auto p = w->colourButton(i == 1 ? 1 : 0).getCentre();
        w->mouseDown(event_at(*w, p));
        w->mouseUp(event_at(*w, p));
    } else if (std::sscanf(step, "at %d %d", &i, &j) == 2) {
        shown = std::to_string(w->swatchAt({i, j}));
    } else if (s == "gear") {
        const auto p = w->gearButton().getCentre();
        w->mouseDown(event_at(*w, p));
        w->mouseUp(event_at(*w, p));
    } else if (s == "editor") {
        GradientEditorComponent &e = w->getGradientEditor();
        shown = (juce::String(e.isVisible() ? "shown " : "hidden ") + w->getAngleText() + " | " +
                 w->getBlendText())
                    .toStdString();
        for (int h = 0; h < 3; ++h) {
            const auto c = e.handleCentre(h);
            shown += " " + std::to_string((int)std::lround(c.x)) + "," +
                     std::to_string((int)std::lround(c.y));
        }
    } else if (float fx = 0, fy = 0; std::sscanf(step, "editor drag %d %f %f", &i, &fx, &fy) == 3) {
        editor_drag(w->getGradientEditor(), i, fx, fy);
    } else if (std::sscanf(step, "editor pixel %d %d", &i, &j) == 2) {
        GradientEditorComponent &e = w->getGradientEditor();
        // Painted at the editor's present size, unlike the well, which is given a size by the
        // step.
        juce::Image image(juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        juce::Graphics g(image);
        e.paintEntireComponent(g, false);
        shown = image.getPixelAt(i, j).toDisplayString(true).toStdString();
    } else if (s.rfind("shot ", 0) == 0) {
        if (!shot(*w, s.c_str() + 5))
            return -1;
    } else {
        return -1;
    }
    return textout_copy(shown, out, size);
}

KIV_EXPORT long colorpalette_probe(const char *step, char *out, long size)
{
    if (!step)
        return -1;
    const std::string s = step;
    std::string shown;
    if (s == "load" || s.rfind("load ", 0) == 0) {
        t_linklist *folders = linklist_new();
        linklist_flags(folders, 1);
        short id = 0;
        // The length test comes first because a bare "load" has no character at offset 5 to point
        // to. If the folder is not found, the list stays empty and is still passed on.
        if (s.size() > 5 && path_fromnativefolder(s.c_str() + 5, &id) == 0 && id)
            linklist_append(folders, (void *)(intptr_t)id);
        // The entries are folder numbers stored as pointer values, so they must not be followed as
        // addresses.
        colorpalette_load(folders);
        object_free(folders);
    } else if (s == "packages") {
        colorpalette_loadpackages();
    } else if (s == "list") {
        for (const t_colorpalette *p : colorpalette_list())
            shown += palette_line(p) + "\n";
    } else if (s.rfind("for ", 0) == 0) {
        shown = palette_line(colorpalette_for(gensym(s.c_str() + 4)));
    } else if (long index = 0; std::sscanf(step, "nth %ld", &index) == 1) {
        // Through the palette's own messages, as other code asks it.
        object *p = (object *)colorpalette_for(nullptr);
        // Both results start at zero, so a message that writes nothing shows as 0 and 00000000.
        long count = 0;
        t_jrgba c{};
        object_method(p, gensym("numcolors"), &count);
        object_method(p, gensym("getnthcolor"), index, &c);
        shown = std::to_string(count) + " " +
                jg::colour_from_jrgba(c).toDisplayString(true).toStdString();
    } else if (s.rfind("read ", 0) == 0) {
        char name[KIV_PATH_MAX] = "";
        short folder = 0;
        if (path_frompathname(s.c_str() + 5, &folder, name) != 0)
            return -1;
        t_colorpalette *p = colorpalette_read(name, folder);
        if (!p)
            return -1;
        shown = palette_line(p);
        for (long i = 0; i < p->count; ++i)
            shown += " " + jg::colour_from_jrgba(p->colours[i]).toDisplayString(true).toStdString();
        // The palette was read for this step alone, so it is freed once its colours have been
        // written out.
        object_free(p);
    } else {
        return -1;
    }
    return textout_copy(shown, out, size);
}
