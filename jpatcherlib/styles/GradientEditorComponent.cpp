// The gradient editor: the fill, the line between the handles, the blend
// dot. Points are kept in units of the component's size, so the fill and
// the handles stay put when the component is resized.

#include "jpatcherlib/styles/GradientEditorComponent.h"

#include "jpatcherlib/styles/jfill_internal.h"

#include "kiv/dictionary.h"
#include "kiv/object.h"

#include <cmath>

namespace {

constexpr float kHandle = 8.f;  // the side of a handle's square

bool inside_unit(const t_pt &p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }

juce::Rectangle<float> handle_square(juce::Point<float> c)
{
    return juce::Rectangle<float>(kHandle, kHandle).withCentre(c);
}

}  // namespace

GradientEditorComponent::GradientEditorComponent() { setOpaque(false); }

// Through the fill dictionary, as every fill is read, so that a gradient
// that follows its angle gets points to edit.
void GradientEditorComponent::setFill(const t_jfill &f)
{
    t_dictionary *d = dictionary_new();
    fill = f;
    if (d) {
        fill_todictionary(&f, d);
        fill_fromdictionary(d, &fill);
        object_free(d);
    }
    fill.haspoints = 1;
    outside[0] = !inside_unit(fill.pt1);
    outside[1] = !inside_unit(fill.pt2);
    layout();
    repaint();
}

double GradientEditorComponent::getAngle() const noexcept
{
    const double a = std::atan2(fill.pt2.y - fill.pt1.y, fill.pt2.x - fill.pt1.x) *
                     (-180.0 / 3.14159265358979323846);
    return std::fmod(a + 360.0, 360.0);
}

void GradientEditorComponent::resized() { layout(); }

// A point outside the component is drawn where the line between the points
// meets the edge; with both outside, the line runs to the other handle's
// last place, kept just inside.
void GradientEditorComponent::layout()
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const t_pt pts[2] = {fill.pt1, fill.pt2};
    juce::Point<float> scaled[2];
    for (int i = 0; i < 2; ++i)
        scaled[i] = {(float)pts[i].x * w, (float)pts[i].y * h};
    const juce::Point<float> before[2] = {drawn[0], drawn[1]};
    const t_rect box{0, 0, w, h};
    for (int i = 0; i < 2; ++i) {
        if (!outside[i]) {
            drawn[i] = scaled[i];
            continue;
        }
        juce::Point<float> other = scaled[1 - i];
        if (outside[1 - i])
            other = {juce::jlimit(0.01f, 0.99f, w > 0 ? before[1 - i].x / w : 0.5f) * w,
                     juce::jlimit(0.01f, 0.99f, h > 0 ? before[1 - i].y / h : 0.5f) * h};
        double ix = 0, iy = 0;
        if (jgraphics_line_intersectsrect(&ix, &iy, &box, other.x, other.y, scaled[i].x,
                                          scaled[i].y))
            drawn[i] = {(float)ix, (float)iy};
        else
            drawn[i] = {juce::jlimit(0.f, w, scaled[i].x), juce::jlimit(0.f, h, scaled[i].y)};
    }
    length = drawn[0].getDistanceFrom(drawn[1]);
}

juce::Point<float> GradientEditorComponent::handleCentre(int handle) const
{
    if (handle == 0 || handle == 1)
        return drawn[handle];
    // The dot keeps clear of the end handles on a short line.
    double p = fill.proportion;
    if (length > 16.f)
        p = juce::jlimit(8.0 / length, 1.0 - 8.0 / length, p);
    return drawn[0] + (drawn[1] - drawn[0]) * (float)p;
}

int GradientEditorComponent::handleAt(juce::Point<float> p) const
{
    for (int i = 0; i < 3; ++i)
        if (handle_square(handleCentre(i)).contains(p))
            return i;
    return -1;
}

void GradientEditorComponent::paint(juce::Graphics &g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    g.setFillType(juce_filltype_from_fill(fill, area));
    g.fillRect(area);
    g.setColour(juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.8f, 1.f));
    g.drawLine({drawn[0], drawn[1]}, 2.f);
    g.fillEllipse(juce::Rectangle<float>(6.f, 6.f).withCentre(handleCentre(2)));
    for (int i = 0; i < 2; ++i) {
        const juce::Rectangle<float> square = handle_square(drawn[i]);
        g.setColour(juce::Colours::white);
        g.fillEllipse(square);
        const float grey = outside[i] ? 0.85f : 0.25f;
        g.setColour(juce::Colour::fromFloatRGBA(grey, grey, grey, 1.f));
        g.drawEllipse(square, 2.f);
    }
}

void GradientEditorComponent::mouseDown(const juce::MouseEvent &e)
{
    held = handleAt(e.position);
    if (onDragStart)
        onDragStart();
}

void GradientEditorComponent::mouseDrag(const juce::MouseEvent &e) { dragTo(e.position); }

void GradientEditorComponent::mouseUp(const juce::MouseEvent &e)
{
    dragTo(e.position);
    held = -1;
    if (onDragEnd)
        onDragEnd();
}

void GradientEditorComponent::dragTo(juce::Point<float> m)
{
    if (held < 0)
        return;
    const float w = (float)getWidth(), h = (float)getHeight();
    if (held < 2) {
        t_pt &pt = held == 0 ? fill.pt1 : fill.pt2;
        pt = {w > 0 ? m.x / w : 0, h > 0 ? m.y / h : 0};
        fill.haspoints = 1;
        outside[held] = !getLocalBounds().toFloat().contains(m);
    } else {
        const juce::Point<float> s = drawn[0], d = drawn[1] - drawn[0];
        const float squared = d.x * d.x + d.y * d.y;
        fill.proportion =
            squared > 0 ? juce::jlimit(0.01, 0.99, (double)((m - s).getDotProduct(d) / squared))
                        : 0.0;
    }
    setFill(fill);
    if (onChange)
        onChange();
}
