// The patcher clipboard: which form a clipboard text is and how many boxes
// it holds, the copy text of old-format clipboards (marks too close to their
// phrase included), JSON read back plain and compressed, old text wrapped
// as a whole patcher, and "New From Clipboard". The system clipboard is the
// desktop's when a display exists (run under xvfb-run), else the process's.

#include "kiv/binbuf.h"
#include "kiv/clipboard.h"
#include "kiv/compressedtext.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using kivtest::ConsoleCapture;

namespace {

// One "clipboard" object per message, as the patcher's editing code uses it.
struct Clip {
    object *x = (object *)object_new(gensym("nobox"), gensym("clipboard"));
    ~Clip() { object_free(x); }
    Clip() = default;
    Clip(const Clip &) = delete;
    Clip &operator=(const Clip &) = delete;
    long call(const char *m) { return (long)(intptr_t)object_method(x, gensym(m)); }
    template <typename... A> long call(const char *m, A... args)
    {
        return (long)(intptr_t)object_method(x, gensym(m), args...);
    }
};

void put(const std::string &text)
{
    Clip c;
    ASSERT_NE(c.x, nullptr);
    ASSERT_EQ(
        c.call("setdata", (void *)(intptr_t)text.size(), (void *)(intptr_t)1, (void *)text.c_str()),
        0);
}

std::string compressed(const std::string &json)
{
    t_handle h = sysmem_newhandle(0);
    compression_compressjson(json.c_str(), (long)json.size(), h);
    std::string out(*h);
    sysmem_freehandle(h);
    return out;
}

const std::string kOneBox = R"({"boxes":[{"box":{"kivclass":"newobj","id":"obj-1","text":"t b"}}],)"
                            R"("lines":[]})";
const std::string kTwoBoxes =
    R"({"boxes":[{"box":{"kivclass":"newobj","id":"obj-1","text":"t b"}},)"
    R"({"box":{"kivclass":"newobj","id":"obj-2","text":"t b"}}],"lines":[]})";

}  // namespace

