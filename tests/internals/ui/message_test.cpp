// The message box: its text sent on bang with $1 ... replaced by what came
// in, commas making several messages, segments after ";" going to the
// receiver they name, and "set" replacing the text without output; in a
// patcher it is a box whose "text" is the message and is saved back.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"
#include "kiv/binbuf.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using ctltest::Atoms;
using ctltest::Box;
using ctltest::Capture;
using ctltest::send;

struct Case {
    const char *text;
    std::vector<const char *> in;
    std::vector<std::string> out;
};

TEST(MessageBox, WorkedCases)
{
    const Case cases[] = {
        {"1 2 3", {""}, {"list 1 2 3"}},
        {"foo $1 bar", {"7", "2.5", ""}, {"foo 7 bar", "foo 2.5 bar", "foo 0 bar"}},
        {"$2 $1", {"1 2"}, {"list 2 1"}},
        {"hello", {"9"}, {"hello"}},
        {"5", {""}, {"int 5"}},
        {"a, b 2", {""}, {"a", "b 2"}},
        {"x $1", {"go on"}, {"x go"}},
        {"$1 $9 $1", {"4 5", "2.5"}, {"list 4 0 4", "list 2.5 0 2.5"}},
        {"$1", {"", "sym", "3"}, {"int 0", "sym", "int 3"}},
        {"1.5", {""}, {"float 1.5"}},
        {"1 $10", {"7"}, {"list 1 70"}},
        // Forms of four atoms and fewer are filled in the sender's frame,
        // longer ones in a buffer sized to them: both sides of that line.
        {"$4 $3 $2 $1", {"1 2 3 4", "1.5 x"}, {"list 4 3 2 1", "list 0 0 x 1.5"}},
        {"$1 $2 $3 $4 $5", {"1 2 3", "2.5 a b c d e"}, {"list 1 2 3 0 0", "list 2.5 a b c d"}},
        {"go $1 $2 $3 $4", {"1 2 3 4"}, {"go 1 2 3 4"}},
        {"0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 $1",
         {"9"},
         {"list 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Box b("message", c.text);
        ASSERT_TRUE(b);
        Capture cap;
        cap.watch(b.x);
        for (const char *m : c.in)
            send(b.x, m);
        EXPECT_EQ(cap.take(), c.out);
    }
}

TEST(MessageBox, SemicolonSegmentsGoToTheNamedReceiver)
{
    Box target("t", "l");
    symbol *name = gensym("MessageBox.dest");
    name->thing = target.x;
    {
        Box b("message", "first $1; MessageBox.dest set $1 2");
        Capture cap;
        cap.watch(b.x, 0, "box");
        cap.watch(target.x, 0, "dest");
        send(b.x, "4");
        EXPECT_EQ(cap.take(), (std::vector<std::string>{"box: first 4", "dest: set 4 2"}));
    }
    name->thing = nullptr;
}

TEST(MessageBox, SetReplacesTheTextWithoutSending)
{
    Box b("message", "old");
    Capture cap;
    cap.watch(b.x);
    send(b.x, "set new 1");
    EXPECT_TRUE(cap.take().empty());
    send(b.x, "");
    EXPECT_EQ(cap.take(), std::vector<std::string>{"new 1"});
    t_binbuf *text = (t_binbuf *)object_method(b.x, gensym("getbinbuf"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(binbuf_countatoms(text), 2);
    send(b.x, "set");
    send(b.x, "");
    EXPECT_TRUE(cap.take().empty());
}

// The buffer handed out for saving can be rewritten in place by its
// holder: the box sends what it now holds, however it was changed.
TEST(MessageBox, SendsItsBufferAsItNowStands)
{
    Box b("message", "a $1");
    Capture cap;
    cap.watch(b.x);
    send(b.x, "1");
    t_binbuf *text = (t_binbuf *)object_method(b.x, gensym("getbinbuf"));
    ASSERT_NE(text, nullptr);
    atom same_size[2];
    atom_setsym(same_size, gensym("b"));
    atom_setlong(same_size + 1, 2);
    binbuf_set(text, nullptr, 2, same_size);
    send(b.x, "1");
    const char two[] = "c, d";
    t_handle h = sysmem_newhandle((long)strlen(two));
    ASSERT_NE(h, nullptr);
    memcpy(*h, two, strlen(two));
    binbuf_text(text, h, (long)strlen(two));
    sysmem_freehandle(h);
    send(b.x, "1");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 1", "b 2", "c", "d"}));
}

TEST(MessageBox, StandsInAPatcherWithItsTextSavedBack)
{
    object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [{"box": {
        "kivclass": "message", "id": "obj-1", "text": "7 $1",
        "patching_rect": [10.0, 10.0, 50.0, 22.0]}}], "lines": []}})");
    ASSERT_NE(patcher, nullptr);
    object *box = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(jbox_isbox(box));
    {
        Capture cap;
        cap.watch(box);
        send(box, "3");
        EXPECT_EQ(cap.take(), std::vector<std::string>{"list 7 3"});
        send(box, "set 9");
        EXPECT_TRUE(cap.take().empty());
    }
    std::string written = kivtest::write_document(patcher);
    EXPECT_NE(written.find("\"kivclass\" : \"message\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"text\" : \"9\""), std::string::npos) << written;
    object_free(patcher);
}

}  // namespace

