// The run-only program's ring menu beside a box. Its geometry rules (the
// segment under a point, the popup's place, the item ids) are shared with
// the tests in circlemenu_rules.cpp; this is the component, its two desktop
// windows and the popups.

#include "runtime/editor/CircleMenuRing.h"

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"
#include "jpatcherlib/view/interface_hooks.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jcommand.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "core/internal/callcast.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Draws a ring of six segments beside a box and opens the menu of the segment under the pointer.
// Mouse events and a timer both report the pointer to pointerMoved(), which picks the segment and
// has segmentAction() show its caption or run its popup. The popup call blocks, so meanwhile the
// timer reaches track() through an owner object; a move to another segment closes the menu and
// sets reopen, and a later pointer report opens the new one. The chosen item goes to
// popupAction(), which sends the command's message to its target.
constexpr double kPi = juce::MathConstants<double>::pi;
// An item id that item_highlighted passes over.
constexpr long kUntrackedItem = 0x4734a34f;

// "circletrack_dui_owner": what each of the ring's desktop windows asks.
// Mode 0 paints the caption; mode 1 paints nothing and drives tracking.
struct TrackOwner {
    object ob;
    // Cleared by the ring's destructor before the owner is freed; paint and track both test it.
    CircleMenuRing *ring;
    long mode;
};

void trackowner_paint(TrackOwner *x, t_jdesktopui *dui)
{
    if (x->mode != 0 || !x->ring)
        return;
    t_rect r{};
    jdesktopui_getrect(dui, &r);
    if (t_jgraphics *g = jdesktopui_get_jgraphics(dui))
        x->ring->paintCaption(g, r.width, r.height);
}

void trackowner_track(TrackOwner *x)
{
    if (x->ring)
        x->ring->track();
}

