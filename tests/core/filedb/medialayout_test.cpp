// The controls the audio and image owners lay into a browser's patcher: the
// duration slider ("rslider") with its five length labels, moved rather
// than made again, whose change narrows the next query; and the
// include-built-in-content check box ("radiogroup") with its label, set to
// the owner's flag, whose click stores the flag and asks the browser for new
// tabs and a new query. Closing the browser takes the controls away.

#include "jpatcherlib/patcher_support.h"

#include "kiv/categoryowner.h"
#include "kiv/registry.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kivtest::as_method;

// The browser the owners talk to: it keeps the messages it is sent.
struct Browser {
    object ob;
    std::vector<std::string> *heard;
};

template <const char *Name> void browser_heard(Browser *x) { x->heard->push_back(Name); }

constexpr char kInitquery[] = "initquery", kUpdatefiltertabs[] = "updatefiltertabs",
               kSendquery[] = "sendquery";

Browser *new_browser()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("medialayout_test.browser", nullptr, nullptr, sizeof(Browser), nullptr, 0);
        class_addmethod(k, as_method(browser_heard<kInitquery>), kInitquery, ATOM_CANT, 0);
        class_addmethod(k, as_method(browser_heard<kUpdatefiltertabs>), kUpdatefiltertabs,
                        ATOM_CANT, 0);
        class_addmethod(k, as_method(browser_heard<kSendquery>), kSendquery, ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = (Browser *)object_alloc(c);
    x->heard = new std::vector<std::string>;
    return x;
}

void free_browser(Browser *x)
{
    delete x->heard;
    object_free(x);
}

std::vector<object *> boxes_of_class(object *patcher, const char *kivclass)
{
    std::vector<object *> found;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == gensym(kivclass))
            found.push_back(b);
    return found;
}

// The box's patching rectangle: x, y, width, height.
std::vector<double> rect_of(object *box)
{
    t_rect r{};
    jbox_getrect(box, gensym("patching_rect"), &r);
    return {r.x, r.y, r.width, r.height};
}

std::string text_of(object *box)
{
    const char *t = textfield_getptr((t_textfield *)jbox_get_textfield(box));
    return t ? t : "";
}

std::vector<long> value_of(object *box)
{
    long argc = 0;
    atom *argv = nullptr;
    object_getvalueof(box, &argc, &argv);
    std::vector<long> values;
    for (long i = 0; i < argc; ++i)
        values.push_back((long)atom_getlong(argv + i));
    if (argv)
        sysmem_freeptr(argv);
    return values;
}

// A click on the control as the owner hears of it: a new value, then the
// "modified" notice.
void click(object *control, std::vector<long> values)
{
    std::vector<atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        atom_setlong(&atoms[i], values[i]);
    object_setvalueof(control, (long)atoms.size(), atoms.data());
    object_notify(control, gensym("modified"), nullptr);
}

double number(t_dictionary *d, const char *key)
{
    double v = -1;
    dictionary_getfloat(d, gensym(key), &v);
    return v;
}

using MediaLayout = kivtest::OnePatcherTest;

