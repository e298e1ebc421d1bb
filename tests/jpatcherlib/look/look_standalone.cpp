// The program's look on its own, with the toolkit and nothing of the
// kernel: the look's metrics and the pixels of its own colours in offscreen
// renders, the overlay scroll bars' show and hide rules on a fake viewport
// with a fake clock, the tooltip window's placement and tracking rules, the
// colour selector's layout, slider notation and swatches. With a display
// (the test runs itself again under Xvfb) windows in the look are shown and
// their screenshots written beside this file when KIV_SCREENSHOTS is set.

#include "jpatcherlib/look/DynamicScrollBarManager.h"
#include "jpatcherlib/look/FocusedCaretComponent.h"
#include "jpatcherlib/look/FontPanelComponent.h"
#include "jpatcherlib/look/JColourSelector.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/look/TrackingTooltipWindow.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

// The one shared look. A test that sets its hooks must reset them, or later tests would see the
// change.
KivLookAndFeel &look() { return KivLookAndFeel::getInstance(); }

// Sets the scroll-bar preference for one scope.
struct ScrollMode {
    // Installs a hook that holds the mode by value. The destructor clears it even when a test
    // returns early; it sets null and not the former hook, so two of these must not be nested.
    explicit ScrollMode(long mode)
    {
        KivLookAndFeel::hooks().scrollBarPreference = [mode] { return mode; };
    }
    ~ScrollMode() { KivLookAndFeel::hooks().scrollBarPreference = nullptr; }
};

::testing::AssertionResult near(juce::Colour got, int r, int g, int b, int tolerance = 2)
{
    // Compares red, green and blue one by one and leaves alpha out. The default tolerance of 2
    // takes up rounding in blends; 0 asks for the exact colour.
    if (std::abs(got.getRed() - r) <= tolerance && std::abs(got.getGreen() - g) <= tolerance &&
        std::abs(got.getBlue() - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel " << got.toDisplayString(true) << " is not " << r << "," << g << "," << b;
}

// Paints into an offscreen image over an opaque background, so translucent paint shows up as a
// blend that can be worked out, and untouched pixels keep the background's exact colour.
juce::Image render(int w, int h, const std::function<void(juce::Graphics &)> &paint,
                   juce::Colour background = juce::Colours::white)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    g.fillAll(background);
    paint(g);
    return image;
}

// ---- the look's metrics ----

TEST(KivLook, MetricsFollowTheScrollBarPreference)
{
    struct Case {
        long preference;
        bool overlay;
        int width;
    } cases[] = {{0, true, 11}, {1, false, 15}, {2, false, 15}};
    for (const auto &c : cases) {
        // Lives for one pass of the loop, so the checks after it run with no preference hook
        // installed.
        ScrollMode mode(c.preference);
        EXPECT_EQ(look().getViewportMouseoverScrollMode(), c.overlay) << c.preference;
        EXPECT_EQ(look().getDefaultScrollbarWidth(), c.width) << c.preference;
    }
    juce::ScrollBar bar(true);
    EXPECT_EQ(look().getScrollbarButtonSize(bar), 0);
    // The flag word has its top bit set and is too large for a positive int, hence the cast.
    EXPECT_EQ(look().getMenuWindowFlags(), (int)0x80000100);
    EXPECT_EQ(look().getTabButtonOverlap(30), 0);
    EXPECT_EQ(look().getTabButtonSpaceAroundImage(), 0);
}

TEST(KivLook, ConstructorColoursAndFonts)
{
    EXPECT_EQ(look().findColour(juce::PopupMenu::headerTextColourId), juce::Colour(128, 128, 128));
    const auto back = look().findColour(juce::PopupMenu::backgroundColourId);
    EXPECT_TRUE(near(back, 198, 198, 198, 0));
    // near() ignores alpha, so it is checked apart. As a byte 0.95 becomes 242, and 242 / 255 is
    // 0.949, hence the margin.
    EXPECT_NEAR(back.getFloatAlpha(), 0.95f, 0.01f);
    const auto font = look().getPopupMenuFont();
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    EXPECT_TRUE(font.isBold());
    EXPECT_EQ(look().popupItemHeightFactor, 1.5);
    EXPECT_EQ(look().popupItemLeftBorder, 0);
}

// Our files make packed colours with the constructor body the build's wrapper of
// the graphics module gives the compiler; the toolkit's own files use its
// out-of-line one. Both must pack alike, for the named constants too.
TEST(KivLook, PackedAndNamedColoursMatchTheToolkitsOwn)
{
    // Most of these values have unlike bytes, so that swapped channels would show: 0x80402010 is
    // alpha 128, red 64, green 32, blue 16. Zero and an alpha of 1 cover the low end.
    for (juce::uint32 packed : {0x00000000u, 0xff000000u, 0x80402010u, 0x01ff7f80u, 0xfffefdfcu}) {
        const juce::Colour mine(packed);
        // fromString runs inside the toolkit's own code, so this colour comes from the other
        // constructor. The hex text carries the same 32 bits, with the cast choosing the int
        // overload.
        const juce::Colour toolkits =
            juce::Colour::fromString(juce::String::toHexString((int)packed));
        EXPECT_EQ(mine, toolkits) << std::hex << packed;
        EXPECT_EQ(mine.getARGB(), packed);
        EXPECT_EQ(mine.getAlpha(), packed >> 24);
        EXPECT_EQ(mine.getRed(), (packed >> 16) & 0xff);
        EXPECT_EQ(mine.getGreen(), (packed >> 8) & 0xff);
        EXPECT_EQ(mine.getBlue(), packed & 0xff);
    }
    struct Named {
        const char *name;
        juce::Colour constant;
    };
    for (const Named &c :
         {Named{"red", juce::Colours::red}, Named{"aliceblue", juce::Colours::aliceblue},
          Named{"yellowgreen", juce::Colours::yellowgreen},
          Named{"darkorange", juce::Colours::darkorange}}) {
        // The name is looked up by the toolkit. Black is the answer for an unknown name and none
        // of the four is black, so a failed lookup cannot pass.
        EXPECT_EQ(juce::Colours::findColourForName(c.name, juce::Colours::black), c.constant)
            << c.name;
    }
    EXPECT_EQ(juce::Colours::red.getARGB(), 0xffff0000u);
}
TEST(KivLook, IdealPopupItemSizes)
{
    // A separator takes half the standard height, 24 / 2 = 12, or 10 when no height is given. An
    // item takes the standard height, or 14 * 1.5 = 21 without one. A width of -1 means that it is
    // measured from the text below.
    struct Case {
        const char *text;
        bool separator;
        int standard, width, height;
    } cases[] = {
        {"", true, 0, 50, 10},
        {"", true, 24, 50, 12},
        {"Open", false, 18, -1, 18},
        {"Open", false, 0, -1, (int)std::lround(14.0 * 1.5)},
    };
    for (const auto &c : cases) {
        int w = 0, h = 0;
        look().getIdealPopupMenuItemSize(c.text, c.separator, c.standard, w, h);
        EXPECT_EQ(h, c.height) << c.text << " " << c.standard;
        if (c.width >= 0) {
            EXPECT_EQ(w, c.width);
        } else {
            // The font may be at most the standard height divided by 1.5: 18 / 1.5 = 12, so the
            // menu font shrinks from 14 to 12 before the text is measured. One item height is
            // added on either side, here 2 * 18 = 36.
            juce::Font f = look().getPopupMenuFont();
            if (c.standard > 0 && f.getHeight() > c.standard / 1.5f)
                f.setHeight(c.standard / 1.5f);
            EXPECT_EQ(w, f.getStringWidth(c.text) + 2 * h);
        }
    }
}

TEST(KivLook, TabBestWidthHasAFloorOfSixtyForLongerTexts)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    bar.addTab("x", juce::Colours::grey, 0);
    bar.addTab("ab", juce::Colours::grey, 1);
    bar.addTab("A rather long tab title", juce::Colours::grey, 2);
    // Asks the look for the width of one tab in a bar 24 deep.
    auto best = [&](int i) { return look().getTabButtonBestWidth(*bar.getTabButton(i), 24); };
    // The best width is the text in this font plus 30. The single letter stays below 60, the two
    // letters are lifted to 60, and the long title is past the floor already.
    const juce::Font lucida("Lucida Grande", 13.6f, juce::Font::bold);
    EXPECT_EQ(best(0), lucida.getStringWidth("x") + 30);
    EXPECT_LT(best(0), 60);
    EXPECT_EQ(best(1), 60);
    EXPECT_EQ(best(2), lucida.getStringWidth("A rather long tab title") + 30);
}

