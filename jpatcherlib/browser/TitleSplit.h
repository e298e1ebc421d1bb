// The arithmetic of the toolbar's title item, plain C++: where a title is
// cut into its bold and light parts, the face names of the two fonts, and
// whether the light part fits.
#pragma once

#include <string>

namespace titlesplit {

// The title up to and including its last space (the whole title when it
// has none), and what follows that space (empty then).
struct Parts {
    std::string bold, light;
};
Parts split(const std::string &title);

// The system face's name with "Regular" replaced by the style word; a name
// without "Regular" is kept as it is.
std::string faceName(const std::string &systemName, const std::string &style);

// Where the light part starts: the bold part's width plus 4, or -1 when
// there is no light part or it would start within 5 pixels of the edge.
int lightX(int boldWidth, int width, bool hasLight);

}  // namespace titlesplit
