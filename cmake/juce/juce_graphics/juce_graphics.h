// The toolkit's graphics module, as every file of ours and the toolkit's other
// modules include it (they name it <juce_graphics/juce_graphics.h>, which this
// folder, ahead of the toolkit's on the include path, answers).
//
// The module declares its named colours (Colours::red and ~140 more) as
// constants in every file that includes it, each made at load time by a call
// to a constructor whose body the compiler cannot see. Some 320 of the
// library's files include it: 45,000 calls and 540 KB of start-up code that
// ran before main, with 44 pages of copies written, about a tenth of a
// headless start. With the body in view the compiler folds each constant and
// drops every one a file never reads. The body packs the bytes exactly as the
// module's own out-of-line definition does, which stays the one the toolkit's
// own files compile and call.
#pragma once

#include_next <juce_graphics/juce_graphics.h>

inline juce::Colour::Colour(juce::uint32 col) noexcept
    : argb(static_cast<juce::uint8>((col >> 24) & 0xff),
           static_cast<juce::uint8>((col >> 16) & 0xff),
           static_cast<juce::uint8>((col >> 8) & 0xff), static_cast<juce::uint8>(col & 0xff))
{}
