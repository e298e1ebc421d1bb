// The patcher frame's toolbars, their items, pins and caption bubbles (see
// PatcherToolbarComponent.h).

#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/frame/toolbaritems_internal.h"
#include "jpatcherlib/view/frame/PatcherTabbedComponent.h"
#include "jpatcherlib/widgets/ToolbarControlComponent.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/keycommands.h"
#include "kiv/jdrag.h"
#include "kiv/jclue.h"
#include "kiv/interfacetypes.h"
#include "kiv/jpatcher.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"
#include "kiv/variant.h"

namespace {

juce::Colour colour(const char *name, juce::Colour fallback)
{
    return kivwidgets::namedColour(name, fallback);
}

juce::Colour background(bool active)
{
    return active ? colour("toolbar_background_active", juce::Colour(0xffd6d6d6))
                  : colour("toolbar_background_inactive", juce::Colour(0xffe4e4e4));
}

// Special items of a toolbar definition, by name, with their library ids.
struct Special {
    const char *name;
    int id;
};
// juce::Toolbar builds -1, -2 and -3 itself, as separator bar, spacer and flexible spacer, without
// asking the factory. The ids are negative so that they cannot meet those of ordinary items, which
// start at 1.
const Special kSpecials[] = {{"-", -1}, {" ", -2}, {"--", -3}, {":", -4}};

}  // namespace

// ---- Caption bubbles ----

ToolbarCaptionContainer::~ToolbarCaptionContainer() = default;

// May be called by the caption's own timer, so the caption can be deleted while one of its methods
// is still running.
void ToolbarCaptionContainer::destroyCaption() { caption.reset(); }

ToolbarCaptionComponent::ToolbarCaptionComponent(ToolbarCaptionContainer *c, const juce::String &t,
                                                 juce::Rectangle<int> tg, int sd,
                                                 juce::Rectangle<int> area, juce::Colour tc,
                                                 juce::Colour bg, bool lines)
    : container(c), text(t), font(kivwidgets::systemFont(12.0f, juce::Font::bold)), target(tg),
      side(sd), textColour(tc), background(bg), sideLines(lines)
{
    const int w = font.getStringWidth(text) + 14;
    setBounds(place(target, side, area, w, 26));
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
    // A container that is no component leaves window null, and stillAtTarget then checks the
    // target rectangle alone.
    if (auto *owner = dynamic_cast<juce::Component *>(c))
        window = owner->getTopLevelComponent();
    if (auto *top = dynamic_cast<juce::TopLevelWindow *>(window.getComponent()))
        windowWasActive = top->isActiveWindow();
}

// True while the mouse is over the target, the window is as active as when the caption was made,
// and the component under the mouse belongs to that same window. The last test catches another
// window lying over the button.
bool ToolbarCaptionComponent::stillAtTarget() const
{
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    if (!target.contains(mouse))
        return false;
    if (!window)
        return true;
    auto *top = dynamic_cast<juce::TopLevelWindow *>(window.getComponent());
    if (top && top->isActiveWindow() != windowWasActive)
        return false;
    juce::Component *under = juce::Desktop::getInstance().findComponentAt(mouse);
    return under && under->getTopLevelComponent() == window.getComponent();
}

juce::Rectangle<int> ToolbarCaptionComponent::place(juce::Rectangle<int> target, int side,
                                                    juce::Rectangle<int> area, int w, int h)
{
    juce::Rectangle<int> b(0, 0, w, h);
    // side is the side the toolbar is on, and the bubble hangs from the toolbar towards the
    // content. For a bottom toolbar, a target 30 wide at 100, 500 and a bubble of 80 x 26 give x
    // 115 - 40 = 75 and y 500 - 26 = 474.
    switch (side) {
    case patcherframe::bottom:
        b.setPosition(target.getCentreX() - w / 2, target.getY() - h);
        break;
    case patcherframe::top:
        b.setPosition(target.getCentreX() - w / 2, target.getBottom());
        break;
    case patcherframe::left:
        b.setPosition(target.getRight(), target.getCentreY() - h / 2);
        break;
    default:
        b.setPosition(target.getX() - w, target.getCentreY() - h / 2);
        break;
    }
    if (!area.contains(b)) {
        // The left and top edges are tested first, so a bubble that overhangs both opposite edges
        // is lined up with the left or top one and the start of its text stays readable.
        if (b.getX() < area.getX())
            b.setX(area.getX());
        else if (b.getRight() > area.getRight())
            b.setX(area.getRight() - w);
        if (b.getY() < area.getY())
            b.setY(area.getY());
        else if (b.getBottom() > area.getBottom())
            b.setY(area.getBottom() - h);
    }
    return b;
}

