// A window of the shared widgets under a display (the test runs itself
// again under Xvfb when there is none): a toolbar strip with the output
// level and the "Embed Snapshot" box, a sectioned table, a hypertext block,
// a bubble, a message bar and a round lens over a label. Its picture is written to
// widget_gallery.png beside this file when KIV_WIDGET_GALLERY_PNG is set.

#include "jpatcherlib/widgets/CheckBoxToggleButton.h"
#include "jpatcherlib/widgets/ClippedToPathComponent.h"
#include "jpatcherlib/widgets/HierarchicalTableListBox.h"
#include "jpatcherlib/widgets/HypertextComponent.h"
#include "jpatcherlib/widgets/MessageBarComponent.h"
#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"
#include "jpatcherlib/widgets/ToolbarMeterSliderComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A section travels as a void pointer to its element of sections, which sec() casts back, so the
// vector must not grow or shrink while such a pointer is in use.
struct Results : HierarchicalTableListBoxModel {
    struct Section {
        juce::String name;
        std::vector<juce::String> rows;
        bool open = true, showsAll = false;
    };
    std::vector<Section> sections{{"Objects", {"metro", "counter", "toggle", "number"}},
                                  {"Help Pages", {"metro.help", "counter.help"}},
                                  {"Closed Section", {"hidden"}, false}};
    Section &sec(void *s) { return *static_cast<Section *>(s); }
    int getNumSections() override { return (int)sections.size(); }
    void *getSectionAtIndex(int i) override { return &sections[(size_t)i]; }
    bool isSectionOpen(void *s) override { return sec(s).open; }
    void sectionSetOpen(void *s, bool o) override { sec(s).open = o; }
    bool isSectionHeaderVisible(void *) override { return true; }
    int getNumRowsForSection(void *s) override { return (int)sec(s).rows.size(); }
    int getSectionDefaultShowingItemCount(void *) override { return 3; }
    bool sectionShowsAll(void *s) override { return sec(s).showsAll; }
    juce::String getSectionHeaderName(void *s) override { return sec(s).name; }
    void paintSectionRowBackground(juce::Graphics &g, void *s, int row, int, int,
                                   bool selected) override
    {
        g.fillAll(getSectionItemBackgroundColour(s, row, selected));
    }
    // The column ids are those given to addColumn(): 1 shows the name, the other one the place.
    // Rows count from 0, so row 1 of Objects reads "2 of 4".
    void paintSectionCell(juce::Graphics &g, void *s, int row, int column, int w, int h,
                          bool) override
    {
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font("Liberation Sans", 14.0f, 0));
        const juce::String text =
            column == 1 ? sec(s).rows[(size_t)row]
                        : juce::String(row + 1) + " of " + juce::String(sec(s).rows.size());
        g.drawText(text, 6, 0, w - 6, h, juce::Justification::centredLeft, true);
    }
};

// The toolkit installs its X error handlers only for a standalone
// application (one it could make): without them, a property the display
// lacks (no window manager runs under Xvfb) ends the program.
struct GalleryApp : juce::JUCEApplication {
    const juce::String getApplicationName() override { return "Kiv widgets"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise(const juce::String &) override {}
    void shutdown() override {}
};
juce::JUCEApplicationBase *makeGalleryApp() { return new GalleryApp(); }

// A bubble drawn inside the window, for the picture.
struct InlineBubble : MyBubbleMessageComponent {
    // The area is in the gallery's coordinates, since the bubble is its child and not a window on
    // the desktop.
    juce::Rectangle<int> getWorkArea(juce::Point<int>) const override { return {0, 0, 640, 560}; }
};

// Holds the widgets of the picture, filled in the constructor and placed in resized(). Children
// are drawn in the order they were added, so the bubble and the lens come over the table. Member
// order matters too: model is built before the table that points to it and destroyed after it.
class Gallery : public juce::Component
{
public:
    Gallery() : meter(nullptr, nullptr, nullptr), snapshot("Embed Snapshot"), table("t", &model)
    {
        meter.readPeaks = [] { return std::vector<double>{0.0, -12.0}; };
        meter.hasMixerOwner = [] { return true; };
        meter.setValue(100);
        // Called by hand once readPeaks is set, so the levels are there for the picture whether or
        // not a timer has run.
        meter.timerCallback();
        snapshot.setFont(juce::Font("Liberation Sans", 14.0f, 0));
        snapshot.setColour(juce::ToggleButton::textColourId, juce::Colours::white);
        snapshot.setToggleState(true, juce::dontSendNotification);
        addAndMakeVisible(meter);
        addAndMakeVisible(snapshot);
        table.setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
        table.getHeader().addColumn("Name", 1, 200);
        table.getHeader().addColumn("Place", 2, 120);
        addAndMakeVisible(table);
        const juce::Font font("Liberation Sans", 15.0f, 0);
        text.appendText("The metro object sends bangs at a regular interval; see the", font,
                        juce::Colours::black);
        text.appendLink("reference page", "doc:metro", "Open the reference", font,
                        juce::Colours::blue);
        text.appendText("or the", font, juce::Colours::black);
        text.appendLink("tutorial", "doc:tutorial", "", font, juce::Colours::blue);
        text.appendText(".", font, juce::Colours::black);
        text.setBorder(6, 4);
        addAndMakeVisible(text);
        bar.setFont(juce::Font("Liberation Sans", 13.0f, 0));
        bar.hyperLinkWidth = 0;
        bar.setMessage("metro", "interval must be positive", "", "", "gallery_test_bar", "");
        addAndMakeVisible(bar);
        // resized() uses bubble without a null check, so it must exist before the gallery gets its
        // first size. A parent component does not own its children, hence the delete in the
        // destructor.
        bubble = new InlineBubble();
        bubble->setShowArrow(true);
        bubble->setTextColour(juce::Colours::white);
        bubble->setFont(juce::Font("Liberation Sans", 13.0f, juce::Font::bold));
        addAndMakeVisible(bubble);
        lensText.setText("lens", juce::dontSendNotification);
        lensText.setFont(juce::Font("Liberation Sans", 40.0f, juce::Font::bold));
        lensText.setJustificationType(juce::Justification::centred);
        lensText.setColour(juce::Label::backgroundColourId, juce::Colour(255, 240, 200));
        lensText.setColour(juce::Label::textColourId, juce::Colours::darkred);
        // The lens only borrows the label, which is a member here; the destructor detaches it
        // while both still exist.
        lens.setContentComponent(&lensText);
        addAndMakeVisible(lens);
    }
    ~Gallery() override
    {
        lens.setContentComponent(nullptr);
        delete bubble;
    }

