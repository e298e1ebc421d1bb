// The colour selector's parts, layout, colour model and the program-wide
// swatch table (see JColourSelector.h).

#include "jpatcherlib/look/JColourSelector.h"

#include "jpatcherlib/look/KivLookAndFeel.h"

#include <cmath>

// ---- the swatch table ----

namespace {

// Black, white and six greys, then four rows of twelve hues: saturated,
// pale, dark and muted.
const std::array<ColourSwatches::rgba, ColourSwatches::count> kDefaultSwatches = {{
    {0.0, 0.0, 0.0, 1.0},
    {1.0, 1.0, 1.0, 1.0},
    {0.858824, 0.858824, 0.858824, 1.0},
    {0.827451, 0.827451, 0.827451, 1.0},
    {0.694118, 0.694118, 0.694118, 1.0},
    {0.537255, 0.537255, 0.537255, 1.0},
    {0.360784, 0.360784, 0.360784, 1.0},
    {0.258824, 0.258824, 0.258824, 1.0},
    {1.000000, 0.000000, 0.000000, 1.0},
    {1.000000, 0.500000, 0.000000, 1.0},
    {1.000000, 1.000000, 0.000000, 1.0},
    {0.500000, 1.000000, 0.000000, 1.0},
    {0.000000, 1.000000, 0.000000, 1.0},
    {0.000000, 1.000000, 0.500000, 1.0},
    {0.000000, 1.000000, 1.000000, 1.0},
    {0.000000, 0.500000, 1.000000, 1.0},
    {0.000000, 0.000000, 1.000000, 1.0},
    {0.500000, 0.000000, 1.000000, 1.0},
    {1.000000, 0.000000, 1.000000, 1.0},
    {1.000000, 0.000000, 0.500000, 1.0},
    {0.950000, 0.427500, 0.427500, 1.0},
    {0.950000, 0.688750, 0.427500, 1.0},
    {0.950000, 0.950000, 0.427500, 1.0},
    {0.688750, 0.950000, 0.427500, 1.0},
    {0.427500, 0.950000, 0.427500, 1.0},
    {0.427500, 0.950000, 0.688750, 1.0},
    {0.427500, 0.950000, 0.950000, 1.0},
    {0.427500, 0.688750, 0.950000, 1.0},
    {0.427500, 0.427500, 0.950000, 1.0},
    {0.688750, 0.427500, 0.950000, 1.0},
    {0.950000, 0.427500, 0.950000, 1.0},
    {0.950000, 0.427500, 0.688750, 1.0},
    {0.600000, 0.000000, 0.000000, 1.0},
    {0.600000, 0.300000, 0.000000, 1.0},
    {0.600000, 0.600000, 0.000000, 1.0},
    {0.300000, 0.600000, 0.000000, 1.0},
    {0.000000, 0.600000, 0.000000, 1.0},
    {0.000000, 0.600000, 0.300000, 1.0},
    {0.000000, 0.600000, 0.600000, 1.0},
    {0.000000, 0.300000, 0.600000, 1.0},
    {0.000000, 0.000000, 0.600000, 1.0},
    {0.300000, 0.000000, 0.600000, 1.0},
    {0.600000, 0.000000, 0.600000, 1.0},
    {0.600000, 0.000000, 0.300000, 1.0},
    {0.500000, 0.325000, 0.325000, 1.0},
    {0.500000, 0.412500, 0.325000, 1.0},
    {0.500000, 0.500000, 0.325000, 1.0},
    {0.412500, 0.500000, 0.325000, 1.0},
    {0.325000, 0.500000, 0.325000, 1.0},
    {0.325000, 0.500000, 0.412500, 1.0},
    {0.325000, 0.500000, 0.500000, 1.0},
    {0.325000, 0.412500, 0.500000, 1.0},
    {0.325000, 0.325000, 0.500000, 1.0},
    {0.412500, 0.325000, 0.500000, 1.0},
    {0.500000, 0.325000, 0.500000, 1.0},
    {0.500000, 0.325000, 0.412500, 1.0},
}};

// The darker square of the checkerboards that show through translucent colours in the preview and
// the swatches.
const juce::Colour kLightGrey(221, 221, 221);

// Asks the systemFontName() callback at each call. With no callback, or an empty answer, the
// toolkit's default sans serif is used.
juce::Font interfaceFont(float height, int style)
{
    auto &name = ColourSwatches::systemFontName();
    const juce::String family = name ? name() : juce::String();
    return juce::Font(family.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : family, height,
                      style);
}

}  // namespace

