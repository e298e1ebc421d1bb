// The markup box's layout on arbitrary text, as texts from files and the net
// reach it: any input either lays out or stops at a fault, each run within
// the layout's buffer bound, with and without owner elements.

#include "jpatcherlib/reference/markup_layout.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class CheckingSink : public MarkupSink
{
public:
    void clear() override {}
    void appendText(const std::string &text, const MarkupFont &, const MarkupColour &) override
    {
        check(text);
    }
    void appendLink(const std::string &text, const std::string &target, const std::string &tooltip,
                    const MarkupFont &, const MarkupColour &) override
    {
        check(text);
        check(target);
        check(tooltip);
    }

private:
    static void check(const std::string &s)
    {
        if (s.size() > 2047)
            abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    MarkupStyle style;
    MarkupElementTable elements;
    CheckingSink sink;
    long line = 0;
    std::string message;
    markup_layout_text(text.c_str(), style, elements, sink, &line, &message);
    elements["o"] = {"o", "object %s %d %n", true, false, true, false, {}, false};
    elements["m"] = {"m", "", false, true, true, true, {0, 1, 0, 1}, true};
    markup_layout_text(text.c_str(), style, elements, sink, &line, &message);
    return 0;
}
