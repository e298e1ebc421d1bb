// The exported way in to the tokenisers' function-name lists.

#include "kiv/jsyntax.h"

#include "jpatcherlib/codeedit/jsyntax.h"
#include "kiv/symbol.h"

// Files a function name under the tokeniser its syntax symbol picks, ignoring a null syntax, a
// null or empty name and a syntax it does not list.
KIV_BEGIN_C

KIV_EXPORT void syntax_addtoken(symbol *syntax, const char *name, long kind)
{
    static symbol *const s_js = gensym(".js"), *const s_expr = gensym(".expr"),
                         *const s_lua = gensym(".lua");
    if (!syntax || !name || !*name)
        return;
    // Compared by pointer, which relies on gensym answering the same symbol for the same text.
    if (syntax == s_js)
        JSCodeTokeniser::addFunctionName(juce::String::fromUTF8(name), kind);
    else if (syntax == s_expr)
        ExprCodeTokeniser::addFunctionName(juce::String::fromUTF8(name), kind);
    else if (syntax == s_lua)
        LuaCodeTokeniser::addFunctionName(juce::String::fromUTF8(name), kind);
}

KIV_END_C