// Set when a swatch is stored or a table is loaded from a file through the load button.
bool ColourSwatches::changed = false;
// Makes the loader run once for the program, at the first request for the swatch count (see
// getNumSwatches).
bool ColourSwatches::loaded = false;

// Copied from the defaults at the first call and edited in place from then on. All selectors share
// it, so a colour stored in one is what the others read at their next paint.
std::array<ColourSwatches::rgba, ColourSwatches::count> &ColourSwatches::table()
{
    static std::array<rgba, count> t = kDefaultSwatches;
    return t;
}

const std::array<ColourSwatches::rgba, ColourSwatches::count> &ColourSwatches::defaults()
{
    return kDefaultSwatches;
}

// This and the four accessors below hand out a reference to a callback that the program assigns.
// It is empty until then, so users test it before calling.
std::function<void()> &ColourSwatches::loader()
{
    static std::function<void()> f;
    return f;
}

std::function<void()> &ColourSwatches::saver()
{
    static std::function<void()> f;
    return f;
}

// Returns true when a table was loaded; on false buttonClicked() leaves everything as it was.
std::function<bool()> &ColourSwatches::fileLoader()
{
    static std::function<bool()> f;
    return f;
}

// Turns a colour into the description carried by a drag from the preview. While it is empty the
// preview cannot be dragged.
std::function<juce::String(juce::Colour)> &ColourSwatches::dragText()
{
    static std::function<juce::String(juce::Colour)> f;
    return f;
}

std::function<juce::String()> &ColourSwatches::systemFontName()
{
    static std::function<juce::String()> f;
    return f;
}

juce::Colour ColourSwatches::toColour(const rgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.r, (float)c.g, (float)c.b, (float)c.a);
}