TEST_F(MediaLayout, DurationSliderIsMadeOnceWithItsLabelsAndNarrowsTheQuery)
{
    object *audio = nullptr;
    categoryowner_get(gensym("browser_audio"), gensym("medialayout_test.audio"), &audio);
    ASSERT_NE(audio, nullptr);
    Browser *browser = new_browser();
    double rect[4] = {10, 20, 200, 127};
    object_method(audio, gensym("filtertab_layout"), browser, patcher, nullptr, rect);

    std::vector<object *> sliders = boxes_of_class(patcher, "rslider");
    ASSERT_EQ(sliders.size(), 1u);
    object *slider = sliders[0];
    EXPECT_EQ(rect_of(slider), (std::vector<double>{10, 20, 30, 127}));
    EXPECT_EQ(value_of(slider).size(), 2u) << "the slider shows the owner's two values";
    struct Label {
        const char *text;
        double top;
    };
    const Label labels[] = {{"600 samples", 25},
                            {"275 ms", 49},
                            {"1.1 seconds", 73},
                            {"3.5 seconds", 97},
                            {"16 seconds", 121}};
    std::vector<object *> comments = boxes_of_class(patcher, "comment");
    ASSERT_EQ(comments.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(text_of(comments[i]), labels[i].text);
        EXPECT_DOUBLE_EQ(rect_of(comments[i])[0], 42);
        EXPECT_DOUBLE_EQ(rect_of(comments[i])[1], labels[i].top) << labels[i].text;
    }

    // A second layout moves the slider and makes nothing new.
    double moved[4] = {5, 6, 180, 100};
    object_method(audio, gensym("filtertab_layout"), browser, patcher, nullptr, moved);
    EXPECT_EQ(boxes_of_class(patcher, "rslider").size(), 1u);
    EXPECT_EQ(boxes_of_class(patcher, "comment").size(), 5u);
    EXPECT_EQ(rect_of(slider), (std::vector<double>{5, 6, 30, 100}));

    // The whole range chosen: the query asks for every length; the
    // slider's bottom is the longest.
    t_dictionary *before = nullptr;
    object_method(audio, gensym("ouc_dictionary"), (void *)3, (void *)0, &before);
    click(slider, {0, 127});
    EXPECT_EQ(*browser->heard, std::vector<std::string>{"initquery"});
    t_dictionary *after = nullptr;
    object_method(audio, gensym("ouc_dictionary"), (void *)3, (void *)0, &after);
    ASSERT_NE(after, nullptr);
    EXPECT_LT(number(after, "minduration"), number(before, "minduration"));
    EXPECT_GT(number(after, "maxduration"), number(before, "maxduration"));
    click(slider, {25, 75});  // back to the start values other tests expect
    object_free(before);
    object_free(after);
    // Closing the browser takes the owner's controls out of its patcher.
    object_method(audio, gensym("close"));
    EXPECT_TRUE(boxes_of_class(patcher, "rslider").empty());
    EXPECT_TRUE(boxes_of_class(patcher, "comment").empty());
    free_browser(browser);
}

TEST_F(MediaLayout, BuiltInContentCheckBoxFollowsAndStoresTheFlag)
{
    object *images = nullptr;
    categoryowner_get(gensym("browser_images"), gensym("medialayout_test.images"), &images);
    ASSERT_NE(images, nullptr);
    const char kPref[] = "imagesbrowser_factorycontent";
    const long was = preferences_getlong(kPref);
    Browser *browser = new_browser();
    double rect[4] = {100, 50, 200, 30};
    object_method(images, gensym("option_layout"), browser, patcher, nullptr, rect);

    std::vector<object *> checks = boxes_of_class(patcher, "radiogroup");
    ASSERT_EQ(checks.size(), 1u);
    object *check = checks[0];
    EXPECT_EQ(rect_of(check), (std::vector<double>{103, 54, 24, 20}));
    std::vector<object *> comments = boxes_of_class(patcher, "comment");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(text_of(comments[0]), "Include Built-in Content");
    ASSERT_FALSE(value_of(check).empty());
    const long shown = value_of(check)[0];

    // A click turns the flag over: stored, then new tabs and a new query.
    click(check, {shown ? 0 : 1});
    EXPECT_EQ(*browser->heard, (std::vector<std::string>{"updatefiltertabs", "sendquery"}));
    EXPECT_EQ(preferences_getlong(kPref), shown ? 0 : 1);
    // A layout again only sets the control to the stored flag.
    object_method(images, gensym("option_layout"), browser, patcher, nullptr, rect);
    EXPECT_EQ(boxes_of_class(patcher, "radiogroup").size(), 1u);
    EXPECT_EQ(value_of(check)[0], shown ? 0 : 1);
    click(check, {was ? 1 : 0});
    object_method(images, gensym("close"));
    EXPECT_TRUE(boxes_of_class(patcher, "radiogroup").empty());
    EXPECT_TRUE(boxes_of_class(patcher, "comment").empty());
    free_browser(browser);
}

}  // namespace
