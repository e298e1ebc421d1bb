// Popup menus (see kiv/jpopupmenu.h): a thin handle around the toolkit's
// popup menu. A menu has no look of its own until a font, colours or a style
// are given; then it owns one, deleted after the menu. The item callback is
// fed by the look that draws the menu: a menu shown while a callback is set
// and that has no look of its own is shown with a copy of the default look
// that reports, so the caller's menu is left as it was.

#include "jpatcherlib/graphics/jpopupmenu_internal.h"

#include "core/internal/testcontrol.h"
#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/console.h"
#include "kiv/preferences.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <string>

namespace {

// The dark style's colours: text, background, highlighted text, highlighted
// background.
constexpr t_jrgba kStyle1Text = {0.88, 0.88, 0.88, 1};
constexpr t_jrgba kStyle1Background = {0.3, 0.3, 0.3, 1};
constexpr t_jrgba kStyle1HighlightedText = {1, 1, 1, 1};
constexpr t_jrgba kStyle1HighlightedBackground = {0.4, 0.4, 0.4, 1};
// Used when the caller's size is zero or negative.
constexpr double kStyleDefaultSize = 10.5;

// The shared listener: the callback and, while a menu is open, the item it
// was last told about so that repainting the same item tells it nothing new.
struct HoverListener {
    jpopupmenu_itemcallback fn = nullptr;
    void *arg = nullptr;
    // Only compared, never followed, so it does no harm that the item may be gone. The id is kept
    // beside it because a new item can turn up at an old address.
    const juce::PopupMenu::Item *last = nullptr;
    int lastid = 0;
};
HoverListener g_hover;

// Adds up the row heights and takes the widest row, as for a single column, then adds the border
// on both sides. Rows of 22, 22 and 10 with a widest of 80 and a border of 2 give 84 x 58. The
// iterator does not enter submenus, so a submenu counts as its one row.
juce::Point<int> menu_size(t_jpopupmenu *menu)
{
    juce::LookAndFeel &look = menu->look ? *menu->look : juce::LookAndFeel::getDefaultLookAndFeel();
    juce::PopupMenu::Options options;
    int w = 0, h = 0;
    for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        int iw = 0, ih = 0;
        look.getIdealPopupMenuItemSizeWithOptions(item.text, item.isSeparator, -1, iw, ih, options);
        w = std::max(w, iw);
        h += ih;
    }
    int border = look.getPopupMenuBorderSizeWithOptions(options);
    return {w + 2 * border, h + 2 * border};
}

using jg::have_display;

void report_highlight(const juce::PopupMenu::Item &item)
{
    // The look calls this for each painting of a highlighted item, so it must return early unless
    // the item has changed.
    if (!g_hover.fn || (g_hover.last == &item && g_hover.lastid == item.itemID))
        return;
    // Noted before the callback runs, so a repaint that the callback sets off does not report the
    // same item again.
    g_hover.last = &item;
    g_hover.lastid = item.itemID;
    // The toolkit does not hand its item component to the look; the one
    // under the mouse is it whenever the mouse chose the item.
    juce::Component *under = nullptr;
    if (have_display())
        under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // The text pointer belongs to the item's string; a callback that wants the text later must
    // copy it. The flag after the tick is "disabled", the reverse of the toolkit's own "enabled".
    g_hover.fn(g_hover.arg, item.text.toRawUTF8(), item.itemID, item.isTicked ? 1 : 0,
               item.isEnabled ? 0 : 1, item.subMenu ? 1 : 0, under);
}

juce::Rectangle<int> rounded_rect(double x, double y, double w, double h)
{
    return {(int)jgraphics_round(x), (int)jgraphics_round(y), (int)jgraphics_round(w),
            (int)jgraphics_round(h)};
}

