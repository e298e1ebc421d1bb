// The program's look-and-feel: every override and direct routine draws with
// the colours and metrics of the look, read once here from the constants
// below; see KivLookAndFeel.h for what the class is for.

#include "jpatcherlib/look/KivLookAndFeel.h"

#include "jpatcherlib/look/FocusedCaretComponent.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = juce::MathConstants<float>::pi;

// Components are cast to eight bits, so they have to lie in 0..255; 256 would wrap to 0.
juce::Colour rgb(int r, int g, int b)
{
    return juce::Colour((juce::uint8)r, (juce::uint8)g, (juce::uint8)b);
}

// Both colours of a named interface colour; transparent black for any that
// is not defined.
void interfaceColours(const char *name, juce::Colour &first, juce::Colour &second)
{
    // The defaults set here are what callers get while no lookup hook is installed. The second
    // reset, after a failed lookup, throws away anything the hook wrote before it answered false,
    // so a caller can't end up with one real colour and one default.
    first = second = juce::Colours::transparentBlack;
    auto &lookup = KivLookAndFeel::hooks().interfaceColours;
    if (lookup && !lookup(name, first, second))
        first = second = juce::Colours::transparentBlack;
}

// Fills with whatever colour or gradient is current in g, which lets the scroll bar corner use it
// with gradients and the arrows with plain colours.
void fillTriangle(juce::Graphics &g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle(x1, y1, x2, y2, x3, y3);
    g.fillPath(p);
}

}  // namespace

// The hooks are made on the first call, so code that runs before main can install them without
// depending on the order in which files are initialised. The reference is to the live object: each
// hook is read when it is needed, and a replacement takes effect at the next use.
KivLookAndFeel::Hooks &KivLookAndFeel::hooks()
{
    static Hooks h;
    return h;
}

// Appends one closed outline, running clockwise from the left end of the top edge. A corner whose
// flag is false becomes a plain right angle. The flags are ordered top left, top right, bottom
// left, bottom right, while the path visits bottom right before bottom left. The radius c is not
// limited here, so w and h must each be at least the radii that share that side, 2c where both
// corners are round.
void createRoundedPath(juce::Path &path, float x, float y, float w, float h, float c, bool tl,
                       bool tr, bool bl, bool br)
{
    // Arc angles run clockwise from twelve o'clock, as the toolkit's do.
    const float d = 2.0f * c;
    // A rounded start lies at (x, y + c) on the left edge, and the arc climbs from nine o'clock to
    // twelve. Starting there lets the final closeSubPath draw the left edge, whichever form the
    // bottom left corner takes.
    if (tl) {
        path.startNewSubPath(x, y + c);
        path.addArc(x, y, d, d, 1.5f * kPi, 2.0f * kPi);
    } else {
        path.startNewSubPath(x, y);
    }
    if (tr) {
        path.lineTo(x + w - c, y);
        path.addArc(x + w - d, y, d, d, 0.0f, 0.5f * kPi);
    } else {
        path.lineTo(x + w, y);
    }
    if (br) {
        path.lineTo(x + w, y + h - c);
        path.addArc(x + w - d, y + h - d, d, d, 0.5f * kPi, kPi);
    } else {
        path.lineTo(x + w, y + h);
    }
    if (bl) {
        path.lineTo(x + c, y + h);
        path.addArc(x, y + h - d, d, d, kPi, 1.5f * kPi);
    } else {
        path.lineTo(x, y + h);
    }
    path.closeSubPath();
}

// Both the measuring of a tooltip and its drawing go through this routine, so the line breaks
// agree. Text wraps at 400 pixels at most, and the breaks are balanced so that a long text doesn't
// leave one short word on its last line.
juce::TextLayout kivLookAndFeelLayoutTooltipText(const juce::String &text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::left);
    s.append(text, KivLookAndFeel::systemFont(13.0f, juce::Font::plain), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    return layout;
}

// The one shared instance is built on the first call and lives until the program ends, so callers
// must not delete it.
KivLookAndFeel &KivLookAndFeel::getInstance()
{
    static KivLookAndFeel look;
    return look;
}

// Two colours are set here; other colour ids keep what the base class gives them. The drawing
// routines read these through findColour, so a later setColour on this object changes the menus as
// well.
KivLookAndFeel::KivLookAndFeel()
{
    setColour(juce::PopupMenu::headerTextColourId, rgb(128, 128, 128));
    setColour(juce::PopupMenu::backgroundColourId, popupBackground());
}

KivLookAndFeel::~KivLookAndFeel() = default;

