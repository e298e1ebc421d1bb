// The order an outlet's cords deliver in (rightmost first, at one x the
// lowest first, equal places newest first) is the same for cords a document
// loads in bulk, sorted once at the end, as for cords made one at a time.

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

std::string node(const char *id, int x, int y)
{
    return std::string("{\"box\":{\"kivclass\":\"kivtest.node\",\"id\":\"") + id +
           "\",\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + ",40,22]}}";
}

const char *const kTargets[] = {"d3", "d1", "d2", "d5", "d4"};  // the order cords are made

std::string document(bool with_lines)
{
    std::string boxes = node("src", 0, 0) + "," + node("d1", 50, 100) + "," + node("d2", 300, 50) +
                        "," + node("d3", 300, 200) + "," + node("d4", 10, 0) + "," +
                        node("d5", 300, 200);
    std::string lines;
    for (const char *t : kTargets)
        lines += std::string(lines.empty() ? "" : ",") +
                 "{\"patchline\":{\"source\":[\"src\",0],\"destination\":[\"" + t + "\",0]}}";
    return "{\"patcher\":{\"boxes\":[" + boxes + "],\"lines\":[" + (with_lines ? lines : "") +
           "]}}";
}

std::vector<std::string> fan_out(object *p)
{
    box_log().clear();
    object_method(jpatcher_getboxfromid(p, gensym("src")), gensym("int"), (void *)7);
    return box_log();
}

}  // namespace

TEST(CordOrder, BulkLoadedCordsDeliverInTheOrderOfCordsMadeOneByOne)
{
    register_test_boxes();
    const std::vector<std::string> expected = {"src 7", "d5 7", "d3 7", "d2 7", "d1 7", "d4 7"};
    object *loaded = load_document(document(true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(fan_out(loaded), expected);

    object *made = load_document(document(false));
    ASSERT_NE(made, nullptr);
    object *src = jpatcher_getboxfromid(made, gensym("src"));
    for (const char *t : kTargets)
        ASSERT_EQ(jpatcher_connect(made, src, 0, jpatcher_getboxfromid(made, gensym(t)), 0), 0);
    EXPECT_EQ(fan_out(made), expected);
    object_free(loaded);
    object_free(made);
}
