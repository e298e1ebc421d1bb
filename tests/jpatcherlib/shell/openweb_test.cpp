// "openweb": the page shows in a new patcher's web page box, its address the
// value of the box's "url" attribute, so an address with spaces or "@" in it
// cannot add or change attributes of the box.

#include "support/console_capture.h"
#include "support/test_classes.h"
#include "kiv/attr.h"
#include "kiv/attrfilter.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The web view boxes whose "url" was set while a test listens.
std::vector<object *> *g_urlset = nullptr;

long url_seen(void *owner, void *, long, atom *)
{
    if (g_urlset)
        g_urlset->push_back((object *)owner);
    return 0;
}

TEST(OpenWeb, TheAddressIsTheUrlValueAndNeverAttributeText)
{
    kivclass *c = class_findbyname(gensym("box"), gensym("jweb"));
    ASSERT_NE(c, nullptr) << "the web view box is made at start-up";
    static const bool listening = [c] {
        return attr_addfilterset_proc(class_attr_get(c, gensym("url")),
                                      kivtest::as_method(url_seen)) == 0;
    }();
    ASSERT_TRUE(listening);
    std::vector<object *> boxes;
    g_urlset = &boxes;
    // A file that is not there: the page never leaves the machine.
    const char *url = "file:///nonexistent/a b @value 5 @url file:///etc/passwd";
    atom a;
    atom_setsym(&a, gensym(url));
    object_method_typed(gensym("kiv")->thing, gensym("openweb"), 1, &a, nullptr);
    g_urlset = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(object_attr_getsym(boxes[0], gensym("url"))->name, url);

    // Without an address: the error line.
    kivtest::ConsoleCapture console;
    object_method_typed(gensym("kiv")->thing, gensym("openweb"), 0, nullptr, nullptr);
    EXPECT_EQ(console.texts(), std::vector<std::string>{"kiv showweb needs URL/filename"});
}

}  // namespace