TEST(KivLook, RoundedPathCurvesOnlyTheChosenCorners)
{
    // The flags name the corners top left, top right, bottom left and bottom right. The last two
    // cases round one side alone, so a mix-up of sides or of rows would show.
    struct Case {
        bool tl, tr, bl, br;
    } cases[] = {{true, true, true, true},
                 {false, false, false, false},
                 {true, false, true, false},
                 {false, true, false, true}};
    for (const auto &c : cases) {
        juce::Path p;
        createRoundedPath(p, 0, 0, 40, 20, 6, c.tl, c.tr, c.bl, c.br);
        // Rounding must not shrink the outline. For the corner test below take a quarter circle of
        // radius 6 about (6, 6): the point (0.5, 0.5) is about 7.8 from that centre, so it falls
        // outside a round corner and inside a square one.
        EXPECT_EQ(p.getBounds(), juce::Rectangle<float>(0, 0, 40, 20));
        // A point just inside each corner lies in the shape unless the corner is round.
        EXPECT_EQ(p.contains(0.5f, 0.5f), !c.tl);
        EXPECT_EQ(p.contains(39.5f, 0.5f), !c.tr);
        EXPECT_EQ(p.contains(0.5f, 19.5f), !c.bl);
        EXPECT_EQ(p.contains(39.5f, 19.5f), !c.br);
        EXPECT_TRUE(p.contains(20.0f, 10.0f));
    }
}

TEST(KivLook, SansSerifMeansTheToolkitsDefaultFace)
{
    const auto named = look().getTypefaceForFont(juce::Font("Sans Serif", 12.0f, juce::Font::bold));
    const auto plain = look().getTypefaceForFont(
        juce::Font(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::bold));
    ASSERT_NE(named, nullptr);
    ASSERT_NE(plain, nullptr);
    // The faces are compared by name, so the two lookups may return different objects.
    EXPECT_EQ(named->getName(), plain->getName());
}

TEST(KivLook, SliderTextBoxesTakeTheSlidersColours)
{
    // With the LinearBar style the label has no background and its editor is 0.7 opaque, so what
    // lies behind the text shows through. The other style keeps the slider's yellow at full
    // strength.
    struct Case {
        juce::Slider::SliderStyle style;
        juce::Colour labelBack;
        float editorAlpha;
    } cases[] = {{juce::Slider::LinearBar, juce::Colours::transparentBlack, 0.7f},
                 {juce::Slider::LinearHorizontal, juce::Colours::yellow, 1.0f}};
    for (const auto &c : cases) {
        juce::Slider slider(c.style, juce::Slider::TextBoxLeft);
        // Text, background and outline get three unlike colours, so that an id copied to the wrong
        // place is noticed.
        slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::red);
        slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::yellow);
        slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::blue);
        // The look hands over a new label that the caller owns, so it is held here and deleted at
        // the end of the pass.
        std::unique_ptr<juce::Label> label(look().createSliderTextBox(slider));
        EXPECT_EQ(label->getName(), "n");
        EXPECT_TRUE(label->getText().isEmpty());
        EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colours::red);
        EXPECT_EQ(label->findColour(juce::Label::backgroundColourId), c.labelBack);
        EXPECT_EQ(label->findColour(juce::Label::outlineColourId), juce::Colours::blue);
        EXPECT_NEAR(label->findColour(juce::TextEditor::backgroundColourId).getFloatAlpha(),
                    c.editorAlpha, 0.01f);
        EXPECT_EQ(label->getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ(label->getFont().getHeight(), 14.0f);
    }
}

// ---- pixels of the look's own colours ----

struct BarCase {
    // The scroll-bar preference: 0 gives overlay bars, 1 classic ones.
    long mode;
    // The length of the whole range and of the part in view. When they are equal there is nothing
    // to scroll.
    double total, visible;
    // Thumb length in pixels. scrollbar() starts the thumb at row 10, so 50 reaches down to row
    // 60.
    int thumbSize;
};

// Draws a vertical bar of 15 by 100 by calling the look directly. The bar's own range is set as
// well as the thumb size, because either can rule the thumb out. The dark background tells
// unpainted pixels from a pale track.
juce::Image scrollbar(const BarCase &c, bool mouseDown = false)
{
    ScrollMode mode(c.mode);
    juce::ScrollBar bar(true);
    bar.setBounds(0, 0, 15, 100);
    bar.setRangeLimits(0.0, c.total);
    bar.setCurrentRange(0.0, c.visible);
    return render(
        15, 100,
        [&](juce::Graphics &g) {
            look().drawScrollbar(g, bar, 0, 0, 15, 100, true, 10, c.thumbSize, false, mouseDown);
        },
        juce::Colour(10, 20, 30));
}

TEST(KivLook, ClassicScrollBarPaintsTrackLineAndThumb)
{
    // Half of the range is in view and the thumb covers rows 10 to 60: row 35 samples the thumb,
    // rows 5 and 90 the track above and below it.
    auto image = scrollbar({1, 200, 100, 50});
    // The edge line, one pixel wide on the pixel boundary, covers half of column 0.
    EXPECT_TRUE(
        near(image.getPixelAt(0, 50), (228 + 242) / 2, (228 + 242) / 2, (228 + 242) / 2, 3));
    EXPECT_TRUE(near(image.getPixelAt(2, 5), 243, 243, 243, 3));  // track near the origin
    EXPECT_TRUE(near(image.getPixelAt(7, 35), 195, 195, 195));    // thumb
    EXPECT_TRUE(near(image.getPixelAt(14, 90), 240, 240, 240, 3));
    // A range the view covers whole has no thumb; a thumb of size 0 neither.
    for (const BarCase &c : {BarCase{1, 100, 100, 50}, BarCase{1, 200, 100, 0}}) {
        auto bare = scrollbar(c);
        // The bare track is near 250, far enough from the thumb's 195 that even a tolerance of 10
        // keeps them apart.
        EXPECT_FALSE(near(bare.getPixelAt(7, 35), 195, 195, 195, 10));
        EXPECT_TRUE(near(bare.getPixelAt(7, 35), 250, 250, 250, 5));
    }
}

TEST(KivLook, OverlayScrollBarPaintsOnlyItsThumb)
{
    auto image = scrollbar({0, 200, 100, 50});
    // Row 90 lies below the thumb, and a tolerance of 0 demands the untouched background.
    EXPECT_TRUE(near(image.getPixelAt(7, 90), 10, 20, 30, 0));  // no track
    // 115 grey at 0.6 over the background.
    EXPECT_TRUE(near(image.getPixelAt(5, 35), 73, 77, 81, 3));
    auto down = scrollbar({0, 200, 100, 50}, true);
    // 115 * 0.67 is about 77; adding 0.33 of the background's 10, 20 and 30 gives 80, 84 and 87.
    EXPECT_TRUE(near(down.getPixelAt(5, 35), 80, 84, 87, 3));  // 0.67 while pressed
    // A thumb of size 0 leaves an overlay bar with nothing to paint, so the background stays exact
    // even where the thumb would be.
    auto none = scrollbar({0, 200, 100, 0});
    EXPECT_TRUE(near(none.getPixelAt(5, 35), 10, 20, 30, 0));
}

