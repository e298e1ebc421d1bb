// LessonList: one lesson per row, painted from what the "lessonlist" box
// answers for the row.

#include "jpatcherlib/lessons/LessonList.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/lessons/lessonbrowser.h"
#include "jpatcherlib/lessons/lessonwindow.h"

#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"

#include <memory>

namespace {

// Answers a list box's questions about the number and look of its rows by asking the box at each
// call, keeping no copy of the rows. Text is laid out at the left, the cover at the right and, on
// the hovered row, a round button over the cover's centre. The hover fields are set from outside
// before a repaint, and isOverButton gives that caller a hit test that matches the button as
// painted.
constexpr int kCoverWidth = 130;

// The "new" badge, black turned red; loaded once, null when the program
// has no such picture.
juce::Drawable *badge()
{
    // The static is initialised on the first call only, so a failed search is remembered as null
    // and not repeated at each paint.
    static std::unique_ptr<juce::Drawable> drawable = [] {
        std::unique_ptr<juce::Drawable> d;
        char name[KIV_PATH_MAX] = "novel.svg";
        short path = 0;
        t_fourcc type = 0;
        char full[KIV_PATH_MAX] = "";
        if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
            path_topathname(path, name, full) == 0)
            d = juce::Drawable::createFromSVGFile(juce::File(juce::String::fromUTF8(full)));
        if (d)
            d->replaceColour(juce::Colours::black, juce::Colour(255, 0, 0));
        return d;
    }();
    return drawable.get();
}

// In a row 600 wide the cover starts at 470 and its centre is 535.
int button_centre(int width) { return width - kCoverWidth + kCoverWidth / 2; }

}  // namespace

int LessonList::getNumRows() { return (int)lessonlist_count(box); }

bool LessonList::isOverButton(int rowWidth, int x, int y)
{
    const int cx = button_centre(rowWidth);
    // The 45 by 45 square around the painted disc, corners included: for a centre of 535, x from
    // 513 to 557 and y from 25 to 69. It must change together with the disc in paintListBoxItem.
    return cx - 22 <= x && x < cx + 23 && 24 < y && y < 70;
}

void LessonList::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool)
{
    LessonRow r;
    // A list box may ask to paint row numbers past the last row; those stay blank.
    if (!lessonlist_row(box, row, &r))
        return;
    const float w = (float)width;
    g.fillAll(lesson_jucecolour(row % 2 ? "lessonbrowser_row1_background"
                                        : "lessonbrowser_row2_background"));
    int x0 = 17;
    if (r.isnew) {
        if (juce::Drawable *d = badge())
            d->drawWithin(g, {9.f, 8.f, 25.f, 25.f}, juce::RectanglePlacement::centred, 1.f);
        // The title moves right to clear the badge, which ends at 34. It moves for a new lesson
        // even when the picture is missing.
        x0 = 37;
    }
    g.setColour(juce::Colours::white);
    g.setFont(lesson_jucefont(12.f, true));
    // Title, description and status all end 10 pixels short of the cover: at 460 in a row 600
    // wide.
    g.drawText(juce::String::fromUTF8(r.title.c_str()),
               juce::Rectangle<float>((float)x0, 10.f, w - 140.f - (float)x0, 20.f),
               juce::Justification::centredLeft, true);
    g.setFont(lesson_jucefont(12.f, false));
    g.drawFittedText(juce::String::fromUTF8(r.description.c_str()),
                     juce::Rectangle<int>(17, 30, width - 157, 40), juce::Justification::topLeft, 3,
                     1.f);
    // The status in its colour, then the date.
    const bool plain = r.code == LESSON_NOTSTARTED || r.code == LESSON_NOTDOWNLOADED;
    const juce::String status = juce::String::fromUTF8(r.status.c_str());
    const juce::Font statusFont = lesson_jucefont(12.f, !plain);
    g.setFont(statusFont);
    g.setColour(lesson_jucecolour(lesson_statuscolorname(r.code)));
    const juce::Rectangle<float> line(17.f, 70.f, w - 157.f, 20.f);
    g.drawText(status, line, juce::Justification::centredLeft, true);
    if (!r.date.empty()) {
        // Measured in the font the status was drawn in, bold or not, with two spaces added as the
        // gap before the date.
        const float sw = statusFont.getStringWidthFloat(status + "  ");
        g.setFont(lesson_jucefont(12.f, false));
        g.setColour(juce::Colours::white);
        g.drawText(juce::String::fromUTF8(r.date.c_str()), line.withTrimmedLeft(sw),
                   juce::Justification::centredLeft, true);
    }
    if (r.cover) {
        const juce::Image &cover = jgraphics_image_from_surface(r.cover);
        if (cover.isValid())
            g.drawImage(
                cover,
                juce::Rectangle<float>(w - kCoverWidth, 0.f, (float)kCoverWidth, (float)height),
                juce::RectanglePlacement::stretchToFit);
    }
    if (row == hoveredRow && r.code != LESSON_DOWNLOADING) {
        const float cx = (float)button_centre(width);
        const juce::Colour grey(85, 85, 85);
        juce::Rectangle<float> disc(cx - 22.f, 25.f, 45.f, 45.f);
        g.setColour(juce::Colours::white.withAlpha(overButton ? 0.9f : 0.64f));
        g.fillEllipse(disc);
        g.setColour(grey);
        g.drawEllipse(disc, 5.f);
        juce::Path mark;
        // The mark points down, to download, while the lesson is not on the machine, and right, to
        // play, otherwise.
        if (r.code == LESSON_NOTDOWNLOADED)
            mark.addTriangle(cx - 12.f, 42.f, cx, 58.f, cx + 12.f, 42.f);
        else
            mark.addTriangle(cx - 5.f, 38.f, cx + 12.f, 48.f, cx - 5.f, 58.f);
        g.fillPath(mark);
    }
    lastRowWidth = width;
}
