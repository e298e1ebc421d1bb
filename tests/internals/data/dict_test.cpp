// The "dict" box: boxes of one name share a dictionary that lives as long as
// any of them; set, replace, append, get, remove, parse and the key and name
// lists answer as worked cases; embedded contents are saved and restored;
// the coll exchange never reads an object of another class; the instance
// list survives boxes made and freed on other threads.

#include "internals/ctl_harness.h"
#include "jpatcherlib/patcher_support.h"
#include "kiv/jedit.h"
#include "kiv/attribute_access.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/dictobj.h"
#include "kiv/hashtab.h"
#include "kiv/sysalert.h"
#include "kiv/sysmem.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "support/console_capture.h"
#include "support/file_text.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <thread>

namespace {

using ctltest::Box;
using ctltest::BoxCase;
using ctltest::Capture;
using ctltest::send;

// For a box made without a name this gives the generated one.
std::string name_of(object *x) { return object_attr_getsym(x, gensym("name"))->name; }

// Counts the "modified" notifications of what it is attached to.
struct Listener {
    // Must stay the first member, because the struct is handed to the object calls through a cast
    // to object.
    object ob;
    long modified;
};
void listener_notify(Listener *l, symbol *, symbol *msg, void *, void *)
{
    if (msg == gensym("modified"))
        l->modified++;
}
kivclass *listener_class()
{
    // The static makes the class once, however many tests ask for it.
    static kivclass *c = [] {
        kivclass *k =
            class_new("dict_test.listener", nullptr, nullptr, sizeof(Listener), nullptr, 0, 0);
        class_addmethod(k, ctltest::fn(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

TEST(Dict, BoxesOfOneNameShareTheDictionaryUntilTheLastGoes)
{
    symbol *name = gensym("dict_test_foo");
    auto *l = (Listener *)object_alloc(listener_class());
    {
        // Made before the inner box and freed after it, so the dictionary has to pass from two
        // holders to one without being lost.
        Box b("dict", "dict_test_foo");
        {
            Box a("dict", "dict_test_foo");
            ASSERT_TRUE(a && b);
            // Attaches by namespace and name rather than to a box, so the count follows the shared
            // dictionary itself.
            object_attach(gensym("dictionary"), name, l);
            Capture cap;
            cap.watch(b.x, 1);
            send(a.x, "set a 1");
            send(b.x, "get a");
            EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 1"}));
            // The set through one box counts once; the get through the other adds nothing.
            EXPECT_EQ(l->modified, 1);
        }
        // One of the two boxes is gone here, yet the name must still be registered with its
        // contents.
        EXPECT_NE(object_findregistered(gensym("dictionary"), name), nullptr);
        Capture cap;
        cap.watch(b.x, 1);
        send(b.x, "get a");
        EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 1"}));
    }
    // With the last box gone the name no longer finds a dictionary.
    EXPECT_EQ(object_findregistered(gensym("dictionary"), name), nullptr);
    object_free(l);
}

// Outlet 1 carries values, types and sizes, each after its key; outlet 2 carries key lists and the
// 0 or 1 of "contains". A key with no type, like "nope", is sent with an empty symbol, which
// leaves a trailing space in the recorded line.
TEST(Dict, WorkedCases)
{
    // Some results are easy to get wrong: "set x" with no value stores a symbol; removing x[1]
    // drops the whole of x, so "contains x" gives 0; a parse that starts with a number leaves the
    // old contents; "append" makes a missing key; "getkeys" on an empty dictionary sends nothing.
    // Plain "getkeys" keeps the order of insertion (b a), and "getkeys 1" sorts (a b).
    const BoxCase cases[] = {
        {"dict", "", {{0, "replace a::b::c 1"}, {0, "get a::b::c"}}, {"1: a::b::c 1"}},
        {"dict", "", {{0, "set x"}, {0, "gettype x"}}, {"1: x symbol"}},
        {"dict",
         "",
         {{0, "set x 1 2 3"}, {0, "set x[1] 5"}, {0, "get x"}, {0, "get x[2]"}},
         {"1: x 1 5 3", "1: x[2] 3"}},
        {"dict", "", {{0, "set x 1 2 3"}, {0, "remove x[1]"}, {0, "contains x"}}, {"2: int 0"}},
        {"dict",
         "",
         {{0, "parse a : 1 b : foo bar"}, {0, "getkeys"}, {0, "get b"}},
         {"2: a b", "1: b foo bar"}},
        {"dict", "", {{0, "set z 1"}, {0, "parse 1 : 2"}, {0, "getkeys"}}, {"2: z"}},
        {"dict",
         "",
         {{0, "set k 1 2"}, {0, "append k 4"}, {0, "get k"}, {0, "append m 4"}, {0, "get m"}},
         {"1: k 1 2 4", "1: m 4"}},
        {"dict", "", {{0, "set k 1"}, {0, "append k 2 3"}, {0, "getsize k"}}, {"1: k 3"}},
        {"dict", "", {{0, "getkeys"}}, {}},
        {"dict",
         "",
         {{0, "set b 1"}, {0, "set a 2"}, {0, "getkeys"}, {0, "getkeys 1"}},
         {"2: b a", "2: a b"}},
        {"dict",
         "",
         {{0, "set f 2.5"},
          {0, "set l 1 x"},
          {0, "gettype f"},
          {0, "gettype l"},
          {0, "gettype nope"}},
         {"1: f float", "1: l array", "1: nope "}},
        {"dict",
         "",
         {{0, "replace s::t 1"}, {0, "getsize s[0]"}, {0, "gettype s"}},
         {"1: s[0] 1", "1: s dictionary"}},
        {"dict", "", {{0, "setparse p a : 1 b : 2"}, {0, "get p::b"}}, {"1: p::b 2"}},
        {"dict", "", {{0, "set a 1"}, {0, "clear"}, {0, "contains a"}}, {"2: int 0"}},
    };
    // Each case gets a new unnamed box, so no contents carry over from one case to the next.
    for (const BoxCase &c : cases)
        ctltest::run_case(c);
}

TEST(Dict, ErrorsAndQuiet)
{
    Box d("dict", "");
    kivtest::ConsoleCapture console;
    // Unlike "replace", "set" does not make the missing parents a and b, and the error names the
    // first one it lacks.
    send(d.x, "set a::b::c 1");
    send(d.x, "set x 1 2 3");
    // x holds three values, indexes 0 to 2.
    send(d.x, "set x[7] 5");
    // An index stands for one element, so two values are refused.
    send(d.x, "set x[1] 5 6");
    send(d.x, "get nothing");
    send(d.x, "remove nothing");
    send(d.x, "contains q::r");
    // Five lines for seven messages: the valid "set" is quiet, and so is "contains" on a path that
    // does not exist.
    EXPECT_EQ(console.texts(), (std::vector<std::string>{
                                   "no dictionary named a, cannot access values",
                                   "index out of range for key x[7]",
                                   "wrong number of values for setting array member x[1]",
                                   "index out of range for key nothing",
                                   "failed to remove key named 'nothing'",
                               }));
    console.clear();
    // The same two messages gave a line each above; with the attribute on they give none.
    Box q("dict", "@quiet 1");
    send(q.x, "get nothing");
    send(q.x, "remove nothing");
    EXPECT_TRUE(console.texts().empty());
}

TEST(Dict, SubDictionariesTravelByName)
{
    Box d("dict", "");
    Capture cap;
    cap.watch(d.x, 1);
    // Makes s as a dictionary inside the box's own, with t in it.
    send(d.x, "replace s::t 1");
    send(d.x, "get s");
    std::vector<std::string> got = cap.take();
    ASSERT_EQ(got.size(), 1u);
    // An rfind limited to position 0 is a prefix test. The value is not spelled out: what is sent
    // is the word "dictionary" and a generated name starting with u.
    ASSERT_EQ(got[0].rfind("s dictionary u", 0), 0u) << got[0];
    // "s dictionary " is 13 characters long, so what is left from there is the name.
    symbol *sub = gensym(got[0].substr(13).c_str());
    EXPECT_NE(object_findregistered(gensym("dictionary"), sub), nullptr);

    // "set" with "dictionary NAME" stores a copy.
    Box other("dict", "");
    Capture cap2;
    cap2.watch(other.x, 1);
    send(other.x, ("set copy dictionary " + std::string(sub->name)).c_str());
    send(other.x, "get copy::t");
    EXPECT_EQ(cap2.take(), (std::vector<std::string>{"copy::t 1"}));
}

TEST(Dict, UniqueNamesAndGetnames)
{
    Box named("dict", "dict_test_listed"), anon("dict", "");
    std::string unique = name_of(anon.x);
    // The generated name is a u and nine more characters.
    ASSERT_EQ(unique.size(), 10u);
    EXPECT_EQ(unique[0], 'u');
    Capture cap;
    cap.watch(named.x, 3);
    send(named.x, "getnames");
    std::vector<std::string> plain = cap.take();
    ASSERT_EQ(plain.size(), 1u);
    // Searched rather than compared whole, since the list covers the names registered in the
    // program and not just those of this test.
    EXPECT_NE(plain[0].find("dict_test_listed"), std::string::npos);
    // Generated names are left out unless "getnames" is given 1.
    EXPECT_EQ(plain[0].find(unique), std::string::npos);
    send(named.x, "getnames 1");
    std::vector<std::string> all = cap.take();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_NE(all[0].find(unique), std::string::npos);
}

// The right inlet copies the named dictionary in silently; the left one copies it and then sends.
// What is sent is the box's own name, dict_test_dst, because the contents were cloned and the box
// did not move to the source's dictionary.
TEST(Dict, DictionaryMessageByInlet)
{
    Box src("dict", "dict_test_src"), dst("dict", "dict_test_dst");
    send(src.x, "set a 1");
    Capture cap;
    cap.watch(dst.x, 0, "0");
    cap.watch(dst.x, 1, "1");
    send(dst.x, "dictionary dict_test_src", 1);
    send(dst.x, "get a");
    // A line from outlet 0 would show here if the right inlet sent anything.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"1: a 1"}));
    send(dst.x, "dictionary dict_test_src", 0);
    send(dst.x, "");
    // The first line answers the "dictionary" message, the second the bang.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"0: dictionary dict_test_dst",
                                                    "0: dictionary dict_test_dst"}));
    kivtest::ConsoleCapture console;
    send(dst.x, "clone dict_test_dst");
    EXPECT_TRUE(console.contains("cannot clone dictionary 'dict_test_dst' to itself."));
}

TEST(Dict, EmbeddedContentsAreSavedAndRestored)
{
    // Plays the part of the box's entry in a saved patcher; it outlives the boxes below so that a
    // later one can read it.
    t_dictionary *box = dictionary_new();
    {
        Box d("dict", "dict_test_embed @embed 1");
        send(d.x, "set a 1");
        object_method(d.x, gensym("appendtodictionary"), box);
        Box plain("dict", "dict_test_plain");
        t_dictionary *none = dictionary_new();
        object_method(plain.x, gensym("appendtodictionary"), none);
        // Without the embed attribute the contents are not written, so no "data" key appears.
        EXPECT_EQ(dictionary_hasentry(none, gensym("data")), 0);
        object_free(none);
    }
    // The boxes are gone by now, so what the next one holds can come from this saved entry alone.
    ASSERT_EQ(dictionary_entryisdictionary(box, gensym("data")), 1);
    symbol *key = gensym("#D");
    object *saved = key->thing;
    // A new dict box looks for its saved contents through this symbol while it is being made, so
    // the binding has to be in place before the constructor runs.
    key->thing = (object *)box;
    Box again("dict", "dict_test_embed");
    // Put back at once, so that no box made later picks up this entry and the symbol does not keep
    // a pointer to a dictionary that is freed below.
    key->thing = saved;
    Capture cap;
    cap.watch(again.x, 1);
    send(again.x, "get a");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 1"}));
    object_free(box);
}

// Through its patcher: saving writes an embedding dict's contents under its
// box's "data" and loading the saved text brings them back, once the
// dictionary itself is gone; a dict that is not embedded saves no "data".
TEST(Dict, EmbeddedContentsTravelWithThePatcherDocument)
{
    // The embed value is also part of the dictionary's name, so the second run cannot find
    // contents left by the first.
    for (long embed : {1L, 0L}) {
        SCOPED_TRACE(embed);
        std::string text =
            "dict dict_test_doc" + std::to_string(embed) + " @embed " + std::to_string(embed);
        std::string saved;
        {
            object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [{"box": {
                "kivclass": "newobj", "id": "obj-1", "text": ")" +
                                                     text + R"(",
                "patching_rect": [10.0, 10.0, 80.0, 22.0]}}], "lines": []}})");
            ASSERT_NE(patcher, nullptr);
            object *d = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
            send(d, "set a 1");
            send(d, "set b x y");
            saved = kivtest::write_document(patcher);
            object_free(patcher);
        }
        // The key must be in the text exactly when the dict is embedded: present for 1, absent for
        // 0.
        EXPECT_EQ(saved.find("\"data\"") != std::string::npos, embed == 1) << saved;
        object *patcher = kivtest::load_document(saved);
        ASSERT_NE(patcher, nullptr);
        object *d = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
        {
            Capture keys, values;  // let go of the outlets before the patcher goes
            keys.watch(d, 2);
            values.watch(d, 1);
            send(d, "getkeys");
            // Without embedding the reloaded dictionary is empty, and "getkeys" then sends no
            // message at all, hence the empty vector.
            EXPECT_EQ(keys.take(),
                      embed ? std::vector<std::string>{"a b"} : std::vector<std::string>{});
            if (embed) {
                send(d, "get b");
                EXPECT_EQ(values.take(), (std::vector<std::string>{"b x y"}));
            }
        }
        if (embed) {
            // Saving what was loaded must give the same text, so a round trip neither loses nor
            // adds anything.
            EXPECT_EQ(kivtest::write_document(patcher), saved);
        }
        object_free(patcher);
    }
}