// While its first word is typed, a message box offers the selectors of the
// boxes its outlet reaches, each once; a box that sends nowhere offers none.
TEST(MessageBox, CompletesTheSelectorsItsReceiversUnderstand)
{
    object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [
        {"box": {"kivclass": "message", "id": "obj-1", "text": "",
                 "patching_rect": [10.0, 10.0, 50.0, 22.0]}},
        {"box": {"kivclass": "newobj", "id": "obj-2", "text": "pack 0 0",
                 "patching_rect": [10.0, 60.0, 50.0, 22.0]}},
        {"box": {"kivclass": "newobj", "id": "obj-3", "text": "print",
                 "patching_rect": [90.0, 60.0, 50.0, 22.0]}},
        {"box": {"kivclass": "message", "id": "obj-4", "text": "",
                 "patching_rect": [90.0, 10.0, 50.0, 22.0]}}],
        "lines": [{"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}}]}})");
    ASSERT_NE(patcher, nullptr);
    object *sending = jpatcher_getboxfromid(patcher, gensym("obj-1"));
    object *lonely = jpatcher_getboxfromid(patcher, gensym("obj-4"));
    auto names = [](object *box, const char *word, long type) {
        long count = -1;
        symbol **found = nullptr, **kinds = nullptr;
        t_hashtab *history = nullptr;
        object_method(box, gensym("autocompletion_query"), word, (void *)(intptr_t)type, &count,
                      &found, &kinds, &history);
        std::vector<std::string> out;
        for (long i = 0; i < count; i++)
            out.push_back(found[i]->name);
        sysmem_freeptr(found);
        sysmem_freeptr(kinds);
        return out;
    };
    EXPECT_EQ(names(sending, "ban", 0), std::vector<std::string>{"bang"});
    const std::vector<std::string> all = names(sending, "s", 0);
    EXPECT_NE(std::find(all.begin(), all.end(), "set"), all.end());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_TRUE(names(sending, "zzz", 0).empty());
    EXPECT_TRUE(names(sending, "ban", 2).empty());
    EXPECT_TRUE(names(lonely, "ban", 0).empty());
    // Past the first word there is no name to complete.
    long start = -1;
    EXPECT_EQ((long)(intptr_t)object_method(sending, gensym("tokenmode"), "  set 1",
                                            (void *)(intptr_t)1, &start),
              0);
    EXPECT_EQ(start, 2);
    EXPECT_NE((long)(intptr_t)object_method(sending, gensym("tokenmode"), "set 1",
                                            (void *)(intptr_t)5, &start),
              0);
    object_free(patcher);
}