// The hook is asked on each call, so a changed family name shows in the next font made. A missing
// hook and an empty name both lead to the toolkit's default sans serif face.
juce::Font KivLookAndFeel::systemFont(float height, int style)
{
    auto &name = hooks().systemFontName;
    juce::String family = name ? name() : juce::String();
    if (family.isEmpty())
        family = juce::Font::getDefaultSansSerifFontName();
    return juce::Font(family, height, style);
}

// Tells whether the window holding c is the active one. The parent search doesn't look at c
// itself, which is why a component that is a window and has no window above it is tested
// separately. Null, or a component not yet placed in a window, gives false.
bool KivLookAndFeel::isActive(const juce::Component *c)
{
    auto *window = c ? c->findParentComponentOfClass<juce::TopLevelWindow>() : nullptr;
    if (!window)
        if (auto *self = dynamic_cast<const juce::TopLevelWindow *>(c))
            return self->isActiveWindow();
    return window && window->isActiveWindow();
}

juce::Typeface::Ptr KivLookAndFeel::getTypefaceForFont(const juce::Font &font)
{
    // The toolkit's own lookup is handed to the hook as a function, so the hook can fall back on
    // it or ignore it. It captures the font by reference and must not be kept after this call
    // returns.
    auto toolkits = [&] {
        // The literal name "Sans Serif" is replaced by the toolkit's name for its default face,
        // keeping height and style; other names pass through unchanged.
        if (font.getTypefaceName() == "Sans Serif") {
            juce::Font sans(juce::Font::getDefaultSansSerifFontName(), font.getHeight(),
                            font.getStyleFlags());
            return LookAndFeel_V1::getTypefaceForFont(sans);
        }
        return LookAndFeel_V1::getTypefaceForFont(font);
    };
    auto &made = hooks().typeface;
    return made ? made(toolkits) : toolkits();
}

void KivLookAndFeel::drawButtonBackground(juce::Graphics &g, juce::Button &button,
                                          const juce::Colour &, bool, bool down)
{
    // A side joined to a neighbour gets square corners and no gap. With a width of 60, a free
    // right edge lies at 59.5 and its stroke fills the last pixel column. A joined one lies at
    // 60.5, outside the button, so the next button's left stroke serves as the single dividing
    // line.
    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const float w = (float)button.getWidth() - (right ? 0.0f : 1.0f);
    const float h = (float)button.getHeight() - 5.0f;
    juce::Path outline;
    createRoundedPath(outline, 0.5f, 2.5f, w, h, 3.0f, !left, !right, !left, !right);
    juce::Colour top =
        button.getToggleState() ? rgb(250, 250, 250) : rgb(202, 202, 202).brighter(0.5f);
    // The lower colour is derived from the upper one after the toggle state is settled, so a
    // switched-on button keeps the same shading. Swapping the two makes a pressed button look
    // sunken.
    juce::Colour bottom = top.darker(0.3f);
    if (down)
        std::swap(top, bottom);
    // Brightening comes after the swap and treats both ends alike, so a button in an inactive
    // window fades but keeps its pressed or raised look.
    if (!isActive(&button)) {
        top = top.brighter(0.4f);
        bottom = bottom.brighter(0.4f);
    }
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, h - 1.0f, false));
    g.fillPath(outline);
    g.setColour(juce::Colour((juce::uint8)0, 0, 0, (juce::uint8)0x4c));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

// ---- scroll bars ----

bool KivLookAndFeel::getViewportMouseoverScrollMode()
{
    // A preference of 0 selects the thin overlay bars; with no hook the value is 1, the classic
    // bars. Both the bar's width and its drawing ask here, so they change together.
    auto &pref = hooks().scrollBarPreference;
    long mode = pref ? pref() : 1;
    if (mode == 2)
        mode = 1;  // Linux has no system scroller style: the classic one
    return mode == 0;
}

int KivLookAndFeel::getDefaultScrollbarWidth()
{
    // These widths fit the thumbs of drawScrollbar: 11 is a 7 pixel overlay thumb with 2 on either
    // side, and 15 is an 8 pixel classic thumb with 4 before it and 3 after.
    return getViewportMouseoverScrollMode() ? 11 : 15;
}