// False does not hide anything: it starts the 500 ms wait after which timerCallback shows the
// caption, if the mouse is still there. True shows it now, and the 250 ms timer then keeps
// checking whether it may stay.
void ToolbarCaptionComponent::showOrHide(bool show)
{
    if (show) {
        setVisible(true);
        // Without a display the caption is marked visible but gets no desktop window.
        if (!isOnDesktop() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            addToDesktop(juce::ComponentPeer::windowIsTemporary |
                         juce::ComponentPeer::windowIgnoresMouseClicks |
                         juce::ComponentPeer::windowIgnoresKeyPresses);
        startTimer(250);
    } else {
        startTimer(500);
    }
}

// A caption of a window the user has left (another window opened or took
// the focus) goes, and one still waiting to show never shows.
void ToolbarCaptionComponent::timerCallback()
{
    if (stillAtTarget()) {
        if (!isVisible())
            showOrHide(true);
        return;
    }
    // After destroyCaption or delete this object is gone, so no member may be touched past this
    // point.
    stopTimer();
    if (container)
        container->destroyCaption();  // deletes this
    else
        delete this;
}

void ToolbarCaptionComponent::setText(const juce::String &t)
{
    if (t == text)
        return;
    text = t;
    auto b = getBounds();
    const int w = font.getStringWidth(text) + 14;
    // The edge next to the toolbar stays put while the width changes: a bubble of a right toolbar
    // from 300 to 360 whose new width is 80 moves to x 280. For top and bottom toolbars the centre
    // stays.
    if (side == patcherframe::left)
        setBounds(b.getX(), b.getY(), w, 26);
    else if (side == patcherframe::right)
        setBounds(b.getRight() - w, b.getY(), w, 26);
    else
        setBounds(b.getCentreX() - w / 2, b.getY(), w, 26);
    repaint();
}

void ToolbarCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(background);
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(text, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (sideLines) {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, getHeight());
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}

// ---- Item factory ----

PatcherToolbarItemFactory::PatcherToolbarItemFactory(PatcherToolbarComponent &t, symbol *id, int sd)
    : toolbar(t), side(sd)
{
    static const char *const kGroupSides[] = {"toolbar", "toptoolbar", "lefttoolbar",
                                              "righttoolbar"};
    // id may name a group, which then gives the toolbar for this side; kGroupSides is in the order
    // of the Side values. An id that is no group counts as a toolbar's own name, and for the
    // bottom side only, so the other sides stay empty.
    if (t_jtoolbargroup *group = id ? viewif::toolbargroup_lookup(id) : nullptr)
        toolbarName = viewif::toolbargroup_gettoolbar(group, S(kGroupSides[side]));
    else if (side == patcherframe::bottom)
        toolbarName = id;
    t_jtoolbar *bar =
        toolbarName && *toolbarName->name ? viewif::toolbar_lookup(toolbarName) : nullptr;
    // The position in items fixes an item's id, index plus one, and createItem relies on that to
    // find the item again.
    for (long i = 0, n = bar ? viewif::toolbar_getitemcount(bar) : 0; i < n; i++)
        if (t_jtoolbaritem *item = viewif::toolbar_getitem(bar, i))
            items.push_back(item);
}

int PatcherToolbarItemFactory::specialId(symbol *name)
{
    for (const Special &s : kSpecials)
        if (name && std::strcmp(name->name, s.name) == 0)
            return s.id;
    return 0;
}

void PatcherToolbarItemFactory::getDefaultItemSet(juce::Array<int> &ids)
{
    if (items.empty())
        return;
    const bool vertical = side >= patcherframe::left;
    if (vertical)
        ids.add(marginId);
    for (size_t i = 0; i < items.size(); i++) {
        const int special = specialId(viewif::item_getname(items[i]));
        // Special entries still use up a number: a left toolbar defined as "a", "-", "b" gives
        // margin, 1, -1, 3, margin, where 3 leads back to items[2].
        ids.add(special ? special : (int)i + 1);
    }
    if (vertical)
        ids.add(marginId);
}

void PatcherToolbarItemFactory::getAllToolbarItemIds(juce::Array<int> &ids)
{
    bool used[4] = {};
    for (size_t i = 0; i < items.size(); i++) {
        const int special = specialId(viewif::item_getname(items[i]));
        // Maps -1 to slot 0 and -4 to slot 3, so a special that occurs several times in the
        // definition is listed once.
        if (special)
            used[-special - 1] = true;
        else
            ids.add((int)i + 1);
    }
    for (int s = 0; s < 4; s++)
        if (used[s])
            ids.add(-(s + 1));
    if (side >= patcherframe::left)
        ids.add(marginId);
}

juce::ToolbarItemComponent *PatcherToolbarItemFactory::createItem(int id)
{
    // The toolbar takes ownership of the component made here. An id outside the item range that is
    // not the margin gives null.
    if (id >= 1 && id <= (int)items.size())
        return new PatcherToolbarItemComponent(toolbar, id, items[(size_t)id - 1]);
    if (id == marginId)
        return new PatcherToolbarMarginComponent(toolbar);
    return nullptr;
}

bool PatcherToolbarItemFactory::updateToolbar()
{
    object *view = toolbar.getFrame().getCurrentPatcherview();
    const bool active = toolbar.isWindowActive();
    bool changed = false;
    for (int i = 0; i < toolbar.getNumItems(); i++) {
        auto *c = dynamic_cast<PatcherToolbarItemComponent *>(toolbar.getItemComponent(i));
        if (!c)
            continue;
        long checked = 0, enabled = 1;
        viewif::item_getstatus(c->getItem(), view, &checked, &enabled);
        const bool wasEnabled = c->isEnabled(), wasOn = c->getToggleState();
        // Items of an inactive window are disabled whatever their command says, so the window's
        // activation has to be followed by an update.
        c->setEnabled(active && enabled);
        c->setState(checked);
        c->updateCaption(view);
        // An open caption counts as a change, which keeps the state poll from resting while the
        // caption's text may still need to follow its owner.
        changed = changed || wasEnabled != c->isEnabled() || wasOn != c->getToggleState() ||
                  c->getCaption() != nullptr;
    }
    return changed;
}

// ---- Margin and items ----

PatcherToolbarMarginComponent::PatcherToolbarMarginComponent(PatcherToolbarComponent &)
    : juce::ToolbarItemComponent(PatcherToolbarItemFactory::marginId, "margin", false)
{}

bool PatcherToolbarMarginComponent::getToolbarItemSizes(int thickness, bool, int &preferred,
                                                        int &minimum, int &maximum)
{
    // As long as the toolbar is thick, and with no room to shrink or stretch.
    preferred = minimum = maximum = thickness;
    return true;
}

PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent &t, int id,
                                                         t_jtoolbaritem *it)
    : juce::ToolbarItemComponent(id, "", true), item(it), toolbar(t)
{
    // The item's name decides its kind: a command first, then a menu, and only when it is neither
    // is the item's control definition used. For a control, the object gets this component and the
    // definition, then hands over its component, which control owns from then on.
    symbol *name = viewif::item_getname(item);
    if (name && (command = viewif::command_lookup(name))) {
        hideCaptionOnClick = (viewif::command_getflags(command) & 0x40) != 0;
    } else if (name && viewif::menu_lookup(name)) {
        hideCaptionOnClick = true;
        setTriggeredOnMouseDown(true);
    } else if (t_jcontrol *def = viewif::item_getcontrol(item)) {
        // A control item: its object makes the component the item shows.
        symbol *cls = viewif::control_getclassname(def);
        if (cls && *cls->name)
            controlObject =
                (object *)object_new(_sym_nobox, cls, (juce::Component *)this, (void *)def);
        viewif::control_getsize(def, &controlLength, &controlMinimum);
        if (controlObject) {
            juce::Component *c = nullptr;
            object_method(controlObject, S("createcomponent"), &c);
            if (c) {
                control.reset(c);
                addAndMakeVisible(c);
            }
        }
    }
    // A menu item opens its menu on the press, or after a hold when the
    // menu asks for that (then a quick click runs its command).
    if ((menu = viewif::item_getmenu(item))) {
        // This replaces the choice made for a named menu above. holdsMenu() reads menu, so it can
        // be asked only now that the field is set. A held menu must not fire on the press, or a
        // quick click could not be told from a hold.
        hideCaptionOnClick = true;
        setTriggeredOnMouseDown(!holdsMenu());
    }
    symbol *iconName = nullptr, *onIconName = nullptr;
    if (command)
        viewif::command_geticons(command, &iconName, &onIconName);
    else if (menu)
        viewif::menu_geticons(menu, &iconName, &onIconName);
    // With no command and no menu both names stay null, and paintButtonArea draws letters from the
    // label.
    if (iconName)
        icon = createDrawableForIcon(iconName->name);
    if (onIconName)
        onIcon = createDrawableForIcon(onIconName->name);
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    stopTimer();
    // The caption and the control's component go first; the object that made the component is
    // freed after it.
    destroyCaption();
    control.reset();
    if (controlObject)
        object_free(controlObject);
}

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::createDrawableForIcon(const char *name)
{
    if (!name || !*name)
        return nullptr;
    char found[KIV_PATH_MAX], native[KIV_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != 0 ||
        path_tonativename(path, found, native, 1) != 0)
        return nullptr;
    // Pictures on the search path can be anyone's: whatever is not an image
    // goes through the checked SVG reader, whatever its name says (the
    // toolkit's own reader loops on some damaged documents and recurses once
    // per level of nesting).
    if (!juce::String(name).endsWithIgnoreCase(".svg")) {
        juce::Image image =
            juce::ImageFileFormat::loadFrom(juce::File(juce::String::fromUTF8(native)));
        if (image.isValid())
            return std::make_unique<juce::DrawableImage>(image);
    }
    const juce::Drawable *d = jg::svg_drawable_on_searchpath(name);
    // The item needs a drawable of its own, so it takes a copy of the const one it is given.
    return d ? d->createCopy() : nullptr;
}