// An embedded dict saves with its patcher, so a change to it leaves the
// patcher to be saved; a dict that is not embedded does not.
TEST(Dict, AnEmbeddedChangeMarksItsPatcherChanged)
{
    for (long embed : {1L, 0L}) {
        SCOPED_TRACE(embed);
        std::string text =
            "dict dict_test_dirty" + std::to_string(embed) + " @embed " + std::to_string(embed);
        object *patcher = kivtest::load_document(R"({"patcher": {"boxes": [{"box": {
            "kivclass": "newobj", "id": "obj-1", "text": ")" +
                                                 text + R"(",
            "patching_rect": [10.0, 10.0, 80.0, 22.0]}}], "lines": []}})");
        ASSERT_NE(patcher, nullptr);
        // Starts from a clean patcher, so the flag read below can come from the "set" and not from
        // loading.
        jpatcher_markclean(patcher);
        object *d = jbox_get_object(jpatcher_getboxfromid(patcher, gensym("obj-1")));
        ASSERT_NE(d, nullptr);
        send(d, "set a 1");
        // The flag is compared with the embed value itself: 1 expects a changed patcher, 0 an
        // untouched one.
        EXPECT_EQ(jpatcher_isdirty(patcher), embed);
        object_free(patcher);
    }
}

TEST(Dict, CollExchangeReadsOnlyColls)
{
    Box d("dict", "");
    Box other("dict", "");
    symbol *bound = gensym("dict_test_not_a_coll");
    object *saved = bound->thing;
    // Binds the name to a real object of the wrong class, which is the case where reading it as a
    // coll would go wrong.
    bound->thing = other.x;
    kivtest::ConsoleCapture console;
    send(d.x, "pull_from_coll dict_test_not_a_coll");
    send(d.x, "pull_from_coll dict_test_unbound");
    // Undone before the check and before the bound box is freed, so the symbol does not keep a
    // pointer to it.
    bound->thing = saved;
    // The two refusals differ: the first name is bound to something that is not a coll, the second
    // is bound to nothing.
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"dict_test_not_a_coll is not a valid coll reference",
                                        "dict_test_unbound is not an object reference"}));
}