TEST(Clipboard, TextsAreRecognisedAndTheirBoxesCounted)
{
    struct Case {
        std::string text;
        long types, count;
    };
    const Case cases[] = {
        {" \r\n#N vpatcher 10 10 200 200;", 3, 0},
        {"kiv v2;\r#N vpatcher 1 1 2 2;\r#P newex 1 2 3 4 print;\r#P connect 0 0 1 0;\r#P pop;\r",
         3, 1},
        {"#P newex 1 2 3 4 print;\r#P window setfont x 9;\r#P newex 5 6 7 8 print;\r", 3, 2},
        {"#P newex 1 2 3 4 a;\r#P newex 1 2 3 4 b;\r#P newex 1 2 3 4 c;\r", 3, 2},
        {"#P window clipboard copycount 7;", 3, 2},
        {"#P window clipboard copycount 1;", 3, 1},
        {"#P window clipboard copycount", 3, 0},  // the number would lie past the text
        {"#P po", 3, 0},                          // a cut-short "pop" line is no box
        {kOneBox, 5, 1},
        {"  " + kTwoBoxes, 5, 2},
        {compressed(kTwoBoxes), 5, 2},
        {R"({"attributes":{"bgcolor":[1,1,1,1]}})", 17, 0},
        {R"({"boxes":[{"box":{"id":"obj-1")", 5, 0},  // the box object never closes
        {"{}", 1, 0},
        {"hello #P", 1, 0},
        {"", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        put(c.text);
        Clip clip;
        EXPECT_EQ(clip.call("datatypes"), c.types);
        EXPECT_EQ(clip.call("objectcount"), c.count);
        EXPECT_EQ(clip.call("hasdatatype",
                            (void *)(intptr_t)(CLIPBOARD_OLDPATCHER | CLIPBOARD_JSONPATCHER)),
                  (c.types & 6) ? 1 : 0);
    }
}

TEST(Clipboard, CopyTextIsTakenUpToItsMark)
{
    struct Case {
        std::string text;
        long result;
        std::string copy;
    };
    const Case cases[] = {
        {"#P window clipboard copytext \"hello world\" #E;", 0, "hello world"},
        {"#P window clipboard copytext plain text #E;", 0, "plain text"},
        {"#P window clipboard copytext #E;", 0, ""},  // the mark right after the phrase
        {"#P window clipboard copytext#E;", -1, ""},  // a mark inside the phrase's reach
        {"#P window clipboard copytext", -1, ""},     // the phrase ends the text
        {"#P window clipboard copytext x", -1, ""},   // no mark
        {"#P newex 1 2 3 4 print;", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        put(c.text);
        Clip clip;
        t_handle h = sysmem_newhandle(0);
        EXPECT_EQ(clip.call("getcopytext", (void *)h), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(*h), c.copy);
        }
        sysmem_freehandle(h);
    }
}

TEST(Clipboard, JsonGoesOutAndComesBackPlainOrCompressed)
{
    t_dictionary *d = dictionary_fromjson(kOneBox.c_str());
    ASSERT_NE(d, nullptr);
    for (long compress : {0L, 1L}) {
        SCOPED_TRACE(compress);
        Clip out;
        ASSERT_EQ(out.call("fromdictionary_compress", (void *)d, (void *)(intptr_t)compress), 0);
        Clip in;
        EXPECT_EQ(in.call("datatypes"), 5);
        t_dictionary *back = nullptr;
        ASSERT_EQ(in.call("todictionary", (void *)&back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(dictionary_hasentry(back, gensym("boxes")));
        object_free(back);
    }
    object_free(d);

    // Not JSON: the parser's complaint; JSON but no dictionary: -1 and quiet.
    put(R"({"boxes": [)");
    {
        ConsoleCapture console;
        Clip in;
        t_dictionary *back = nullptr;
        EXPECT_NE(in.call("todictionary", (void *)&back), 0);
        EXPECT_EQ(back, nullptr);
        EXPECT_TRUE(console.contains("clipboard JSON conversion"));
    }
    put("[1, 2]");
    {
        ConsoleCapture console;
        Clip in;
        t_dictionary *back = nullptr;
        EXPECT_EQ(in.call("todictionary", (void *)&back), -1);
        EXPECT_TRUE(console.texts(CONSOLE_ERROR).empty());
    }
}

TEST(Clipboard, OldTextWithoutHeaderIsWrappedAsAWholePatcher)
{
    put("#P newex 20 20 40 9 print;\r");
    t_binbuf *b = (t_binbuf *)binbuf_new();
    long flag = 1;
    Clip clip;
    ASSERT_EQ(clip.call("tobinbuf", (void *)b, (void *)&flag), 0);
    EXPECT_EQ(flag, 0);
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    ASSERT_EQ(binbuf_totext(b, h, &length), 0);
    std::string text(*h, (size_t)length);
    EXPECT_EQ(text.rfind("kiv v2;", 0), 0u) << text;
    EXPECT_NE(text.find("#N vpatcher 100 100 700 500;"), std::string::npos) << text;
    EXPECT_NE(text.find("#P pop;"), std::string::npos) << text;
    sysmem_freehandle(h);
    object_free(b);

    // With the header present nothing is added and the flag says so.
    put("kiv v2;\r#N vpatcher 1 1 2 2;\r#P pop;\r");
    b = (t_binbuf *)binbuf_new();
    flag = 1;
    ASSERT_EQ(clip.call("tobinbuf", (void *)b, (void *)&flag), 0);
    EXPECT_EQ(flag, 1);
    object_free(b);
}

TEST(Clipboard, NewFromClipboardMakesAPatcherOfTheBoxes)
{
    put(kTwoBoxes);
    Clip clip;
    object *p = (object *)clip.call("newfrom");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 2);
    object_free(p);
    // Plain text makes no patcher.
    put("just words");
    EXPECT_EQ(clip.call("newfrom"), 0);
}

TEST(Clipboard, TheDesktopClipboardCarriesTheText)
{
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display: run under xvfb-run -a";
    put(kOneBox);
    Clip clip;
    EXPECT_EQ(clip.call("datatypes"), 5);
    EXPECT_EQ(clip.call("getdatasize", (void *)(intptr_t)1), (long)kOneBox.size());
    t_handle h = sysmem_newhandle(0);
    ASSERT_EQ(clip.call("getdata", (void *)h, (void *)(intptr_t)1), 0);
    EXPECT_EQ(std::string(*h), kOneBox);
    sysmem_freehandle(h);
    // Images are not carried.
    EXPECT_EQ(clip.call("setdata", (void *)(intptr_t)1, (void *)(intptr_t)8, (void *)"x"), -1);
}
