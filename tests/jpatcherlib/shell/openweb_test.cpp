// "openweb": the page shows in a new patcher's web view box, its address the
// value of the box's "url" attribute, so an address with spaces or "@" in it
// cannot add or change attributes of the box.

#include "jpatcherlib/patcher_support.h"
#include "support/console_capture.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_urls;

long url_set(object *, void *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        g_urls.push_back(atom_getsym(argv)->name);
    return 0;
}

TEST(OpenWeb, TheAddressIsTheUrlValueAndNeverAttributeText)
{
    // A web view stand-in: a box class named like the web view, with a "url".
    kivclass *c = kivtest::node_class_named("jweb");
    if (!class_attr_get(c, gensym("url")))
        class_addattr(c, (object *)attribute_new("url", gensym("symbol"), 0, nullptr,
                                                 kivtest::as_method(url_set)));
    g_urls.clear();
    const char *url = "https://example.org/a b @value 5 @url file:///etc/passwd";
    atom a;
    atom_setsym(&a, gensym(url));
    object_method_typed(gensym("kiv")->thing, gensym("openweb"), 1, &a, nullptr);
    EXPECT_EQ(g_urls, std::vector<std::string>{url});

    // Without an address: the error line.
    kivtest::ConsoleCapture console;
    object_method_typed(gensym("kiv")->thing, gensym("openweb"), 0, nullptr, nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"kiv showweb needs URL/filename"});
}

}  // namespace