TEST(Dict, InstanceListHoldsWhileOtherThreadsMakeAndFreeBoxes)
{
    Box d("dict", "dict_test_threads @embed 1");
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // Each worker makes and frees a box of its own name until told to stop. The flag is captured
    // by reference so the stop is seen, and t by value because the loop goes on changing it.
    for (int t = 0; t < 2; t++)
        workers.emplace_back([&stop, t] {
            std::string name = "dict_test_worker" + std::to_string(t);
            while (!stop.load()) {
                Box b("dict", name);
            }
        });
    // These changes run on this thread while the workers' boxes come and go.
    for (int k = 0; k < 300; k++)
        send(d.x, "set a " + std::to_string(k));
    // The workers must be told to stop before the joins, or the joins would wait for ever.
    stop.store(true);
    for (auto &w : workers)
        w.join();
    Capture cap;
    cap.watch(d.x, 1);
    send(d.x, "get a");
    // The last of the 300 values, counted from 0, has to be the one that stays.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 299"}));
}

TEST(Dict, FilesFollowTheSuffixRule)
{
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/dict_test_files";
    // The result is not looked at, since the folder may be there already.
    mkdir(dir.c_str(), 0700);
    Box d("dict", "");
    send(d.x, "set a 1");
    send(d.x, "set b x y");
    send(d.x, "write " + dir + "/bar.txt");
    // A suffix other than .json is kept and .json added after it, so bar.txt becomes bar.txt.json
    // and foo becomes foo.json.
    EXPECT_EQ(access((dir + "/bar.txt.json").c_str(), F_OK), 0);
    send(d.x, "write " + dir + "/foo");
    EXPECT_EQ(access((dir + "/foo.json").c_str(), F_OK), 0);
    // No temporary file may be left beside the finished one.
    EXPECT_EQ(access((dir + "/foo.json.tmp").c_str(), F_OK), -1);

    Box r("dict", "");
    Capture cap;
    cap.watch(r.x, 1);
    // "read" adds the suffix as "write" does, so the bare name finds foo.json.
    send(r.x, "read " + dir + "/foo");
    send(r.x, "get b");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b x y"}));

    kivtest::ConsoleCapture console;
    // "readany" takes the name as it stands, and no file is called plain foo.
    send(r.x, "readany " + dir + "/foo");
    EXPECT_EQ(console.texts(), (std::vector<std::string>{"file not found: " + dir + "/foo"}));
    console.clear();
    FILE *bad = fopen((dir + "/broken.json").c_str(), "w");
    // Stops after the colon, so the parser fails once it has already seen a key.
    fputs("{ \"a\" : ", bad);
    fclose(bad);
    send(r.x, "read " + dir + "/broken.json");
    // The file reader's own line comes first.
    ASSERT_FALSE(console.texts().empty());
    // Only the start of the last line is compared, as the rest carries the reason for the failure.
    EXPECT_EQ(console.texts().back().rfind("cannot read dictionary: ", 0), 0u);
    // A failed read leaves the contents as they were.
    send(r.x, "get a");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"a 1"}));
}