// Sets all five menu colours, so a header colour set before is replaced: by the given one, or by
// the text colour when header is null.
void apply_style1(JPopupMenuLookAndFeel &look, const t_jrgba *header, double size)
{
    using PM = juce::PopupMenu;
    look.setColour(PM::backgroundColourId, jg::colour_from_jrgba(kStyle1Background));
    look.setColour(PM::textColourId, jg::colour_from_jrgba(kStyle1Text));
    look.setColour(PM::headerTextColourId, jg::colour_from_jrgba(header ? *header : kStyle1Text));
    look.setColour(PM::highlightedBackgroundColourId,
                   jg::colour_from_jrgba(kStyle1HighlightedBackground));
    look.setColour(PM::highlightedTextColourId, jg::colour_from_jrgba(kStyle1HighlightedText));
    t_jfont *f = jfont_create(preferences_defaultsystemfontname()->name, 0, 1,
                              size > 0 ? size : kStyleDefaultSize);
    // The font handle serves only to fetch the toolkit's font and is destroyed here. If it cannot
    // be made, the look keeps the font it had.
    if (f) {
        look.setFont(jfont_get_juce_font(f));
        jfont_destroy(f);
    }
}

}  // namespace

// ---- The look ----

JPopupMenuLookAndFeel::JPopupMenuLookAndFeel() = default;

// Copies the five menu colours and the font, nothing more. Item heights and the border come from
// this class's own rules, not from the source look.
void JPopupMenuLookAndFeel::copyMenuLook(juce::LookAndFeel &from)
{
    using PM = juce::PopupMenu;
    for (int id : {PM::backgroundColourId, PM::textColourId, PM::headerTextColourId,
                   PM::highlightedBackgroundColourId, PM::highlightedTextColourId})
        setColour(id, from.findColour(id));
    font = from.getPopupMenuFont();
}

juce::Font JPopupMenuLookAndFeel::getPopupMenuFont()
{
    return font ? *font : LookAndFeel_V4::getPopupMenuFont();
}

void JPopupMenuLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics &g,
                                                         const juce::Rectangle<int> &area,
                                                         bool highlighted,
                                                         const juce::PopupMenu::Item &item,
                                                         const juce::PopupMenu::Options &options)
{
    // Painting is the only place where the look learns which item is highlighted, so the report
    // hangs on it. It comes before the drawing itself.
    if (highlighted)
        report_highlight(item);
    LookAndFeel_V4::drawPopupMenuItemWithOptions(g, area, highlighted, item, options);
}

void JPopupMenuLookAndFeel::getIdealPopupMenuItemSizeWithOptions(
    const juce::String &text, bool separator, int standardheight, int &w, int &h,
    const juce::PopupMenu::Options &options)
{
    LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions(text, separator, standardheight, w, h,
                                                         options);
    // Only real items are stretched, after the base class has measured them: a height of 20 with
    // factor 1.4 becomes 28. Separators keep their height.
    if (!separator)
        h = juce::roundToInt((float)h * heightfactor);
}

int JPopupMenuLookAndFeel::getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options &o)
{
    // A negative margin means "not set"; 0 is a valid margin and gives no border.
    return margin >= 0 ? margin : LookAndFeel_V4::getPopupMenuBorderSizeWithOptions(o);
}

// ---- Internal entry points ----

juce::PopupMenu *jpopupmenu_getjucemenu(t_jpopupmenu *menu) { return menu ? &menu->menu : nullptr; }

void jpopupmenu_copyjucemenu(juce::PopupMenu &out, t_jpopupmenu *menu)
{
    // A null menu leaves the caller's menu as it was rather than emptying it.
    if (menu)
        out = menu->menu;
}

// Makes the look on first use and attaches it, so every later setting works on the same one. The
// toolkit menu does not own the look, the handle does. The menu must not be null.
JPopupMenuLookAndFeel &jpopupmenu_ownlook(t_jpopupmenu *menu)
{
    if (!menu->look) {
        menu->look = std::make_unique<JPopupMenuLookAndFeel>();
        menu->menu.setLookAndFeel(menu->look.get());
    }
    return *menu->look;
}

// The menu refers to the look without owning it, so the caller has to keep the returned pointer
// for as long as the menu is used. An unknown style warns but still attaches a look with no style
// applied.
std::unique_ptr<JPopupMenuLookAndFeel>
jpopupmenu_setstandardstyle_forjucemenu(juce::PopupMenu &menu, long style, const t_jrgba *header,
                                        double size)
{
    auto look = std::make_unique<JPopupMenuLookAndFeel>();
    if (style == 1)
        apply_style1(*look, header, size);
    else
        warn("no menu style %ld defined", style);
    menu.setLookAndFeel(look.get());
    return look;
}

