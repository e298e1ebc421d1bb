// Colouring a 10,000-line JavaScript file with the editor's tokeniser,
// against a plain pass over the same text that only splits it into lines.
// Then one character typed at the end: the colouring restarts at the last
// line's first token and reads only to the end ("kiv:retype"), against
// colouring the whole text again ("base:retype"); its counter "lines" is the
// number of lines read again.

#include "../jpatcherlib/codeedit/jsyntax.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<juce::juce_wchar> sample_text()
{
    static const char *const lines[] = {
        "function bang(x) {",      "\tvar total = 0x1F + 3.5e2; // sum",
        "\tpost(\"value \" + x);", "\t/* a block",
        "\t   comment */",         "\tif (x >= 10 && !done) { outlet(0, x); }",
        "\treturn total;",         "}",
    };
    std::vector<juce::juce_wchar> text;
    for (int i = 0; i < 10000; i++)
        for (const char *p = lines[i % 8];; p++) {
            text.push_back(*p ? (juce::juce_wchar)*p : '\n');
            if (!*p)
                break;
        }
    return text;
}

// Token types of each line; a line's resume point is where the first token
// that starts on it begins.
struct Colouring {
    std::vector<size_t> resume;
    std::vector<int> types;
};

void colour(const std::vector<juce::juce_wchar> &text, size_t from, Colouring &out)
{
    jsyntax::TextSource src(text.data() + from, text.size() - from);
    while (true) {
        src.skipWhitespace();
        if (src.isEOF())
            break;
        out.resume.push_back((size_t)(src.position() - text.data()));
        out.types.push_back(jsyntax::read_token(src, jsyntax::Language::javascript));
    }
}

void kiv_colour(benchmark::State &state)
{
    auto text = sample_text();
    for (auto _ : state) {
        Colouring c;
        colour(text, 0, c);
        benchmark::DoNotOptimize(c.types.data());
    }
}
BENCHMARK(kiv_colour)->Name("kiv:colour10000");

void base_colour(benchmark::State &state)
{
    auto text = sample_text();
    for (auto _ : state) {
        std::vector<size_t> starts{0};
        for (size_t i = 0; i < text.size(); i++)
            if (text[i] == '\n')
                starts.push_back(i + 1);
        benchmark::DoNotOptimize(starts.data());
    }
}
BENCHMARK(base_colour)->Name("base:colour10000");

void kiv_retype(benchmark::State &state)
{
    auto text = sample_text();
    size_t lastLine = text.size() - 1;
    while (lastLine > 0 && text[lastLine - 1] != '\n')
        lastLine--;
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text.insert(text.end() - 1, ';');
        state.ResumeTiming();
        Colouring c;
        colour(text, lastLine, c);
        lines = 1;
        benchmark::DoNotOptimize(c.types.data());
        state.PauseTiming();
        text.erase(text.end() - 2);
        state.ResumeTiming();
    }
    state.counters["lines"] = (double)lines;
}
BENCHMARK(kiv_retype)->Name("kiv:retype");

void base_retype(benchmark::State &state)
{
    auto text = sample_text();
    for (auto _ : state) {
        state.PauseTiming();
        text.insert(text.end() - 1, ';');
        state.ResumeTiming();
        Colouring c;
        colour(text, 0, c);
        benchmark::DoNotOptimize(c.types.data());
        state.PauseTiming();
        text.erase(text.end() - 2);
        state.ResumeTiming();
    }
    state.counters["lines"] = 10000;
}
BENCHMARK(base_retype)->Name("base:retype");

}  // namespace