// Shades from the origin towards the given point, lightest at seven tenths of the way. For a
// vertical bar 15 wide the point is (15, 0), so the shading runs across the bar and peaks at x =
// 10.5. Since it starts at (0, 0), the caller has to move the origin first if the track lies
// elsewhere.
juce::ColourGradient KivLookAndFeel::trackGradient(juce::Point<float> to)
{
    juce::ColourGradient gradient(rgb(242, 242, 242), 0.0f, 0.0f, rgb(239, 239, 239), to.x, to.y,
                                  false);
    gradient.addColour(0.7, rgb(253, 253, 253));
    return gradient;
}

void KivLookAndFeel::drawScrollbar(juce::Graphics &g, juce::ScrollBar &bar, int x, int y, int width,
                                   int height, bool vertical, int thumbStart, int thumbSize, bool,
                                   bool mouseDown)
{
    const bool overlay = getViewportMouseoverScrollMode();
    const float inset = overlay ? 2.0f : 4.0f, thickness = overlay ? 7.0f : 8.0f;
    juce::Path thumb;
    // The thumb is drawn 4 pixels short at each end: a start of 10 and a size of 40 give a shape
    // from 14 to 46. With a size of 0 the path stays empty, and the tests below rely on that.
    if (thumbSize > 0) {
        if (vertical)
            thumb.addRoundedRectangle((float)x + inset, (float)thumbStart + 4.0f, thickness,
                                      (float)thumbSize - 8.0f, 4.0f);
        else
            thumb.addRoundedRectangle((float)thumbStart + 4.0f, (float)y + inset,
                                      (float)thumbSize - 8.0f, thickness, 4.0f);
    }
    // The overlay style paints no track, so the content shows through around the thumb. The thin
    // white outline keeps the grey thumb visible over dark content.
    if (overlay) {
        if (thumb.isEmpty())
            return;
        g.setColour(rgb(115, 115, 115).withAlpha(mouseDown ? 0.67f : 0.6f));
        g.fillPath(thumb);
        g.setColour(juce::Colours::white.withAlpha(0.92f));
        g.strokePath(thumb, juce::PathStrokeType(0.4f));
        return;
    }
    const auto far =
        vertical ? juce::Point<float>((float)width, 0.0f) : juce::Point<float>(0.0f, (float)height);
    g.setGradientFill(trackGradient(far));
    g.fillRect(0, 0, width, height);
    g.setColour(rgb(228, 228, 228));
    if (vertical)
        g.drawLine(0.0f, 0.0f, 0.0f, (float)height);
    else
        g.drawLine(0.0f, 0.0f, (float)width, 0.0f);
    // The thumb is left out when the visible range covers the whole limit, since there is nothing
    // to scroll; the track is painted all the same.
    if (!thumb.isEmpty() && bar.getRangeLimit().getLength() > bar.getCurrentRange().getLength()) {
        g.setColour(rgb(195, 195, 195));
        g.fillPath(thumb);
    }
}

// The square is split along the diagonal from top left to bottom right. The upper right half is
// shaded across x like the vertical bar above it, the lower left half across y like the horizontal
// bar beside it, so both tracks run into the corner without a seam.
void KivLookAndFeel::drawViewportCorner(juce::Graphics &g, int x, int y, int w, int h)
{
    juce::Graphics::ScopedSaveState keep(g);
    g.setOrigin(x, y);
    g.setGradientFill(trackGradient({(float)w, 0.0f}));
    fillTriangle(g, 0.0f, 0.0f, (float)w, 0.0f, (float)w, (float)h);
    g.setGradientFill(trackGradient({0.0f, (float)h}));
    fillTriangle(g, 0.0f, 0.0f, 0.0f, (float)h, (float)w, (float)h);
}

// ---- popup menus ----

void KivLookAndFeel::drawPopupMenuBackground(juce::Graphics &g, int width, int height)
{
    // Inside a toolbar the shading is measured over the height of the clip region and fills all of
    // it, so the width and height arguments play no part in this branch.
    if (drawPopupMenuBackgroundIsInToolbar) {
        const auto top = rgb(202, 202, 202);
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, top.darker(0.3f), 0.0f,
                                               (float)g.getClipBounds().getHeight() - 1.0f, false));
        g.fillAll();
        return;
    }
    g.setColour(findColour(juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, 3.0f);
}

// Drawing and measuring of menu items both start from this font, so a change here moves the two
// together.
juce::Font KivLookAndFeel::getPopupMenuFont() { return systemFont(14.0f, juce::Font::bold); }