TEST(KivLook, DirectRoutinesPaintTheirColours)
{
    // x and y are the pixel to sample and r, g, b its expected colour. The header is sampled
    // twice, since its row 0 holds the top line and the fill begins at row 1.
    struct Case {
        const char *what;
        std::function<void(juce::Graphics &)> paint;
        int x, y, r, g, b;
    } cases[] = {
        {"status bar, active",
         [](juce::Graphics &g) { look().paintStatusBarBackground(g, 40, 20, false, true); }, 20, 10,
         202, 202, 202},
        {"status bar, inactive",
         [](juce::Graphics &g) { look().paintStatusBarBackground(g, 40, 20, false, false); }, 20,
         10, 232, 232, 232},
        {"header top line",
         [](juce::Graphics &g) { look().fillHeaderBackground(g, 40, 20, false, true); }, 20, 0, 153,
         153, 153},
        {"header top",
         [](juce::Graphics &g) { look().fillHeaderBackground(g, 40, 20, false, false); }, 20, 1,
         235, 236, 249},
        {"popup background", [](juce::Graphics &g) { look().drawPopupMenuBackground(g, 40, 20); },
         20, 10, 198, 198, 198},
        {"viewport corner", [](juce::Graphics &g) { look().drawViewportCorner(g, 0, 0, 40, 20); },
         1, 1, 242, 242, 242},
    };
    for (const auto &c : cases) {
        auto image = render(40, 20, c.paint);
        // The popup background is 0.95 opaque over white.
        const int tolerance = std::string(c.what) == "popup background" ? 4 : 2;
        // For the popup background 198 * 0.95 + 255 * 0.05 is about 201, which is 3 away from the
        // plain 198 and needs the wider tolerance.
        EXPECT_TRUE(near(image.getPixelAt(c.x, c.y), c.r, c.g, c.b, tolerance)) << c.what;
    }
}

TEST(KivLook, UndefinedInterfaceColoursPaintTransparentBars)
{
    // No interface colours are supplied yet, so the bar and its lines must leave the dark
    // background exactly as it was.
    auto image = render(
        40, 20, [](juce::Graphics &g) { look().paintBarBackground(g, 40, 20, false, true); },
        juce::Colour(10, 20, 30));
    EXPECT_TRUE(near(image.getPixelAt(20, 10), 10, 20, 30, 0));
    // Answers for a single colour name and returns false for the rest, which keeps those
    // undefined. The two colours are handed back through the references.
    KivLookAndFeel::hooks().interfaceColours = [](const char *name, juce::Colour &a,
                                                  juce::Colour &b) {
        if (std::string(name) != "patcher_inactive_tab")
            return false;
        // Both colours are the same, so a blend between them is flat and the result does not
        // depend on the row sampled.
        a = b = juce::Colour(0, 128, 0);
        return true;
    };
    auto green = render(
        40, 20, [](juce::Graphics &g) { look().paintBarBackground(g, 40, 20, false, true); });
    // The look is shared, so the hook is taken away as soon as the picture is made.
    KivLookAndFeel::hooks().interfaceColours = nullptr;
    EXPECT_TRUE(near(green.getPixelAt(20, 10), 0, 128, 0));
    // Its two lines lie on pixel boundaries and cover half a row each.
    EXPECT_TRUE(near(green.getPixelAt(20, 1), 149 / 2, (149 + 128) / 2, 149 / 2));
    // Half of the line's 83, 88, 95 and half of the bar's 0, 128, 0 give 41, 108 and 47 in whole
    // numbers.
    EXPECT_TRUE(near(green.getPixelAt(20, 19), 83 / 2, (88 + 128) / 2, 95 / 2));
}

TEST(KivLook, ButtonsAreRoundedUnlessConnected)
{
    // A side is expected square just when it is joined to a neighbour. The last case joins the
    // left side alone, so the two sides are shown to be handled apart.
    struct Case {
        int connected;
        bool squareLeft, squareRight;
    } cases[] = {{0, false, false},
                 {juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true},
                 {juce::Button::ConnectedOnLeft, true, false}};
    for (const auto &c : cases) {
        juce::TextButton button("b");
        button.setConnectedEdges(c.connected);
        button.setBounds(0, 0, 60, 25);
        // The routine is called directly, with no window. The red passed in is not what shows on
        // an inactive button that is off: the sample in its upper part must be grey.
        auto image = render(60, 25, [&](juce::Graphics &g) {
            look().drawButtonBackground(g, button, juce::Colours::red, false, false);
        });
        // Outside a round corner, on the outline's first row, the white
        // background shows; a square corner has its outline there.
        EXPECT_EQ(near(image.getPixelAt(0, 2), 255, 255, 255, 3), !c.squareLeft) << c.connected;
        EXPECT_EQ(near(image.getPixelAt(59, 2), 255, 255, 255, 3), !c.squareRight) << c.connected;
        // Off and inactive: 202 brightened by 0.5, then by 0.4, a quarter of
        // the way down its gradient.
        EXPECT_TRUE(near(image.getPixelAt(30, 5), 220, 220, 220, 3));
    }
}

TEST(KivLook, PopupItemsImageBeatsTickAndHighlightIgnoresCallerColour)
{
    const juce::Colour red(255, 0, 0);
    // Counts the pixels within 30 of a colour on each channel, wide enough to take in softened
    // edges of text. Asking for a number of pixels spares the tests from knowing where glyphs
    // fall.
    auto count = [](const juce::Image &image, juce::Colour c) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n +=
                    near(image.getPixelAt(x, y), c.getRed(), c.getGreen(), c.getBlue(), 30) ? 1 : 0;
        return n;
    };
    // Draws one active item of 160 by 22 with red as the caller's text colour. Red pixels
    // therefore show where that colour was used.
    auto item = [&](bool highlighted, const juce::Drawable *image, bool ticked) {
        return render(160, 22, [&](juce::Graphics &g) {
            look().drawPopupMenuItem(g, {0, 0, 160, 22}, false, true, highlighted, ticked, false,
                                     "Item", {}, image, &red);
        });
    };
    EXPECT_GT(count(item(false, nullptr, false), red), 10);
    // A highlighted item takes its text colour from the look, so none of the caller's red may
    // remain.
    EXPECT_EQ(count(item(true, nullptr, false), red), 0);
    // A blue image in the left column and a tick: only blue shows there.
    juce::DrawableRectangle square;
    square.setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(0, 0, 10, 10)));
    square.setFill(juce::Colours::blue);
    // The item is ticked and has an image too, so the two compete for the square of 22 by 22 at
    // its left.
    auto withImage = item(false, &square, true);
    EXPECT_GT(count(withImage.getClippedImage({0, 0, 22, 22}), juce::Colours::blue), 20);
    EXPECT_EQ(count(withImage.getClippedImage({0, 0, 22, 22}), red), 0);
    // The counterpart to the zero above: without an image the same ticked item does show red in
    // that square, so the tick was left out there and not just drawn elsewhere.
    auto tickOnly = item(false, nullptr, true);
    EXPECT_GT(count(tickOnly.getClippedImage({0, 0, 22, 22}), red), 5);
}

// ---- overlay scroll bars on a fake viewport ----

struct FakeViewport : juce::Component {
    // The bars lie over the last 11 pixels of the view: 89 + 11 = 100 and 189 + 11 = 200.
    // addChildComponent leaves them hidden, so a bar that becomes visible was shown by the manager
    // or by the test itself.
    FakeViewport()
    {
        setBounds(0, 0, 200, 100);
        h.setBounds(0, 89, 200, 11);
        v.setBounds(189, 0, 11, 100);
        addChildComponent(h);
        addChildComponent(v);
        content(400, 300);
    }
    // Bars whose range is the content, over the fake's 200 by 100 view.
    void content(double width, double height)
    {
        // The limits are set before the current range because the toolkit confines the range to
        // the limits in force; under the initial limits of 0 to 1 a view of 200 would be cut down.
        h.setRangeLimits(0, width);
        h.setCurrentRange(0, 200);
        v.setRangeLimits(0, height);
        v.setCurrentRange(0, 100);
    }
    // The flag tells the toolkit whether the bar is vertical.
    juce::ScrollBar h{false}, v{true};
};

struct ScrollBarsTest : ::testing::Test {
    void SetUp() override
    {
        // The manager reads its time from this replaceable clock. Time then stands still until a
        // test adds to now, and the tests call the timer by hand.
        juce::DynamicScrollBarManager::clock() = [this] { return now; };
        manager = std::make_unique<juce::DynamicScrollBarManager>(view.h, view.v, view);
    }
    void TearDown() override
    {
        // The manager goes first, while the fake clock is still in place. The clock is then
        // replaced because its function refers to this fixture, which is about to end.
        manager.reset();
        juce::DynamicScrollBarManager::clock() = [] {
            return juce::Time::getApproximateMillisecondCounter();
        };
    }
    // The manager has no listener once dynamic scrolling is turned off, so this may be called just
    // while the mode is on.
    juce::DSBMMouseListener &listener() { return *manager->getListener(); }
    std::pair<bool, bool> shown() const { return {view.h.isVisible(), view.v.isVisible()}; }