// A Colour holds 8 bits a channel, so a swatch stored this way has components in steps of 1/255,
// coarser than the doubles of the table.
ColourSwatches::rgba ColourSwatches::fromColour(juce::Colour c)
{
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

// ---- the parts ----

namespace {

// Carries the id by which buttonClicked() tells the six buttons apart. Ids run from 1 to 6, one
// more than the button's index in the selector's array.
class ColourTextButton : public juce::TextButton
{
public:
    ColourTextButton(const juce::String &label, int buttonId)
        : juce::TextButton(label), id(buttonId)
    {}
    void paintButton(juce::Graphics &g, bool over, bool down) override
    {
        getLookAndFeel().drawButtonBackground(g, *this, findColour(buttonColourId), over, down);
        g.setColour(juce::Colours::black.withAlpha(isEnabled() ? 1.0f : 0.5f));
        g.setFont(interfaceFont(11.0f, juce::Font::bold));
        g.drawFittedText(getButtonText(), 2, 0, getWidth() - 4, getHeight() - 2,
                         juce::Justification::centred, 1);
    }
    const int id;
};

// A slider whose numbers follow the owner's display mode.
class JColourComponentSlider : public juce::Slider
{
public:
    JColourComponentSlider(const juce::String &name, JColourSelector &o)
        : juce::Slider(name), owner(o)
    {
        // The value is 0 to 255 in every display mode. A mode changes the text, not the value.
        setRange(0.0, 255.0, 1.0);
        setSliderStyle(juce::Slider::LinearBar);
    }
    // The value 128 reads "128" in mode 1, "0.50" in mode 2 and "80" in mode 3.
    juce::String getTextFromValue(double value) override
    {
        const int n = (int)value;
        switch (owner.getDisplayMode()) {
        case 2:
            return juce::String::formatted("%.2f", value / 255.0);
        case 3:
            return juce::String::formatted("%X", n);
        default:
            return juce::String::formatted("%d", n);
        }
    }
    // The inverse of getTextFromValue(), read in the current mode. In mode 2 "0.5" gives 127.5,
    // which the slider's step of 1 snaps to 128. Out-of-range input is clamped, so "300" in mode 1
    // becomes 255, and text without a number becomes 0.
    double getValueFromText(const juce::String &text) override
    {
        const auto t = text.trim();
        switch (owner.getDisplayMode()) {
        case 2:
            return juce::jlimit(0.0, 1.0, t.getDoubleValue()) * 255.0;
        case 3:
            return (double)juce::jlimit(0, 255, t.getHexValue32());
        default:
            return (double)juce::jlimit(0, 255, t.getIntValue());
        }
    }

private:
    JColourSelector &owner;
};

// A dark ring with a light one just inside it, so that one of the two stands out on both dark and
// light colours.
class JColourSpaceMarker : public juce::Component
{
public:
    // Clicks fall through to the view below, so a drag can begin on the marker itself.
    JColourSpaceMarker() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        g.setColour(juce::Colour::greyLevel(0.1f));
        g.drawEllipse(getLocalBounds().toFloat().reduced(1.0f), 1.0f);
        g.setColour(juce::Colour::greyLevel(0.9f));
        g.drawEllipse(getLocalBounds().toFloat().reduced(2.0f), 1.0f);
    }
};

// The square of saturation (left to right) and brightness (bottom to top) at the owner's hue. The
// inner edge is half the marker's size, which leaves the marker room to be centred on the
// outermost colours.
class JColourSpaceView : public juce::Component
{
public:
    JColourSpaceView(JColourSelector &o, int innerEdge) : owner(o), ie(innerEdge)
    {
        addAndMakeVisible(marker);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    void paint(juce::Graphics &g) override
    {
        const int w = getWidth(), hgt = getHeight();
        const auto clip = g.getClipBounds();
        const float sw = (float)std::max(1, w - 2 * ie), sh = (float)std::max(1, hgt - 2 * ie);
        // Painted in 2 by 2 blocks, within the clip area. The start is rounded down to an even
        // position so that a block cut by the clip's edge is still filled: a clip starting at 13
        // begins at 12, if the inner edge allows it.
        for (int y = std::max(ie, clip.getY() & ~1); y < std::min(hgt - ie, clip.getBottom());
             y += 2)
            for (int x = std::max(ie, clip.getX() & ~1); x < std::min(w - ie, clip.getRight());
                 x += 2) {
                // With a width of 214 and an inner edge of 7 the usable span is 200, so x = 107
                // gives a saturation of 0.5. Brightness is turned round because y grows downwards.
                const float s = juce::jlimit(0.0f, 1.0f, (float)(x - ie) / sw);
                const float v = 1.0f - juce::jlimit(0.0f, 1.0f, (float)(y - ie) / sh);
                g.setColour(juce::Colour(owner.getHue(), s, v, 1.0f));
                g.fillRect(x, y, 2, 2);
            }
        lastHue = owner.getHue();
    }
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        const float sw = (float)std::max(1, getWidth() - 2 * ie),
                    sh = (float)std::max(1, getHeight() - 2 * ie);
        // A drag beyond the square gives values outside 0 to 1. setSV() clamps them, so the marker
        // follows along the edge.
        owner.setSV((float)(e.x - ie) / sw, 1.0f - (float)(e.y - ie) / sh);
    }
    // The square's colours depend on the hue alone, so a change of saturation or brightness moves
    // the marker without a repaint of every block.
    void updateIfNeeded()
    {
        if (owner.getHue() != lastHue)
            repaint();
        resized();
    }
    void resized() override
    {
        const float sw = (float)(getWidth() - 2 * ie), sh = (float)(getHeight() - 2 * ie);
        // The corner is placed without adding the inner edge, which puts the centre on the chosen
        // colour: for the 214 wide view above, a saturation of 0.5 gives a left edge of 100 and a
        // centre at 107.
        marker.setBounds(juce::roundToInt(owner.getSaturation() * sw),
                         juce::roundToInt((1.0f - owner.getBrightness()) * sh), 2 * ie, 2 * ie);
    }

private:
    JColourSelector &owner;
    const int ie;
    // No clamped hue equals -1, so the view counts as out of date until its first paint.
    float lastHue = -1.0f;
    JColourSpaceMarker marker;
};

// Two triangles pointing inwards from the sides; their tips, at half the height, mark the hue and
// leave the middle of the strip uncovered.
class JHueSelectorMarker : public juce::Component
{
public:
    JHueSelectorMarker() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        const float w = (float)getWidth(), h = (float)getHeight();
        juce::Path p;
        p.addTriangle(1.0f, 1.0f, 0.3f * w, 0.5f * h, 1.0f, h - 1.0f);
        p.addTriangle(w - 1.0f, 1.0f, 0.7f * w, 0.5f * h, w - 1.0f, h - 1.0f);
        g.setColour(juce::Colours::white.withAlpha(0.75f));
        g.fillPath(p);
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.strokePath(p, juce::PathStrokeType(1.2f, juce::PathStrokeType::mitered,
                                             juce::PathStrokeType::butt));
    }
};