void KivLookAndFeel::drawPopupMenuItem(juce::Graphics &g, const juce::Rectangle<int> &area,
                                       bool separator, bool active, bool highlighted, bool ticked,
                                       bool hasSubMenu, const juce::String &text,
                                       const juce::String &shortcut, const juce::Drawable *image,
                                       const juce::Colour *textColour)
{
    const int width = area.getWidth(), height = area.getHeight();
    const float mid = (float)height / 2.0f;
    juce::Graphics::ScopedSaveState keep(g);
    g.setOrigin(area.getPosition());
    // A separator is a dark line with a light one a pixel below, which looks engraved. It returns
    // before the text, tick and arrow are considered.
    if (separator) {
        g.setColour(juce::Colour((juce::uint8)0, 0, 0, (juce::uint8)0x33));
        g.drawLine(5.5f, mid, (float)width - 5.5f, mid);
        g.setColour(juce::Colour((juce::uint8)255, 255, 255, (juce::uint8)0x66));
        g.drawLine(5.5f, mid + 1.0f, (float)width - 5.5f, mid + 1.0f);
        return;
    }
    juce::Colour colour;
    // A highlighted item takes the highlight's text colour even when the caller passed its own, so
    // the text stays matched to the highlight bar behind it.
    if (highlighted) {
        const auto back = findColour(juce::PopupMenu::highlightedBackgroundColourId);
        g.setGradientFill(juce::ColourGradient(back, 0.0f, 1.0f, back.darker(0.3f), 0.0f,
                                               (float)height - 2.0f, false));
        g.fillRect(1, 1, width - 2, height - 2);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    } else {
        colour = textColour ? *textColour : findColour(juce::PopupMenu::textColourId);
    }
    // The order matters: setting a colour also sets its alpha, so the dimming of an inactive item
    // has to follow. It then holds for the text, the tick and the submenu arrow, while an icon
    // gets its opacity as an argument.
    g.setColour(colour);
    if (!active)
        g.setOpacity(0.3f);
    juce::Font font = getPopupMenuFont();
    // Low rows shrink the font so that it fits: at a height of 13 the limit is 10, and the 14
    // point font is cut to that. From about 18.2 upwards it keeps its full size.
    if (font.getHeight() > (float)height / 1.3f)
        font.setHeight((float)height / 1.3f);
    g.setFont(font);
    // The column for the icon or tick is as wide as the row is high when no border is set.
    // getIdealPopupMenuItemSize uses the same fallback and reserves the column twice, once for
    // each side of the text.
    const int left = popupItemLeftBorder ? popupItemLeftBorder : height;
    const auto column =
        juce::Rectangle<float>(2.0f, 2.0f, (float)left - 4.0f, (float)height - 4.0f);
    // An icon takes the place of the tick, so a ticked item with an icon shows the icon alone.
    // Large icons are scaled down to the column; small ones are not enlarged.
    if (image) {
        image->drawWithin(g, column,
                          juce::RectanglePlacement::centred |
                              juce::RectanglePlacement::onlyReduceInSize,
                          active ? 1.0f : 0.3f);
    } else if (ticked) {
        const auto tick = getTickShape(1.0f);
        const float ascent = font.getAscent();
        g.fillPath(tick, tick.getTransformToScaleToFit(2.0f, mid - ascent / 2.0f,
                                                       (float)left - 4.0f, ascent, true));
    }
    g.drawFittedText(text, left, 0, width - 4 - left, height, juce::Justification::centredLeft, 1,
                     0.7f);
    if (shortcut.isNotEmpty()) {
        // The shortcut is set at three quarters of the item's font, after any shrinking above, and
        // ends 8 pixels before the right edge.
        juce::Font small = font;
        small.setHeight(font.getHeight() * 0.75f);
        small.setHorizontalScale(0.95f);
        g.setFont(small);
        g.drawText(shortcut, left, 0, width - 8 - left, height, juce::Justification::centredRight,
                   true);
    }
    if (hasSubMenu) {
        // The arrow is sized from the unshrunk menu font but placed by the row height: in a row
        // 100 wide and 20 high its left side is at x = 88.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const float x = (float)width - 0.6f * (float)height;
        fillTriangle(g, x, mid - a / 2.0f, x, mid + a / 2.0f, x + 0.6f * a, mid);
    }
}

