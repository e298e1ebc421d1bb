// What a window repaints when its activation changes: everything but the
// part that paints alike, and inside or over that part whatever follows
// activation (buttons, marked pieces, a bar laid over it).

#include "jpatcherlib/widgets/ActivationRepaint.h"

#include <gtest/gtest.h>

namespace {

using R = juce::Rectangle<int>;

bool sameArea(juce::RectangleList<int> a, const juce::RectangleList<int> &b)
{
    juce::RectangleList<int> rest = a;
    rest.subtract(b);
    juce::RectangleList<int> restB = b;
    restB.subtract(a);
    return rest.isEmpty() && restB.isEmpty();
}

juce::String describe(const juce::RectangleList<int> &l)
{
    juce::String s;
    for (const R &r : l)
        s << r.toString() << "; ";
    return s;
}

// A window of 200 x 100 with a bar on top (0..20) and a canvas below it
// holding a box; the cases add pieces and marks to it.
struct Window {
    juce::Component top, bar, canvas, viewport, box, overlay, list;
    juce::TextButton button;
    Window()
    {
        top.setBounds(0, 0, 200, 100);
        top.addAndMakeVisible(bar);
        bar.setBounds(0, 0, 200, 20);
        top.addAndMakeVisible(canvas);
        canvas.setBounds(0, 20, 200, 80);
        canvas.addAndMakeVisible(viewport);
        viewport.setBounds(0, 0, 200, 80);
        viewport.addAndMakeVisible(box);
        box.setBounds(10, 10, 50, 20);
    }
    // A list that follows activation inside a canvas that paints alike.
    void addList(R bounds, bool shown)
    {
        kivwidgets::markPaintsAlikeWhenInactive(canvas);
        viewport.addChildComponent(list);
        list.setVisible(shown);
        list.setBounds(bounds);
        kivwidgets::markFollowsActivation(list);
    }
};

TEST(ActivationRepaint, RepaintsAllButWhatPaintsAlike)
{
    struct Case {
        const char *name;
        std::function<void(Window &)> arrange;
        juce::RectangleList<int> area;
    };
    const juce::RectangleList<int> whole(R(0, 0, 200, 100));
    const juce::RectangleList<int> barOnly(R(0, 0, 200, 20));
    auto plus = [](juce::RectangleList<int> l, R r) {
        l.add(r);
        return l;
    };
    const Case cases[] = {
        {"nothing marked: the whole window", [](Window &) {}, whole},
        {"canvas alike: the bar alone",
         [](Window &w) { kivwidgets::markPaintsAlikeWhenInactive(w.canvas); }, barOnly},
        {"a button inside the canvas",
         [](Window &w) {
             kivwidgets::markPaintsAlikeWhenInactive(w.canvas);
             w.box.addAndMakeVisible(w.button);
             w.button.setBounds(5, 5, 10, 10);
         },
         plus(barOnly, R(15, 35, 10, 10))},
        {"a marked list inside the canvas", [](Window &w) { w.addList(R(100, 10, 40, 30), true); },
         plus(barOnly, R(100, 30, 40, 30))},
        {"a hidden list inside the canvas", [](Window &w) { w.addList(R(100, 10, 40, 30), false); },
         barOnly},
        {"a follower clipped by the canvas", [](Window &w) { w.addList(R(180, 70, 60, 60), true); },
         plus(barOnly, R(180, 90, 20, 10))},
        {"a bar laid over the canvas",
         [](Window &w) {
             kivwidgets::markPaintsAlikeWhenInactive(w.canvas);
             w.top.addAndMakeVisible(w.overlay);
             w.overlay.setBounds(0, 15, 200, 25);
         },
         R(0, 0, 200, 40)},
        {"the box marked inside an unmarked canvas: all but the box",
         [](Window &w) { kivwidgets::markPaintsAlikeWhenInactive(w.box); },
         [] {
             juce::RectangleList<int> l(R(0, 0, 200, 100));
             l.subtract(R(10, 30, 50, 20));
             return l;
         }()},
        {"a hidden canvas: the whole window",
         [](Window &w) {
             kivwidgets::markPaintsAlikeWhenInactive(w.canvas);
             w.canvas.setVisible(false);
         },
         whole},
    };
    for (const Case &c : cases) {
        Window w;
        c.arrange(w);
        const juce::RectangleList<int> area = kivwidgets::areaActivationChanges(w.top);
        EXPECT_TRUE(sameArea(area, c.area)) << c.name << ": " << describe(area);
    }
}

// Asked of the part that paints alike itself, only what follows activation
// inside it is left.
TEST(ActivationRepaint, APartThatPaintsAlikeRepaintsOnlyItsFollowers)
{
    Window w;
    kivwidgets::markPaintsAlikeWhenInactive(w.canvas);
    EXPECT_TRUE(kivwidgets::areaActivationChanges(w.canvas).isEmpty());
    w.box.addAndMakeVisible(w.button);
    w.button.setBounds(0, 0, 10, 10);
    EXPECT_TRUE(sameArea(kivwidgets::areaActivationChanges(w.canvas),
                         juce::RectangleList<int>(R(10, 10, 10, 10))));
}

struct Listener : juce::Component, kivwidgets::ActivationListener {
    int told = 0;
    void windowActivationChanged() override { ++told; }
};

// Shown listeners hear, at any depth; hidden ones (and what they hold) and
// those inside what paints alike do not.
TEST(ActivationRepaint, ShownListenersOutsideWhatPaintsAlikeAreTold)
{
    Window w;
    Listener onTop, inBar, hidden, underHidden, inCanvas;
    w.top.addAndMakeVisible(onTop);
    w.bar.addAndMakeVisible(inBar);
    w.bar.addChildComponent(hidden);
    hidden.addAndMakeVisible(underHidden);
    w.box.addAndMakeVisible(inCanvas);
    kivwidgets::markPaintsAlikeWhenInactive(w.canvas);
    kivwidgets::tellActivationChanged(w.top);
    EXPECT_EQ(onTop.told, 1);
    EXPECT_EQ(inBar.told, 1);
    EXPECT_EQ(hidden.told, 0);
    EXPECT_EQ(underHidden.told, 0);
    EXPECT_EQ(inCanvas.told, 0);
}

}  // namespace