    // The test's pixel checks rely on these places, so moving a widget means checking them again.
    void resized() override
    {
        bar.setBounds(0, 0, getWidth(), 26);
        meter.setBounds(8, 30, 30, 52);
        snapshot.setBounds(50, 42, 160, 26);
        table.setBounds(10, 92, 330, 200);
        text.setBounds(350, 92, 280, 120);
        lens.setBounds(420, 225, 160, 160);
        juce::Path circle;
        // In the lens's own coordinates: a circle of radius 75 around (80, 80), which leaves the
        // corners of the 160 x 160 component outside.
        circle.addEllipse(5.0f, 5.0f, 150.0f, 150.0f);
        lens.setClippingPath(circle);
        // The bubble points at the table's first item.
        bubble->showAt(juce::Rectangle<int>(10, 140, 120, 20), "Double-click to open metro");
    }
    void paint(juce::Graphics &g) override
    {
        g.fillAll(juce::Colour(238, 238, 238));
        g.setColour(juce::Colour(64, 64, 64));
        g.fillRect(0, 26, getWidth(), 60);  // the toolbar strip
    }

    Results model;
    ToolbarMeterSliderComponent meter;
    CheckBoxToggleButton snapshot;
    HierarchicalTableListBox table;
    HypertextComponent text;
    MessageBarComponent bar;
    InlineBubble *bubble;
    juce::Label lensText;
    ClippedToPathComponent lens;
};

// With no display the test starts its own program again under xvfb-run and takes that run's exit
// code as the result; with one it builds the window and checks pixels of a snapshot. The second
// run finds DISPLAY set, so it does not start a third.
TEST(WidgetGallery, AWindowOfTheSharedWidgets)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (std::system("command -v xvfb-run > /dev/null") != 0)
            GTEST_SKIP() << "xvfb-run is missing";
        // The process id is written out because /proc/self/exe would name whichever program of the
        // command line opened it. system() waits, so this process and its link last as long as the
        // command needs them.
        const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
        const int status = std::system(
            ("timeout 120 xvfb-run -a " + self + " --gtest_filter=WidgetGallery.* > /dev/null 2>&1")
                .c_str());
        // A crash, a failed check and the 120-second timeout all give a status other than a normal
        // exit with 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return;
    }
    // Set before the first window is made, because the toolkit looks at it when it connects to the
    // display.
    juce::JUCEApplicationBase::createInstance = &makeGalleryApp;
    juce::DocumentWindow window("Widgets", juce::Colours::lightgrey,
                                juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar(false);
    auto *gallery = new Gallery();
    gallery->setSize(640, 400);
    // The window takes ownership, so gallery stays valid until window goes at the end of the test.
    // With true it also sizes itself to the content, which is why setSize() comes first.
    window.setContentOwned(gallery, true);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    ASSERT_TRUE(window.isShowing());
    // Taken of the gallery and not of the window, so the coordinates below do not include the
    // title bar.
    const juce::Image shot = gallery->createComponentSnapshot(gallery->getLocalBounds());
    // The message bar's yellow, a lit meter segment, the table's white.
    EXPECT_GT(shot.getPixelAt(300, 2).getRed(), 250);
    EXPECT_GT(shot.getPixelAt(300, 2).getGreen(), 230);
    EXPECT_GT(shot.getPixelAt(gallery->meter.getX() + 8, gallery->meter.getBottom() - 6).getRed(),
              200);
    EXPECT_EQ(shot.getPixelAt(100, 285), juce::Colours::white);
    // Inside the lens its label's cream; at the lens's corner the window.
    EXPECT_EQ(shot.getPixelAt(gallery->lens.getX() + 80, gallery->lens.getY() + 20),
              juce::Colour(255, 240, 200));
    EXPECT_EQ(shot.getPixelAt(gallery->lens.getX() + 2, gallery->lens.getY() + 2),
              juce::Colour(238, 238, 238));
    // Unset writes no picture, an empty value means the default path, anything else is the path
    // itself. The run under xvfb-run inherits the variable, so it can write the picture too.
    if (const char *out = std::getenv("KIV_WIDGET_GALLERY_PNG")) {
        juce::File file(juce::String(out).isEmpty()
                            ? juce::String(KIV_WIDGET_TEST_DIR "/widget_gallery.png")
                            : juce::String(out));
        // juce::FileOutputStream appends to an existing file, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(shot, stream);
    }
}

}  // namespace
