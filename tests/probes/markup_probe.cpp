// For the tests: the runs a "markup" box's text lays out into, recorded by a
// sink that writes one run a line (the probe is declared in
// tests/probes/probes.h).

#include "jpatcherlib/help/MarkupComponent.h"
#include "jpatcherlib/help/markup.h"
#include "tests/probes/probes.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A run as "T|text|face size flags|colour" or "L|text|target|tooltip|face
// size flags|colour", flags "b", "i", "u" or "-".
class RecordingSink : public MarkupSink
{
public:
    std::string runs;
    void clear() override { runs.clear(); }
    void appendText(const std::string &text, const MarkupFont &font,
                    const MarkupColour &colour) override
    {
        runs += "T|" + text + "|" + style(font, colour) + "\n";
    }
    void appendLink(const std::string &text, const std::string &target, const std::string &tooltip,
                    const MarkupFont &font, const MarkupColour &colour) override
    {
        runs += "L|" + text + "|" + target + "|" + tooltip + "|" + style(font, colour) + "\n";
    }

private:
    static std::string style(const MarkupFont &f, const MarkupColour &c)
    {
        std::string flags =
            std::string(f.bold ? "b" : "") + (f.italic ? "i" : "") + (f.underline ? "u" : "");
        char colour[96];
        snprintf(colour, sizeof colour, "%.3g %.3g %.3g %.3g", c.red, c.green, c.blue, c.alpha);
        return f.face + " " + std::to_string(f.size) + " " + (flags.empty() ? "-" : flags) + "|" +
               colour;
    }
};

}  // namespace

KIV_EXPORT long markup_layoutprobe(object *box, char *report, long size)
{
    RecordingSink sink;
    const bool ok = markup_layout_into(box, sink);
    if (report && size > 0)
        snprintf(report, (size_t)size, "%s", sink.runs.c_str());
    return ok ? (long)sink.runs.size() : -1;
}

KIV_EXPORT long markup_shownprobe(const char *markup, char *text, long size, double *height)
{
    MarkupComponent c(nullptr, false);
    c.setSize(400, 100);
    long line = 0;
    std::string message;
    const bool ok = markup_layout_text(markup, MarkupStyle{}, {}, c.getSink(), &line, &message);
    if (text && size > 0)
        snprintf(text, (size_t)size, "%s", c.getLayout().getPlainText().toRawUTF8());
    if (height)
        *height = c.getLayout().getTextHeight();
    return ok ? 0 : -1;
}