object *PatcherToolbarItemComponent::getPatcherview() const
{
    return toolbar.getFrame().getCurrentPatcherview();
}

juce::String PatcherToolbarItemComponent::getCaptionText() const
{
    juce::String caption_;
    symbol *key = nullptr;
    // A command's label goes before the item's. A command without a label gives an empty caption
    // even if the item has a label, and an empty caption means that no bubble opens.
    if (command) {
        symbol *label = viewif::command_getlabel(command);
        caption_ = label ? juce::String::fromUTF8(label->name) : juce::String();
        key = interface_insertobj_lookup(viewif::command_getmessage(command));
    } else if (symbol *label = viewif::item_getlabel(item)) {
        caption_ = juce::String::fromUTF8(label->name);
    }
    if (caption_.isEmpty())
        return {};
    // The two spaces and the bracket before the key also serve as a mark: paintButtonArea cuts the
    // text there to get the bare label. Change both together.
    if (key && *key->name)
        caption_ << "  (" << juce::String::charToString(0x2009) << juce::String::fromUTF8(key->name)
                 << juce::String::charToString(0x2009) << ")";
    return caption_;
}

// The empty tip keeps a toolkit tooltip from appearing beside the caption bubble.
juce::String PatcherToolbarItemComponent::getTooltip() { return {}; }

juce::Rectangle<float> PatcherToolbarItemComponent::getIconRect(int w, int h) const
{
    // Zero stands for the component's own size. Painting for a drag image passes the image's size
    // instead, so the icon is centred in that.
    if (w == 0)
        w = getWidth();
    if (h == 0)
        h = getHeight();
    return {w / 2.0f - iconSize / 2, h / 2.0f - iconSize / 2, iconSize, iconSize};
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum,
                                                      int &maximum)
{
    object *view = getPatcherview();
    symbol *name = viewif::item_getname(item);
    bool visible = true;
    // A view without the "toolbarcommandvisible" method shows all items. Returning false makes the
    // toolbar leave the item out of its layout, which is how an excluded item disappears without
    // being removed.
    if (view && name && zgetfn(view, S("toolbarcommandvisible")))
        visible = object_method(view, S("toolbarcommandvisible"), name, (void *)1) != nullptr;
    if (control) {
        // Keeps the lengths at 1 or more and the minimum no larger than the preferred one: a
        // length of 120 with a minimum of 200 gives 120 for all three.
        preferred = maximum = (int)std::max(1L, controlLength);
        minimum = (int)std::max(1L, std::min(controlLength, controlMinimum));
    } else {
        // The first item is 5 pixels longer than the others.
        preferred = getItemId() == 1 ? 34 : 29;
        minimum = 27;
        maximum = 37;
    }
    return visible;
}

namespace {
// Command flags read by the item's painting.
constexpr long kCommandGlowFlag = 0x80;
constexpr long kCommandMenuTriangleFlag = 0x100;
}  // namespace

juce::Colour PatcherToolbarItemComponent::getIconColour(bool on) const
{
    return on ? colour("toolbar_enabled_on", juce::Colour(0xff4299db))
              : colour("toolbar_enabled_off", juce::Colour(0xff333333));
}

void PatcherToolbarItemComponent::paintIconWithGlow(juce::Graphics &g, const juce::Drawable &d,
                                                    int w, int h)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Drawn at physical pixels so the glow is sharp on dense displays: 30 x 30 at scale 2 gives an
    // image of 60 x 60, which is drawn back at half size below. At least one pixel each way keeps
    // the image valid for an empty area.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt(w * scale)),
                      juce::jmax(1, juce::roundToInt(h * scale)), true);
    {
        juce::Graphics ig(image);
        ig.addTransform(juce::AffineTransform::scale(scale));
        d.drawWithin(ig, getIconRect(w, h), juce::RectanglePlacement::centred, 1.0f);
    }
    if (!glow)
        glow = std::make_unique<juce::GlowEffect>();
    glow->setGlowProperties(3.9f, getIconColour(true));
    {
        juce::Graphics::ScopedSaveState state(g);
        g.addTransform(juce::AffineTransform::scale(1.0f / scale));
        glow->applyEffect(image, g, scale, 0.2f);
    }
    // The plain icon goes on top, so the blur lies behind its outline.
    d.drawWithin(g, getIconRect(w, h), juce::RectanglePlacement::centred, 1.0f);
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int w, int h, bool, bool)
{
    if (control)
        return;
    const bool active = toolbar.isWindowActive();
    const bool toggled = getToggleState();
    const long commandFlags = command ? viewif::command_getflags(command) : 0;
    // An item that is on but has no picture for it shows its normal icon in the on colour. With
    // such a picture, the picture itself shows the state and keeps the off colour.
    const bool tint = toggled && !onIcon;
    juce::Colour ink;
    if (!isEnabled())
        ink = active ? colour("toolbar_disabled_active", juce::Colour(0xffa6a6a6))
                     : colour("toolbar_disabled_inactive", juce::Colour(0xffb8b8b8));
    else
        ink = getIconColour(tint);
    if (const juce::Drawable *drawn = toggled && onIcon ? onIcon.get() : icon.get()) {
        // Recolouring yields a copy, so the stored icon can be drawn in another ink at the next
        // change of state.
        auto copy = ToolbarControlComponent::recolourIcon(*drawn, ink, background(active));
        if (isEnabled() && tint && (commandFlags & kCommandGlowFlag))
            paintIconWithGlow(g, *copy, w, h);
        else
            copy->drawWithin(g, getIconRect(w, h), juce::RectanglePlacement::centred, 1.0f);
        if (commandFlags & kCommandMenuTriangleFlag) {
            // The triangle stands on its tip at the bottom edge and grows with the height: at h 32
            // s is 4, so it reaches from 28 to 32 and is 8 wide; at 24, the drag image's height, s
            // is 2.
            const float s = (h - 16) * 0.25f;
            juce::Path triangle;
            triangle.addTriangle(w / 2.0f, (float)h, w / 2.0f - s, h - s, w / 2.0f + s, h - s);
            g.setColour(ink);
            g.fillPath(triangle);
        }
        return;
    }
    // The interface definition names no picture for this item (or the file
    // is missing): the first letters of its label stand in the icon's place.
    juce::String label = getCaptionText().upToFirstOccurrenceOf("  (", false, false);
    // The key has been cut off above, so the letters come from the label alone; substring copes
    // with a label shorter than two characters.
    juce::String mark = label.substring(0, 2);
    g.setColour(ink);
    g.setFont(kivwidgets::systemFont(11.0f, juce::Font::bold));
    g.drawText(mark, getIconRect(w, h).expanded(4.0f), juce::Justification::centred, false);
}

