// Toolkit XML trees read through expat. The toolkit's own XML reader
// expands a document's entities by rebuilding the whole replacement text
// for every reference, so a few kilobytes of entities that name others keep
// it busy for minutes, and it recurses once per level. expat expands
// entities in linear time, refuses runaway expansion and keeps its open
// elements on the heap: this reader gives the toolkit's tree (tags and
// attribute names as written, prefixes included; character data as text
// elements, those of white space only left out, as the toolkit reads them)
// from expat's events. Any thread.

#pragma once

#include "core/internal/callcast.h"

#include <memory>

namespace juce {
class String;
class XmlElement;
}  // namespace juce

namespace jg {

// The document element of `text`, or null when the text is not well-formed
// XML or nests deeper than kXmlDepthLimit; `why`, when given, tells which.
std::unique_ptr<juce::XmlElement> xml_parse(const juce::String &text,
                                            xmldepth_result *why = nullptr);

}  // namespace jg
