// The play circles on screen, for the audio browser's window tests: how many
// show, what one of them shows, and a press on one.

#include "tests/probes/probes.h"

#include "jpatcherlib/styles/PlayCircleComponent.h"

#include <cstdio>
#include <vector>

namespace {

// The walk is depth first with a parent ahead of its children. A circle that is not showing is
// left out, but its children are still searched.
void collect(juce::Component &c, std::vector<PlayCircleComponent *> &out)
{
    if (auto *circle = dynamic_cast<PlayCircleComponent *>(&c); circle && circle->isShowing())
        out.push_back(circle);
    for (auto *child : c.getChildren())
        collect(*child, out);
}

// The list is gathered anew for each call and owns nothing, so an index keeps its meaning only
// while the component tree stays the same.
std::vector<PlayCircleComponent *> shown()
{
    std::vector<PlayCircleComponent *> out;
    auto &desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collect(*desktop.getComponent(i), out);
    return out;
}

}  // namespace

KIV_EXPORT long playcircle_probe(const char *what, long index, char *id, long size)
{
    const std::string ask = what ? what : "";
    std::vector<PlayCircleComponent *> circles = shown();
    if (ask == "count")
        return (long)circles.size();
    // "count" is answered above this check and so works with any index.
    if (index < 0 || index >= (long)circles.size())
        return -1;
    PlayCircleComponent &circle = *circles[(size_t)index];
    // The ID is copied before the question is looked at, so an unknown word still fills it.
    // snprintf cuts a long ID to size - 1 bytes and ends it with a null.
    if (id && size > 0)
        snprintf(id, (size_t)size, "%s", circle.getComponentID().toRawUTF8());
    if (ask == "playing")
        return circle.getPlaying();
    if (ask == "progress")
        return (long)(circle.getProgress() * 1000.);
    if (ask == "press") {
        const juce::Point<float> at(circle.getWidth() / 2.f, circle.getHeight() / 2.f);
        const juce::Time now = juce::Time::getCurrentTime();
        // Position and press position are the same centre point, with one time and one click, so
        // this is a click without a drag. The same event serves press and release, handed directly
        // to the circle without the desktop's hit testing.
        juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.f, 0.f, 0.f,
                           0.f, 0.f, &circle, &circle, now, at, now, 1, false);
        circle.mouseDown(e);
        circle.mouseUp(e);
        return circle.getPlaying();
    }
    return -1;
}
