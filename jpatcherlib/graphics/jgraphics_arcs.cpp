// Arcs added to paths as the toolkit's Path::addArc adds them, from the sines
// and cosines of its angle steps kept per start angle: a drawing adds the same
// arcs (corners of rounded boxes, dials, rings) over and over, and each point
// of one costs a sine and a cosine. One thread at a time per path; the kept
// steps are the thread's own.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The toolkit's angle step between an arc's points.
constexpr float kStep = 0.05f;

// The angles from one start, stepped by kStep one way in float as the
// toolkit steps them, with their sines and cosines, made as far as asked.
struct Steps {
    float from = 0.0f, direction = 0.0f;
    std::vector<float> angle, sine, cosine;

    void extend_to(size_t count)
    {
        while (angle.size() < count) {
            const float a = angle.empty() ? from : angle.back() + direction * kStep;
            angle.push_back(a);
            sine.push_back(std::sin(a));
            cosine.push_back(std::cos(a));
        }
    }
};

// The few starts drawn lately, the oldest replaced first. No run is kept
// longer than kMaxSteps; an arc past that computes the rest itself.
class KeptSteps
{
public:
    static constexpr size_t kRuns = 8, kMaxSteps = 512;

    Steps &of(float from, float direction)
    {
        for (Steps &s : runs)
            if (s.direction == direction && s.from == from && !s.angle.empty())
                return s;
        Steps &s = runs[next];
        next = (next + 1) % kRuns;
        s.from = from;
        s.direction = direction;
        s.angle.clear();
        s.sine.clear();
        s.cosine.clear();
        return s;
    }

private:
    Steps runs[kRuns];
    size_t next = 0;
};

// Found once per arc: a thread's own variable costs a call each time it is
// named in a shared library.
__attribute__((noinline)) KeptSteps &kept_steps()
{
    thread_local KeptSteps kept;
    return kept;
}

}  // namespace

namespace jg {

void add_arc(juce::Path &path, float x, float y, float w, float h, float from, float to,
             bool startAsNewSubPath)
{
    const float rx = w / 2.0f, ry = h / 2.0f;
    const float cx = x + rx, cy = y + ry;
    // The toolkit turns each point by a rotation of nothing about the centre,
    // which leaves finite points as they are; anything that is not, or could
    // reach infinity, goes its way.
    constexpr float kFar = 1e30f;
    if (!(std::abs(cx) < kFar && std::abs(cy) < kFar && std::abs(rx) < kFar &&
          std::abs(ry) < kFar && std::isfinite(from) && std::isfinite(to))) {
        path.addArc(x, y, w, h, from, to, startAsNewSubPath);
        return;
    }
    if (!(rx > 0.0f && ry > 0.0f))
        return;
    auto point = [&](float sine, float cosine) {
        return juce::Point<float>(cx + rx * sine, cy - ry * cosine);
    };
    const float direction = from < to ? 1.0f : -1.0f;
    Steps &steps = kept_steps().of(from, direction);
    steps.extend_to(1);
    if (startAsNewSubPath)
        path.startNewSubPath(point(steps.sine[0], steps.cosine[0]));
    if (from != to) {
        auto before = [&](float a) { return direction > 0 ? a < to : a > to; };
        size_t i = startAsNewSubPath ? 1 : 0;
        for (;; ++i) {
            if (i >= KeptSteps::kMaxSteps) {
                // Past the kept run: the toolkit's own steps from here on.
                float a = steps.angle[KeptSteps::kMaxSteps - 1] + direction * kStep;
                for (; before(a); a += direction * kStep)
                    path.lineTo(point(std::sin(a), std::cos(a)));
                break;
            }
            if (i >= steps.angle.size())
                steps.extend_to(std::min(i + 32, KeptSteps::kMaxSteps));
            if (!before(steps.angle[i]))
                break;
            path.lineTo(point(steps.sine[i], steps.cosine[i]));
        }
    }
    path.lineTo(point(std::sin(to), std::cos(to)));
}

}  // namespace jg