// The vertical hue strip, with hue 0 at the top inner edge and 1 at the bottom one. It uses the
// same inset as the square, so the two line up when given the same height.
class JHueSelectorComp : public juce::Component
{
public:
    JHueSelectorComp(JColourSelector &o, int innerEdge) : owner(o), ie(innerEdge)
    {
        addAndMakeVisible(marker);
    }
    void paint(juce::Graphics &g) override
    {
        const auto clip = g.getClipBounds();
        // At least 1, so that a strip no taller than its two insets does not divide by zero.
        const float span = (float)std::max(1, getHeight() - 2 * ie);
        for (int y = clip.getBottom(); --y >= ie;) {
            // Drawn at full saturation and brightness, whatever the current colour, so the strip
            // need not be repainted when the colour changes.
            g.setColour(juce::Colour((float)(y - ie) / span, 1.0f, 1.0f, 1.0f));
            g.fillRect(ie, y, getWidth() - 2 * ie, 1);
        }
    }
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        owner.setHue((float)(e.y - ie) / (float)std::max(1, getHeight() - 2 * ie));
    }
    // The owner's update() also calls this, with the size unchanged, to move the marker to a new
    // hue.
    void resized() override
    {
        marker.setBounds(0, juce::roundToInt(owner.getHue() * (float)(getHeight() - 2 * ie)),
                         getWidth(), 2 * ie);
    }

private:
    JColourSelector &owner;
    const int ie;
    JHueSelectorMarker marker;
};

class ColourDisplayComp : public juce::Component
{
public:
    explicit ColourDisplayComp(JColourSelector &o) : owner(o) {}
    void paint(juce::Graphics &g) override
    {
        const auto c = owner.getCurrentColour();
        // The colour is laid over both checker squares. An opaque colour makes them equal, giving
        // a plain area; a translucent one lets the pattern show.
        g.fillCheckerBoard(getLocalBounds().toFloat(), 10.0f, 10.0f,
                           juce::Colours::white.overlaidWith(c), kLightGrey.overlaidWith(c));
    }
    // Drags the current colour out as text. It needs a drag container among the parents and a
    // dragText() callback, otherwise the drag does nothing.
    void mouseDrag(const juce::MouseEvent &e) override
    {
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        auto &text = ColourSwatches::dragText();
        // Mouse drags keep arriving while the pointer moves, so a drag already under way must not
        // be started again.
        if (!container || !text || container->isDragAndDropActive())
            return;
        const auto c = owner.getCurrentColour();
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            // The inner block ends this drawing context before the image's pixels are changed
            // below.
            juce::Graphics g(image);
            g.fillAll(c);
            g.setColour(juce::Colours::black);
            g.drawRect(0, 0, 16, 16, 1);
        }
        image.multiplyAllAlphas(0.9f);
        const auto offset = -e.getPosition();
        container->startDragging(text(c), this, juce::ScaledImage(image), true, &offset);
    }

private:
    JColourSelector &owner;
};

}  // namespace