void KivLookAndFeel::getIdealPopupMenuItemSize(const juce::String &text, bool separator,
                                               int standardHeight, int &width, int &height)
{
    // A separator gets half the standard height, or 10 when there is no standard (zero or less).
    if (separator) {
        width = 50;
        height = standardHeight > 0 ? standardHeight / 2 : 10;
        return;
    }
    juce::Font font = getPopupMenuFont();
    if (standardHeight > 0 && font.getHeight() > (float)standardHeight / 1.5f)
        font.setHeight((float)standardHeight / 1.5f);
    // The height must be settled before the width, because the width falls back on it for the side
    // columns. With a standard height of 24 and no border set, the 14 point font is kept and the
    // width is the text plus 48.
    height = standardHeight > 0 ? standardHeight
                                : (int)std::lround(font.getHeight() * popupItemHeightFactor);
    width = font.getStringWidth(text) + 2 * (popupItemLeftBorder ? popupItemLeftBorder : height);
}

// The colours are copied from the slider when the label is made, so they must be set on the slider
// beforehand. In the bar style the number lies over the bar itself: the label's background is
// clear, and the editor's is 70% opaque so that typed text stays readable. The caller takes
// ownership of the label.
juce::Label *KivLookAndFeel::createSliderTextBox(juce::Slider &slider)
{
    auto *label = new juce::Label("n", juce::String());
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto text = slider.findColour(juce::Slider::textBoxTextColourId);
    const auto back = slider.findColour(juce::Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour(juce::Slider::textBoxOutlineColourId);
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, text);
    label->setColour(juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : back);
    label->setColour(juce::Label::outlineColourId, outline);
    label->setColour(juce::TextEditor::textColourId, text);
    label->setColour(juce::TextEditor::backgroundColourId, back.withAlpha(bar ? 0.7f : 1.0f));
    label->setColour(juce::TextEditor::outlineColourId, outline);
    label->setFont(juce::Font("Arial", 14.0f, juce::Font::plain));
    return label;
}

// ---- tooltips ----

juce::Point<int> KivLookAndFeel::getTooltipSize(const juce::String &text)
{
    // The text is measured with the wrapping that drawTooltip uses, then 8 pixels of width and 4
    // of height are added as spare room.
    const auto layout = kivLookAndFeelLayoutTooltipText(text);
    return {(int)layout.getWidth() + 8, (int)layout.getHeight() + 4};
}

juce::Rectangle<int> KivLookAndFeel::getTooltipBounds(const juce::String &text,
                                                      juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // The tip opens towards the middle of the area. With an area 1000 wide and a tip 100 wide, a
    // pointer at x = 800 puts it at 688..788, to the left; a pointer at 200 puts its left edge at
    // 224. The last step pushes the result back inside the area if it still sticks out.
    const auto size = getTooltipSize(text);
    const int w = size.x, h = size.y;
    return juce::Rectangle<int>(
               screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
               screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w,
               h)
        .constrainedWithin(parentArea);
}

juce::CaretComponent *KivLookAndFeel::createCaretComponent(juce::Component *keyFocusOwner)
{
    // Each call makes a new caret, which passes to the caller.
    return new FocusedCaretComponent(keyFocusOwner);
}

void KivLookAndFeel::drawTooltip(juce::Graphics &g, const juce::String &text, int width, int height)
{
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    // The layout is built again rather than kept from getTooltipSize; the same text gives the same
    // lines, and only the colour differs.
    kivLookAndFeelLayoutTooltipText(text, findColour(juce::TooltipWindow::textColourId))
        .draw(g, juce::Rectangle<float>((float)width, (float)height));
}

void KivLookAndFeel::drawResizableWindowBorder(juce::Graphics &g, int w, int h,
                                               const juce::BorderSize<int> &border,
                                               juce::ResizableWindow &)
{
    // The stroke is centred half its thickness inside the edge, so it covers exactly the border:
    // with 4 pixels, the rectangle runs from 2 to w - 2 and the ring fills 0..4. The top thickness
    // stands for all four sides.
    const float b = (float)border.getTop();
    g.setColour(rgb(85, 85, 85));
    g.drawRoundedRectangle(b / 2.0f, b / 2.0f, (float)w - b, (float)h - b, 15.0f, b);
}

// ---- tabs ----

void KivLookAndFeel::createTabButtonShape(juce::TabBarButton &button, juce::Path &path, bool, bool)
{
    // The shape is in the button's own coordinates. fillTabButtonShape takes its gradient and edge
    // lines from the bounds of this path, so a new shape carries them along.
    path.addRectangle(0.0f, 0.0f, (float)button.getWidth(), (float)button.getHeight());
}

