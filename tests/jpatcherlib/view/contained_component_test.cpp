// Boxes that show a component of their own hand it to every view that shows
// the box; the view puts it inside the box's component and the box keeps it
// only while that view lives.

#include "jpatcherlib/view/headless_view.h"

#include "kiv/method.h"

namespace {

class ContainedComponent : public kivtest::HeadlessViewTest
{
};

TEST_F(ContainedComponent, EveryViewShowsTheBoxesOwnComponent)
{
    open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "boxes": []}})");
    for (const char *cls : {"colorselector", "svgcolor"}) {
        const std::string json =
            std::string(R"({"kivclass":")") + cls + R"(", "patching_rect": [10, 10, 120, 90]})";
        object *b = kivtest::make_box(patcher, json.c_str());
        ASSERT_NE(b, nullptr) << cls;
        EXPECT_NE(kivtest::contained_component(view, b), nullptr) << cls;
        object *second = make_view(patcher);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(kivtest::contained_component(second, b), nullptr) << cls;
    }
}

}  // namespace