    // Fake time in milliseconds.
    juce::uint32 now = 100000;
    FakeViewport view;
    std::unique_ptr<juce::DynamicScrollBarManager> manager;
};

TEST_F(ScrollBarsTest, EnablingHidesBothBarsAtOnce)
{
    // Both bars are shown first, so that finding them hidden is the work of the enabling and not
    // their initial state.
    view.h.setVisible(true);
    view.v.setVisible(true);
    manager->enableDynamicScrolling(true);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    ASSERT_NE(manager->getListener(), nullptr);
    manager->enableDynamicScrolling(false);
    EXPECT_EQ(manager->getListener(), nullptr);
}

TEST_F(ScrollBarsTest, ContentGrowingPastTheViewFlashesTheBarUp)
{
    manager->enableDynamicScrolling(true);
    // The arguments say whether the horizontal and the vertical content exceed the view. A change
    // from not needed to needed shows the bar and takes visibilityLock, which keeps it up for the
    // grace time.
    manager->updateDynamicScrolling(false, true);
    EXPECT_EQ(shown(), std::make_pair(false, true));
    EXPECT_TRUE(manager->visibilityLock);
    EXPECT_TRUE(manager->isScrollingNow());
    // Needed again: no new flash, and the lock holds the bar.
    manager->updateDynamicScrolling(false, true);
    EXPECT_EQ(shown(), std::make_pair(false, true));
}

TEST_F(ScrollBarsTest, WheelShowsOnlyTheBarOfItsAxisAndOnlyWhenNeeded)
{
    // hNeeded and vNeeded say which content overflows, dx and dy are the wheel's movement, h and v
    // the bars expected. In the third case the wheel moves along the axis that fits, so no bar
    // appears although the other axis overflows.
    struct Case {
        bool hNeeded, vNeeded;
        float dx, dy;
        bool h, v;
    } cases[] = {
        {true, true, 1, 0, true, false},
        {true, true, 0, 1, false, true},
        {false, true, 1, 0, false, false},
        {true, true, 1, 1, true, true},
    };
    for (const auto &c : cases) {
        // The new manager is built before the assignment destroys the old one, so for a moment
        // both belong to the same view. The mode is switched on after that, when just the new one
        // is left.
        manager = std::make_unique<juce::DynamicScrollBarManager>(view.h, view.v, view);
        manager->enableDynamicScrolling(true);
        // The need is set directly because updateDynamicScrolling would flash the bars itself and
        // hide what the wheel does.
        manager->hLatent = c.hNeeded;
        manager->vLatent = c.vNeeded;
        listener().wheelMoved(c.dx, c.dy);
        EXPECT_EQ(shown(), std::make_pair(c.h, c.v)) << c.dx << " " << c.dy << " " << c.hNeeded;
        // The lock would keep the bars up, so it is released before both are hidden. The next case
        // then starts with no bar visible.
        manager->visibilityLock = false;
        manager->showHorizontalScrollIndicator(false, 0);
        manager->showVerticalScrollIndicator(false, 0);
    }
}

TEST_F(ScrollBarsTest, BarsStayForTheGraceTimeThenHide)
{
    manager->enableDynamicScrolling(true);
    manager->hLatent = manager->vLatent = true;
    // Marks the start of the grace time at the current fake time, 100000, and takes the lock.
    listener().wheelMoved(0, 1);
    // The pointer leaving does not hide the bar while the lock holds.
    listener().pointerAt({10, 10}, false);
    EXPECT_TRUE(view.v.isVisible());
    // The limit is inclusive: at exactly 400 ms the bar is still up and counts as scrolling, and
    // one millisecond later it no longer does.
    now += 400;
    listener().timerCallback();
    EXPECT_TRUE(view.v.isVisible());
    EXPECT_TRUE(manager->isScrollingNow());
    now += 1;
    EXPECT_FALSE(manager->isScrollingNow());
    // The passing of time alone does not hide the bar. This timer call finds the grace time over,
    // releases the lock, hides the bar and stops the timer.
    listener().timerCallback();
    EXPECT_FALSE(view.v.isVisible());  // fading out: the bar itself is hidden at once
    EXPECT_FALSE(manager->visibilityLock);
    EXPECT_FALSE(listener().isTimerRunning());
}

TEST_F(ScrollBarsTest, ResizingDuringTheGraceTimeHidesTheBarsAtOnce)
{
    manager->enableDynamicScrolling(true);
    manager->hLatent = manager->vLatent = true;
    listener().wheelMoved(1, 1);
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // The clock does not move and the timer is not called, so the change of size alone must
    // release the lock and hide both bars.
    view.setSize(150, 80);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    EXPECT_FALSE(manager->visibilityLock);
}

TEST_F(ScrollBarsTest, PointingAtABarShowsItOnlyWhenItsContentDoesNotFit)
{
    manager->enableDynamicScrolling(true);
    // Makes the horizontal bar needed, which also flashes it up. The next two lines undo the
    // flash, so that the pointer alone decides what is visible afterwards.
    manager->updateDynamicScrolling(true, false);
    manager->visibilityLock = false;
    manager->showHorizontalScrollIndicator(false, 0);
    listener().pointerAt({195, 50}, true);  // over the vertical bar's place: content fits
    EXPECT_EQ(shown(), std::make_pair(false, false));
    // Row 95 lies in the horizontal bar's strip, rows 89 to 99, and its content overflows, so it
    // appears. The next point is over neither bar and hides it at once, as no lock holds it.
    listener().pointerAt({50, 95}, true);
    EXPECT_EQ(shown(), std::make_pair(true, false));
    listener().pointerAt({50, 40}, true);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    // The bar's right and bottom edges are outside it.
    listener().pointerAt({200, 95}, true);
    // The bar covers x from 0 to 199, so 200 already misses it.
    EXPECT_FALSE(view.h.isVisible());
}

TEST_F(ScrollBarsTest, KeysShowTheLatentBar)
{
    manager->enableDynamicScrolling(true);
    manager->updateVerticalDynamicScrollingForKeyboardEvent();
    EXPECT_FALSE(view.v.isVisible());  // not needed
    // Setting the flag shows nothing by itself. The key call reads it, shows the bar and takes the
    // lock, as a turn of the wheel does.
    manager->vLatent = true;
    manager->updateVerticalDynamicScrollingForKeyboardEvent();
    EXPECT_TRUE(view.v.isVisible());
    EXPECT_TRUE(manager->visibilityLock);
}

// A fade that runs to its end leaves its bar hidden and transparent, as the
// toolkit's animator does: a bar shown again, by the manager or as a classic
// bar once the mode is off, is opaque.
TEST_F(ScrollBarsTest, ABarFadedOutIsOpaqueWhenShownAgain)
{
    manager->enableDynamicScrolling(true);
    manager->hLatent = manager->vLatent = true;
    // Builds the end state of a finished fade by hand, without waiting for an animation.
    for (auto *bar : {&view.h, &view.v}) {
        bar->setAlpha(0.0f);
        bar->setVisible(false);
    }
    // Brings back the vertical bar alone. The horizontal one stays at alpha 0, which leaves it to
    // show that switching the mode off also restores the opacity.
    listener().wheelMoved(0, 1);
    EXPECT_TRUE(view.v.isVisible());
    EXPECT_EQ(view.v.getAlpha(), 1.0f);
    manager->enableDynamicScrolling(false);
    EXPECT_EQ(view.h.getAlpha(), 1.0f);
}

TEST_F(ScrollBarsTest, WithDynamicScrollingOffBarsFollowTheNeed)
{
    // The mode was not enabled here, so the two flags become the bars' visibility directly, with
    // no flash, no lock and no grace time. The key call changes nothing.
    manager->updateDynamicScrolling(true, false);
    EXPECT_EQ(shown(), std::make_pair(true, false));
    manager->updateDynamicScrolling(false, true);
    EXPECT_EQ(shown(), std::make_pair(false, true));
    manager->updateVerticalDynamicScrollingForKeyboardEvent();
    EXPECT_EQ(shown(), std::make_pair(false, true));
    EXPECT_FALSE(manager->visibilityLock);
}

