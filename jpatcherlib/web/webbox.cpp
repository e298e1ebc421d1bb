// Shared parts of the web page boxes: see webbox.h.

#include "jpatcherlib/web/webbox.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <juce_events/juce_events.h>

#include <string>

namespace {

class EnginePump : public juce::Timer
{
public:
    // The toolkit calls timers on its message thread, which keeps the engine's loop on that
    // thread.
    void timerCallback() override { WebPage::pump(0); }
};

// One pump serves all pages; null while none runs.
EnginePump *g_pump = nullptr;

}  // namespace

// Repeated calls keep the one timer. Without a message manager nothing is started, and a later
// call can still do it. The interval is 10 ms, so at most about 100 turns a second.
void webbox_keep_pumping()
{
    if (!g_pump && juce::MessageManager::getInstanceWithoutCreating()) {
        g_pump = new EnginePump;
        g_pump->startTimer(10);
    }
}

void webbox_stop_pumping()
{
    // A timer goes only while the toolkit's message loop is there.
    if (juce::MessageManager::getInstanceWithoutCreating())
        delete g_pump;
    // Cleared in either case, so webbox_keep_pumping can start a new pump later.
    g_pump = nullptr;
}

// The fill is inset by one unit on each side: a box of 200 by 100 gets a rectangle of 198 by 98. A
// null or empty title leaves out the second line.
void webbox_placeholder(t_jgraphics *g, const t_rect &r, symbol *url, symbol *title)
{
    const double grey = 0.8666666746139526;
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_set_source_rgba(g, grey, grey, grey, 1);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_font_size(g, 10);
    jgraphics_move_to(g, 4, 14);
    jgraphics_show_text(g, url && *url->name ? url->name : "jweb");
    if (title && *title->name) {
        jgraphics_move_to(g, 4, 26);
        jgraphics_show_text(g, title->name);
    }
}

bool webbox_draw_page(WebPage *page, object *box, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!page || !g || jbox_get_rect_for_view(box, view, &r) != 0)
        return false;
    int w = 0, h = 0, stride = 0;
    const unsigned char *pixels = page->pixels(w, h, stride);
    // The surface is made over the page's pixels, so it is drawn and destroyed before the resize
    // below.
    t_jsurface *s = pixels ? jgraphics_image_surface_create_for_data((unsigned char *)pixels,
                                                                     JGRAPHICS_FORMAT_ARGB32, w, h,
                                                                     stride, nullptr, nullptr)
                           : nullptr;
    if (!s)
        return false;
    jgraphics_image_surface_draw(g, s, t_rect{0, 0, (double)w, (double)h},
                                 t_rect{0, 0, r.width, r.height});
    jgraphics_surface_destroy(s);
    // The page follows the box's size; it is drawn scaled until it has.
    if ((int)r.width != w || (int)r.height != h)
        page->resize((int)r.width, (int)r.height);
    return true;
}

// Scales by page size over box size: with a page still 200 wide in a box now 400 wide, x 100
// becomes 50. Until there are pixels and a non-empty rectangle, the point passes through unscaled,
// which also avoids dividing by zero.
void webbox_page_point(WebPage *page, object *box, object *view, t_pt pt, int &x, int &y)
{
    x = (int)pt.x;
    y = (int)pt.y;
    int w = 0, h = 0, stride = 0;
    t_rect r{};
    if (page && page->pixels(w, h, stride) && jbox_get_rect_for_view(box, view, &r) == 0 &&
        r.width > 0 && r.height > 0) {
        x = (int)(pt.x * w / r.width);
        y = (int)(pt.y * h / r.height);
    }
}

void webbox_patcher_title(object *box, symbol *prefix, symbol *title)
{
    object *patcher = jbox_get_patcher(box);
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    // Without a view neither title is changed, not even the patcher's.
    if (!patcher || !view)
        return;
    std::string text = title ? title->name : "";
    if (prefix && *prefix->name)
        text = std::string(prefix->name) + ": " + text;
    jpatcher_set_title(patcher, gensym(text.c_str()));
    object_attr_setsym(view, _sym_title, gensym(text.c_str()));
}