// One square of the swatch table. It holds an index and asks the owner for the colour at each
// paint, so it keeps no copy that could go stale, but it must be repainted when the table changes.
class JColourSelector::SwatchComponent : public juce::Component
{
public:
    SwatchComponent(JColourSelector &o, int i) : owner(o), index(i) {}
    void mouseEnter(const juce::MouseEvent &) override
    {
        over = true;
        repaint();
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        over = false;
        repaint();
    }
    void mouseDown(const juce::MouseEvent &) override
    {
        // In storing mode a click writes the current colour here and ends the mode, so one press
        // of the store button serves one swatch. Otherwise the click picks this swatch's colour.
        if (owner.getStoringMode()) {
            owner.turnOffStoringMode();
            owner.setSwatchColour(index, owner.getCurrentColour());
            // Storing a colour does not redraw anything by itself. This shows the new colour and
            // removes the frame of the storing mode.
            repaint();
        } else {
            owner.setCurrentColour(owner.getSwatchColour(index));
        }
    }
    void paint(juce::Graphics &g) override
    {
        auto area = getLocalBounds();
        // While storing, the swatch under the pointer gets a frame to show which one a click would
        // overwrite.
        if (owner.getStoringMode() && over) {
            g.setColour(juce::Colours::black);
            g.drawRect(area, 1);
            area = area.reduced(2);
        }
        const auto c = owner.getSwatchColour(index);
        g.fillCheckerBoard(area.toFloat(), 6.0f, 6.0f, juce::Colours::white.overlaidWith(c),
                           kLightGrey.overlaidWith(c));
        if (over) {
            g.setColour(c.contrasting(1.0f));
            g.setFont(juce::Font(10.0f, juce::Font::bold));
            // The table counts from 0, the number shown from 1.
            g.drawSingleLineText(juce::String::formatted("%d", index + 1), 3, 9);
        }
    }

private:
    JColourSelector &owner;
    const int index;
    bool over = false;
};

// ---- the selector ----

int &JColourSelector::programDisplayMode()
{
    // The mode a new selector starts in, shared by the program: 1 is 0-255, 2 is 0-1 and 3 is hex.
    // Selectors already open keep their own displayMode when another one changes this.
    static int mode = 2;
    return mode;
}

// Makes the parts the flags ask for; the rest stay null, so other methods test a pointer or a flag
// before using them. Swatches are left to resized(), because getNumSwatches() is virtual and a
// derived class's answer cannot be reached from this constructor.
JColourSelector::JColourSelector(int f, int gap, int innerEdge)
    : flags(f), edgeGap(gap), displayMode(programDisplayMode())
{
    colour.getHSB(h, s, v);
    if (flags & showSliders) {
        static const char *names[] = {"red", "green", "blue", "alpha"};
        for (size_t i = 0; i < 4; ++i) {
            sliders[i] = std::make_unique<JColourComponentSlider>(TRANS(names[i]), *this);
            sliders[i]->addListener(this);
            // The alpha slider is made even when alpha is not offered, but stays hidden, and
            // resized() then lays out the first three only.
            if (i < 3 || (flags & showAlpha))
                addAndMakeVisible(*sliders[i]);
            else
                addChildComponent(*sliders[i]);
        }
    }
    if (flags & showSpace) {
        colourSpace = std::make_unique<JColourSpaceView>(*this, innerEdge);
        hueStrip = std::make_unique<JHueSelectorComp>(*this, innerEdge);
        addAndMakeVisible(*colourSpace);
        addAndMakeVisible(*hueStrip);
    }
    if (flags & showButtons) {
        static const char *texts[] = {"0-255", "0-1", "hex"};
        for (int id = 1; id <= 6; ++id) {
            const juce::String text = id <= 3 ? juce::String(texts[id - 1])
                                              : TRANS(id == 4   ? "store"
                                                      : id == 5 ? "load"
                                                                : "save");
            auto &b = buttons[(size_t)id - 1];
            b = std::make_unique<ColourTextButton>(text, id);
            // The three modes and "store" stay down when clicked; "load" and "save" are plain push
            // buttons.
            b->setClickingTogglesState(id <= 4);
            // Lights the current mode's button. displayMode lies between 1 and 3, so "store"
            // starts off.
            b->setToggleState(id == displayMode, juce::dontSendNotification);
            b->addListener(this);
            addAndMakeVisible(*b);
        }
    }
    if (flags & showPreview) {
        preview = std::make_unique<ColourDisplayComp>(*this);
        addAndMakeVisible(*preview);
    }
    update();
}

JColourSelector::~JColourSelector()
{
    for (auto &slider : sliders)
        if (slider)
            slider->removeListener(this);
    for (auto &b : buttons)
        if (b)
            b->removeListener(this);
}

// The swatches do not exist until resized() has made them.
juce::Component *JColourSelector::getSwatch(int i) const { return swatchComponents[i]; }

juce::Colour JColourSelector::getCurrentColour() const
{
    return (flags & showAlpha) ? colour : colour.withAlpha((juce::uint8)255);
}