void KivLookAndFeel::fillTabButtonShape(juce::TabBarButton &button, juce::Graphics &g,
                                        const juce::Path &path, bool, bool)
{
    const bool front = button.isFrontTab();
    const auto r = path.getBounds();
    juce::Colour first, second;
    // Inactive tabs use the same colour name as paintBarBackground, and the two horizontal lines
    // below repeat its greys and positions, so these tabs merge with the empty part of the bar.
    interfaceColours(front ? "patcher_active_tab" : "patcher_inactive_tab", first, second);
    g.setGradientFill(
        juce::ColourGradient(first, r.getX(), r.getY(), second, r.getX(), r.getBottom(), false));
    g.fillPath(path);
    g.setColour(rgb(149, 149, 149));
    g.drawLine(r.getX(), r.getY() + 1.0f, r.getRight(), r.getY() + 1.0f);
    // The divider at the right stops 3 pixels short of top and bottom; the front tab has none and
    // is set apart by its own colours.
    if (!front)
        g.drawLine(r.getRight(), r.getY() + 3.0f, r.getRight(), r.getBottom() - 3.0f);
    g.setColour(rgb(83, 88, 95));
    g.drawLine(r.getX(), r.getBottom() - 1.0f, r.getRight(), r.getBottom() - 1.0f);
}

static bool tabsAreSideways(juce::TabBarButton &button)
{
    const auto o = button.getTabbedButtonBar().getOrientation();
    return o == juce::TabbedButtonBar::TabsAtLeft || o == juce::TabbedButtonBar::TabsAtRight;
}

void KivLookAndFeel::drawTabButtonText(juce::TabBarButton &button, juce::Graphics &g, bool, bool)
{
    juce::Font font = systemFont(12.6f, juce::Font::bold);
    // The underline marks the tab that has the keyboard focus itself, not one whose child has it.
    font.setUnderline(button.hasKeyboardFocus(false));
    int w = button.getWidth(), h = button.getHeight();
    if (tabsAreSideways(button))
        std::swap(w, h);  // the text stays upright
    g.setFont(font);
    g.setColour(button.isFrontTab() ? juce::Colours::white : rgb(212, 213, 216));
    // One line of text is allowed for each 12 pixels of h, at least one: 24 gives two lines and 10
    // still gives one.
    g.drawFittedText(button.getButtonText().trim(), 0, 0, w, h, juce::Justification::centred,
                     std::max(1, h / 12), 0.7f);
}

int KivLookAndFeel::getTabButtonBestWidth(juce::TabBarButton &button, int depth)
{
    // Two overlaps are added because drawTabButton clips that much from each end before drawing
    // the text. Names of two or more characters get at least 60 pixels, so a sum of 50 becomes 60;
    // a single character may stay narrower.
    const auto text = button.getButtonText().trim();
    const int width = juce::Font("Lucida Grande", 13.6f, juce::Font::bold).getStringWidth(text) +
                      2 * getTabButtonOverlap(depth) + 30;
    return text.length() > 1 ? std::max(width, 60) : width;
}

void KivLookAndFeel::drawTabButton(juce::TabBarButton &button, juce::Graphics &g, bool over,
                                   bool down)
{
    // The background is painted before the clip is narrowed, so it reaches the tab's ends while
    // the text is kept out of the overlaps. The overlap depends on the tab's depth, which is the
    // width for sideways tabs and the height otherwise, and it is cut along the other direction.
    juce::Path shape;
    createTabButtonShape(button, shape, over, down);
    fillTabButtonShape(button, g, shape, over, down);
    const int w = button.getWidth(), h = button.getHeight();
    const bool sideways = tabsAreSideways(button);
    const int o = getTabButtonOverlap(sideways ? w : h);
    juce::Graphics::ScopedSaveState keep(g);
    if (sideways)
        g.reduceClipRegion(0, o, w, h - 2 * o);
    else
        g.reduceClipRegion(o, 0, w - 2 * o, h);
    drawTabButtonText(button, g, over, down);
}