TEST(KivViewportTest, OverlayBarsLieOverTheContent)
{
    // As the toolkit's default, the look supplies the viewport's bar width and scroll mode. It is
    // taken back at the end for the tests that follow.
    juce::LookAndFeel::setDefaultLookAndFeel(&look());
    struct Case {
        long mode;
        bool dynamic;
    } cases[] = {{0, true}, {1, false}};
    for (const auto &c : cases) {
        // Set before the viewport is built, so that the viewport finds the mode from its first
        // layout on.
        ScrollMode mode(c.mode);
        KivViewport viewport;
        juce::Component content;
        content.setSize(400, 300);
        // The false keeps ownership here; the viewport would otherwise delete an object that lives
        // on the stack.
        viewport.setViewedComponent(&content, false);
        viewport.setBounds(0, 0, 200, 100);
        EXPECT_EQ(viewport.getScrollBarManager().isDynamicScrollingEnabled(), c.dynamic);
        // Overlay bars take no room, so the whole 200 stays visible. A classic bar takes its 15:
        // 200 - 15 = 185.
        EXPECT_EQ(viewport.getMaximumVisibleWidth(), c.dynamic ? 200 : 185);
        if (c.dynamic) {
            // The bar starts at 200 - 11 = 189 and is 100 - 11 = 89 high, which leaves the corner
            // free where the horizontal bar runs.
            EXPECT_EQ(viewport.getVerticalScrollBar().getBounds(),
                      juce::Rectangle<int>(189, 0, 11, 89));
            // Content that grew past the view flashed both bars up.
            EXPECT_TRUE(viewport.getVerticalScrollBar().isVisible());
        } else {
            EXPECT_TRUE(viewport.getVerticalScrollBar().isVisible());
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

// ---- the tooltip window ----

struct Tipped : juce::Component, juce::SettableTooltipClient {
    explicit Tipped(const juce::String &tip) { setTooltip(tip); }
};

TEST(TrackingTooltip, PlacementStaysOnTheScreenAtItsEdges)
{
    const juce::Rectangle<int> screen(0, 0, 800, 600);
    // Measured once, as the size depends on the text and not on the pointer.
    const auto size = look().getTooltipSize("A tip");
    struct Case {
        // In the left and upper half the tip lies 24 right of the pointer and 6 below it: 100
        // gives 124 and 106. Past the middle it ends 12 left of the pointer and 6 above it. The
        // axes flip on their own: (790, 2) flips across but keeps y at 2 + 6 = 8.
        juce::Point<int> mouse;
        int x, y;
    } cases[] = {
        {{100, 100}, 124, 106},                                 // right of and below the pointer
        {{700, 500}, 700 - (size.x + 12), 500 - (size.y + 6)},  // flipped past the middle
        {{795, 598}, 795 - (size.x + 12), 598 - (size.y + 6)},
        {{0, 0}, 24, 6},
        {{790, 2}, 790 - (size.x + 12), 8},
    };
    for (const auto &c : cases) {
        const auto r = look().getTooltipBounds("A tip", c.mouse, screen);
        EXPECT_EQ(r, juce::Rectangle<int>(c.x, c.y, size.x, size.y)) << c.mouse.toString();
        EXPECT_TRUE(screen.contains(r));
    }
    // A tip too wide to fit right of the pointer near the left edge is kept inside.
    const juce::String wide = juce::String::repeatedString("wide words ", 20);
    // x 380 is still in the left half, so the tip would start at 380 + 24 = 404 and have 396
    // pixels left. A wider tip has to be moved left to stay inside.
    const auto r = look().getTooltipBounds(wide, {380, 10}, screen);
    EXPECT_TRUE(screen.contains(r)) << r.toString();
    // Takes off the 8 of padding checked below: the wrapped text may be at most 400 wide.
    EXPECT_LE(r.getWidth(), 408);
    const auto layout = kivLookAndFeelLayoutTooltipText(wide);
    EXPECT_EQ(look().getTooltipSize(wide),
              juce::Point<int>((int)layout.getWidth() + 8, (int)layout.getHeight() + 4));
}

// A small tree of components and a tip window over it. The tests pass the pointer, the button
// state and the time to update() themselves, so they need neither a mouse nor real waiting.
struct TooltipTest : ::testing::Test {
    void SetUp() override
    {
        root.setBounds(0, 0, 400, 300);
        outer.setBounds(10, 10, 200, 200);
        // These bounds are relative to outer at (10, 10). Seen from root, inner covers 30 to 80
        // and silent 110 to 160 both ways, which is where the tests place the pointer.
        inner.setBounds(20, 20, 50, 50);
        silent.setBounds(100, 100, 50, 50);
        // Drawn 150 below its bounds: found where it shows, not where its
        // bounds alone would put it.
        shifted.setBounds(250, 20, 40, 40);
        shifted.setTransform(juce::AffineTransform::translation(0, 150));
        root.addAndMakeVisible(outer);
        outer.addAndMakeVisible(inner);
        outer.addAndMakeVisible(silent);
        root.addAndMakeVisible(shifted);
        root.setVisible(true);
        // 700 is the delay in milliseconds: a pointer that arrives at 1000 gets its tip at 1700.
        tip = std::make_unique<TrackingTooltipWindow>(&root, 700);
    }
    juce::Component root;
    Tipped outer{"outer"}, inner{"inner"}, silent{""}, shifted{"shifted"};
    std::unique_ptr<TrackingTooltipWindow> tip;
};

TEST_F(TooltipTest, DeepestComponentWithTextWins)
{
    // (35, 35) lies in inner and in outer, and the deeper one wins. (115, 115) lies in silent,
    // whose empty text passes the question on to outer. (260, 180) is where shifted is drawn, rows
    // 170 to 210; (260, 30) is in its plain bounds, where nothing shows.
    struct Case {
        juce::Point<int> at;
        juce::Component *expected;
    } cases[] = {{{35, 35}, &inner}, {{115, 115}, &outer},   {{300, 250}, nullptr},
                 {{15, 15}, &outer}, {{260, 180}, &shifted}, {{260, 30}, nullptr}};
    for (const auto &c : cases)
        EXPECT_EQ(tip->getTooltipComponentAt(root.localPointToGlobal(c.at)), c.expected)
            << c.at.toString();
}

TEST_F(TooltipTest, ShowsAfterTheDelayAndHidesOnMovementUnlessTracking)
{
    const auto at = root.localPointToGlobal(juce::Point<int>(35, 35));
    // The first call at a new place starts the delay. 1699 is one millisecond short and 1700 shows
    // the tip, so the limit is inclusive.
    tip->update(at, false, 1000);
    tip->update(at, false, 1699);
    EXPECT_FALSE(tip->isVisible());
    tip->update(at, false, 1700);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getTipText(), "inner");
    // Three pixels on, the pointer is still over inner, yet the movement alone hides the tip.
    tip->update(at + juce::Point<int>(3, 0), false, 1750);
    EXPECT_FALSE(tip->isVisible());

    // Tracking is turned on before showAt, so that the five moves below, one of them with the
    // button down, leave the tip and its text alone.
    tip->startTracking();
    tip->showAt(at, "tracked");
    for (int i = 1; i <= 5; ++i)
        tip->update(at + juce::Point<int>(i * 4, i), i == 3, 2000 + (juce::uint32)i);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getTipText(), "tracked");
    tip->stopTracking();
    EXPECT_FALSE(tip->isVisible());
    // With tracking off again the ordinary rule applies to a tip shown by showAt as well: a single
    // pixel of movement hides it.
    tip->showAt(at, "again");
    tip->update(at + juce::Point<int>(1, 1), false, 3000);
    EXPECT_FALSE(tip->isVisible());
}

// A tip dismissed because the user went elsewhere (a new window, the focus
// moved) stays away under a still pointer, shown or still waiting out its
// delay, and comes back once the pointer moves.
TEST_F(TooltipTest, ADismissedTipComesBackOnlyAfterThePointerMoves)
{
    const auto at = root.localPointToGlobal(juce::Point<int>(35, 35));
    tip->update(at, false, 1000);
    tip->update(at, false, 1700);
    ASSERT_TRUE(tip->isVisible());
    tip->dismissUntilMoved();
    EXPECT_FALSE(tip->isVisible());
    // At 3000 the pointer has been still for 1300 ms since the dismissal at 1700, well past the
    // delay, and the tip must still stay away.
    tip->update(at, false, 1750);
    tip->update(at, false, 3000);
    EXPECT_FALSE(tip->isVisible());
    const auto moved = at + juce::Point<int>(2, 0);
    // The move ends the earlier dismissal and starts a new delay, which would run out at 3800.
    tip->update(moved, false, 3100);
    tip->dismissUntilMoved();  // while waiting out its delay
    tip->update(moved, false, 4000);
    EXPECT_FALSE(tip->isVisible());
    // Going back counts as a movement too. The delay starts afresh at 4100 and is over at 4800.
    tip->update(at, false, 4100);
    tip->update(at, false, 4800);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->getTipText(), "inner");
}