// A box in a patcher from no folder (one the user typed) writes where its
// names say, but never into the program's folders, through a link or over a
// JSON file this program did not write.
TEST(Dict, NamesFromNoFolderKeepOutOfTheProgramsFoldersAndOffLinks)
{
    char app[KIV_PATH_MAX] = "";
    ASSERT_EQ(path_tonativefolder(path_getapppath(), app, sizeof app), 0);
    // Links in the path are resolved because the expected lines below are compared as text with
    // the paths the box reports.
    std::string program = std::filesystem::weakly_canonical(app).string();
    const char *tmp = getenv("TMPDIR");
    std::string dir =
        std::filesystem::weakly_canonical(tmp ? tmp : "/tmp").string() + "/dict_test_refused";
    std::filesystem::create_directories(dir);
    // The link's target does not exist, so a write that followed the link would show by creating
    // elsewhere.json.
    std::filesystem::create_symlink(dir + "/elsewhere.json", dir + "/link.json");
    // Valid JSON, so it is refused for not being a dictionary file of this program and not for
    // failing to parse.
    const char *foreign = "{\"a\": 1}\n";
    FILE *f = fopen((dir + "/foreign.json").c_str(), "w");
    fputs(foreign, f);
    fclose(f);

    Box d("dict", "");
    send(d.x, "set a 1");
    struct Case {
        std::string name, line;
    };
    // The bare "intruder" leads to the same file as the full path in the first case: with no
    // patcher folder to start from, it lands in the program's own.
    const Case cases[] = {
        {program + "/intruder",
         program + "/intruder.json: not written: inside the program's folders"},
        {"intruder", program + "/intruder.json: not written: inside the program's folders"},
        {dir + "/link", dir + "/link.json: not written: the name is a link"},
        {dir + "/foreign",
         dir + "/foreign.json: not replaced: the file there is not a dictionary file"},
    };
    for (const Case &c : cases) {
        kivtest::ConsoleCapture console;
        send(d.x, "write " + c.name);
        EXPECT_TRUE(console.contains(c.line))
            << c.name << ": " << ::testing::PrintToString(console.texts());
    }
    // The console lines alone would not prove that nothing was written, so the disk is checked
    // too.
    EXPECT_FALSE(std::filesystem::exists(program + "/intruder.json"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere.json"));
    // Compared whole, so that even a partial overwrite would show.
    EXPECT_EQ(kivtest::read_text(dir + "/foreign.json"), foreign);
    // Its own file, written by a name, is replaced by the next write.
    send(d.x, "write " + dir + "/own");
    send(d.x, "set a 2");
    // Made after the first write, so what is checked is that the second one, over an existing
    // file, raises no complaint.
    kivtest::ConsoleCapture console;
    send(d.x, "write " + dir + "/own");
    EXPECT_TRUE(console.texts().empty()) << ::testing::PrintToString(console.texts());
    EXPECT_NE(kivtest::read_text(dir + "/own.json").find("\"a\" : 2"), std::string::npos);
}

TEST(DictWrap, MethodsAnswerOneAtom)
{
    atom arg;
    atom_setsym(&arg, gensym("dict_test_wrap"));
    auto *w = (object *)object_new_typed(gensym("nobox"), gensym("dictwrap"), 1, &arg);
    ASSERT_NE(w, nullptr);
    // Presets the answer to -99, so a method that leaves its result unset cannot be taken for one
    // that answered 0, 1 or -1.
    auto call = [&](const char *msg, const std::string &args) {
        ctltest::Atoms a(args);
        atom rv;
        atom_setlong(&rv, -99);
        object_method_typed(w, gensym(msg), a.count, a.atoms, &rv);
        return rv;
    };
    atom first = call("set", "a 1 2");
    EXPECT_EQ(atom_getlong(&first), 0);
    call("set", "b 5");
    call("replace", "s::t 1");
    struct Case {
        const char *msg, *args;
        int64_t expected;
    };
    // A key with one value answers the value itself. Indexes start at 0, so a[1] of "1 2" is 2; an
    // index past the end and a missing key both answer -1, and "contains" answers 1 or 0.
    const Case numbers[] = {{"get", "b", 5},     {"get", "a[1]", 2},   {"get", "a[5]", -1},
                            {"get", "nope", -1}, {"contains", "a", 1}, {"contains", "zz::y", 0}};
    for (const Case &c : numbers) {
        atom rv = call(c.msg, c.args);
        EXPECT_EQ(atom_gettype(&rv), ATOM_LONG) << c.msg << " " << c.args;
        EXPECT_EQ(atom_getlong(&rv), c.expected) << c.msg << " " << c.args;
    }
    // Two values do not fit in one atom, so they come back in an atomarray, which the caller
    // frees.
    atom list = call("get", "a");
    ASSERT_EQ(object_classname(atom_getobj(&list)), gensym("atomarray"));
    EXPECT_EQ(atomarray_getsize((t_atomarray *)atom_getobj(&list)), 2);
    object_free(atom_getobj(&list));
    atom keys = call("getkeys", "");
    ASSERT_EQ(object_classname(atom_getobj(&keys)), gensym("atomarray"));
    // The three top-level keys a, b and s; the t inside s is not counted.
    EXPECT_EQ(atomarray_getsize((t_atomarray *)atom_getobj(&keys)), 3);
    object_free(atom_getobj(&keys));
    atom sub = call("get", "s");
    // A dictionary inside answers as another wrapper, which takes the same messages as the first.
    ASSERT_EQ(object_classname(atom_getobj(&sub)), gensym("dictwrap"));
    // The atom is copied out before the temporary holder frees its array at the end of the
    // statement.
    atom inner = ctltest::Atoms("t").atoms[0];
    atom rv;
    object_method_typed(atom_getobj(&sub), gensym("get"), 1, &inner, &rv);
    EXPECT_EQ(atom_getlong(&rv), 1);
    object_free(atom_getobj(&sub));
    atom text = call("stringify", "");
    ASSERT_EQ(object_classname(atom_getobj(&text)), gensym("string"));
    EXPECT_NE(strstr(string_getptr((t_string *)atom_getobj(&text)), "\"b\" : 5"), nullptr);

    // The wrapper shares its dictionary with boxes of its name.
    Box d("dict", "dict_test_wrap");
    Capture cap;
    cap.watch(d.x, 1);
    send(d.x, "get b");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b 5"}));
    object_free(w);
}

TEST(Dict, Assistance)
{
    Box d("dict", "");
    char text[512];
    // The two numbers choose the text: 2 with 1 asks for the second outlet, and 1 with 1 below for
    // the second inlet, counting from 0.
    object_method(d.x, gensym("assist"), nullptr, (void *)2, (void *)1, text);
    EXPECT_STREQ(text, "value for an invidual key in response to the 'get' message");
    object_method(d.x, gensym("assist"), nullptr, (void *)1, (void *)1, text);
    EXPECT_STREQ(text, "dictionary input clones but does not send");
}

}  // namespace

namespace {

TEST(Dict, TheValueIsTheDictionaryAndASetValueIsCopiedInAndAnnounced)
{
    Box d("dict", "dict_test_value"), src("dict", "dict_test_value_src");
    send(src.x, "set k 7");
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ((long)(intptr_t)object_method(d.x, gensym("getvalueof"), &argc, &argv), 0);
    ASSERT_EQ(argc, 1);
    // The atom holds the registered dictionary itself, not a copy, so the two pointers must be
    // equal. The lookup takes a reference, which the release on the next line gives back.
    EXPECT_EQ(atom_getobj(argv), (void *)dictobj_findregistered_retain(gensym("dict_test_value")));
    dictobj_release((t_dictionary *)atom_getobj(argv));
    // The array was made for the caller by "getvalueof", so it is freed here.
    sysmem_freeptr(argv);

    Capture cap;
    cap.watch(d.x, 0, "0");
    cap.watch(d.x, 1, "1");
    // Held through the call below and let go right after it; the later get of k still answers 7
    // because the contents were copied in.
    t_dictionary *value = dictobj_findregistered_retain(gensym("dict_test_value_src"));
    atom a;
    atom_setobj(&a, value);
    object_method(d.x, gensym("setvalueof"), (void *)1, &a);
    dictobj_release(value);
    send(d.x, "get k");
    // The announcement comes from the "setvalueof" and names the receiving box's dictionary, not
    // the source's.
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"0: dictionary dict_test_value", "1: k 7"}));
}

}  // namespace