int jpopupmenu_show(t_jpopupmenu *menu, juce::Rectangle<int> target, int defitemid)
{
    // 0 stands for "nothing chosen", so an item with id 0 could not be told from a dismissed menu.
    if (!menu || menu->menu.getNumItems() == 0)
        return 0;
    // A test standing in for the toolkit's modal show gets the menu, the
    // target area on the screen and the default item, and answers the id.
    using show_fn = long (*)(t_jpopupmenu *, t_rect, long);
    if (auto *show = (show_fn)testcontrol_hook("popupmenu_show")) {
        t_rect r = {(double)target.getX(), (double)target.getY(), (double)target.getWidth(),
                    (double)target.getHeight()};
        return (int)show(menu, r, defitemid);
    }
    // Comes after the test hook, so that a test can answer for a menu in a process without a
    // display.
    if (!have_display())
        return 0;
    // The look goes after the menu copy that points at it (declared first,
    // destroyed last).
    std::unique_ptr<JPopupMenuLookAndFeel> reporting;
    juce::PopupMenu shown = menu->menu;
    // A menu with its own look already reports through it, and the copy keeps that look. Only a
    // menu without one needs the temporary look, and only while somebody listens.
    if (g_hover.fn && !menu->look) {
        reporting = std::make_unique<JPopupMenuLookAndFeel>();
        reporting->copyMenuLook(juce::LookAndFeel::getDefaultLookAndFeel());
        shown.setLookAndFeel(reporting.get());
    }
    // Forgets the last item before showing, so the first highlight is reported even if it matches
    // one from an earlier menu. The second reset, after closing, drops the pointer into the copy,
    // whose items end with this call.
    g_hover.last = nullptr;
    // Blocks until the user picks an item or the menu is dismissed, which gives 0.
    int chosen = shown.showMenu(
        juce::PopupMenu::Options().withTargetScreenArea(target).withItemThatMustBeVisible(
            defitemid));
    g_hover.last = nullptr;
    return chosen;
}

// ---- The exported family ----

KIV_BEGIN_C

KIV_EXPORT t_jpopupmenu *jpopupmenu_create(void) { return new _jpopupmenu; }

KIV_EXPORT void jpopupmenu_destroy(t_jpopupmenu *menu)
{
    if (!menu)
        return;
    // The toolkit menu goes first: it must not outlive the look it points at.
    menu->menu = juce::PopupMenu();
    menu->look.reset();
    delete menu;
}

KIV_EXPORT void jpopupmenu_clear(t_jpopupmenu *menu)
{
    if (!menu)
        return;
    // Assigning a fresh menu drops the attached look along with the items, so it is put back;
    // clearing removes the items but not the style. Without an own look the pointer is null and
    // the default look applies.
    juce::LookAndFeel *look = menu->look.get();
    menu->menu = juce::PopupMenu();
    menu->menu.setLookAndFeel(look);
}

KIV_EXPORT void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text,
                                   const t_jrgba *textcolor, int checked, int disabled,
                                   t_jsurface *icon)
{
    if (!menu)
        return;
    juce::PopupMenu::Item item(jg::utf8(utf8text ? utf8text : ""));
    item.itemID = itemid;
    item.isEnabled = disabled == 0;
    item.isTicked = checked != 0;
    // An item given no colour keeps the toolkit's transparent one, which jpopupmenu_getitem reads
    // as "not coloured".
    if (textcolor)
        item.colour = jg::colour_from_jrgba(*textcolor);
    if (icon) {
        const juce::Image &image = jgraphics_image_from_surface(icon);
        // A surface without a valid image still gives an item, only without an icon.
        if (image.isValid()) {
            auto drawable = std::make_unique<juce::DrawableImage>();
            drawable->setImage(image);
            item.image = std::move(drawable);
        }
    }
    menu->menu.addItem(std::move(item));
}

KIV_EXPORT void jpopupmenu_addseperator(t_jpopupmenu *menu)
{
    if (menu)
        menu->menu.addSeparator();
}

KIV_EXPORT void jpopupmenu_addheader(t_jpopupmenu *menu, const char *utf8text)
{
    if (menu)
        menu->menu.addSectionHeader(jg::utf8(utf8text ? utf8text : ""));
}