// The timer may rest only while nothing waits for time to pass: a tip
// counting down its delay keeps it going; a shown tip, an empty spot, or
// tracking under a still pointer do not.
TEST_F(TooltipTest, RestsOnlyWhileNoTipWaitsOutItsDelay)
{
    const auto empty = root.localPointToGlobal(juce::Point<int>(300, 250));
    const auto at = root.localPointToGlobal(juce::Point<int>(35, 35));
    // The steps run in order on one window, so each builds on the state before it. quiet is what
    // update() must return: true when the timer may rest. The call that shows or hides the tip
    // still returns false; the next one with a still pointer returns true, as at 800 and 850.
    struct Step {
        juce::Point<int> pos;
        bool down;
        juce::uint32 now;
        bool quiet;
    } steps[] = {
        {empty, false, 0, true},     {empty, false, 50, true},  // nothing under the pointer
        {at, false, 100, false},                                // arrived over a tip
        {at, false, 400, false},                                // its delay runs
        {at, false, 800, false},                                // shown
        {at, false, 850, true},      {at, false, 900, true},    // shown, the pointer still
        {at, true, 950, false},                                 // a click hides it
        {empty, false, 1000, false}, {empty, false, 1050, true},
    };
    for (const auto &s : steps)
        EXPECT_EQ(tip->update(s.pos, s.down, s.now), s.quiet) << s.now;
    tip->startTracking();
    tip->showAt(at, "tracked");
    // The last step left the pointer on the empty spot, so this call sees a movement and returns
    // false. The next call finds it still and may rest, although the tip is being tracked.
    EXPECT_FALSE(tip->update(at, false, 2000));  // the pointer came here since
    EXPECT_TRUE(tip->update(at, false, 2050));
    tip->stopTracking();
}

TEST_F(TooltipTest, EmptyTooltipTextNeverShows)
{
    // The point lies inside silent, which lies inside outer.
    const auto at = root.localPointToGlobal(juce::Point<int>(125, 125));
    EXPECT_FALSE(TrackingTooltipWindow::HasTooltip(&silent));
    EXPECT_TRUE(TrackingTooltipWindow::HasTooltip(&outer));
    // Runs to 4500 in steps of 500, far past the delay of 700, so a tip that was going to show has
    // shown.
    for (juce::uint32 t = 0; t < 5000; t += 500)
        tip->update(at, false, t);
    EXPECT_EQ(tip->getTipText(), "outer");  // the outer box's text, never the silent one
    // Hides outer's tip first, so that a visible tip below could come just from trackMouse. silent
    // has an empty text, while plain has no tooltip interface at all.
    tip->hideTip();
    tip->trackMouse(&silent);
    EXPECT_FALSE(tip->isVisible());
    juce::Component plain;
    tip->trackMouse(&plain);
    EXPECT_FALSE(tip->isVisible());
}

// ---- the colour selector ----

TEST(ColourSelector, LayoutOfTheBoxSelector)
{
    ColourSwatches::loaded = true;  // no file in this program
    ColourSelectorWithSwatches sel(31, 4, 7);
    EXPECT_EQ(sel.getBounds(), juce::Rectangle<int>(0, 0, 300, 420));
    EXPECT_EQ(sel.getPreview()->getBounds(), juce::Rectangle<int>(8, 8, 284, 22));
    // The colour space and the hue strip share one row: 4 + 247 = 251, a gap of 4, then the strip
    // from 255 to 296, which leaves 4 at the right edge of 300.
    EXPECT_EQ(sel.getColourSpace()->getBounds(), juce::Rectangle<int>(4, 38, 247, 100));
    EXPECT_EQ(sel.getHueStrip()->getBounds(), juce::Rectangle<int>(255, 38, 41, 100));
    // The sliders begin right under the colour space, 38 + 100 = 138, and follow in steps of 23.
    // The fourth ends at 138 + 69 + 21 = 228, above the buttons at 234.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sel.getSlider(i)->getBounds(), juce::Rectangle<int>(60, 138 + 23 * i, 216, 21))
            << i;
    // Left edges in the order of the button ids. Ids count from 1, hence the id - 1.
    const int xs[] = {8, 58, 98, 142, 192, 242};
    for (int id = 1; id <= 6; ++id) {
        EXPECT_EQ(sel.getButton(id)->getX(), xs[id - 1]) << id;
        EXPECT_EQ(sel.getButton(id)->getY(), 234) << id;
    }
    // 56 swatches make 7 rows of 8, with steps of 31 + 4 = 35 across and 18 + 4 = 22 down. Number
    // 55 is column 7 of row 6: 10 + 7 * 35 = 255 and 264 + 6 * 22 = 396.
    ASSERT_EQ(sel.getNumSwatchComponents(), 56);
    EXPECT_EQ(sel.getSwatch(0)->getBounds(), juce::Rectangle<int>(10, 264, 31, 18));
    EXPECT_EQ(sel.getSwatch(1)->getBounds(), juce::Rectangle<int>(45, 264, 31, 18));
    EXPECT_EQ(sel.getSwatch(8)->getBounds(), juce::Rectangle<int>(10, 286, 31, 18));
    EXPECT_EQ(sel.getSwatch(55)->getBounds(), juce::Rectangle<int>(255, 264 + 6 * 22, 31, 18));
}

TEST(ColourSelector, SliderTextsFollowTheDisplayMode)
{
    JColourSelector sel(31, 4, 7);
    auto *red = sel.getSlider(0);
    // Each row checks both directions: typed must give value, and shown must give text. Mode 1
    // uses 0 to 255, mode 2 fractions (0.5 * 255 = 127.5 and 51 / 255 = 0.20), mode 3 hexadecimal.
    // Input outside the range is held to its ends: 1ff is 511 and becomes 255.
    struct Case {
        int mode;
        const char *typed;
        double value;
        double shown;
        const char *text;
    } cases[] = {
        {1, "300", 255.0, 200, "200"}, {1, "-4", 0.0, 200, "200"},  {2, "0.5", 127.5, 51, "0.20"},
        {2, "7", 255.0, 255, "1.00"},  {3, "ff", 255.0, 171, "AB"}, {3, "1ff", 255.0, 10, "A"},
    };
    for (const auto &c : cases) {
        sel.setDisplayMode(c.mode);
        EXPECT_DOUBLE_EQ(red->getValueFromText(c.typed), c.value) << c.mode << " " << c.typed;
        EXPECT_EQ(red->getTextFromValue(c.shown), juce::String(c.text)) << c.mode;
    }
    // 9 lies outside the modes used above. The last case left the selector in mode 3, and 3 is
    // what it must still report.
    sel.setDisplayMode(9);
    EXPECT_EQ(sel.getDisplayMode(), 3);
}

