// Object-name completion: which word the cursor is in, the text with its
// class word replaced, class-name candidates of a patcher's own name space
// (prefix matches in mode 0, substring matches of two or more characters in
// mode 1, alphabetical), and the file database, which answers nothing yet.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

std::vector<std::string> candidates(object *box, const char *text, long mode)
{
    long count = -1;
    symbol **names = nullptr, **kinds = nullptr;
    t_hashtab *history = (t_hashtab *)1;
    jnewobj_autocompletion_query(box, text, mode, &count, &names, &kinds, &history);
    EXPECT_EQ(history, nullptr);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++) {
        out.push_back(names[i]->name);
        EXPECT_STREQ(kinds[i]->name, "object");
    }
    sysmem_freeptr(names);
    sysmem_freeptr(kinds);
    return out;
}

object *box_in(const char *classnamespace)
{
    std::string json = std::string(R"({"patcher": {"classnamespace": ")") + classnamespace +
                       R"(", "boxes": [{"box": {"kivclass": "kivtest.node", "id": "obj-1"}}]}})";
    return load_document(json, false);
}

}  // namespace

TEST(ObjectCompletion, TokenModeAndReplacedText)
{
    struct Case {
        const char *text;
        long cursor;
        long mode;
        long start;
    };
    const Case cases[] = {
        {"metro", 5, 0, 0},
        {"metro", 2, 0, 0},
        {"  metro 100", 4, 0, 2},
        {"metro 100", 6, 1, 0},
        {"metro 100 @active 1", 7, 2, 0},
        {"metro @active 1", 9, 2, 0},
        {"metro 100", 3, 0, 0},
    };
    for (const Case &c : cases) {
        long start = -1;
        EXPECT_EQ(jnewobj_tokenmode(nullptr, c.text, c.cursor, &start), c.mode) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
    }

    char *text = nullptr;
    long from = -1, to = -1;
    jnewobj_replacenametext(nullptr, gensym("metronome"), "  met 100 @active 1", 0, &text, &from,
                            &to);
    EXPECT_STREQ(text, "metronome 100 @active 1");
    EXPECT_EQ(from, 9);
    EXPECT_EQ(to, 9);
    sysmem_freeptr(text);
    jnewobj_replacenametext(nullptr, gensym("zl"), "z", 0, &text, &from, &to);
    EXPECT_STREQ(text, "zl");
    sysmem_freeptr(text);
}

TEST(ObjectCompletion, CandidatesComeFromTheNameSpaceOrTheDatabase)
{
    register_test_boxes();
    for (const char *name : {"cycle", "recycle", "cyclone", "bicycle", "other"}) {
        kivclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("completetest"), c);
    }
    object *p = box_in("completetest");
    ASSERT_NE(p, nullptr);
    object *box = jpatcher_get_firstobject(p);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(candidates(box, "cyc", 0), (std::vector<std::string>{"cycle", "cyclone"}));
    EXPECT_EQ(candidates(box, "cyc", 1), (std::vector<std::string>{"bicycle", "recycle"}));
    EXPECT_TRUE(candidates(box, "y", 1).empty());
    EXPECT_TRUE(candidates(box, "cyc", 2).empty());
    object_free(p);

    // In the "box" name space the classes the system knows are offered
    // too; the file database adds nothing until it exists.
    class_register(gensym("box"),
                   class_new("cyclecompletetest", nullptr, nullptr, sizeof(object), nullptr, 0));
    object *ordinary = box_in("box");
    EXPECT_EQ(candidates(jpatcher_get_firstobject(ordinary), "cyclecompletet", 0),
              (std::vector<std::string>{"cyclecompletetest"}));
    for (long mode = 2; mode <= 4; mode++)
        EXPECT_TRUE(candidates(jpatcher_get_firstobject(ordinary), "cy", mode).empty());
    object_free(ordinary);
}

// The names are kept sorted between key presses and narrowed as a word
// grows: each answer is still the name space as it stands, a class
// registered (or one taken out and another put in, the size unchanged, or
// one taken out of the table by hand) between two keys included, and a longer word finds a name that began with
// the shorter one but holds the longer one further in.
TEST(ObjectCompletion, CandidatesFollowTheNameSpaceBetweenKeys)
{
    register_test_boxes();
    for (const char *name : {"abxabc", "xabc", "xab", "ab"}) {
        kivclass *c = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("completekeys"), c);
    }
    object *p = box_in("completekeys");
    ASSERT_NE(p, nullptr);
    object *box = jpatcher_get_firstobject(p);
    using Names = std::vector<std::string>;
    struct Step {
        const char *text;
        long mode;
        Names want;
    };
    const Step typing[] = {{"a", 0, {"ab", "abxabc"}},     {"ab", 1, {"xab", "xabc"}},
                           {"abc", 1, {"abxabc", "xabc"}}, {"abc", 0, {}},
                           {"ab", 1, {"xab", "xabc"}},     {"xa", 1, {"abxabc"}}};
    for (const Step &s : typing)
        EXPECT_EQ(candidates(box, s.text, s.mode), s.want) << s.text << " mode " << s.mode;

    class_register(gensym("completekeys"),
                   class_new("abacus", nullptr, nullptr, sizeof(object), nullptr, 0));
    EXPECT_EQ(candidates(box, "ab", 0), (Names{"ab", "abacus", "abxabc"}));
    t_hashtab *classes = class_namespace_fromsym(gensym("completekeys"));
    hashtab_chuckkey(classes, gensym("abacus"));
    class_register(gensym("completekeys"),
                   class_new("abbey", nullptr, nullptr, sizeof(object), nullptr, 0));
    EXPECT_EQ(candidates(box, "ab", 0), (Names{"ab", "abbey", "abxabc"}));
    EXPECT_EQ(candidates(box, "ab", 1), (Names{"xab", "xabc"}));
    // Taken out by hand, past the registry: the name it offered is gone.
    hashtab_chuckkey(classes, gensym("abbey"));
    EXPECT_EQ(candidates(box, "ab", 0), (Names{"ab", "abxabc"}));
    object_free(p);
}
