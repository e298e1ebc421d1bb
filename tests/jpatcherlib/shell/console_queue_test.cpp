// The console's post queue, drained by hand (no event loop runs here): a
// burst from several threads keeps 10000 posts and reports the rest in one
// error line, the flags assemble partial posts into rows, posts made before
// the console opened become its first rows, an object freed before or after
// the drain is forgotten (the sanitizer would see a read of freed memory),
// and an over-long line is cut between characters.

#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Shown {
    object *x;
    long kind;
    std::string source, text;
};

std::vector<Shown> rows()
{
    std::vector<Shown> out;
    t_console_row r;
    for (long i = 0; console_getrow(i, &r) == 0; ++i)
        out.push_back({r.x, r.kind, r.source, r.text});
    return out;
}

struct Poster {
    object ob;
    void *obex;
};

// An object of a class with an extension, as boxes are.
object *new_poster()
{
    static kivclass *c = [] {
        kivclass *k = class_new("poster", nullptr, nullptr, sizeof(Poster), nullptr, 0);
        class_obexoffset_set(k, offsetof(Poster, obex));
        return k;
    }();
    object *x = object_alloc(c);
    object_obex_enforce(x);
    return x;
}

TEST(ConsoleQueue, ABurstFromSeveralThreadsKeeps10000PostsInOrderThenSaysSo)
{
    console_open();
    console_drain();
    console_clearrows();
    constexpr int kThreads = 4;
    constexpr int kPosts = 10001;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = t; i < kPosts; i += kThreads)
                object_poststring(nullptr, CONSOLE_POST, 7,
                                  (std::to_string(t) + " " + std::to_string(i)).c_str());
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(console_drain(), 10000);
    std::vector<Shown> shown = rows();
    ASSERT_EQ(shown.size(), 10000u);
    // Each thread's posts keep their order.
    std::vector<int> last(kThreads, -1);
    for (const Shown &s : shown) {
        int t = 0, i = 0;
        ASSERT_EQ(sscanf(s.text.c_str(), "%d %d", &t, &i), 2) << s.text;
        EXPECT_GT(i, last[t]);
        last[t] = i;
    }
    // The drain emptied the ring: the error line comes next, and posts are
    // taken again.
    object_poststring(nullptr, CONSOLE_POST, 7, "after");
    console_drain();
    shown = rows();
    ASSERT_EQ(shown.size(), 10002u);
    EXPECT_EQ(shown[10000].kind, CONSOLE_ERROR);
    EXPECT_EQ(shown[10000].text,
              "Too many lines (more than 10000) were posted to the Kiv Window at "
              "once; output truncated.");
    EXPECT_EQ(shown[10001].text, "after");
}

TEST(ConsoleQueue, FlagsAssemblePartialPostsIntoRows)
{
    object *a = new_poster();
    object *b = new_poster();
    struct Post {
        object *x;
        long flags;
        const char *text;
    };
    struct Case {
        const char *what;
        std::vector<Post> posts;
        std::vector<std::string> rows;
    } cases[] = {
        {"whole lines", {{a, 7, "one"}, {a, 7, "two\n"}}, {"one", "two"}},
        {"parts joined, then continued",
         {{a, 2, "a"}, {a, 2, "b"}, {a, 6, "c"}, {a, 6, "d"}},
         {"a b c d"}},
        {"a whole line after a part", {{a, 6, "a"}, {a, 7, "b"}}, {"a", "b"}},
        {"a new object starts a line", {{a, 2, "x"}, {b, 14, "y"}}, {"x", "y"}},
        {"the same object does not", {{a, 2, "x"}, {a, 14, "y"}}, {"x y"}},
        {"a bare start shows the part", {{a, 2, "x"}, {nullptr, 1, ""}, {b, 6, "y"}}, {"x", "y"}},
    };
    console_open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        console_drain();
        console_clearrows();
        for (const Post &p : c.posts)
            object_poststring(p.x, CONSOLE_POST, p.flags, p.text);
        object_poststring(nullptr, CONSOLE_POST, 1, "");  // ends the case's line
        console_drain();
        std::vector<std::string> texts;
        for (const Shown &s : rows())
            texts.push_back(s.text);
        EXPECT_EQ(texts, c.rows);
    }
    console_drain();
    console_clearrows();
    object_poststring(b, CONSOLE_WARNING, 7, "w");
    console_drain();
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].x, b);
    EXPECT_EQ(rows()[0].kind, CONSOLE_WARNING);
    EXPECT_EQ(rows()[0].source, "poster");
    object_free(a);
    object_free(b);
}

TEST(ConsoleQueue, PostsBeforeOpeningComeFirstAndFreedObjectsAreForgotten)
{
    object *early = new_poster();
    object *late = new_poster();
    object *shown = new_poster();
    object_post(early, "kept %d", 1);
    error("kept %d", 2);
    object_free(early);  // while its line waits before the console exists
    console_open();
    object_warn(late, "queued");
    object_free(late);  // while its line waits in the ring
    object_post(shown, "drained");
    console_drain();
    object_free(shown);  // after its row was made
    std::vector<Shown> r = rows();
    // Start-up's own lines come before these.
    ASSERT_GE(r.size(), 4u);
    r.erase(r.begin(), r.end() - 4);
    const char *texts[] = {"kept 1", "kept 2", "queued", "drained"};
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].text, texts[i]);
        EXPECT_EQ(r[i].x, nullptr) << "no row keeps a freed object";
    }
    EXPECT_EQ(r[0].source, "poster");  // the name taken when posted stays
    EXPECT_EQ(r[1].kind, CONSOLE_ERROR);
    EXPECT_EQ(r[2].kind, CONSOLE_WARNING);
}

TEST(ConsoleQueue, AnOverlongLineIsCutBetweenCharacters)
{
    console_open();
    console_drain();
    console_clearrows();
    std::string part;
    for (int i = 0; i < 700; ++i)
        part += "\xC3\xA9";  // two bytes each
    // "x", 1400 bytes, a space and 1400 more: byte 2049 is the middle of a
    // character, so the line keeps 2048.
    object_poststring(nullptr, CONSOLE_POST, 2, ("x" + part).c_str());
    object_poststring(nullptr, CONSOLE_POST, 2, part.c_str());
    object_poststring(nullptr, CONSOLE_POST, 4, "");
    console_drain();
    std::vector<Shown> r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].text.size(), 2048u);
    // Ends on a whole character: the last lead byte has its continuation.
    size_t lead = r[0].text.find_last_of('\xC3');
    EXPECT_EQ(lead, r[0].text.size() - 2);
}

}  // namespace

namespace {

// With mirroring on, every post reaches the system log once as "%s\n":
// an external's own object_poststring as much as the kernel's post, and a
// partial post as a line of its own.
TEST(ConsoleQueue, MirroringWritesEveryPostOnceToTheSystemLog)
{
    console_setmirror(1);
    std::string logged;
    {
        kivtest::SystemLogCapture log;
        object_poststring(nullptr, CONSOLE_POST, 7, "from an external");
        object_poststring(nullptr, CONSOLE_ERROR, 7, "ends in a line feed\n");
        object_poststring(nullptr, CONSOLE_POST, 2, "partial");
        post("from the kernel %d", 1);
        logged = log.text();
    }
    console_setmirror(0);
    {
        kivtest::SystemLogCapture log;
        object_poststring(nullptr, CONSOLE_POST, 7, "not mirrored");
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(logged, "from an external\nends in a line feed\npartial\nfrom the kernel 1\n");
}

}  // namespace