TEST(ColourSelector, ModeButtonsAreExclusiveAndTheChoiceCarriesToTheNextSelector)
{
    {
        JColourSelector first(31, 4, 7);
        // triggerClick posts a message and returns, so the message loop has to run before the
        // effect can be read.
        first.getButton(JColourSelector::modeHex)->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(first.getDisplayMode(), 3);
        EXPECT_FALSE(first.getButton(JColourSelector::mode01)->getToggleState());
        // Clicking the mode that is on leaves it on.
        first.getButton(JColourSelector::modeHex)->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_TRUE(first.getButton(JColourSelector::modeHex)->getToggleState());
    }
    // The first selector is gone by now, so the mode found here was kept outside it.
    JColourSelector next(31, 4, 7);
    EXPECT_EQ(next.getDisplayMode(), 3);
    EXPECT_TRUE(next.getButton(JColourSelector::modeHex)->getToggleState());
    // The mode carries over to selectors built by later tests, so hexadecimal is not left on.
    next.setDisplayMode(2);
}

TEST(ColourSelector, AlphaIsKeptOnlyWithTheAlphaFlag)
{
    const auto translucent =
        juce::Colour((juce::uint8)10, (juce::uint8)20, (juce::uint8)30, (juce::uint8)100);
    // The two flag values differ in the lowest bit alone, which is the alpha flag. Without it the
    // stored colour is made opaque and the fourth slider is hidden.
    JColourSelector without(30, 4, 7), with(31, 4, 7);
    without.setCurrentColour(translucent);
    with.setCurrentColour(translucent);
    EXPECT_EQ(without.getCurrentColour(), translucent.withAlpha((juce::uint8)255));
    EXPECT_EQ(with.getCurrentColour(), translucent);
    EXPECT_FALSE(without.getSlider(3)->isVisible());
    EXPECT_TRUE(with.getSlider(3)->isVisible());
}

TEST(ColourSelector, ChangesBroadcastUnlessSuppressedAndSwatchesStoreAndRecall)
{
    ColourSwatches::loaded = true;
    // Cleared so that the store below is what sets it.
    ColourSwatches::changed = false;
    // The swatches belong to the program and not to one selector, so the table is copied here and
    // put back at the end.
    const auto saved = ColourSwatches::table();
    ColourSelectorWithSwatches sel(31, 4, 7);
    struct Counter : juce::ChangeListener {
        void changeListenerCallback(juce::ChangeBroadcaster *) override { ++n; }
        int n = 0;
    } counter;
    sel.addChangeListener(&counter);
    // The second argument suppresses the broadcast for this change; the next call leaves it out.
    sel.setCurrentColour(juce::Colours::red, true);
    sel.setCurrentColour(juce::Colours::green);
    // Change messages are delivered from the message loop, so it has to run before the counter is
    // read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(counter.n, 1);

    // A synchronous notification runs the button's handlers inside this call, so storing mode can
    // be checked without running the loop.
    sel.getButton(JColourSelector::storeButton)->setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(sel.getStoringMode());
    auto *swatch = sel.getSwatch(9);
    // An event made by hand with one click, passed straight to the swatches below. Which swatch is
    // hit follows from the component it is called on.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0,
                                 0, 0, swatch, swatch, juce::Time(), {}, juce::Time(), 1, false);
    // In storing mode a click writes the current colour into the swatch. It also ends the mode and
    // releases the button, so one press of the button stores one colour.
    swatch->mouseDown(click);
    EXPECT_FALSE(sel.getStoringMode());
    EXPECT_FALSE(sel.getButton(JColourSelector::storeButton)->getToggleState());
    EXPECT_TRUE(ColourSwatches::changed);
    EXPECT_EQ(sel.getSwatchColour(9), sel.getCurrentColour());
    // Storing mode is off again, so the same event now reads the swatch instead of writing it.
    sel.getSwatch(0)->mouseDown(click);  // recall: black
    EXPECT_EQ(sel.getCurrentColour(), juce::Colours::black);
    // The counter is declared after the selector and destroyed before it, so it is removed while
    // both exist.
    sel.removeChangeListener(&counter);
    ColourSwatches::table() = saved;
}

TEST(ColourSelector, DefaultSwatchesBeginWithBlackWhiteAndGreys)
{
    // Compared exactly, so the table must hold these same decimals and not values recomputed from
    // bytes.
    const double greys[] = {0.0, 1.0, 0.858824, 0.827451, 0.694118, 0.537255, 0.360784, 0.258824};
    const auto &d = ColourSwatches::defaults();
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(d[i].r, greys[i]);
        EXPECT_EQ(d[i].g, greys[i]);
        EXPECT_EQ(d[i].b, greys[i]);
    }
    for (const auto &c : d)
        EXPECT_EQ(c.a, 1.0);
}

// An editor without the keyboard focus keeps its caret hidden and its blink
// timer at rest, however its text and caret place change.
TEST(FocusedCaret, RestsInAnEditorWithoutTheFocus)
{
    // Not placed in a window, so it cannot gain the keyboard focus during the test.
    juce::TextEditor editor;
    editor.setLookAndFeel(&look());
    editor.setBounds(0, 0, 200, 24);
    editor.setText("some text");
    editor.setCaretPosition(4);
    // Searches the component tree depth first for the caret, which lies somewhere inside the
    // editor, and gives null when there is none. The type is spelled out because the lambda calls
    // itself.
    std::function<FocusedCaretComponent *(juce::Component &)> find =
        [&](juce::Component &c) -> FocusedCaretComponent * {
        if (auto *caret = dynamic_cast<FocusedCaretComponent *>(&c))
            return caret;
        for (auto *child : c.getChildren())
            if (auto *caret = find(*child))
                return caret;
        return nullptr;
    };
    auto *caret = find(editor);
    // The search must have found a caret, as the checks below go through the pointer.
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->isBlinking());
    EXPECT_FALSE(caret->isVisible());
    editor.insertTextAtCaret("more ");
    EXPECT_FALSE(caret->isBlinking());
    editor.setLookAndFeel(nullptr);
}

// ---- windows in the look, under Xvfb ----

bool with_display()
{
    // True means that this process has a display and the caller goes on. Otherwise the current
    // test is run again in a child under xvfb-run, the child's outcome is recorded as this test's,
    // and false tells the caller to return.
    const char *display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    // A missing xvfb-run counts as a failure, so these tests cannot go unrun without notice.
    if (std::system("command -v xvfb-run > /dev/null") != 0) {
        ADD_FAILURE() << "xvfb-run is missing";
        return false;
    }
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name joined by a dot form the filter for exactly this test, and also give
    // each test a log file of its own.
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    const char *tmp = std::getenv("TMPDIR");
    const std::string log = std::string(tmp ? tmp : "/tmp") + "/" + name + ".xvfb.txt";
    // The child is this same program, reached through /proc by number: in the command "self" would
    // mean the process that reads it. The -a option picks a free display number, and timeout ends
    // a child that hangs after 120 seconds, which then fails the check.
    const std::string command = "timeout 120 xvfb-run -a /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=" + name + " > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(log);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    // system() returns a wait status, so a normal exit and an exit code of 0 are asked for
    // separately. The child's log is printed on failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return false;
}

// The window's picture as the screen shows it, written beside this test
// when KIV_SCREENSHOTS is set.
juce::Image screenshot(juce::Component &window, const char *file)
{
    // Gives the window 300 ms of messages to be mapped, laid out and painted before its picture is
    // taken.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    auto image = window.createComponentSnapshot(window.getLocalBounds());
    if (std::getenv("KIV_SCREENSHOTS")) {
        // The folder is a constant fixed when the program is built; the environment variable just
        // turns the writing on.
        juce::File out(juce::String(KIV_LOOK_SCREENSHOTS) + "/" + file);
        // The toolkit's file stream appends to an existing file, so an older picture has to be
        // removed first.
        out.deleteFile();
        juce::FileOutputStream stream(out);
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }
    return image;
}

// A menu model with titles and empty menus, enough for a menu bar to be drawn.
struct Menus : juce::MenuBarModel {
    juce::StringArray getMenuBarNames() override { return {"File", "Edit", "View", "Window"}; }
    juce::PopupMenu getMenuForIndex(int, const juce::String &) override { return {}; }
    void menuItemSelected(int, int) override {}
};