KIV_EXPORT void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name,
                                      t_jpopupmenu *submenu, int disabled)
{
    if (!menu || !submenu)
        return;
    // The toolkit takes the submenu by value, so items added to it afterwards do not show up here.
    // Fill it first. The caller still owns the submenu's handle and destroys it.
    menu->menu.addSubMenu(jg::utf8(utf8name ? utf8name : ""), submenu->menu, disabled == 0);
}

KIV_EXPORT void jpopupmenu_addownerdrawitem(t_jpopupmenu *, int, void *) {}

KIV_EXPORT void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font)
{
    if (menu && font)
        jpopupmenu_ownlook(menu).setFont(jfont_get_juce_font(font));
}

KIV_EXPORT void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba bg,
                                     t_jrgba highlightedtext, t_jrgba highlightedbg)
{
    if (!menu)
        return;
    using PM = juce::PopupMenu;
    // The header colour is not among these four; jpopupmenu_setheadercolor sets it.
    JPopupMenuLookAndFeel &look = jpopupmenu_ownlook(menu);
    look.setColour(PM::textColourId, jg::colour_from_jrgba(text));
    look.setColour(PM::backgroundColourId, jg::colour_from_jrgba(bg));
    look.setColour(PM::highlightedTextColourId, jg::colour_from_jrgba(highlightedtext));
    look.setColour(PM::highlightedBackgroundColourId, jg::colour_from_jrgba(highlightedbg));
}

KIV_EXPORT void jpopupmenu_setheadercolor(t_jpopupmenu *menu, const t_jrgba *hc)
{
    if (menu && hc)
        jpopupmenu_ownlook(menu).setColour(juce::PopupMenu::headerTextColourId,
                                           jg::colour_from_jrgba(*hc));
}

KIV_EXPORT void jpopupmenu_setstandardstyle(t_jpopupmenu *menu, long style, int marginwidth,
                                            double size)
{
    if (!menu)
        return;
    // Checked before the look is made, so an unknown style leaves the menu without one if it had
    // none.
    if (style != 1) {
        warn("no menu style %ld defined", style);
        return;
    }
    JPopupMenuLookAndFeel &look = jpopupmenu_ownlook(menu);
    apply_style1(look, nullptr, size);
    // A margin of 0 means "leave the spacing alone": neither the margin nor the item height
    // changes. Any other value also makes the items 1.4 times as high.
    if (marginwidth) {
        look.setItemHeightFactor(1.4f);
        look.setMarginWidth(marginwidth);
    }
}

KIV_EXPORT void jpopupmenu_setitemcallback(jpopupmenu_itemcallback fn, void *arg)
{
    g_hover.fn = fn;
    // Without a callback the argument is dropped too, so no pointer of the caller's is kept.
    // Clearing the last item below lets a new callback hear of the current item even if the old
    // one was told already.
    g_hover.arg = fn ? arg : nullptr;
    g_hover.last = nullptr;
}

KIV_EXPORT void jpopupmenu_setitemtooltip(void *itemcomponent, const char *utf8text)
{
    // The pointer goes back to juce::Component first, the type under which the item callback hands
    // it out, and only then is it tested for tooltips. Null, or a component that takes no tooltip,
    // is ignored.
    if (auto *client = dynamic_cast<juce::SettableTooltipClient *>(
            static_cast<juce::Component *>(itemcomponent)))
        client->setTooltip(jg::utf8(utf8text ? utf8text : ""));
}

KIV_EXPORT int jpopupmenu_popup(t_jpopupmenu *menu, t_pt screen, int defitemid)
{
    // The point becomes a target of one pixel, the smallest area for the menu to open beside.
    return jpopupmenu_show(menu, rounded_rect(screen.x, screen.y, 1, 1), defitemid);
}

KIV_EXPORT int jpopupmenu_popup_belowrect(t_jpopupmenu *menu, t_rect rect, int defitemid)
{
    return jpopupmenu_show(menu, rounded_rect(rect.x, rect.y, rect.width, rect.height), defitemid);
}

KIV_EXPORT int jpopupmenu_popup_aboverect(t_jpopupmenu *menu, t_rect rect, int defitemid)
{
    // A target reaching down to the bottom of the work area leaves the
    // toolkit room only above it.
    t_rect area = {0, 0, 0, 0};
    jmonitor_getdisplayrect_forpoint(1, t_pt{rect.x, rect.y}, &area);
    // With a work area ending at 1050 and a rectangle at y 900, the target becomes 150 high. A
    // rectangle that starts below the work area still gets a height of 1.
    double bottom = area.y + area.height;
    return jpopupmenu_show(
        menu, rounded_rect(rect.x, rect.y, rect.width, std::max(1.0, bottom - rect.y)), defitemid);
}

