/*
 * Works out which pixels under a top component can change with window activation, repaints just
 * those, and passes the change on to listeners. The marks are properties on the components
 * themselves, so each walk of the tree reads them afresh. The area walk gathers two lists in the
 * top component's coordinates: what paints alike, and what is live even where it overlaps the
 * first. The answer is the whole area less the first list plus the second.
 */
#include "jpatcherlib/widgets/ActivationRepaint.h"

namespace kivwidgets {

namespace {
const juce::Identifier paintsAlike("kivPaintsAlikeWhenInactive");
const juce::Identifier followsActivation("kivFollowsActivation");

bool follows(const juce::Component &c)
{
    // Only the presence of the property counts, not its value.
    return c.getProperties().contains(followsActivation) ||
           dynamic_cast<const juce::Button *>(&c) != nullptr;
}

juce::Rectangle<int> areaIn(juce::Component &top, juce::Component &c, juce::Rectangle<int> clip)
{
    // The clip is the visible part of the parent, so what a child has outside its ancestors is
    // never counted.
    return top.getLocalArea(&c, c.getLocalBounds()).getIntersection(clip);
}

// Inside what paints alike, only the pieces that follow activation count.
void addFollowers(juce::Component &top, juce::Component &c, juce::Rectangle<int> clip,
                  juce::RectangleList<int> &out)
{
    for (juce::Component *child : c.getChildren()) {
        if (!child->isVisible())
            continue;
        const juce::Rectangle<int> r = areaIn(top, *child, clip);
        if (r.isEmpty())
            continue;
        // A follower is taken whole, so the walk need not go below it.
        if (follows(*child))
            out.add(r);
        else
            addFollowers(top, *child, r, out);
    }
}

// Whether c holds something that paints alike; what it holds that does not
// goes to live (it may lie over the part that paints alike).
bool collect(juce::Component &top, juce::Component &c, juce::Rectangle<int> clip,
             juce::RectangleList<int> &alike, juce::RectangleList<int> &live)
{
    if (!c.isVisible())
        return false;
    const juce::Rectangle<int> r = areaIn(top, c, clip);
    if (r.isEmpty())
        return false;
    // A component with both marks counts as a follower and is not left out.
    if (c.getProperties().contains(paintsAlike) && !follows(c)) {
        alike.add(r);
        addFollowers(top, c, r, live);
        return true;
    }
    bool holds = false;
    for (juce::Component *child : c.getChildren()) {
        juce::RectangleList<int> inner;
        if (collect(top, *child, r, alike, inner))
            holds = true;
        live.add(inner);
    }
    // With nothing alike inside, the whole rectangle is live. Otherwise its own background is left
    // to the final subtraction, which removes only the alike parts.
    if (!holds)
        live.add(r);
    return holds;
}
}  // namespace

void markPaintsAlikeWhenInactive(juce::Component &c) { c.getProperties().set(paintsAlike, true); }

void markFollowsActivation(juce::Component &c) { c.getProperties().set(followsActivation, true); }

juce::RectangleList<int> areaActivationChanges(juce::Component &top)
{
    juce::RectangleList<int> alike, live;
    const juce::Rectangle<int> whole = top.getLocalBounds();
    if (top.getProperties().contains(paintsAlike) && !follows(top)) {
        addFollowers(top, top, whole, live);
        return live;
    }
    bool holds = false;
    for (juce::Component *child : top.getChildren())
        if (collect(top, *child, whole, alike, live))
            holds = true;
    if (!holds)
        return juce::RectangleList<int>(whole);
    juce::RectangleList<int> area(whole);
    // Subtract before adding, or live pieces over an alike part would be lost. In a 100 x 100 top
    // with an alike child over the upper 80 rows and a button on it, the lower 20 rows and the
    // button remain.
    area.subtract(alike);
    area.add(live);
    return area;
}

void tellActivationChanged(juce::Component &top)
{
    // Listeners may show or hide components as they hear: the children are
    // taken first.
    juce::Array<juce::Component *> children(top.getChildren());
    for (juce::Component *child : children) {
        // What paints alike is skipped with all it holds, followers included.
        if (!child->isVisible() || child->getProperties().contains(paintsAlike))
            continue;
        if (auto *listener = dynamic_cast<ActivationListener *>(child))
            listener->windowActivationChanged();
        tellActivationChanged(*child);
    }
}

void repaintWhatActivationChanges(juce::Component &top)
{
    for (const juce::Rectangle<int> &r : areaActivationChanges(top))
        top.repaint(r);
}

}  // namespace kivwidgets