namespace {

// A stand-in for the text editor: keeps its owner, title and text, and hands
// back what a user typed. The newest one made is `g_editor`.
struct Editor {
    object ob;
    object *owner;
    symbol *title;
    char scratch;
    // Held by pointer and made in editor_new, since the struct comes from object_alloc and not
    // from a C++ constructor; editor_free deletes it.
    std::string *text;
    // Counts the "vis" messages, so a test can tell a window shown again from a new one.
    long shown;
};
kivclass *g_editor_class = nullptr;
Editor *g_editor = nullptr;
void *editor_new(object *owner)
{
    auto *e = (Editor *)object_alloc(g_editor_class);
    e->owner = owner;
    e->text = new std::string;
    g_editor = e;
    return e;
}
void editor_free(Editor *e)
{
    delete e->text;
    // Cleared only if it still names this editor: when an older one is freed after a newer was
    // made, the newer stays reachable.
    if (g_editor == e)
        g_editor = nullptr;
}
void editor_settext(Editor *e, const char *text, symbol *) { *e->text = text ? text : ""; }
// Hands out a copy in memory from sysmem_newptr, its zero included, so the receiver can keep or
// free it apart from the editor's own string.
void editor_gettext(Editor *e, char **text)
{
    *text = (char *)sysmem_newptr((t_ptr_size)e->text->size() + 1);
    memcpy(*text, e->text->c_str(), e->text->size() + 1);
}
void editor_vis(Editor *e) { e->shown++; }

// The stand-in takes the editor's name only while a test holds it: the real
// editor class (registered already or later) is what every other test in
// this program gets.
class StandInEditor
{
public:
    StandInEditor()
    {
        table = class_namespace_fromsym(gensym("nobox"));
        if (hashtab_lookup(table, gensym("jed"), &saved) == 0 && saved)
            hashtab_chuckkey(table, gensym("jed"));
        kivclass *k = class_new("jed", ctltest::fn(editor_new), ctltest::fn(editor_free),
                                sizeof(Editor), nullptr, ATOM_OBJ, 0);
        class_addmethod(k, ctltest::fn(editor_settext), "settext", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(editor_gettext), "gettext", ATOM_CANT, 0);
        class_addmethod(k, ctltest::fn(editor_vis), "vis", 0);
        // Both attributes are tied to offsets in the struct, so what the dict sets on its editor
        // can be read straight from the fields.
        class_addattr(k, (object *)attr_offset_new("title", gensym("symbol"), 0, nullptr, nullptr,
                                                   offsetof(Editor, title)));
        class_addattr(k, (object *)attr_offset_new("scratch", gensym("char"), 0, nullptr, nullptr,
                                                   offsetof(Editor, scratch)));
        EXPECT_EQ(class_register(gensym("nobox"), k), 0);
        g_editor_class = k;
    }
    ~StandInEditor()
    {
        class_free(g_editor_class);
        g_editor_class = nullptr;
        if (saved)
            hashtab_storeflags(table, gensym("jed"), saved, 2);
    }
    // A copy would free the class and put the saved one back a second time.
    StandInEditor(const StandInEditor &) = delete;
    StandInEditor &operator=(const StandInEditor &) = delete;

