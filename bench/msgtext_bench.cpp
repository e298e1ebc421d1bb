// Message text to atoms and back for a 10,000-line patcher in the old text
// format: the kernel reads it into a message buffer and writes it out again;
// the baseline splits the same text into std::string tokens in a
// std::vector (separators apart, quotes kept whole) and joins them back.

#include "kiv/binbuf.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Reads one generated text into tokens and writes it back on every pass, once through the kernel's
// message buffer and once through a hand-written tokenizer. Both sides share the text that text()
// builds on first use, so their byte rates compare directly. The kernel side keeps its buffer and
// handle across passes, while the plain side makes its vector and string afresh each time.
std::string patcher_text()
{
    std::string text = "#N vpatcher 20 74 620 474;\r";
    for (int i = 0; i < 10000; ++i) {
        switch (i % 4) {
        case 0:
            text += "#P newex " + std::to_string(i % 600) + " " + std::to_string(i % 400) +
                    " 62 196617 metro " + std::to_string(100 + i % 50) + ";\r";
            break;
        case 1:
            text += "#P message 10 20 35 196617 set $1 \"a b\" 2.5, bang;\r";
            break;
        case 2:
            text +=
                "#P connect " + std::to_string(i % 97) + " 0 " + std::to_string(i % 89) + " 1;\r";
            break;
        default:
            // The escaped semicolon belongs to the comment's text; only the last one ends the
            // line.
            text += "#P comment 40 80 120 196617 gain -0.75 0x10 \\; done;\r";
            break;
        }
    }
    text += "#P pop;\r";
    return text;
}

const std::string &text()
{
    static const std::string t = patcher_text();
    return t;
}

void kivRoundTrip(benchmark::State &state)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    t_handle out = sysmem_newhandle(1);
    std::string source = text();
    for (auto _ : state) {
        // binbuf_text gets the pointer's address, so each pass starts with a fresh one at the
        // first byte.
        char *p = source.data();
        binbuf_text(b, &p, (long)source.size());
        long n = 0;
        binbuf_totext(b, out, &n);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
    sysmem_freehandle(out);
    object_free(b);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void baseRoundTrip(benchmark::State &state)
{
    const std::string &source = text();
    for (auto _ : state) {
        std::vector<std::string> tokens;
        size_t i = 0, n = source.size();
        while (i < n) {
            while (i < n && is_space(source[i]))
                ++i;
            // The text ends in a carriage return after the last semicolon; without this test that
            // would add an empty token.
            if (i == n)
                break;
            if (source[i] == ';' || source[i] == ',') {
                tokens.emplace_back(1, source[i++]);
                continue;
            }
            std::string token;
            bool quoted = false;
            while (i < n &&
                   (quoted || !(is_space(source[i]) || source[i] == ';' || source[i] == ','))) {
                // Adds the backslash here and the character after it below, so "\;" stays inside
                // its token and an escaped quote does not toggle quoted.
                if (source[i] == '\\' && i + 1 < n)
                    token += source[i++];
                else if (source[i] == '"')
                    quoted = !quoted;
                token += source[i++];
            }
            tokens.push_back(std::move(token));
        }
        std::string joined;
        joined.reserve(source.size());
        // True at the start and after each semicolon, where no space belongs: the tokens 474 ; #P
        // join as "474;", a carriage return, then "#P".
        bool after_semi = true;
        for (const std::string &t : tokens) {
            bool separator = t == ";" || t == ",";
            if (!after_semi && !separator)
                joined += ' ';
            joined += t;
            if (t == ";")
                joined += '\r';
            after_semi = t == ";";
        }
        benchmark::DoNotOptimize(joined.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}

}  // namespace

BENCHMARK(kivRoundTrip)->Name("kiv:msgtext_roundtrip_10000_lines")->Unit(benchmark::kMillisecond);
BENCHMARK(baseRoundTrip)->Name("base:msgtext_roundtrip_10000_lines")->Unit(benchmark::kMillisecond);
