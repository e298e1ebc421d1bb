// What the clue store last took, for tests: its headline, text and kind,
// comparable and printable.

#pragma once

#include "../../../jpatcherlib/clue/jclue_store.h"

#include <ostream>
#include <string>

namespace kivtest {

struct LastClue {
    std::string headline, text;
    long kind;
    bool operator==(const LastClue &) const = default;
};

inline std::ostream &operator<<(std::ostream &o, const LastClue &l)
{
    return o << '"' << l.headline << "\" / \"" << l.text << "\" kind " << l.kind;
}

inline LastClue last_clue()
{
    const char *headline = nullptr, *text = nullptr;
    long kind = jclue_getlast(&headline, &text);
    return {headline, text, kind};
}

}  // namespace kivtest
