// The run-only patcher window's bookmarks and status bars (see
// RunOnlyWindowBars.h).

#include "runtime/editor/RunOnlyWindowBars.h"

#include "jpatcherlib/widgets/MyBubbleMessageComponent.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/object.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "kiv/commonsyms.h"

namespace {

// The initial state of a bar: the view's attribute, else its patcher's
// (where "statusbarvisible" is saved); 1 shows the bar.
bool initiallyShown(object *view, const char *name)
{
    if (!view)
        return false;
    if (object_attr_get(view, S(name)))
        return object_attr_getlong(view, S(name)) == 1;
    auto *patcher = (object *)object_attr_getobj(view, _sym_patcher);
    return patcher && object_attr_get(patcher, S(name)) &&
           object_attr_getlong(patcher, S(name)) == 1;
}

}  // namespace

RunOnlyWindowBars::RunOnlyWindowBars(PatcherFrameComponent &f) : frame(f), bookmarks(f)
{
    frame.addChildComponent(bookmarks);
    frame.addChildComponent(status);
    bookmarksShown = bookmarksOn = initiallyShown(frame.getPatcherview(), "bookmarksbarvisible");
    statusShown = statusOn = initiallyShown(frame.getPatcherview(), "statusbarvisible");
    sequence.addChangeListener(this);
}

RunOnlyWindowBars::~RunOnlyWindowBars() { sequence.removeChangeListener(this); }

int RunOnlyWindowBars::getTopHeight() const { return bookmarksOn ? bookmarks.getHeight() : 0; }

int RunOnlyWindowBars::getBottomHeight() const { return statusOn ? status.getHeight() : 0; }

void RunOnlyWindowBars::place(juce::Rectangle<int> frameBounds, juce::Rectangle<int> content)
{
    const bool full = frame.isFullScreen();
    bookmarks.setVisible(bookmarksOn && !full);
    status.setVisible(statusOn && !full);
    bookmarks.setBounds(frameBounds.getX(), frameBounds.getY(), frameBounds.getWidth(),
                        bookmarks.getHeight());
    status.setBounds(content.getX(), content.getBottom(), content.getWidth(), status.getHeight());
    bookmarks.toFront(false);
    status.toFront(false);
}

void RunOnlyWindowBars::setBarVisible(symbol *which, bool visible)
{
    if (which == S("statusbarvisible"))
        setStatusbarVisible(visible);
    else if (which == S("bookmarksbarvisible"))
        setBookmarksBarVisible(visible);
}

void RunOnlyWindowBars::setBookmarksBarVisible(bool visible)
{
    if (visible != bookmarksShown)
        showOrHide(bookmarks, true, visible);
}

void RunOnlyWindowBars::setStatusbarVisible(bool visible)
{
    if (visible != statusShown)
        showOrHide(status, false, visible);
}

void RunOnlyWindowBars::showOrHide(juce::Component &bar, bool top, bool show)
{
    juce::Component *window = frame.getTopLevelComponent();
    // A second change while the first still runs starts where that one
    // ends, not from the window's momentary bounds.
    const juce::Rectangle<int> from =
        sequence.isAnimating() ? sequence.getComponentDestination() : window->getBounds();
    const t_rect start = {double(from.getX()), double(from.getY()), double(from.getWidth()),
                          double(from.getHeight())};
    t_rect to{};
    windowbar_bounds(&start, top, show, bar.getHeight(), &to);
    (top ? bookmarksShown : statusShown) = show;
    if (show)
        (top ? bookmarksOn : statusOn) = true;
    sequence.clear();
    const juce::Rectangle<int> dest{(int)to.x, (int)to.y, (int)to.width, (int)to.height};
    if (!top && !frame.isShowing()) {
        // A window not on screen takes its new size at once.
        statusOn = show;
        if (window == &frame)
            frame.setBounds(dest);
        else
            window->setBounds(dest);
        frame.layoutComponents();
        return;
    }
    frame.layoutComponents();
    sequence.addAnimationStep(window, dest, 1.0f, 200, false, 1.0, 1.0);
    sequence.startAnimating();
}

void RunOnlyWindowBars::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (sequence.isAnimating())
        return;
    bookmarksOn = bookmarksShown;
    statusOn = statusShown;
    // The content takes the space a hidden bar leaves before the window is
    // fitted to it.
    frame.layoutComponents();
    frame.ensureWindowIsStillOnMonitor();
}

namespace {

// Every patcher frame of the run-only program carries the bars.
const bool g_registered = [] {
    PatcherFrameComponent::setWindowBarsMaker(
        [](PatcherFrameComponent &f) -> std::unique_ptr<PatcherFrameComponent::WindowBars> {
            if (!kiv_isrunonly())
                return nullptr;
            return std::make_unique<RunOnlyWindowBars>(f);
        });
    // The run-only bubbles' activity light stays lit a little longer.
    ActivityIndicator::litMilliseconds = [] { return kiv_isrunonly() ? 175 : 100; };
    return true;
}();

}  // namespace