// Takes a colour from outside, a swatch or the sliders and derives hue, saturation and brightness
// from it. With suppress set, the parts are updated but no change message is sent.
void JColourSelector::setCurrentColour(juce::Colour c, bool suppress)
{
    if (!(flags & showAlpha))
        c = c.withAlpha((juce::uint8)255);
    // Returning before suppressNext is set matters: a suppressed call with an unchanged colour
    // would otherwise leave the flag behind and swallow the message of the next real change.
    if (c == colour)
        return;
    colour = c;
    colour.getHSB(h, s, v);
    suppressNext = suppress;
    update();
}

void JColourSelector::setHue(float newHue)
{
    newHue = juce::jlimit(0.0f, 1.0f, newHue);
    if (newHue == h)
        return;
    // The hue is kept on its own rather than read back from the colour. At saturation 0 each hue
    // gives the same grey, so reading it back would lose the user's choice.
    h = newHue;
    colour = juce::Colour(h, s, v, colour.getFloatAlpha());
    update();
}

// Like setHue(), this works from the stored values. Dragging down to black and up again therefore
// returns to the same hue.
void JColourSelector::setSV(float newS, float newV)
{
    newS = juce::jlimit(0.0f, 1.0f, newS);
    newV = juce::jlimit(0.0f, 1.0f, newV);
    if (newS == s && newV == v)
        return;
    s = newS;
    v = newV;
    colour = juce::Colour(h, s, v, colour.getFloatAlpha());
    update();
}

// The one path by which a changed colour reaches the parts and the listeners. The setters store
// the colour and its hue, saturation and brightness first, since the parts read them from here.
void JColourSelector::update()
{
    const juce::uint8 parts[] = {colour.getRed(), colour.getGreen(), colour.getBlue(),
                                 colour.getAlpha()};
    // The sliders are set silently. A notification after the first would have sliderValueChanged()
    // build a colour from one new and three old values and set that instead.
    for (size_t i = 0; i < 4; ++i)
        if (sliders[i])
            sliders[i]->setValue((double)parts[i], juce::dontSendNotification);
    // The square and the hue strip are made together, so one test covers both.
    if (colourSpace) {
        static_cast<JColourSpaceView *>(colourSpace.get())->updateIfNeeded();
        hueStrip->resized();
    }
    if (preview)
        preview->repaint();
    // The flag covers a single update. The toolkit delivers change messages later and merges those
    // still waiting, so a fast drag may reach a listener as fewer calls.
    if (suppressNext)
        suppressNext = false;
    else
        sendChangeMessage();
}

// A new mode leaves the slider values as they are, so the text has to be refreshed explicitly.
void JColourSelector::refreshSliderTexts()
{
    for (auto &slider : sliders)
        if (slider)
            slider->updateText();
}

// Clamps to the three modes (7 becomes 3) and also makes the result the starting mode of later
// selectors.
void JColourSelector::setDisplayMode(int mode)
{
    displayMode = programDisplayMode() = juce::jlimit(1, 3, mode);
    for (int id = 1; id <= 3; ++id)
        if (auto *b = getButton(id); b && (flags & showButtons))
            b->setToggleState(id == displayMode, juce::dontSendNotification);
    refreshSliderTexts();
}

// Clears both the flag and the button's state. The button is changed silently, so buttonClicked()
// does not run for it.
void JColourSelector::turnOffStoringMode()
{
    storingMode = false;
    if (flags & showButtons)
        getButton(storeButton)->setToggleState(false, juce::dontSendNotification);
}

void JColourSelector::buttonClicked(juce::Button *button)
{
    // The cast holds because the constructor registers this listener with no other kind of button.
    const int id = static_cast<ColourTextButton *>(button)->id;
    switch (id) {
    case saveButton:
        if (auto &save = ColourSwatches::saver())
            save();
        break;
    case loadButton:
        // Without a callback, or when it reports false, nothing is touched. After a load the
        // swatches must be repainted one by one, as they read the table only when they paint.
        if (auto &load = ColourSwatches::fileLoader(); load && load()) {
            ColourSwatches::changed = true;
            update();
            repaint();
            for (auto *swatch : swatchComponents)
                swatch->repaint();
        }
        break;
    case storeButton:
        // The toggle has already flipped when this runs, so its state is the new mode.
        storingMode = button->getToggleState();
        if (!storingMode)
            repaint();
        break;
    default:
        // The three modes act as a radio group: clicking "hex" in mode 2 turns buttons 1 and 2 off
        // and makes the mode 3. Clicking the lit button has just switched it off, which the else
        // branch undoes.
        if (button->getToggleState()) {
            for (int other = 1; other <= 3; ++other)
                if (other != id)
                    getButton(other)->setToggleState(false, juce::dontSendNotification);
            displayMode = programDisplayMode() = id;
            refreshSliderTexts();
        } else {
            button->setToggleState(true, juce::dontSendNotification);  // one mode is always on
        }
    }
}

