// How the run-only program frames its boxes and shows their captions: after
// a box's own painting it strokes the border, fills every port in the one
// port colour of the patcher (locked or unlocked) and rings a box that
// belongs to the presentation in salmon; a box's object can ask for one
// caption bubble below it at a time. Installed into the view's run-only
// hooks as the library loads. Main thread.

#include "jpatcherlib/view/patcherview_hooks.h"
#include "runtime/editor/CaptionBubbleComponent.h"

#include "kiv/attribute_access.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"

namespace {

void fill_ports(object *box, object *view, t_jgraphics *g, long outlets, const t_jrgba &c)
{
    const long n = outlets ? jbox_getnumoutlets(box) : jbox_getnuminlets(box);
    for (long i = 0; i < n; i++) {
        t_rect r{};
        double radius = 0;
        if (jbox_ioplacement(box, view, i, &r, &radius, outlets) != 0)
            continue;
        jgraphics_rectangle_rounded(g, r.x, r.y, r.width, r.height, radius, radius);
        jgraphics_set_source_jrgba(g, &c);
        jgraphics_fill(g);
    }
}

void paint_frame(object *box, object *view, t_jgraphics *g, double w, double h, double corner,
                 double b, const t_jrgba *border, long locked, long presentation)
{
    if (!box || !g)
        return;
    if (b > 0 && border && border->alpha > 0) {
        jgraphics_rectangle_rounded(g, b / 2, b / 2, w - b, h - b, corner, corner);
        jgraphics_set_source_jrgba(g, border);
        jgraphics_set_line_width(g, b);
        jgraphics_stroke(g);
    }
    if (presentation)
        return;
    const t_jbox *jb = (const t_jbox *)box;
    if (!locked || jb->b_drawiolocked) {
        t_jrgba c{0.33, 0.33, 0.33, 1};
        double v[4];
        if (object_attr_getdouble_array(
                jb->b_patcher, gensym(locked ? "locked_iocolor" : "unlocked_iocolor"), 4, v) == 4)
            c = {v[0], v[1], v[2], v[3]};
        fill_ports(box, view, g, 0, c);
        fill_ports(box, view, g, 1, c);
    }
    if (!locked && jbox_get_presentation(box)) {
        const t_jrgba salmon{250 / 255.0, 128 / 255.0, 114 / 255.0, 0.25};
        jgraphics_rectangle_rounded(g, 0, 0, w, h, corner, corner);
        jgraphics_set_source_jrgba(g, &salmon);
        jgraphics_set_line_width(g, 5);
        jgraphics_stroke(g);
    }
}

// The one bubble of box captions, with the place and size it was shown at
// so that a repeated request for the same caption leaves it alone. Not an
// owning static: a bubble still up at exit must not outlive the toolkit.
CaptionBubbleComponent *g_boxcaption = nullptr;
juce::Rectangle<int> g_boxcaptionanchor;

void hide_caption()
{
    delete g_boxcaption;
    g_boxcaption = nullptr;
}

void show_caption(object *box, juce::Point<int> topleft)
{
    char text[128];
    t_rect r{};
    if (jbox_getcaptioninfo(box, text, (long)sizeof text, &r) != 0)
        return;
    const juce::Rectangle<int> anchor(topleft.x + (int)r.x, topleft.y + (int)r.y, (int)r.width,
                                      (int)r.height);
    const juce::String shown = juce::String::fromUTF8(text);
    if (g_boxcaption && g_boxcaption->getText() == shown && g_boxcaptionanchor == anchor)
        return;
    hide_caption();
    g_boxcaption = new CaptionBubbleComponent(shown, true, false);
    g_boxcaptionanchor = anchor;
    g_boxcaption->showBelowGlobalRect(anchor);
}

juce::Component *toolbar_caption(const juce::String &text, juce::Rectangle<int> anchor,
                                 bool enabled, bool statusbar)
{
    auto *c = new CaptionBubbleComponent(text, enabled, statusbar);
    c->showBelowGlobalRect(anchor);
    return c;
}

void toolbar_captiontext(juce::Component *c, const juce::String &text)
{
    if (auto *bubble = dynamic_cast<CaptionBubbleComponent *>(c))
        bubble->setText(text);
}

const bool g_hooked = [] {
    g_patcherview_runonly_look_hooks.box_paintframe = paint_frame;
    g_patcherview_runonly_look_hooks.box_showcaption = show_caption;
    g_patcherview_runonly_look_hooks.box_hidecaption = hide_caption;
    g_patcherview_runonly_look_hooks.toolbar_caption = toolbar_caption;
    g_patcherview_runonly_look_hooks.toolbar_captiontext = toolbar_captiontext;
    return true;
}();

}  // namespace