    // What the editor's name stands for now.
    static object *registered()
    {
        // Starts as null, so a name with no entry answers null.
        object *held = nullptr;
        hashtab_lookup(class_namespace_fromsym(gensym("nobox")), gensym("jed"), &held);
        return held;
    }

private:
    t_hashtab *table = nullptr;
    object *saved = nullptr;
};

// The button that answer_with reports as pressed: 1 goes back to fix the text, 2 throws it away.
long g_button = 0;
long answer_with(void *, const t_sysalert *alert)
{
    EXPECT_STREQ(alert->text, "Cannot Parse JSON: Please Fix The Errors");
    return g_button;
}

// The answer comes back through the pointer: 3 lets the window close, whether the text was taken
// or thrown away, and 4 keeps it open.
short okclose(object *x)
{
    short result = 0;
    object_method(x, gensym("okclose"), nullptr, &result);
    return result;
}

// Shows, edits and closes one dictionary's editor window.
void editor_window_round()
{
    Box d("dict", "dict_test_editor");
    send(d.x, "set a 1");
    send(d.x, "edit");
    Editor *e = g_editor;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->owner, d.x);
    EXPECT_EQ(e->title, gensym("Dictionary Editor"));
    EXPECT_EQ(e->scratch, 1);
    // The window opens with the dictionary's contents written out as JSON.
    EXPECT_NE(e->text->find("\"a\""), std::string::npos) << *e->text;
    // Open already: shown again with the user's text kept.
    *e->text = "{ \"b\" : 2 }";
    send(d.x, "edit");
    EXPECT_EQ(g_editor, e);
    EXPECT_EQ(e->shown, 2);