// Whichever slider moved, the colour is built again from all four. Hue, saturation and brightness
// are then derived afresh, so three equal values, a grey, set the hue to 0.
void JColourSelector::sliderValueChanged(juce::Slider *)
{
    auto part = [this](size_t i) {
        // A slider that does not exist counts as 255, which for alpha means opaque.
        return sliders[i] ? (juce::uint8)((int)sliders[i]->getValue() & 0xff) : (juce::uint8)255;
    };
    setCurrentColour(juce::Colour(part(0), part(1), part(2), part(3)));
}

bool JColourSelector::keyPressed(const juce::KeyPress &key)
{
    // Return closes a modal selector. The key counts as used even when the selector is not modal;
    // other keys are passed on.
    if (key.getKeyCode() == juce::KeyPress::returnKey) {
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

void JColourSelector::focusLost(FocusChangeType)
{
    // The test includes child components, so moving the focus into a slider's text field does not
    // close the selector.
    if (!hasKeyboardFocus(true))
        inputAttemptWhenModal();
}

// The shared way out for a click elsewhere, Return and lost focus. It ends the modal state with
// result 0 and does nothing when the selector is not modal.
void JColourSelector::inputAttemptWhenModal()
{
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void JColourSelector::mouseDown(const juce::MouseEvent &) { positionAtMouseDown = getPosition(); }

void JColourSelector::mouseDrag(const juce::MouseEvent &e)
{
    // Outside box mode the selector is moved by its background. The whole offset is added to the
    // position at the press, so rounding or skipped events cannot build up.
    if (!boxMode)
        setTopLeftPosition(positionAtMouseDown + e.getOffsetFromDragStart());
}

void JColourSelector::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour::greyLevel(0.9f));
    if (flags & showSliders) {
        g.setColour(juce::Colours::black);
        g.setFont(interfaceFont(11.0f, juce::Font::plain));
        for (auto &slider : sliders)
            if (slider && slider->isVisible())
                g.drawText(slider->getName() + ":", 0, slider->getY(), slider->getX() - 8,
                           slider->getHeight(), juce::Justification::centredRight, false);
    }
    if (!boxMode) {
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds(), 1);
    }
}

