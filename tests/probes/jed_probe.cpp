// The text editor's messages that only the tests send: a picture of its
// frame, and the find bar typed into and read.

#include "core/internal/callcast.h"
#include "jpatcherlib/codeedit/JedFrameComponent.h"
#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/codeedit/jed_internal.h"
#include "jpatcherlib/view/frame/FindBar.h"
#include "kiv/class.h"
#include "kiv/symbol.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/test_messages.h"

#include <cstring>

namespace {

// The frame painted into a PNG file; 0, or -1 without a frame or when the
// file cannot be written.
long jed_snapshot(t_jed *x, const char *file)
{
    return x->frame ? probes::write_component_png(x->frame, file) : -1;
}

// Types text (when given) into the find bar and reads the selection (when
// asked); 1 while the bar shows, 0 while hidden, -1 without a frame.
long jed_findprobe(t_jed *x, const char *text, long *start, long *end)
{
    int from = 0, to = 0;
    x->editor->getSelection(from, to);
    if (start)
        *start = from;
    if (end)
        *end = to;
    FindComponent *bar = x->frame ? x->frame->getFindComponent() : nullptr;
    if (!bar)
        return -1;
    if (text)
        bar->getTextEditor().setText(juce::String::fromUTF8(text), true);  // as typed
    return x->frame->isFindVisible() ? 1 : 0;
}

}  // namespace

void probes::add_codeedit_messages(kivclass *c)
{
    if (std::strcmp(class_nameget(c)->name, "jed") != 0)
        return;
    class_addmethod(c, as_method(jed_snapshot), "snapshot", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_findprobe), "findprobe", ATOM_CANT, 0);
}