    Capture cap;
    cap.watch(d.x, 1);
    // The edited text parses, so closing replaces the contents: b is 2 afterwards.
    EXPECT_EQ(okclose(d.x), 3);
    send(d.x, "get b");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b 2"}));

    // Answers the alert in place of a user, which the broken text set next brings up.
    sysalert_setanswerer(answer_with, nullptr);
    *e->text = "{ \"b\" : ";
    g_button = 1;
    EXPECT_EQ(okclose(d.x), 4) << "stop and fix: the window stays";
    kivtest::ConsoleCapture console;
    g_button = 2;
    EXPECT_EQ(okclose(d.x), 3);
    EXPECT_TRUE(console.contains("unable to parse dictionary from the editor window"));
    // Takes the answerer away again, so that it does not act for later tests.
    sysalert_setanswerer(nullptr, nullptr);
    send(d.x, "get b");
    EXPECT_EQ(cap.take(), (std::vector<std::string>{"b 2"})) << "a discarded text changes nothing";
    *e->text = "";
    EXPECT_EQ(okclose(d.x), 3);

    object_method(d.x, gensym("edclose"), nullptr, 0L);
    send(d.x, "edit");
    // The old editor has not been freed yet, so the new one cannot share its address and the
    // comparison is sound.
    EXPECT_NE(g_editor, e) << "after the window closed a new editor is made";
    object_free(e);
}