// A window with a menu bar, a plain button, two joined buttons and a scrolled content. The
// controls are members of the window, while the component that holds them is on the heap and owned
// by it. On destruction the members go first and take themselves out of their parent.
struct LookWindow : juce::DocumentWindow {
    LookWindow() : juce::DocumentWindow("Kiv", juce::Colours::white, 0)
    {
        setUsingNativeTitleBar(true);
        // Passed to setContentOwned below, which makes the window responsible for deleting it.
        auto *body = new juce::Component();
        // The size is set before the hand-over, because setContentOwned with true fits the window
        // to its content.
        body->setSize(420, 300);
        menuBar.setModel(&menus);
        menuBar.setBounds(0, 0, 420, 24);
        body->addAndMakeVisible(menuBar);
        ok.setBounds(20, 40, 80, 28);
        left.setBounds(120, 40, 70, 28);
        right.setBounds(190, 40, 70, 28);
        // The two buttons meet at x = 120 + 70 = 190. Each names the side on which it touches the
        // other, which makes the joined corners square.
        left.setConnectedEdges(juce::Button::ConnectedOnRight);
        right.setConnectedEdges(juce::Button::ConnectedOnLeft);
        right.setToggleState(true, juce::dontSendNotification);
        for (auto *b : {&ok, &left, &right})
            body->addAndMakeVisible(b);
        // Larger than the viewport's 380 by 200 in both directions, so both scroll bars are
        // needed.
        content.setSize(800, 900);
        viewport.setViewedComponent(&content, false);
        viewport.setBounds(20, 84, 380, 200);
        body->addAndMakeVisible(viewport);
        setContentOwned(body, true);
        setBounds(50, 50, 420, 300);
        setVisible(true);
    }
    // Detaches the model from the menu bar before the members are destroyed.
    ~LookWindow() override { menuBar.setModel(nullptr); }
    struct Content : juce::Component {
        void paint(juce::Graphics &g) override
        {
            g.fillAll(juce::Colours::white);
            g.setColour(juce::Colour(0xffd0d8e8));
            // A line every 20 pixels makes the scrolled place recognisable in the picture.
            for (int y = 0; y < getHeight(); y += 20)
                g.drawHorizontalLine(y, 0.0f, (float)getWidth());
        }
    } content;
    Menus menus;
    juce::MenuBarComponent menuBar;
    juce::TextButton ok{"OK"}, left{"Left"}, right{"Right"};
    KivViewport viewport;
};

TEST(LookWindows, AWindowInTheLook)
{
    if (!with_display())
        return;
    // The look becomes the default before the window is built. The inner block ends the window's
    // life before the default is taken back.
    juce::LookAndFeel::setDefaultLookAndFeel(&look());
    // Comes before the window too, so that its viewport starts with classic bars.
    ScrollMode classic(1);
    {
        LookWindow window;
        auto image = screenshot(window, "look_window.png");
        // The menu bar: titles in black over the popup grey.
        int dark = 0;
        // Counts dark pixels where the titles stand. More than 40 shows that text was drawn,
        // without depending on the exact shapes of the installed font.
        for (int x = 0; x < 200; ++x)
            for (int y = 4; y < 20; ++y)
                dark += image.getPixelAt(x, y).getBrightness() < 0.35f ? 1 : 0;
        EXPECT_GT(dark, 40);
        // The classic scroll bar's thumb and the button's light top.
        const auto bar =
            window.viewport.getVerticalScrollBar().getBounds() + window.viewport.getPosition();
        // The bar's bounds are relative to the viewport, so its position was added. Column 7 is
        // the middle of 15. With 185 of 900 rows in view the thumb is about 38 long and starts at
        // the top, so row 20 falls on it.
        EXPECT_TRUE(near(image.getPixelAt(bar.getX() + 7, bar.getY() + 20), 195, 195, 195, 3));
        // The OK button starts at (20, 40); this point is 6 rows below its top edge, above the
        // text.
        EXPECT_GT(image.getPixelAt(60, 46).getBrightness(), 0.75f);
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(LookWindows, TheColourPanelWithSwatches)
{
    if (!with_display())
        return;
    juce::LookAndFeel::setDefaultLookAndFeel(&look());
    ColourSwatches::loaded = true;
    {
        juce::DocumentWindow window("Colors", juce::Colours::lightgrey, 0);
        window.setUsingNativeTitleBar(true);
        // Created on the heap because the window takes ownership of it through setContentOwned.
        auto *sel = new ColourSelectorWithSwatches(31, 4, 7);
        sel->setCurrentColour(juce::Colour(0xff3070c0));
        window.setContentOwned(sel, true);
        window.setTopLeftPosition(40, 40);
        window.setVisible(true);
        // The points sampled below follow from the selector's layout: (10 + 15, 286 + 9) is the
        // middle of swatch 8, the first in the second row, and (150, 18) lies in the preview strip
        // at the top.
        auto image = screenshot(window, "colour_panel.png");
        // The swatch of the first saturated hue (red) and the preview's colour.
        EXPECT_TRUE(near(image.getPixelAt(10 + 8 * 0 + 15, 286 + 9), 255, 0, 0, 3));
        EXPECT_TRUE(near(image.getPixelAt(150, 18), 0x30, 0x70, 0xc0, 3));
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(LookWindows, TheFontPanel)
{
    if (!with_display())
        return;
    juce::LookAndFeel::setDefaultLookAndFeel(&look());
    {
        juce::DocumentWindow window("Fonts", juce::Colours::lightgrey, 0);
        window.setUsingNativeTitleBar(true);
        auto *panel = new FontPanelComponent();
        // The first list is placed ahead of the second, which puts Liberation Serif in row 0
        // although it comes last in the full list.
        panel->setFamilies({"Liberation Serif"},
                           {"Lato", "Liberation Mono", "Liberation Sans", "Liberation Serif"});
        panel->setSelection("Liberation Sans", 14.0f, 1, 0, false);
        window.setContentOwned(panel, true);
        window.setTopLeftPosition(40, 40);
        window.setVisible(true);
        screenshot(window, "font_panel.png");
        EXPECT_EQ(panel->getFamilies()[0], "Liberation Serif");
        EXPECT_EQ(panel->getSelectedName(), "Liberation Sans");
    }
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

TEST(FontPanelContent, ChoicesCallBackAndShowingASelectionDoesNot)
{
    FontPanelComponent panel;
    // Decides by the name alone, so the test does not depend on the fonts installed.
    panel.isFixedWidth = [](const juce::String &n) { return n.contains("Mono"); };
    panel.setFamilies({"Lato"}, {"Lato", "Liberation Mono", "Liberation Sans"});
    juce::StringArray names;
    std::vector<float> sizes;
    // Both callbacks are in place before the first setSelection, so a call made by merely showing
    // a selection would be recorded.
    panel.onNameChosen = [&](const juce::String &n) { names.add(n); };
    panel.onSizeChosen = [&](float s) { sizes.push_back(s); };
    panel.setSelection("Liberation Sans", 10.0f, 0, 0, false);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(sizes.empty());
    // Lato stands in both lists but takes a single row, so row 1 is Liberation Mono.
    panel.chooseFamilyRow(1);
    panel.chooseSize(18.0f);
    // A size of 0 is not a choice: the callback stays silent, and sizes holds 18 alone.
    panel.chooseSize(0.0f);
    EXPECT_EQ(names, juce::StringArray("Liberation Mono"));
    EXPECT_EQ(sizes, std::vector<float>{18.0f});
    // From here on the names count as mixed and the families are limited to those isFixedWidth
    // accepts. Liberation Mono is the sole one left and moves up to row 0, where Lato was.
    panel.setSelection("Liberation Mono", 10.0f, 0, 1, true);
    EXPECT_EQ(panel.getSelectedName(), "");  // mixed names show none
    panel.chooseFamilyRow(0);
    EXPECT_EQ(names[1], "Liberation Mono");  // only fixed-width families are offered
}

}  // namespace

// Google Test takes its own options first, which is how the filter set by with_display reaches the
// child process.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The toolkit installs its X error handlers (which log a request the
    // window manager-less Xvfb refuses, instead of exiting) only in a
    // program it takes for an application.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase * {
        // No application object is made; it is enough that the function is set.
        return nullptr;
    };
    // Starts the toolkit and its message loop before the tests and shuts them down after the last
    // one, so it has to stay alive until RUN_ALL_TESTS returns.
    juce::ScopedJuceInitialiser_GUI toolkit;
    return RUN_ALL_TESTS();
}