void PatcherToolbarItemComponent::createCaption()
{
    const juce::String shown = getCaptionText();
    if (kiv_isrunonly() && g_patcherview_runonly_look_hooks.toolbar_caption) {
        // The run-only bubble hangs below the whole toolbar strip, not just
        // the button: its anchor reaches down to the parent's foot.
        juce::Rectangle<int> anchor = getScreenBounds();
        // The height is measured from the button's own top: a button at y 4 in a strip 30 high
        // gets 30 - 4 + 3 = 29 and so ends 3 pixels below the strip.
        if (juce::Component *parent = getParentComponent())
            anchor.setHeight(parent->getHeight() - getY() + 3);
        object *view = getPatcherview();
        const bool status = view && object_attr_getlong(view, S("statusbarvisible")) == 1;
        caption.reset(
            g_patcherview_runonly_look_hooks.toolbar_caption(shown, anchor, isEnabled(), status));
        return;
    }
    PatcherFrameComponent &frame = toolbar.getFrame();
    // The bubble of a top toolbar opens downwards, over the tabs, the find bar or the toolbar bar
    // when one of them is there; the side lines set it apart from them.
    const bool lines =
        toolbar.getSide() == patcherframe::top &&
        (frame.getTabbedComponent() || frame.isFindVisible() || frame.isToolbarBarVisible());
    auto *c = new ToolbarCaptionComponent(this, shown, getScreenBounds(), toolbar.getSide(),
                                          frame.getScreenBounds(), juce::Colours::white,
                                          background(true), lines);
    caption.reset(c);
    // Moving from one item to the next within 250 ms shows the new caption at once; otherwise it
    // waits for its timer.
    const bool quick = juce::Time::currentTimeMillis() - toolbar.lastItemExitTime < 250;
    c->showOrHide(quick);
}

void PatcherToolbarItemComponent::updateCaption(object *view)
{
    // With the run-only hook set, the bubble is the hook's and its text goes through the hook. The
    // cast below lets through only bubbles of this file's own class.
    if (kiv_isrunonly() && g_patcherview_runonly_look_hooks.toolbar_captiontext) {
        if (caption)
            g_patcherview_runonly_look_hooks.toolbar_captiontext(caption.get(), getCaptionText());
        return;
    }
    auto *c = dynamic_cast<ToolbarCaptionComponent *>(caption.get());
    if (!c)
        return;
    // The view's "captionowner" may answer with a text for this item and its toggle state. If it
    // leaves given null, or there is no owner, the usual caption is used.
    const char *given = nullptr;
    object *owner = view ? (object *)object_attr_getobj(view, S("captionowner")) : nullptr;
    if (owner)
        object_method(owner, _sym_caption, viewif::item_getname(item),
                      (void *)(long)getToggleState(), &given);
    c->setText(given ? juce::String::fromUTF8(given) : getCaptionText());
}

// No caption is made while the toolbar slides, because a caption keeps the screen rectangle it is
// made with, and the button would move away from it.
void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    // The run-only bubble shows for a disabled button too, in its
    // disabled look.
    if (toolbar.isWindowActive() && getCaptionText().isNotEmpty() &&
        (isEnabled() || kiv_isrunonly()) && !toolbar.isAnimating())
        createCaption();
    // The hover help: the command's, headed by the caption, else the
    // button's own entry among the commands.
    if (command)
        viewif::command_showclue(command, getCaptionText().toRawUTF8());
    else if (symbol *name = viewif::item_getname(item))
        jclue_writemessage("commands", name->name);
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseExit(e);
    destroyCaption();
    // createCaption of the next item reads this time to decide whether its caption may show
    // without delay.
    toolbar.lastItemExitTime = juce::Time::currentTimeMillis();
}

// An item that is hidden or shown again drops its caption, which is a window of its own and would
// not vanish with the item.
void PatcherToolbarItemComponent::visibilityChanged() { destroyCaption(); }