kivclass *trackowner_class()
{
    // Built and registered on the first call; later calls return the same class.
    static kivclass *c = [] {
        kivclass *k =
            class_new("circletrack_dui_owner", nullptr, nullptr, sizeof(TrackOwner), nullptr, 0);
        class_addmethod(k, as_method(trackowner_paint), "paint", ATOM_CANT, 0);
        class_addmethod(k, as_method(trackowner_track), "track", 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

object *new_trackowner(CircleMenuRing *ring, long mode)
{
    auto *x = (TrackOwner *)object_alloc(trackowner_class());
    if (x) {
        x->ring = ring;
        x->mode = mode;
    }
    return (object *)x;
}

// One bar per name and definition: rings come and go with every pointer
// move, and the interface's bars live as long as the process.
t_jmenubar *bar_named(symbol *name)
{
    t_dictionary *d = jmenu_interface_getdictionary();
    object *menubar = nullptr;
    if (!d || !name || dictionary_getdictionary(d, _sym_menubar, &menubar) != 0 || !menubar)
        return nullptr;
    // The definition is part of the key, so a different menubar object gets its own bar. Null
    // results are stored too, and a name without menus is not built again for the same definition.
    static std::map<std::pair<object *, symbol *>, t_jmenubar *> bars;
    auto key = std::make_pair(menubar, name);
    auto it = bars.find(key);
    if (it != bars.end())
        return it->second;
    static long made = 0;
    // Gives each bar built here a name of its own, such as circlemenu_bar_1 and then
    // circlemenu_bar_2.
    const std::string unique = "circlemenu_bar_" + std::to_string(++made);
    t_jmenubar *bar = jmenubar_fromdictionary((t_dictionary *)menubar, S(unique.c_str()), name);
    if (bar && jmenubar_getmenucount(bar) == 0)
        bar = nullptr;
    bars[key] = bar;
    return bar;
}

// The definition marks a place without a menu with the menu "emptymenu".
bool is_empty_menu(t_jmenu *m) { return !m || m == jmenu_lookup(S("emptymenu")); }

// The caller owns the font and must destroy it, as captionWidth() and paintCaption() do.
t_jfont *caption_font() { return jfont_create("Arial", 0, 1, 12.5); }

t_jrgba rgba_of(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// A plain command item highlighted in an open menu shows its hover help.
void item_highlighted(void *, const char *text, long id, long, long, long, void *)
{
    // Bit 0x40000000 marks an enumerated item, whose id carries an index beside the command's id
    // and so is no plain command id to look up.
    if (!text || !*text || id == 0 || id == kUntrackedItem || (id & 0x40000000))
        return;
    jmenu_showcmdclue(id);
}

}  // namespace

// Chooses the bar from two facts: whether there are files to offer and whether the object's class
// has prototypes. The files question goes to the object's drag target if it names one. A target
// with a getfilesquery method counts as having files without being asked; otherwise its drag
// inquiry must yield a list that is not empty. A null object gives 0 for both.
KIV_EXPORT const char *jbox_wonderwheel_barname(object *o)
{
    long files = 0, prototypes = 0;
    static symbol *const dragtarget = _sym_dragtarget;
    object *target = o && zgetfn(o, dragtarget) ? (object *)object_method(o, dragtarget) : o;
    if (target && zgetfn(target, S("getfilesquery"))) {
        files = 1;
    } else if (target) {
        void *list = nullptr;
        jdrag_inquire(target, &list);
        if (list) {
            files = linklist_getsize((t_linklist *)list) > 0;
            jdrag_freeinquirylist(list);
        }
    }
    if (o)
        prototypes = prototype_count(object_classname(o)) > 0;
    return circlemenu_barname(files, prototypes);
}

// Wraps any index into 0 to 5, negative ones included: -1 gives 5 and 7 gives 1.
juce::Colour CircleMenuRing::segmentColour(int i)
{
    static const juce::Colour colours[6] = {
        juce::Colour::fromFloatRGBA(213 / 255.f, 230 / 255.f, 78 / 255.f, 1),
        juce::Colour::fromFloatRGBA(106 / 255.f, 209 / 255.f, 1, 1),
        juce::Colour::fromFloatRGBA(213 / 255.f, 230 / 255.f, 78 / 255.f, 1),
        juce::Colour::fromFloatRGBA(185 / 255.f, 165 / 255.f, 248 / 255.f, 1),
        juce::Colour::fromFloatRGBA(0.87f, 0.87f, 0.87f, 1),
        juce::Colour::fromFloatRGBA(1, 146 / 255.f, 46 / 255.f, 1),
    };
    return colours[((i % 6) + 6) % 6];
}

// Returns the side in canvas units. Dividing by the zoom keeps the ring's size on screen constant:
// a diameter of 98 at zoom 2 gives 50 units, which is 100 pixels. A zoom of zero or less counts as
// 1.
double CircleMenuRing::sideFor(bool big, double zoom)
{
    double diameter = 0, thickness = 0;
    circlemenu_size(big, &diameter, &thickness);
    return (diameter + 2) / (zoom > 0 ? zoom : 1.0);
}

CircleMenuRing::CircleMenuRing(BoxComponent &b, PatcherComponent &o, symbol *barName)
    : ZoomableComponent(b.getZoomController()), box(b), owner(o), bar(bar_named(barName))
{
    double diameter = 0;
    // The thickness read here stays with the ring for its life, and getBoundsCanvasRelative()
    // tells the big ring from the small one by it.
    circlemenu_size(preferences_getlong("bigwheel"), &diameter, &thickness);
    setMouseClickGrabsKeyboardFocus(false);
    captionOwner = new_trackowner(this, 0);
    trackOwner = new_trackowner(this, 1);
    const t_rect start = {100, 100, 100, 100};
    caption = jdesktopui_new(captionOwner, 0, start);
    tracker = jdesktopui_new(trackOwner, 0, start);
    box.addComponentListener(this);
}

// The order matters. The timer stops first, so no tick reaches a ring half torn down, and open
// menus are closed if segmentAction() is still waiting in one. The desktop windows go before the
// owner objects they call, and each owner loses its ring pointer before it is freed.
CircleMenuRing::~CircleMenuRing()
{
    stopTimer();
    box.removeComponentListener(this);
    if (busy)
        jpopupmenu_closeall();
    jdesktopui_destroy(caption);
    jdesktopui_destroy(tracker);
    for (object *x : {captionOwner, trackOwner}) {
        if (x)
            ((TrackOwner *)x)->ring = nullptr;
        object_free(x);
    }
}

void CircleMenuRing::getBoundsCanvasRelative(double &x, double &y, double &width, double &height)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    box.getBoundsCanvasRelative(bx, by, bw, bh);
    const double side = sideFor(thickness > 8, getZoomController().getZoomFactor());
    // The right edge lies one and a half margins inside the box's left edge, so the ring overlaps
    // the box a little. With bx 100, a margin of 4 and a side of 50, x is 56 and the ring ends at
    // 106.
    x = bx + 1.5 * BoxComponent::getMargin() - side;
    y = by + bh / 2 - side / 2;
    width = height = side;
}

void CircleMenuRing::resized()
{
    const juce::Rectangle<int> r = getLocalBounds();
    // The outlines depend on nothing but size and the fixed thickness, so they are kept until the
    // bounds change.
    if (r == outlinesFor)
        return;
    outlinesFor = r;
    const float w = (float)r.getWidth(), h = (float)r.getHeight(), t = (float)thickness;
    for (int i = 0; i < 6; i++) {
        outlines[(size_t)i].clear();
        // Angles run clockwise from the top, 60 degrees a segment: segment 1 covers 60 to 120. The
        // radius is that of the band's middle line, as paint() strokes the arc with the ring's
        // thickness.
        outlines[(size_t)i].addCentredArc(w / 2, h / 2, w / 2 - t / 2, h / 2 - t / 2, 0.0f,
                                          (float)(i * kPi / 3), (float)((i + 1) * kPi / 3), true);
    }
}

void CircleMenuRing::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    // While a menu is up the ring stays drawn even if the pointer has left it.
    if (!hover && busy == 0)
        return;
    const float w = (float)getWidth(), h = (float)getHeight(), t = (float)thickness;
    const float p = (float)((long)(t / 2) | 2);
    g.setColour(juce::Colour::fromRGBA(128, 128, 128, 153));
    g.drawEllipse(p, p, w - 4 - t, h - 4 - t, t);
    if (current >= 0) {
        g.setColour(segmentColour(current));
        g.strokePath(outlines[(size_t)current], juce::PathStrokeType(t + 2));
    }
    // The dividers bounding the current segment reach the component's edge.
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    const float cx = w / 2, cy = h / 2;
    for (int i = 0; i < 6; i++) {
        const double a = i * kPi / 3;
        // Divider i opens segment i, so segment 5 lies between dividers 5 and 0, hence the
        // remainder.
        const bool bounding = current >= 0 && (i == current || i == (current + 1) % 6);
        const float ox = bounding ? w / 2 : (w - 4) / 2, oy = bounding ? h / 2 : (h - 4) / 2;
        const float ix = (w - 4 - 2 * t) / 2, iy = (h - 4 - 2 * t) / 2;
        // Sine for x and minus cosine for y measure the angle clockwise from the top, matching the
        // arcs of resized().
        const float s = (float)std::sin(a), c = (float)std::cos(a);
        g.drawLine(cx + ox * s, cy - oy * c, cx + ix * s, cy - iy * c, 1.0f);
    }
}

t_jmenu *CircleMenuRing::currentMenu() const
{
    return current >= 0 ? jmenubar_getmenu(bar, current) : nullptr;
}

// The 8 added to the text width is the 4 pixels that paintCaption() leaves on either side. Without
// a menu the width is a plain 100.
double CircleMenuRing::captionWidth() const
{
    t_jmenu *m = currentMenu();
    if (!bar || !m)
        return 100;
    symbol *title = jmenu_gettitle(m);
    double w = 0, h = 0;
    t_jfont *f = caption_font();
    jfont_text_measure(f, title ? title->name : "", &w, &h);
    jfont_destroy(f);
    return w + 8;
}

void CircleMenuRing::paintCaption(t_jgraphics *g, double width, double height)
{
    t_jmenu *m = currentMenu();
    // An empty menu paints nothing, so no label is seen although segmentAction() has made the
    // window visible.
    if (!m || is_empty_menu(m))
        return;
    jgraphics_rectangle_rounded(g, 0, 0, width, height, 8, 8);
    jgraphics_set_source_rgba(g, 0.4, 0.4, 0.4, 1);
    jgraphics_fill(g);
    symbol *title = jmenu_gettitle(m);
    t_jfont *f = caption_font();
    t_jtextlayout *tl = jtextlayout_create();
    jtextlayout_set(tl, title ? title->name : "", f, 4, 0, width - 8, height,
                    JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED,
                    JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    t_jrgba colour = rgba_of(segmentColour(current));
    jtextlayout_settextcolor(tl, &colour);
    jtextlayout_draw(tl, g);
    jtextlayout_destroy(tl);
    jfont_destroy(f);
}

// The position is converted from canvas to screen, while the size is the component's own, already
// in pixels.
juce::Rectangle<int> CircleMenuRing::ringOnScreen()
{
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    int sx = 0, sy = 0;
    owner.canvasToScreen(x, y, sx, sy);
    return {sx, sy, getWidth(), getHeight()};
}

void CircleMenuRing::hideCaption() { jdesktopui_setvisible(caption, 0); }

void CircleMenuRing::setCurrent(int segment)
{
    if (segment == current)
        return;
    current = segment;
    repaint();
}

void CircleMenuRing::pointerMoved(juce::Point<int> p, bool buttonDown)
{
    const int segment = (int)circlemenu_segment(p.x, p.y, getWidth(), getHeight());
    const int dx = p.x - getWidth() / 2, dy = p.y - getHeight() / 2;
    // Within 2 pixels of the centre the segment is left alone, because there a tiny movement
    // swings the angle right round.
    const bool nearCentre = dx * dx + dy * dy <= 4;
    if (segment != current && !nearCentre) {
        setCurrent(segment);
        segmentAction(buttonDown || reopen);
        repaint();
    } else if (reopen && busy == 0) {
        // The menu closed for a change of segment has returned by now, so the current segment's
        // menu opens without another click.
        segmentAction(true);
        repaint();
    }
}

void CircleMenuRing::segmentAction(bool open)
{
    // With a menu up, the first call closes it and notes that another is wanted; further calls do
    // nothing until the blocked popup call below has returned and busy is back to 0.
    if (busy) {
        if (!reopen) {
            jpopupmenu_closeall();
            reopen = true;
        }
        return;
    }
    const juce::Rectangle<int> ring = ringOnScreen();
    if (!open) {
        const double w = captionWidth();
        // Centred 3 pixels below the ring: a ring at x 100, 60 wide, with a caption of 80 puts the
        // caption at 90.
        const t_rect r = {ring.getX() + ring.getWidth() / 2.0 - w / 2, ring.getBottom() + 3.0, w,
                          18};
        jdesktopui_setrect(caption, r);
        jdesktopui_setvisible(caption, 1);
        jdesktopui_redraw(caption);
        return;
    }
    hideCaption();
    t_jpopupmenu *popup = makePopup();
    if (!popup)
        return;
    long pw = 0, ph = 0;
    jpopupmenu_getsize(popup, &pw, &ph);
    const t_rect r = {(double)ring.getX(), (double)ring.getY(), (double)ring.getWidth(),
                      (double)ring.getHeight()};
    const auto *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(ring.getCentre());
    const juce::Rectangle<int> area = display ? display->totalArea : ring;
    const t_rect d = {(double)area.getX(), (double)area.getY(), (double)area.getWidth(),
                      (double)area.getHeight()};
    double px = 0, py = 0, wx = 0, wy = 0;
    long w = 0;
    circlemenu_popupposition(current, &r, (double)pw, (double)ph, &d, &px, &py, &w, &wx, &wy);
    // When a pointer jump is wanted it is only recorded here. The popup call below blocks, so
    // track() makes the jump on a timer tick.
    if (w) {
        warp = true;
        warpTo = {(int)wx, (int)wy};
    }
    // The ring can be deleted while the popup call or a command runs, so members are not touched
    // after either until this pointer has been tested.
    juce::Component::SafePointer<CircleMenuRing> self(this);
    startTimer(50);
    busy++;
    // Cleared before the popup starts, since a tick during the popup may set it again.
    reopen = false;
    jpopupmenu_setitemcallback(item_highlighted, nullptr);
    const long chosen = jpopupmenu_popup(popup, {px, py}, 0);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    if (!self) {
        // The ring went while its menu was up (its box was freed).
        jpopupmenu_destroy(popup);
        return;
    }
    stopTimer();
    busy--;
    // Zero means the menu closed without a choice. The command runs with busy already lowered and
    // the popup still alive.
    if (chosen)
        popupAction(chosen);
    jpopupmenu_destroy(popup);
    if (!self)
        return;
    extra = nullptr;  // the view's own, lent for this menu
    if (!contains(getMouseXYRelative())) {
        hover = false;
        repaint();
    }
}

// Returns null when the segment has nothing to offer; otherwise the caller owns the popup and
// destroys it.
t_jpopupmenu *CircleMenuRing::makePopup()
{
    t_jmenu *menu = currentMenu();
    if (!bar || !menu || is_empty_menu(menu))
        return nullptr;
    object *view = owner.getView();
    object *o = jbox_get_object(box.getObject());
    t_jpopupmenu *popup = jpopupmenu_create();
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
    t_jrgba header = rgba_of(segmentColour(current));
    jpopupmenu_setheadercolor(popup, &header);
    symbol *title = jmenu_gettitle(menu);
    jpopupmenu_addheader(popup, title ? title->name : "");
    // Stored ahead of the loop, so it is in place when the enable checks and enumeration messages
    // reach the view.
    object_obex_storeflags(view, _sym_menu, o, 1);
    long added = 0;
    const long n = jmenu_getitemcount(menu);
    for (long row = 1; row <= n; row++) {
        t_jmenuitem *item = jmenu_getitem(menu, row);
        if (jmenuitem_getkind(item) == JMENUITEM_SEPARATOR) {
            jpopupmenu_addseperator(popup);
            continue;
        }
        t_jcommand *command = jmenuitem_getcommand(item);
        if (!command) {
            post("item without a command index %ld", row - 1);
            continue;
        }
        const long id = jmenuitem_getid(item);
        symbol *enummsg = viewif::command_getenummsg(command);
        symbol *label = jcommand_getlabel(command);
        if (!enummsg || !*enummsg->name) {
            // Emptied before the enable check, during which the view may leave a name for the item
            // here. Otherwise the name of an earlier item would carry over; with none left, the
            // command's label is used.
            object_obex_store(view, _sym_getname, nullptr);
            const long enabled = jcommand_getenable(command, view);
            object *named = nullptr;
            object_obex_lookup(view, _sym_getname, &named);
            const char *text = named ? ((symbol *)named)->name : label ? label->name : "";
            // Headers do not raise the count, so a menu of nothing but headers and separators ends
            // as no popup.
            if (jcommand_getflags(command) & JCOMMAND_FLAG_HEADER) {
                jpopupmenu_addheader(popup, text);
            } else {
                jpopupmenu_additem(popup, (int)id, text, nullptr, jmenuitem_getcheck(item) ? 1 : 0,
                                   enabled == 0 ? 1 : 0, nullptr);
                added++;
            }
            continue;
        }
        long count = 0, keep = 0;
        symbol **names = nullptr;
        t_jsurface **images = nullptr;
        object *data = nullptr;
        // A view without this method leaves the count at 0 and the names null, and the command
        // adds no items.
        if (zgetfn(view, enummsg))
            object_method(view, enummsg, enummsg, o, &count, &names, &images, &data, &keep);
        for (long i = 0; names && i < count; i++) {
            const char *name = names[i] ? names[i]->name : "";
            if (std::strcmp(name, "-") == 0) {
                jpopupmenu_addseperator(popup);
                continue;
            }
            const bool ticked = name[0] == '!';
            // A leading '!' becomes a tick and is not shown. Separators use up an index too: for
            // "a", "-", "!b" the item b has index 2, its place in the view's own list.
            jpopupmenu_additem(popup, (int)circlemenu_enumid(i, id), ticked ? name + 1 : name,
                               nullptr, ticked ? 1 : 0, 0, images ? images[i] : nullptr);
            added++;
        }
        // Unless the view asked to keep them, the two arrays are freed here, after their last use.
        if (!keep) {
            sysmem_freeptr(names);
            sysmem_freeptr(images);
        }
        // Held for popupAction(), which passes it on; if several commands supply data, the last
        // one wins.
        if (data)
            extra = data;
    }
    if (added == 0) {
        jpopupmenu_destroy(popup);
        return nullptr;
    }
    return popup;
}

void CircleMenuRing::popupAction(long result)
{
    long id = 0, index = 0;
    circlemenu_decodeid(result, &id, &index);
    t_jmenu *menu = currentMenu();
    t_jmenuitem *found = nullptr;
    const long n = jmenu_getitemcount(menu);
    for (long row = 1; row <= n && !found; row++) {
        t_jmenuitem *item = jmenu_getitem(menu, row);
        // The decoded id is compared with the low 16 bits of each item's id, so item 0x12345
        // answers to 0x2345. Enumerated items lead back to the one command that listed them, and
        // the index tells them apart.
        if (jmenuitem_getkind(item) == JMENUITEM_COMMAND && (jmenuitem_getid(item) & 0xffff) == id)
            found = item;
    }
    t_jcommand *command = found ? jmenuitem_getcommand(found) : nullptr;
    if (!command) {
        post("no menu item found %ld %ld", id, index);
        return;
    }
    symbol *message = jcommand_getmessage(command);
    const long commandFlags = jcommand_getflags(command);
    if (jcommand_gettarget(command) == _sym_kiv) {
        object *kiv = _sym_kiv->thing;
        if (commandFlags & JCOMMAND_FLAG_TOGGLE) {
            // The new state is the opposite of the tick: a ticked item is cleared and the message
            // carries 0.
            const long state = !jmenuitem_getcheck(found);
            jmenuitem_check(found, state);
            if (kiv && message)
                object_method(kiv, message, (void *)(intptr_t)state);
        }
        if (kiv && !(commandFlags & JCOMMAND_FLAG_NOOPTIONSDIRTY))
            object_method(kiv, _sym_optionsdirty);
        return;
    }
    if (!message)
        return;
    // The item's own text: enumerated items are not in the definition.
    symbol *text = (result & 0x40000000) ? _sym_nothing : jmenuitem_gettext(found);
    if (!(result & 0x40000000) && (!text || text == _sym_nothing))
        text = jcommand_getlabel(command);
    atom a[4], rv;
    // The view's method receives the index, the text, the box's object and the data kept by
    // makePopup(). An enumerated choice carries _sym_nothing as its text, so the index identifies
    // it.
    atom_setlong(a, index);
    atom_setsym(a + 1, text ? text : _sym_nothing);
    atom_setobj(a + 2, jbox_get_object(box.getObject()));
    atom_setobj(a + 3, extra);
    object_method_typed(owner.getView(), message, 4, a, &rv);
}

void CircleMenuRing::track()
{
    auto &desktop = juce::Desktop::getInstance();
    const juce::Point<int> mouse = desktop.getMousePosition();
    juce::Component *under = desktop.findComponentAt(mouse);
    if (under == this) {
        double cx = 0, cy = 0;
        owner.screenToCanvas(mouse.x, mouse.y, cx, cy);
        if (!inside) {
            inside = hover = true;
            repaint();
        }
        double x = 0, y = 0, w = 0, h = 0;
        getBoundsCanvasRelative(x, y, w, h);
        const double zoom = getZoomController().getZoomFactor();
        // The offset from the ring's corner in canvas units times the zoom gives component pixels:
        // 12 units at zoom 2 are 24 pixels.
        pointerMoved({(int)((cx - x) * zoom), (int)((cy - y) * zoom)},
                     juce::ModifierKeys::currentModifiers.isLeftButtonDown());
        // Done once, after the segment for the old position has been handled; the next tick reads
        // the new position.
        if (warp) {
            desktop.setMousePosition(warpTo);
            warp = false;
        }
    } else if (inside) {
        leave();
    }
}

void CircleMenuRing::timerCallback()
{
    // The message goes to the caption's owner, whose track method does not look at the mode.
    if (captionOwner)
        object_method(captionOwner, S("track"));
}

void CircleMenuRing::leave()
{
    inside = false;
    // An open menu still needs its segment, so current and reopen are kept; segmentAction() clears
    // hover itself once the menu has closed.
    if (busy)
        return;
    hideCaption();
    hover = false;
    current = -1;
    reopen = false;
    repaint();
}

void CircleMenuRing::mouseEnter(const juce::MouseEvent &)
{
    inside = hover = true;
    repaint();
}

void CircleMenuRing::mouseExit(const juce::MouseEvent &) { leave(); }

void CircleMenuRing::mouseMove(const juce::MouseEvent &e)
{
    // Hover may have been cleared after a menu closed, with no new mouseEnter to set it again.
    if (!hover) {
        inside = hover = true;
        repaint();
    }
    pointerMoved(e.getPosition(), false);
}

void CircleMenuRing::mouseDrag(const juce::MouseEvent &e)
{
    // Drags are still reported here after the pointer has left the ring, and those are ignored.
    if (contains(e.getPosition()))
        pointerMoved(e.getPosition(), true);
}

void CircleMenuRing::mouseDown(const juce::MouseEvent &e)
{
    const int segment =
        (int)circlemenu_segment(e.getPosition().x, e.getPosition().y, getWidth(), getHeight());
    owner.setSelectedBoxes({box.getObject()});
    // Set before the menu is opened, because makePopup() builds it from the current segment.
    setCurrent(segment);
    if (busy == 0)
        segmentAction(true);
}

void CircleMenuRing::mouseUp(const juce::MouseEvent &e)
{
    if (busy == 0 && !contains(e.getPosition())) {
        hover = false;
        repaint();
    }
}

namespace {

// The patcher view makes its ring through these, filled as the library
// loads.
const bool registered = [] {
    PatcherComponent::runOnlyMenu.make = [](BoxComponent &b,
                                            PatcherComponent &pc) -> juce::Component * {
        return new CircleMenuRing(b, pc,
                                  S(jbox_wonderwheel_barname(jbox_get_object(b.getObject()))));
    };
    PatcherComponent::runOnlyMenu.isPointOver = [](BoxComponent &b, juce::Point<int> p) {
        double cx = 0, cy = 0;
        b.getZoomController().componentPositionToCanvas(b, p.x, p.y, cx, cy);
        double x = 0, y = 0, w = 0, h = 0;
        b.getBoundsCanvasRelative(x, y, w, h);
        const double m = BoxComponent::getMargin();
        // The margin is taken off each side: a box at 100, 60 wide, with a margin of 4 is tested
        // as 104 with width 52.
        const t_rect r = {x + m, y + m, w - 2 * m, h - 2 * m};
        return circlemenu_overbutton(&r, cx, cy) != 0;
    };
    PatcherComponent::runOnlyMenu.canDelete = [](juce::Component *c) {
        auto *ring = dynamic_cast<CircleMenuRing *>(c);
        // A component that is not a ring may be deleted; a ring decides for itself.
        return !ring || ring->canDelete();
    };
    return true;
}();

}  // namespace