// Works out the fixed parts first and gives the colour square what height is left, then places
// everything from top to bottom. With 300 by 420, a gap of 4, all parts, alpha and 56 swatches:
// swatches 162, sliders 92, buttons 24, preview 38, so the square gets 420 - 162 - 92 - 24 - 38 -
// 4 = 100.
void JColourSelector::resized()
{
    const int W = getWidth(), H = getHeight(), e = edgeGap, n = getNumSwatches();
    const int k = (flags & showAlpha) ? 4 : 3;
    // Rows of eight, rounded up, at 22 pixels a row plus a gap above and below: 56 swatches make 7
    // rows and 162 pixels, 57 would make 8.
    const int swatchSpace = n > 0 ? 2 * (11 * ((n + 7) / 8) + e) : 0;
    // 22 pixels a slider plus the gap, but at most 30 percent of the height, so a low window keeps
    // room for the square.
    const int sliderSpace =
        (flags & showSliders) ? std::min(juce::roundToInt(0.3 * H), 22 * k + e) : 0;
    const int buttonSpace = (flags & showButtons) ? e + 20 : 0;
    previewHeight = (flags & showPreview) ? std::min(juce::roundToInt(0.2 * H), 2 * e + 30) : e;
    int y = previewHeight;
    if (flags & showSpace) {
        const int hueWidth = std::min(50, juce::roundToInt(0.15 * W));
        const int squareWidth = W - hueWidth - e - 4;
        const int height = H - swatchSpace - sliderSpace - buttonSpace - previewHeight - e;
        colourSpace->setBounds(e, previewHeight, squareWidth, height);
        hueStrip->setBounds(e + squareWidth + 4, previewHeight, W - e - (e + squareWidth + 4),
                            height);
        // The bottom of the square: 138 in the example, which is the preview's 38 plus the height
        // of 100.
        y = H - swatchSpace - sliderSpace - buttonSpace - e;
    }
    if (flags & showSliders) {
        // When squeezed below 5 pixels a slider is drawn 2 high in steps of 4, so sliders do not
        // overlap.
        const int sliderHeight = sliderSpace / k;
        for (int i = 0; i < k; ++i) {
            sliders[(size_t)i]->setBounds(juce::roundToInt(0.2 * W), y, juce::roundToInt(0.72 * W),
                                          sliderHeight < 5 ? 2 : sliderHeight - 2);
            y += sliderHeight < 5 ? 4 : sliderHeight;
        }
    }
    if (flags & showButtons) {
        const int row = y + e;
        // The modes are placed from the left edge, store, load and save from the right. At a width
        // of 300 with a gap of 4 they start at 8, 58, 98, 142, 192 and 242.
        const int xs[] = {2 * e,           2 * e + 50,      2 * e + 90,
                          W - 150 - 2 * e, W - 100 - 2 * e, W - 50 - 2 * e};
        const int ws[] = {47, 37, 37, 47, 47, 47};
        for (size_t i = 0; i < 6; ++i)
            buttons[i]->setBounds(xs[i], row, ws[i], 20);
        y = y + e + e + 20;
    }
    if (flags & showPreview)
        preview->setBounds(2 * e, 2 * e, W - 4 * e, previewHeight - 4 * e);
    if (n > 0) {
        // Made at the first layout and again if the count changes; otherwise the existing swatches
        // are just moved. Asking for the count can also load the table (see getNumSwatches).
        if (swatchComponents.size() != n) {
            swatchComponents.clear();
            for (int i = 0; i < n; ++i)
                addAndMakeVisible(swatchComponents.add(new SwatchComponent(*this, i)));
        }
        // At a width of 300 a cell is 35 wide, and the swatch in it 31 by 18 after the inset of 2.
        const int swatchWidth = (W - 16) / 8;
        int x = 8, sy = y + e;
        for (int i = 0; i < n; ++i) {
            swatchComponents[i]->setBounds(x + 2, sy + 2, swatchWidth - 4, 18);
            // Starts a new row after every eighth swatch.
            if ((i + 1) % 8 == 0) {
                x = 8;
                sy += 22;
            } else {
                x += swatchWidth;
            }
        }
    }
}

// ---- with the program's swatches ----

ColourSelectorWithSwatches::ColourSelectorWithSwatches(int f, int gap, int innerEdge)
    : JColourSelector(f, gap, innerEdge)
{
    // paint() fills the whole area with an opaque grey, so nothing behind has to be drawn.
    setOpaque(true);
    // Without the keyboard focus neither Return nor focusLost() could close the selector.
    setWantsKeyboardFocus(true);
    setBroughtToFrontOnMouseClick(true);
    setMouseClickGrabsKeyboardFocus(true);
    setName("Colour");
    // This triggers resized(), and from this constructor the swatch methods of this class are in
    // force, so the swatches are made here.
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() const
{
    if (!ColourSwatches::loaded) {
        // Set before the loader runs, so a loader that leads back here does not start a second
        // load. A loader assigned after this point is not called.
        ColourSwatches::loaded = true;
        if (auto &load = ColourSwatches::loader())
            load();
    }
    return ColourSwatches::count;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int i) const
{
    // An index outside the table reads as black, and setSwatchColour() ignores it.
    if (i < 0 || i >= ColourSwatches::count)
        return juce::Colours::black;
    return ColourSwatches::toColour(ColourSwatches::table()[(size_t)i]);
}

void ColourSelectorWithSwatches::setSwatchColour(int i, const juce::Colour &c)
{
    if (i < 0 || i >= ColourSwatches::count)
        return;
    // Changes the shared table and marks it as changed. Repainting is left to the caller, as
    // SwatchComponent does after storing.
    ColourSwatches::table()[(size_t)i] = ColourSwatches::fromColour(c);
    ColourSwatches::changed = true;
}