KIV_EXPORT int jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, t_pt pt, int defitemid, int compact)
{
    if (!menu)
        return 0;
    // Must come before the menu is measured, since the height factor and margin enter the size.
    // The values stay in the menu's look after the call. A menu without an own look is not made
    // compact.
    if (compact && menu->look) {
        menu->look->setItemHeightFactor(1.3f);
        menu->look->setMarginWidth(5);
    }
    juce::Point<int> size = menu_size(menu);
    long x = jgraphics_round(pt.x), y = jgraphics_round(pt.y);
    // The target is a strip 15 high, and the menu opens under it. For the point (500, 300) and a
    // menu of 200 x 100 the strip is at (300, 235), so the menu starts at y 250: it spans 250 to
    // 350, centred on the point, with its right edge at x 500.
    t_rect r = {(double)(x - size.x), (double)(y - size.y / 2 - 15), (double)(size.x / 2), 15};
    return jpopupmenu_popup_belowrect(menu, r, defitemid);
}

KIV_EXPORT void jpopupmenu_closeall(void)
{
    // Without a message manager no menu can be open, and the toolkit is not started just to close
    // one.
    if (juce::MessageManager::getInstanceWithoutCreating())
        juce::PopupMenu::dismissAllActiveMenus();
}

KIV_EXPORT long jpopupmenu_getitem(t_jpopupmenu *menu, long index, t_jpopupmenu_iteminfo *info)
{
    if (!menu || !info || index < 0)
        return -1;
    long i = 0;
    // Separators and headers count as entries, and a submenu is one entry whose contents are not
    // visited. In a menu of an item, a separator and another item, the second item has index 2. An
    // index past the end falls out of the loop to -1, with info untouched.
    for (juce::PopupMenu::MenuItemIterator it(menu->menu); it.next(); ++i) {
        if (i != index)
            continue;
        const juce::PopupMenu::Item &item = it.getItem();
        *info = {};
        info->itemid = item.itemID;
        info->checked = item.isTicked;
        info->disabled = !item.isEnabled;
        info->separator = item.isSeparator;
        info->header = item.isSectionHeader;
        info->submenu = item.subMenu ? 1 : 0;
        info->icon = item.image ? 1 : 0;
        // Reads the colour's transparency, so an item added with a fully transparent colour also
        // counts as not coloured.
        info->colored = item.colour.isTransparent() ? 0 : 1;
        info->color = jg::jrgba_from_colour(item.colour);
        strncpy_zero(info->text, item.text.toRawUTF8(), sizeof info->text);
        return 0;
    }
    return -1;
}

KIV_EXPORT long jpopupmenu_getlook(t_jpopupmenu *menu, t_jrgba colors[5], double *fontsize,
                                   long *bold)
{
    // -1 tells that the menu has no look of its own and is drawn with the default one; the outputs
    // are not written then.
    if (!menu || !menu->look)
        return -1;
    using PM = juce::PopupMenu;
    // The same order as the arguments of jpopupmenu_setcolors, with the header colour last.
    const int ids[5] = {PM::textColourId, PM::backgroundColourId, PM::highlightedTextColourId,
                        PM::highlightedBackgroundColourId, PM::headerTextColourId};
    if (colors)
        for (int i = 0; i < 5; ++i)
            colors[i] = jg::jrgba_from_colour(menu->look->findColour(ids[i]));
    // Goes through the look's own method, so a look that was given only colours still answers with
    // the toolkit's standard menu font.
    juce::Font f = menu->look->getPopupMenuFont();
    if (fontsize)
        *fontsize = f.getHeight();
    if (bold)
        *bold = f.isBold() ? 1 : 0;
    return 0;
}

KIV_EXPORT void jpopupmenu_getsize(t_jpopupmenu *menu, long *width, long *height)
{
    // A null menu measures 0 x 0. Either output may be null when only the other is wanted.
    juce::Point<int> size = menu ? menu_size(menu) : juce::Point<int>();
    if (width)
        *width = size.x;
    if (height)
        *height = size.y;
}

KIV_END_C
