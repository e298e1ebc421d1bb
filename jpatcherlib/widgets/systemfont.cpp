// The light and bold variants of the system font's name
// (kiv/systemfont.h). Each keeps its result in a buffer of its own, so
// neither overwrites the other nor the quoting routine's. Main thread.

#include "kiv/systemfont.h"

#include "kiv/preferences.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <string>

namespace {

std::string variant(const char *face)
{
    symbol *name = preferences_defaultsystemfontname();
    std::string s = name ? name->name : "";
    const std::string::size_type at = s.find("Regular");
    if (at != std::string::npos)
        s.replace(at, 7, face);
    if (s.find_first_of(" \t") != std::string::npos)
        s = std::string(quotestring(s.c_str()));
    return s;
}

}  // namespace

KIV_EXPORT const char *systemfontsym_light(void)
{
    static std::string result;
    result = variant("Light");
    return result.c_str();
}

KIV_EXPORT const char *systemfontsym_bold(void)
{
    static std::string result;
    result = variant("Bold");
    return result.c_str();
}