juce::Button *KivLookAndFeel::createTabBarExtrasButton()
{
    auto image = [](juce::uint8 alpha) {
        auto composite = std::make_unique<juce::DrawableComposite>();
        juce::Path halo;
        halo.addEllipse(-10.0f, -10.0f, 120.0f, 120.0f);
        juce::DrawablePath back;
        back.setPath(halo);
        back.setFill(juce::Colour((juce::uint8)255, 255, 255, (juce::uint8)0x99));
        // The composite deletes its children, so it has to be given a heap copy; the local path
        // object goes away when the lambda returns.
        composite->addAndMakeVisible(back.createCopy().release());
        juce::Path plus;
        plus.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
        // The plus is cut out of the disc. With the non-zero rule off, an area covered twice is a
        // hole, so the pale backing shows through. The upright is in two pieces that stop at the
        // crossbar: a full one would cover the centre three times and fill it again.
        plus.addRectangle(22.0f, 43.0f, 56.0f, 14.0f);
        plus.addRectangle(43.0f, 22.0f, 14.0f, 21.0f);
        plus.addRectangle(43.0f, 57.0f, 14.0f, 21.0f);
        plus.setUsingNonZeroWinding(false);
        juce::DrawablePath front;
        front.setPath(plus);
        front.setFill(juce::Colour((juce::uint8)0, 0, 0, alpha));
        composite->addAndMakeVisible(front.createCopy().release());
        return composite;
    };
    auto *button = new juce::DrawableButton("tabs", juce::DrawableButton::ImageFitted);
    auto normal = image(0x59), over = image(0xcc);
    // The button keeps copies of the drawables, so the two originals can be freed on return. They
    // differ only in the disc's alpha, about 35% normally and 80% under the mouse.
    button->setImages(normal.get(), over.get());
    return button;
}

// ---- table headers ----

void KivLookAndFeel::drawTableHeaderBackground(juce::Graphics &g,
                                               juce::TableHeaderComponent &header)
{
    juce::Colour fill, unused;
    interfaceColours("toolbar_background_active", fill, unused);
    g.fillAll(fill);
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    const int height = header.getHeight();
    // The column dividers end one pixel above this bottom line, because overlapping translucent
    // white would show as brighter dots. The loop counts visible columns only and does nothing
    // when there are none.
    g.fillRect(0, height - 1, header.getWidth(), 1);
    for (int i = header.getNumColumns(true); --i >= 0;)
        g.fillRect(header.getColumnPosition(i).getRight() - 1, 0, 1, height - 1);
}

