// The toolbar title's arithmetic (see TitleSplit.h).

#include "jpatcherlib/browser/TitleSplit.h"

namespace titlesplit {

// Cuts a title into its two parts and works out the face name and starting place for drawing them.
Parts split(const std::string &title)
{
    const size_t space = title.rfind(' ');
    if (space == std::string::npos)
        return {title, ""};
    return {title.substr(0, space + 1), title.substr(space + 1)};
}

std::string faceName(const std::string &systemName, const std::string &style)
{
    std::string name = systemName;
    const size_t at = name.find("Regular");
    if (at != std::string::npos)
        name.replace(at, 7, style);
    return name;
}

int lightX(int boldWidth, int width, bool hasLight)
{
    const int x = boldWidth + 4;
    // A bold width of 100 gives x = 104, which fits a width of 110 (104 < 105) but not 109.
    return hasLight && x < width - 5 ? x : -1;
}

}  // namespace titlesplit