void PatcherToolbarItemComponent::enablementChanged()
{
    // The control's component is told separately so that it follows the item's enabled state.
    if (control)
        control->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::resized()
{
    juce::ToolbarItemComponent::resized();
    if (control)
        control->setBounds(getLocalBounds());
}

void PatcherToolbarItemComponent::clicked()
{
    if (!item)
        return;
    // The view and window are fetched at each click, since the current view changes with the tab
    // in front.
    object *view = getPatcherview();
    object *window = nullptr;
    if (view)
        object_method(view, _sym_getwind, &window);
    if (hideCaptionOnClick)
        destroyCaption();
    // The click can run a command that rebuilds the toolbar and deletes this item, so toolbar is
    // used afterwards only if the item still exists.
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    // A menu without a hold opens right here. An item with a held menu that was clicked quickly
    // goes the other way and runs its click, with 0 where the hold in timerCallback passes 1.
    if (menu && !holdsMenu()) {
        showItemMenu(view);
    } else {
        const auto corner = getScreenBounds().getBottomLeft();
        viewif::item_processclick(item, window, view, 0, corner.x, corner.y);
    }
    if (self)
        toolbar.updateToolbar();
}

// ---- Press-and-hold menus and dragging items out ----

namespace {
// Menu flag: a toolbar button of the menu opens it after a hold.
constexpr long kMenuHoldFlag = 4;
// Command flag: the item can be dragged out of the toolbar.
constexpr long kCommandDraggableFlag = 0x400;
}  // namespace

bool PatcherToolbarItemComponent::holdsMenu() const
{
    return menu && (viewif::menu_getflags(menu) & kMenuHoldFlag) != 0;
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e)
{
    mouseDownScreenPosition = e.getScreenPosition();
    mouseDownPosition = e.getPosition();
    // press decides what the mouse does next. On ignore the base class never hears of the press,
    // so the button does not go down and the release does not click.
    switch (press.press(e.mods.isPopupMenu(), holdsMenu(), isEnabled())) {
    case ToolbarItemPress::Press::ignore:
        return;
    case ToolbarItemPress::Press::buttonAndHold:
        startTimer(ToolbarItemPress::holdMilliseconds);
        break;
    case ToolbarItemPress::Press::button:
        break;
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

void PatcherToolbarItemComponent::timerCallback()
{
    // Toolkit timers repeat, and a hold must fire once per press.
    stopTimer();
    if (!press.holdElapsed())
        return;
    object *view = getPatcherview();
    object *window = nullptr;
    if (view)
        object_method(view, _sym_getwind, &window);
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    const auto corner = getScreenBounds().getBottomLeft();
    // The item is told of the hold before its menu opens. That call may delete this item, hence
    // the check before showItemMenu.
    viewif::item_processclick(item, window, view, 1, corner.x, corner.y);
    if (self)
        showItemMenu(view);
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e)
{
    stopTimer();
    // When press.release() returns false, for instance, the base class does not see the release
    // and no click follows. The same goes for a release that ends a drag and drop.
    if (press.release()) {
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!(container && container->isDragAndDropActive()))
            juce::ToolbarItemComponent::mouseUp(e);
    }
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent &e)
{
    const bool draggable =
        command && (viewif::command_getflags(command) & kCommandDraggableFlag) != 0;
    // While the gesture is undecided the base class hears nothing. Once it becomes a drag out of
    // the toolbar, the hold timer is stopped so that the menu does not open in the middle of it.
    switch (press.drag(draggable, isEnabled(), menuShowing,
                       getLocalBounds().contains(e.getPosition()))) {
    case ToolbarItemPress::Drag::wait:
        return;
    case ToolbarItemPress::Drag::startDrag:
        stopTimer();
        startDraggingItem(e);
        return;
    case ToolbarItemPress::Drag::button:
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
}

void PatcherToolbarItemComponent::startDraggingItem(const juce::MouseEvent &e)
{
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const char *description = nullptr;
    if (t_jdrag *drag = jdrag_new()) {
        // The drag carries a kernel object that names the item: drop targets
        // read their items as objects.
        jdrag_addsource(drag, toolbaritem_dragsource(viewif::item_getname(item)));
        description = jdrag_tostring(drag);
    }
    // If no drag can start, because the description is empty, there is no container or a drag is
    // already running, the event is treated as an ordinary mouse drag on the button.
    if (!description || !*description || !container || container->isDragAndDropActive()) {
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
    juce::Image image(juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paintButtonArea(g, 24, 24, false, false);
    }
    image.multiplyAllAlphas(0.9f);
    // Places the image so that its centre lies over the button's centre. With a button 30 wide and
    // the mouse at x 20, rx is 5 and the offset -17, so the image runs from 3 to 27 with its
    // centre at 15.
    const int rx = juce::roundToInt(e.x - getWidth() / 2.0);
    const int ry = juce::roundToInt(e.y - getHeight() / 2.0);
    const juce::Point<int> offset(-(rx + 12), -(ry + 12));
    container->startDragging(juce::String(description), this, juce::ScaledImage(image), true,
                             &offset);
}

void PatcherToolbarItemComponent::showItemMenu(object *view)
{
    if (!menu)
        return;
    object *window = nullptr;
    if (view)
        object_method(view, _sym_getwind, &window);
    symbol *shown = viewif::menu_getdefaultcommand(menu);
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    // mouseDrag passes this flag to press, so that moving the mouse while the menu is open is
    // judged differently from a normal drag.
    menuShowing = true;
    // The button shows as on while its menu is open.
    if (shown)
        viewif::command_setstate(shown, 1);
    toolbar.updateToolbar();
    const auto b = getScreenBounds();
    // The menu hangs below a top toolbar; for the other sides it is given the button's upper left
    // corner.
    const auto at = toolbar.getSide() == patcherframe::top ? b.getBottomLeft() : b.getTopLeft();
    viewif::menu_popup(menu, window, at.x, at.y, shown);
    // The state is put back before the check of self, so the command does not stay on when the
    // item was deleted while its menu was open.
    if (shown)
        viewif::command_setstate(shown, 0);
    if (!self)
        return;
    menuShowing = false;
    toolbar.updateToolbar();
}

// ---- Pin ----

PatcherToolbarPinComponent::PatcherToolbarPinComponent(PatcherToolbarComponent &t) : toolbar(t) {}

void PatcherToolbarPinComponent::paint(juce::Graphics &g)
{
    // The pin is drawn only while the mouse is inside the toolbar and the frame lets toolbars be
    // pinned; setMouseInside repaints it when that changes.
    if (toolbar.getFrame().getToolbarMode() != PatcherFrameComponent::toolbarsPinnable ||
        !toolbar.getMouseInside())
        return;
    const float w = (float)getWidth(), h = (float)getHeight();
    juce::Path p;
    // The tip points away from the content, to the outer edge of the toolbar: down for the bottom
    // one, up for the top one.
    switch (toolbar.getSide()) {
    case patcherframe::bottom:
        p.addTriangle(w / 2, h, 0, 0, w, 0);
        break;
    case patcherframe::top:
        p.addTriangle(w / 2, 0, 0, h, w, h);
        break;
    case patcherframe::left:
        p.addTriangle(0, h / 2, w, 0, w, h);
        break;
    default:
        p.addTriangle(w, h / 2, 0, 0, 0, h);
        break;
    }
    g.setColour(isMouseOver() ? colour("yellowpin", juce::Colour(0xfff5d33a))
                              : background(true).brighter(0.25f));
    g.fillPath(p);
}

void PatcherToolbarPinComponent::mouseEnter(const juce::MouseEvent &)
{
    PatcherFrameComponent &frame = toolbar.getFrame();
    if (frame.getToolbarMode() != PatcherFrameComponent::toolbarsPinnable)
        return;
    const bool lines =
        toolbar.getSide() == patcherframe::top &&
        (frame.getTabbedComponent() || frame.isFindVisible() || frame.isToolbarBarVisible());
    // The text names what a click will do, not the present state. False makes this caption wait
    // 500 ms even when the mouse comes straight from an item.
    auto *c = new ToolbarCaptionComponent(
        this, juce::String::fromUTF8(str_tr(toolbar.isPinned() ? "Unpin toolbar" : "Pin toolbar")),
        getScreenBounds(), toolbar.getSide(), frame.getScreenBounds(),
        colour("yellowpin", juce::Colour(0xfff5d33a)), background(true), lines);
    caption.reset(c);
    c->showOrHide(false);
    repaint();
}

void PatcherToolbarPinComponent::mouseExit(const juce::MouseEvent &)
{
    if (toolbar.getFrame().getToolbarMode() == PatcherFrameComponent::toolbarsPinnable)
        repaint();
    destroyCaption();
}

void PatcherToolbarPinComponent::mouseDown(const juce::MouseEvent &e)
{
    if (toolbar.getFrame().getToolbarMode() != PatcherFrameComponent::toolbarsPinnable)
        return;
    // The new state comes from this toolbar. With Alt down all the toolbars are set to it, so they
    // end up alike instead of each being flipped.
    const bool now = !toolbar.isPinned();
    if (e.mods.isAltDown())
        toolbar.toolbarChanged(now);
    else
        toolbar.setPinned(now, true);
    repaint();
}

// ---- Mouse tracking over the frame ----

PatcherToolbarPatcherComponentMouseListener::PatcherToolbarPatcherComponentMouseListener(
    PatcherToolbarComponent &t)
    : toolbar(t)
{
    // True includes the frame's children, so the mouse is followed over the patcher content too,
    // where a slid-out toolbar gets no events of its own. The destructor has to undo all three
    // registrations, as the frame outlives this listener.
    toolbar.getFrame().addMouseListener(this, true);
    toolbar.getFrame().addKeyListener(this);
    toolbar.getFrame().addComponentListener(this);
}

PatcherToolbarPatcherComponentMouseListener::~PatcherToolbarPatcherComponentMouseListener()
{
    toolbar.getFrame().removeMouseListener(this);
    toolbar.getFrame().removeKeyListener(this);
    toolbar.getFrame().removeComponentListener(this);
}

void PatcherToolbarPatcherComponentMouseListener::trackMouse(const juce::MouseEvent &e)
{
    PatcherFrameComponent &frame = toolbar.getFrame();
    // A pinned toolbar does not move, and during an animation the positions are not final yet.
    if (toolbar.isPinned() || frame.isWindowAnimating() || toolbar.isAnimating())
        return;
    // One timer serves both directions, with pendingShow telling which. Near the toolbar, a
    // running wait for sliding out is cancelled if the toolbar is in; if it is out, sliding in
    // starts after 150 ms unless the left button is down, as when dragging in the patcher.
    if (toolbar.findToolbarNearMouse(e.getScreenPosition())) {
        if (toolbar.isSlidIn()) {
            stopTimer();
        } else if (!e.mods.isLeftButtonDown() && !isTimerRunning()) {
            pendingShow = true;
            startTimer(150);
        }
        return;
    }
    // A toolbar stays in while it or one of the frame's bars has the keyboard focus, so that
    // typing does not lose its target.
    if (!toolbar.isSlidIn() || isTimerRunning() || toolbar.hasKeyboardFocus(true) ||
        frame.barsHaveKeyboardFocus())
        return;
    pendingShow = false;
    startTimer(400);
}

void PatcherToolbarPatcherComponentMouseListener::updateMouseInside(const juce::MouseEvent &e)
{
    // The event can come from any component in the frame, so its position is first made relative
    // to the toolbar.
    const auto p = e.getEventRelativeTo(&toolbar).getPosition();
    toolbar.setMouseInside(toolbar.getLocalBounds().contains(p));
}

void PatcherToolbarPatcherComponentMouseListener::mouseEnter(const juce::MouseEvent &e)
{
    trackMouse(e);
    updateMouseInside(e);
}

void PatcherToolbarPatcherComponentMouseListener::mouseExit(const juce::MouseEvent &e)
{
    updateMouseInside(e);
}

void PatcherToolbarPatcherComponentMouseListener::mouseDown(const juce::MouseEvent &)
{
    toolbar.wakeStatePoll();
}

void PatcherToolbarPatcherComponentMouseListener::mouseUp(const juce::MouseEvent &)
{
    toolbar.wakeStatePoll();
}

void PatcherToolbarPatcherComponentMouseListener::mouseDrag(const juce::MouseEvent &)
{
    toolbar.wakeStatePoll();
}

void PatcherToolbarPatcherComponentMouseListener::mouseWheelMove(const juce::MouseEvent &,
                                                                 const juce::MouseWheelDetails &)
{
    toolbar.wakeStatePoll();
}

bool PatcherToolbarPatcherComponentMouseListener::keyPressed(const juce::KeyPress &,
                                                             juce::Component *)
{
    toolbar.wakeStatePoll();
    // False passes the key on: this listener only notes that something was pressed.
    // keyStateChanged does the same.
    return false;
}

bool PatcherToolbarPatcherComponentMouseListener::keyStateChanged(bool, juce::Component *)
{
    toolbar.wakeStatePoll();
    return false;
}

void PatcherToolbarPatcherComponentMouseListener::componentMovedOrResized(juce::Component &, bool,
                                                                          bool resized)
{
    PatcherFrameComponent &frame = toolbar.getFrame();
    // Resizing by the user slides an unpinned toolbar out; slideOut itself refuses a pinned one.
    // Size changes from the frame's own window animation are left alone.
    if (frame.getToolbarMode() == PatcherFrameComponent::toolbarsPinnable && resized &&
        !frame.isWindowAnimating())
        toolbar.slideOut(true);
}

void PatcherToolbarPatcherComponentMouseListener::timerCallback()
{
    stopTimer();
    if (pendingShow) {
        // The mouse may have moved on during the 150 ms, and trackMouse does not cancel the wait
        // in that case, so the position is tested again here.
        if (toolbar.findToolbarNearMouse(juce::Desktop::getMousePosition()))
            toolbar.slideIn(true);
        pendingShow = false;
    } else {
        toolbar.slideOut(true);
    }
}

// ---- The context menu's listener ----

class PatcherToolbarEditorMouseListener : public juce::MouseListener
{
public:
    explicit PatcherToolbarEditorMouseListener(PatcherToolbarComponent &t) : toolbar(t) {}
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (!e.mods.isPopupMenu())
            return;
        // The press may land on something inside an item, such as a control's component, so the
        // parents are searched for the item. With none found the menu is opened for the toolbar as
        // a whole.
        auto *item = dynamic_cast<PatcherToolbarItemComponent *>(e.eventComponent);
        if (!item && e.eventComponent)
            item = e.eventComponent->findParentComponentOfClass<PatcherToolbarItemComponent>();
        toolbar.showContextMenu(e.getScreenPosition(), item);
    }

private:
    PatcherToolbarComponent &toolbar;
};

// ---- The toolbar ----

const char *PatcherToolbarComponent::pinAttribute(int side)
{
    // In the order of the Side values, bottom first.
    static const char *const kNames[] = {"bottomtoolbarpinned", "toptoolbarpinned",
                                         "lefttoolbarpinned", "righttoolbarpinned"};
    return side >= 0 && side < 4 ? kNames[side] : "";
}

int PatcherToolbarComponent::pinBit(int side)
{
    // The bits do not follow the side numbers: bottom is 8, top 2, left 1 and right 4. They are
    // the bits storedPinned tests in the saved mask.
    static const int kBits[] = {8, 2, 1, 4};
    return side >= 0 && side < 4 ? kBits[side] : 0;
}

bool PatcherToolbarComponent::storedPinned(object *patcher, int side)
{
    if (!patcher)
        return true;
    // The side's own attribute decides unless it is 0: 2 means unpinned, anything else pinned. At
    // 0 the saved mask decides, and 9, that is 8 + 1, brings up bottom and left unpinned. Without
    // a patcher the toolbar is pinned.
    const long v = object_attr_getchar(patcher, S(pinAttribute(side)));
    if (v != 0)
        return v != 2;
    return (object_attr_getlong(patcher, S("toolbars_unpinned_last_save")) & pinBit(side)) == 0;
}

PatcherToolbarComponent::PatcherToolbarComponent(PatcherFrameComponent &f, int s)
    : frame(f), side(s)
{
    if (side >= patcherframe::left) {
        setVertical(true);
        setBounds(0, 0, thickness, 0);
    } else {
        setBounds(0, 0, 0, thickness);
    }
    setMouseClickGrabsKeyboardFocus(true);
    setWantsKeyboardFocus(false);
    setInterceptsMouseClicks(true, true);
    setStyle(juce::Toolbar::iconsOnly);
    // patcherMouseListener is still null here, so rebuild leaves the pin state alone and the last
    // line of the constructor sets it.
    rebuild();
    patcherMouseListener = std::make_unique<PatcherToolbarPatcherComponentMouseListener>(*this);
    editorMouseListener = std::make_unique<PatcherToolbarEditorMouseListener>(*this);
    // True lets the context menu open from presses on the items as well as on the bare toolbar.
    addMouseListener(editorMouseListener.get(), true);
    object *view = frame.getPatcherview();
    object *patcher = view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
    setPinned(storedPinned(patcher, side), false);
}

PatcherToolbarComponent::~PatcherToolbarComponent()
{
    stopTimer();
    pin.reset();
    patcherMouseListener.reset();
    removeMouseListener(editorMouseListener.get());
    editorMouseListener.reset();
    // The items go while the toolbar they refer to is still whole. The factory goes last because
    // clear() lays the toolbar out again, and resized() would create new items if factory were
    // already null.
    clear();
    factory.reset();
}

void PatcherToolbarComponent::rebuild()
{
    object *view = frame.getCurrentPatcherview();
    // Asked before clear(), since afterwards the toolbar never has items.
    const bool hadItems = hasItems();
    clear();
    factory.reset();
    // The toolbar follows the view of the tab in front, while the pin below is read from the
    // patcher of the window's own view.
    toolbarId = view ? object_attr_getsym(view, _sym_toolbarid) : nullptr;
    if (!toolbarId)
        toolbarId = _sym_nothing;
    createItems();
    // A toolbar that gets its first items takes the pin the patcher keeps
    // for its side (one without items could not be unpinned).
    if (!hadItems && hasItems() && patcherMouseListener) {
        object *patcher = (object *)object_attr_getobj(frame.getPatcherview(), _sym_patcher);
        setPinned(storedPinned(patcher, side), false);
    }
}

void PatcherToolbarComponent::createItems()
{
    if (factory)
        return;
    // factory is set before the items are added: adding them lays out the toolbar, and resized()
    // calls back here as long as factory is null.
    factory = std::make_unique<PatcherToolbarItemFactory>(*this, toolbarId, side);
    addDefaultItems(*factory);
    if (getNumItems() > 0) {
        if (!pin)
            pin = std::make_unique<PatcherToolbarPinComponent>(*this);
        // The pin is kept across rebuilds and brought to the front, because the new items would
        // otherwise cover it.
        addAndMakeVisible(pin.get());
        pin->toFront(false);
    } else {
        pin.reset();
    }
    for (int i = 0; i < getNumItems(); i++)
        if (auto *c = getItemComponent(i)) {
            c->setMouseClickGrabsKeyboardFocus(true);
            c->setWantsKeyboardFocus(false);
        }
    layoutPin();
}

void PatcherToolbarComponent::setPinned(bool p, bool notify)
{
    // A toolbar without items has no pin to click, so its state is not changed until it gets some.
    if (p == pinned || !hasItems())
        return;
    frame.cancelWindowAnimation();
    // Pinning also means being in view, and unpinning means being out of it, so both flags change
    // together. Nothing moves here; with notify the frame is told and lays out anew.
    pinned = slidIn = p;
    if (notify)
        frame.toolbarLayoutChanged(this);
}

void PatcherToolbarComponent::toolbarChanged(bool p)
{
    for (int s = 0; s < 4; s++)
        if (PatcherToolbarComponent *t = frame.getToolbar(s))
            t->setPinned(p, true);
}

int PatcherToolbarComponent::setHoldOpen(bool hold)
{
    // A count, so that several holders can keep the toolbar open at once. Any value other than 0
    // blocks slideOut, so each call with true needs one with false.
    holdCount += hold ? 1 : -1;
    return holdCount;
}

// Where the toolbar belongs for the present slidIn, so that flag must change before slideTo. With
// content from 0 to 600 and a height of 30, a bottom toolbar lies at y 570 when in and at 600 when
// out.
juce::Rectangle<int> PatcherToolbarComponent::getTargetBounds() const
{
    const auto c = frame.getContentBounds();
    const int w = getWidth(), h = getHeight();
    switch (side) {
    case patcherframe::bottom:
        return {c.getX(), c.getBottom() - (slidIn ? h : 0), c.getWidth(), h};
    case patcherframe::top:
        // Sliding out clears the toolbar bar as well: with content at y 50, a height of 30 and a
        // bar of 20, the toolbar goes to y 0.
        return {c.getX(), c.getY() - (slidIn ? 0 : h + frame.getToolbarBarHeight()), c.getWidth(),
                h};
    case patcherframe::left:
        return {c.getX() - (slidIn ? 0 : w), c.getY(), w, c.getHeight()};
    default:
        return {c.getRight() - (slidIn ? w : 0), c.getY(), w, c.getHeight()};
    }
}

void PatcherToolbarComponent::slideTo(int duration)
{
    const auto b = getTargetBounds();
    if (duration >= 1)
        juce::Desktop::getInstance().getAnimator().animateComponent(this, b, 1.0f, duration, false,
                                                                    3.0, 0.0);
    else
        setBounds(b);
}

void PatcherToolbarComponent::slideOut(bool animate)
{
    const int mode = frame.getToolbarMode();
    // The toolbar's own pin counts only in the pinnable mode. In the pinned mode it never slides
    // out; in any other mode it may, whatever pinned says.
    if (!slidIn || mode == PatcherFrameComponent::toolbarsPinned ||
        (mode == PatcherFrameComponent::toolbarsPinnable && pinned) || holdCount != 0)
        return;
    slidIn = false;
    slideTo(animate ? 250 : 0);
}

void PatcherToolbarComponent::slideIn(bool animate)
{
    // Toolbars do not slide in for a window in the background, even when the mouse passes over it.
    if (slidIn || !isVisible() || !isWindowActive())
        return;
    slidIn = true;
    slideTo(animate ? 250 : 0);
}

bool PatcherToolbarComponent::isAnimating() const
{
    return juce::Desktop::getInstance().getAnimator().isAnimating(
        const_cast<PatcherToolbarComponent *>(this));
}

void PatcherToolbarComponent::refreshState()
{
    object *view = frame.getCurrentPatcherview();
    object *patcher = view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
    object *controller = patcher ? (object *)object_method(patcher, S("getcontroller")) : nullptr;
    // While the patcher's controller is in a transaction the item states are neither polled nor
    // updated.
    const bool inTransaction =
        controller && object_method(controller, S("intransaction")) != nullptr;
    if (isVisible() && isWindowActive() && !inTransaction) {
        quietPolls = 0;
        pollResting = false;
        startTimer(statePollMs);
        return;
    }
    // A poll stopped here stays stopped until the window is active again.
    pollResting = false;
    if (!inTransaction)
        updateToolbar();
    slideOut(true);
    stopTimer();
}

bool PatcherToolbarComponent::isWindowActive() const
{
    auto *w = findParentComponentOfClass<juce::TopLevelWindow>();
    // A toolbar that is not in a window yet counts as inactive.
    return w && w->isActiveWindow();
}

int PatcherToolbarComponent::getLayoutLength() const
{
    return patcherframe::toolbarLength(getWidth(), getHeight(), isVertical());
}

void PatcherToolbarComponent::updateToolbar()
{
    if (factory)
        factory->updateToolbar();
}

void PatcherToolbarComponent::timerCallback()
{
    // The states follow what the user and the patcher do; once a few polls
    // in a row change nothing, the poll rests until the window sees a press,
    // a drag or a key, so a window at rest runs nothing.
    if (factory && factory->updateToolbar())
        quietPolls = 0;
    else if (++quietPolls >= quietPollsBeforeRest && isTimerRunning()) {
        stopTimer();
        // Marks a stop that input may undo. When refreshState stops the timer it leaves this
        // false, and wakeStatePoll then does nothing.
        pollResting = true;
    }
}

void PatcherToolbarComponent::wakeStatePoll()
{
    if (!pollResting)
        return;
    pollResting = false;
    quietPolls = 0;
    startTimer(statePollMs);
}

bool PatcherToolbarComponent::findToolbarNearMouse(juce::Point<int> screen) const
{
    if (frame.getToolbarMode() != PatcherFrameComponent::toolbarsPinnable || pinned)
        return false;
    // Starts from the toolbar's target place, so the zone is the whole toolbar when it is in. For
    // the top one the bars at that edge are added, so moving over them does not send it away.
    auto zone = getTargetBounds().expanded(zoneMargin);
    if (side == patcherframe::top)
        zone.setHeight(zone.getHeight() +
                       (slidIn ? frame.getTopBarsHeight() : frame.getToolbarBarHeight()));
    // Cuts a slid-out toolbar's zone down to a strip along the content's edge: for a bottom
    // toolbar with the content ending at 600, it runs from 600 - zoneMargin to 600 + zoneMargin.
    zone = zone.getIntersection(frame.getContentBounds().expanded(zoneMargin));
    return zone.contains(frame.getLocalPoint(nullptr, screen));
}

void PatcherToolbarComponent::setMouseInside(bool on)
{
    // Called for each mouse move into or out of a component of the frame, so it repaints only when
    // the answer changes.
    if (on == mouseInside)
        return;
    mouseInside = on;
    repaint();
    if (pin)
        pin->repaint();
}

void PatcherToolbarComponent::paint(juce::Graphics &g) { g.fillAll(background(isWindowActive())); }

// The state poll runs while the window is active; the items' states and looks
// follow it.
void PatcherToolbarComponent::windowActivationChanged()
{
    const bool active = isWindowActive();
    // windowActive holds the state last acted on, so repeated calls do not restart the poll.
    if (active == windowActive)
        return;
    windowActive = active;
    refreshState();
    updateToolbar();
}

// A toolbar shown after its window's activation changed catches up.
void PatcherToolbarComponent::visibilityChanged()
{
    juce::Toolbar::visibilityChanged();
    if (isVisible())
        windowActivationChanged();
}

void PatcherToolbarComponent::resized()
{
    if (!factory)
        createItems();
    updateToolbar();
    juce::Toolbar::resized();
    // The pin's place depends on the items, so it is set after the base class has laid them out.
    layoutPin();
}

void PatcherToolbarComponent::moved()
{
    juce::Toolbar::moved();
    layoutPin();
}

int PatcherToolbarComponent::getPinPosition()
{
    const bool vert = isVertical();
    const int length = vert ? getHeight() : getWidth();
    const int m = juce::roundToInt(length * 0.5);
    const auto probe =
        vert ? juce::Point<int>(getWidth() / 2, m) : juce::Point<int>(m, getHeight() / 2);
    juce::Component *c = getComponentAt(probe);
    // The probe may hit a component inside an item, so this climbs to the item itself and gives up
    // at the toolbar.
    while (c && c != this && !dynamic_cast<juce::ToolbarItemComponent *>(c))
        c = c->getParentComponent();
    auto *item = dynamic_cast<juce::ToolbarItemComponent *>(c);
    if (!item)
        return m;
    const int start = vert ? item->getY() : item->getX();
    const int end = start + (vert ? item->getHeight() : item->getWidth());
    // The flexible spacer has nothing to cover, so the exact middle will do. In the fixed spaces
    // below the pin goes to their centre.
    if (item->getItemId() == -3)
        return m;
    if (item->getItemId() == -2 || item->getItemId() == -4)
        return (start + end) / 2;
    // Moves the pin to the nearer edge of the item it would cover: in a length of 300 the middle
    // is 150, and an item from 120 to 160 sends it to 160. At equal distance the end is taken.
    return m - start < end - m ? start : end;
}

void PatcherToolbarComponent::layoutPin()
{
    if (!pin)
        return;
    // The pin is 14 along the toolbar and 7 across it, centred on p and set against the edge that
    // faces the content.
    const int p = getPinPosition();
    switch (side) {
    case patcherframe::bottom:
        pin->setBounds(p - 7, 0, 14, 7);
        break;
    case patcherframe::top:
        pin->setBounds(p - 7, getHeight() - 7, 14, 7);
        break;
    case patcherframe::left:
        pin->setBounds(getWidth() - 7, p - 7, 7, 14);
        break;
    default:
        pin->setBounds(0, p - 7, 7, 14);
        break;
    }
}

void PatcherToolbarComponent::showContextMenu(juce::Point<int> screen,
                                              PatcherToolbarItemComponent *item)
{
    object *view = frame.getCurrentPatcherview();
    if (!view)
        return;
    object *owner = (object *)object_attr_getobj(view, _sym_owner);
    // A view whose owner is of another class gets no context menu.
    if (owner && object_classname(owner) != S("tarskowner"))
        return;
    symbol *removable = nullptr;
    if (item) {
        symbol *name = viewif::item_getname(item->getItem());
        // Commands in the "permanent" group are not offered for removal; the menu can still open
        // for the items that may be added.
        if (name && !viewif::commandgroup_contains(S("permanent"), name))
            removable = name;
    }
    // Items of the definition that the view could show but excludes now.
    std::vector<t_jtoolbaritem *> addable;
    if (t_jtoolbar *bar = viewif::toolbar_lookup(toolbarId))
        for (long i = 0, n = viewif::toolbar_getitemcount(bar); i < n; i++) {
            // The last argument tells the two questions apart: 0 asks whether the view could show
            // the item at all, 1 whether it shows it now, exclusions included.
            t_jtoolbaritem *it = viewif::toolbar_getitem(bar, i);
            symbol *name = viewif::item_getname(it);
            if (name && object_method(view, S("toolbarcommandvisible"), name, (void *)0) &&
                !object_method(view, S("toolbarcommandvisible"), name, (void *)1))
                addable.push_back(it);
        }
    if (addable.empty() && !removable)
        return;
    juce::PopupMenu menu;
    auto label = [](t_jtoolbaritem *it) {
        symbol *l = viewif::item_getlabel(it);
        return juce::String::fromUTF8(l ? l->name : "");
    };
    if (removable) {
        menu.addItem(5000, juce::String::fromUTF8(str_tr("Remove %s from Toolbar"))
                               .replace("%s", label(item->getItem())));
        if (!addable.empty())
            menu.addSeparator();
    }
    for (size_t k = 0; k < addable.size(); k++)
        menu.addItem((int)k + 1,
                     juce::String::fromUTF8(str_tr("Add %s")).replace("%s", label(addable[k])));
    const auto b = getScreenBounds();
    juce::Rectangle<int> at;
    // The target area sits at the edge facing the content, level with the mouse, so the menu opens
    // beside the toolbar and not over it.
    switch (side) {
    case patcherframe::bottom:
        at = {screen.x, b.getY(), 1, 1};
        break;
    case patcherframe::top:
        at = {screen.x, b.getBottom(), 1, 1};
        break;
    case patcherframe::left:
        at = {b.getRight(), screen.y, 50, 1};
        break;
    default:
        at = {b.getX() - 2, screen.y, 1, 1};
        break;
    }
    juce::Component::SafePointer<PatcherToolbarComponent> self(this);
    object *patcher = (object *)object_attr_getobj(view, _sym_patcher);
    // The menu returns at once and the choice comes later, so the lambda holds copies of the list
    // and the name. Choice 0 is a dismissed menu, 5000 removes, and k + 1 adds addable[k], so 1
    // stands for the first entry.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(at),
                       [self, patcher, removable, addable](int choice) {
                           if (!self || !patcher || choice == 0)
                               return;
                           if (choice == 5000)
                               object_method(patcher, S("excludetoolbaritem"), removable);
                           else if (choice >= 1 && choice <= (int)addable.size())
                               object_method(patcher, S("includetoolbaritem"),
                                             viewif::item_getname(addable[(size_t)choice - 1]));
                           // The view now answers differently about what is visible, so the items
                           // are made and laid out again.
                           self->rebuild();
                       });
}