void KivLookAndFeel::drawTableHeaderColumn(juce::Graphics &g, juce::TableHeaderComponent &,
                                           const juce::String &name, int, int width, int height,
                                           bool, bool down, int flags)
{
    if (down)
        g.fillAll(juce::Colour(0xdd8899aa));
    int right = width - 6;
    const bool forwards = (flags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool backwards = (flags & juce::TableHeaderComponent::sortedBackwards) != 0;
    // The arrow points up for forwards and down for backwards. At a height of 20, f = 0.4 puts the
    // base at y = 12 and the tip at 8; f = 0.6 swaps them. In a column 100 wide the arrow starts
    // at x = 86.5, and right drops from 94 to 86 so that the name stops before it.
    if (forwards || backwards) {
        const float f = forwards ? 0.4f : 0.6f, t = 0.3f * (float)height;
        const float x = (float)right - 1.25f * t, hgt = (float)height;
        g.setColour(juce::Colours::white.withAlpha(0.6f));
        fillTriangle(g, x, hgt - f * hgt, x + t / 2.0f, f * hgt, x + t, hgt - f * hgt);
        right = (int)x;
    }
    g.setColour(juce::Colours::white);
    g.setFont(systemFont(14.0f, juce::Font::bold));
    g.drawFittedText(name, 4, 0, right - 4, height, juce::Justification::centredLeft, 1, 0.7f);
}

void KivLookAndFeel::paintToolbarBackground(juce::Graphics &g, int width, int height,
                                            juce::Toolbar &toolbar)
{
    paintBarBackground(g, width, height, toolbar.isVertical(), isActive(&toolbar));
}

// ---- the direct routines ----

void KivLookAndFeel::fillHeaderBackground(juce::Graphics &g, int width, int height, bool selected,
                                          bool drawBottomLine)
{
    // The two middle colours sit at 0.5 and 0.51, which gives a sharp step at half height instead
    // of a smooth blend. A selected header darkens all five colours, the line included, so the
    // contrast between them is kept.
    juce::Colour top = rgb(236, 237, 250), mid1 = rgb(225, 228, 243), mid2 = rgb(219, 221, 239),
                 bottom = rgb(189, 192, 212), line = rgb(153, 153, 153);
    if (selected)
        for (auto *c : {&top, &mid1, &mid2, &bottom, &line})
            *c = c->darker(0.4f);
    juce::ColourGradient gradient(top, 0.0f, 0.0f, bottom, 0.0f, (float)height - 1.0f, false);
    gradient.addColour(0.5, mid1);
    gradient.addColour(0.51, mid2);
    g.setGradientFill(gradient);
    // This fills the whole clip region, not just width by height, so the caller's clip has to be
    // limited to the header.
    g.fillAll();
    g.setColour(line);
    g.fillRect(0, 0, width, 1);
    if (drawBottomLine)
        g.fillRect(0, height - 1, width, 1);
}

void KivLookAndFeel::paintBarBackground(juce::Graphics &g, int width, int height, bool, bool)
{
    juce::Colour first, second;
    // If the colour name is not defined, both ends are transparent and just the two edge lines
    // appear.
    interfaceColours("patcher_inactive_tab", first, second);
    g.setGradientFill(juce::ColourGradient(first, 0.0f, 0.0f, second, 0.0f, (float)height, false));
    g.fillAll();
    g.setColour(rgb(149, 149, 149));
    g.drawLine(0.0f, 1.0f, (float)width, 1.0f, 1.0f);
    g.setColour(rgb(83, 88, 95));
    g.drawLine(0.0f, (float)height - 1.0f, (float)width, (float)height - 1.0f, 1.0f);
}

void KivLookAndFeel::drawDisclosureTriangle(juce::Graphics &g, juce::Colour colour, int, int height,
                                            bool open, bool)
{
    // Open points down over x 9..18, closed points right over 10..17. Both fit in the 23 pixels
    // that paintSectionHeader keeps free before the title.
    const float mid = (float)height / 2.0f;
    g.setColour(colour);
    if (open)
        fillTriangle(g, 9.0f, mid - 4.0f, 13.5f, mid + 4.0f, 18.0f, mid - 4.0f);
    else
        fillTriangle(g, 10.0f, mid - 4.5f, 17.0f, mid, 10.0f, mid + 4.5f);
}

void KivLookAndFeel::paintSectionHeader(juce::Graphics &g, int width, int height, bool selected,
                                        const juce::String &title, bool hasTriangle, bool open,
                                        const juce::Font &font, const juce::String &extraText,
                                        bool drawBottomLine)
{
    // The background has to come first, since it fills the entire clip and would cover the
    // triangle and the text.
    fillHeaderBackground(g, width, height, selected, drawBottomLine);
    const auto colour = selected ? juce::Colours::white : rgb(60, 60, 60);
    int inset = 4;
    if (hasTriangle) {
        drawDisclosureTriangle(g, colour, width, height, open, selected);
        inset = 23;
    }
    g.setColour(colour);
    g.setFont(font);
    g.drawText(title, inset, 0, width - inset, height, juce::Justification::centredLeft, true);
    if (open && extraText.isNotEmpty()) {
        // The extra text is dropped when it would touch the title. With a width of 200 and an
        // extra text of 40, x is 155: a title of 100 after a triangle ends at 123 and leaves room,
        // but one of 140 ends at 163 and the extra text is left out.
        const int e = font.getStringWidth(extraText), x = width - 5 - e;
        if (x > font.getStringWidth(title) + inset)
            g.drawText(extraText, x, 0, e + 5, height, juce::Justification::centredLeft, true);
    }
}

void KivLookAndFeel::paintRowItem(juce::Graphics &g, int width, int height, bool, bool,
                                  const juce::Font &font, const juce::Image &icon,
                                  const juce::String &title, const juce::String &detail)
{
    g.fillRect(0, 0, width, height);  // in the colour the caller has set
    // The colour must change after the fill above, which uses the caller's. An opaque colour also
    // matters for the icon, as images are drawn with the current opacity.
    g.setColour(rgb(229, 229, 229));
    if (icon.isValid())
        g.drawImageAt(icon, 18, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    // The title starts at 42 with or without an icon, so the titles of a list line up.
    g.drawText(title, 42, 0, width - 42, height, juce::Justification::centredLeft, true);
    if (detail.isNotEmpty()) {
        // The title was drawn in bold, so its width is measured in bold too; the plain font could
        // place the detail over the title's end.
        const int x = 42 + bold.getStringWidth(title);
        g.setFont(font);
        g.drawText(" - " + detail, x, 0, width - x, height, juce::Justification::centredLeft, true);
    }
}

void KivLookAndFeel::paintStatusBarBackground(juce::Graphics &g, int width, int height, bool,
                                              bool active)
{
    g.fillAll(active ? rgb(202, 202, 202) : rgb(232, 232, 232));
    g.setColour(juce::Colour((juce::uint8)0, 0, 0, (juce::uint8)0x4c));
    // Each edge line is half a pixel high, so anti-aliasing renders the 30% black at roughly half
    // strength.
    g.fillRect(0.5f, 0.5f, (float)width - 1.0f, 0.5f);
    g.fillRect(0.5f, (float)height - 0.5f, (float)width - 1.0f, 0.5f);
}