TEST(Dict, TheEditorWindowShowsJsonAndTakesBackWhatParses)
{
    object *before = StandInEditor::registered();
    {
        StandInEditor stand_in;
        editor_window_round();
    }
    EXPECT_EQ(StandInEditor::registered(), before) << "the stand-in must not outlive the test";
}

}  // namespace

namespace {

TEST(DictWrap, FileAndNameMethodsAnswerTheirResult)
{
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp ? tmp : "/tmp") + "/dictwrap_files";
    mkdir(dir.c_str(), 0700);
    atom arg;
    atom_setsym(&arg, gensym("dict_test_wrapfiles"));
    auto *w = (object *)object_new_typed(gensym("nobox"), gensym("dictwrap"), 1, &arg);
    ASSERT_NE(w, nullptr);
    // Presets the answer to -99 so that an unset result shows.
    auto call = [&](const char *msg, const std::string &args) {
        ctltest::Atoms a(args);
        atom rv;
        atom_setlong(&rv, -99);
        object_method_typed(w, gensym(msg), a.count, a.atoms, &rv);
        return rv;
    };
    call("set", "k 3");
    // The name's suffix, not the method, chooses the format.
    atom written = call("export_yaml", dir + "/foo");
    EXPECT_EQ(atom_getlong(&written), 0);
    // Although the method is "export_yaml", a name without a suffix gets .json.
    EXPECT_EQ(access((dir + "/foo.json").c_str(), F_OK), 0);
    // Changed between the two writes, so the value in the file tells which of them was the last to
    // reach it.
    call("set", "k 4");
    // Takes no name and goes to the file of the previous write.
    EXPECT_EQ(atom_getlong(&(written = call("writeagain", ""))), 0);
    // Emptied first, so the 4 read below must come from the file; a 3 would mean that "writeagain"
    // had not written.
    call("clear", "");
    atom read = call("import_json", dir + "/foo");
    EXPECT_EQ(atom_getlong(&read), 0);
    atom k = call("get", "k");
    EXPECT_EQ(atom_getlong(&k), 4);
    kivtest::ConsoleCapture console;
    atom missing = call("readany", dir + "/foo");
    // The name is used without a suffix and no such file exists, so the answer is an error code
    // and not 0.
    EXPECT_NE(atom_getlong(&missing), 0);
    atom names = call("getnames", "");
    ASSERT_EQ(object_classname(atom_getobj(&names)), gensym("atomarray"));
    // At least the wrapper's own name is listed; other dictionaries alive in the program may add
    // to it.
    EXPECT_GE(atomarray_getsize((t_atomarray *)atom_getobj(&names)), 1);
    object_free(atom_getobj(&names));
    object_free(w);
}

}  // namespace
