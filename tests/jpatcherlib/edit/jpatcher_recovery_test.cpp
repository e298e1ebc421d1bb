// The unsaved-work recovery state a patcher hands out (its file or name,
// serial numbers, windows and sub-patchers under their box paths) and the
// patcher rebuilt from it.

#include "jpatcherlib/patcher_support.h"
#include "jpatcherlib/view_support.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"

#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_views.h"
#include "kiv/obex.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivtest;

namespace {

class PatcherRecovery : public OnePatcherTest
{
};

TEST_F(PatcherRecovery, RecoveryStateIsHandedOutAndRebuiltFrom)
{
    ConsoleCapture console;
    TempTree tree;
    object *pbox = make_box(patcher, R"({"kivclass":"newobj","id":"obj-1","text":"p inner"})");
    ASSERT_NE(pbox, nullptr);
    object *inner = sub_of(pbox);
    object_method_parse(inner, gensym("settitle"), "Inner", nullptr);
    static symbol *const s_get = gensym("getkivworkspacedata");
    static symbol *const s_restore = gensym("restorefromkivworkspace");

    // No window: nothing to recover.
    t_dictionary *d = dictionary_new();
    object_method(patcher, s_get, d);
    EXPECT_EQ(dictionary_getentrycount(d), 0);

    // An untitled patcher with a window: only once it has changes.
    object *view = make_view(1);
    object_attr_setlong(view, _sym_presentation, 1);
    jpatcher_linkview(patcher, view);
    object_method(patcher, s_get, d);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_method(patcher, _sym_dirty);
    object_method(patcher, s_get, d);
    symbol *name = nullptr;
    EXPECT_EQ(dictionary_getsym(d, _sym_name, &name), 0);
    object_free(d);

    // From a file: its full path, serial numbers, the window and the
    // sub-patcher under its box path.
    ASSERT_EQ(jpatcher_saveto(patcher, nullptr, "doc.kivpat", tree.id(), 0), 0);
    jpatchercontroller_setsavedserialnumber(jpatcher_get_controller(inner), 5);
    d = dictionary_new();
    object_method(patcher, s_get, d);
    // The system's own form of the full path ("Root:/..."), as it reads back.
    const std::string full = jpatcher_getfilepath(patcher)->name;
    EXPECT_NE(full.find("doc.kivpat"), std::string::npos);
    EXPECT_EQ(compact(d),
              R"({"filepath":")" + full + R"(","savedserialnumber":)" +
                  std::to_string(
                      jpatchercontroller_getsavedserialnumber(jpatcher_get_controller(patcher))) +
                  R"(,"views":[{"visible":0,"presentation":1,"locked":0}],)"
                  R"("subpatchers":{"obj-1":{"savedserialnumber":5,"title":"Inner"}}})");
    jpatcher_unlinkview(patcher, view);
    object_free(view);
    object_free(d);

    // Rebuilt from a file: a fresh copy, marked, with its serial numbers.
    d = dictionary_fromjson((R"({"filepath":")" + full +
                             R"(","savedserialnumber":9,)"
                             R"("subpatchers":{"obj-1":{"savedserialnumber":4},"obj-7":{}}})")
                                .c_str());
    object *restored = (object *)object_method(patcher, s_restore, d);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, patcher);
    long mark = 0;
    EXPECT_EQ(object_obex_lookuplong(restored, gensym("##wasrestored##"), &mark), 0);
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(jpatchercontroller_getsavedserialnumber(jpatcher_get_controller(restored)), 9);
    object *restored_inner = sub_of(jpatcher_getboxfromid(restored, gensym("obj-1")));
    ASSERT_NE(restored_inner, nullptr);
    EXPECT_EQ(jpatchercontroller_getsavedserialnumber(jpatcher_get_controller(restored_inner)), 4);
    object_free(restored);
    object_free(d);

    // A file that is gone restores nothing; no file at all makes a new
    // patcher with the recorded name.
    struct Case {
        std::string json;
        const char *name;  // null: nothing restored
    } cases[] = {
        {R"({"filepath":")" + full.substr(0, full.size() - 10) + R"(gone.kivpat"})", nullptr},
        {R"({"name":"Untitled7"})", "Untitled7"},
    };
    for (const Case &c : cases) {
        d = dictionary_fromjson(c.json.c_str());
        object *made = (object *)object_method(patcher, s_restore, d);
        if (!c.name) {
            EXPECT_EQ(made, nullptr) << c.json;
        } else {
            ASSERT_NE(made, nullptr) << c.json;
            EXPECT_EQ(jpatcher_get_name(made), gensym(c.name));
            object_free(made);
        }
        object_free(d);
    }
}

}  // namespace
