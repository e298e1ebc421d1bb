// The "jweb" box on the web engine (under Xvfb): a saved address loads only
// once a view shows the box; the page's address and title, its
// "kivmessage:" link and the dictionary value its script is allowed to read
// leave the box's outlet; a message bound by the page reaches it; back and
// forward follow the history.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/page_support.h"
#include "jpatcherlib/web/web_support.h"
#include "jpatcherlib/web/webpage.h"

#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/jweb.h"
#include "kiv/method.h"
#include "kiv/outlet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

namespace {

TEST(JwebBox, ShowsAPageAndPassesItsMessagesOn)
{
    if (!kivtest::with_display())
        return;
    jweb_cef_initclass();
    symbol *name = gensym("jweb_box_song");
    t_dictionary *song = dictobj_register(dictionary_new(), &name);
    dictionary_appendlong(song, gensym("tempo"), 120);

    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string first = std::string("file://") + folder + "/one.html";
    const std::string second = std::string("file://") + folder + "/two.html";
    std::ofstream(std::string(folder) + "/one.html")
        << "<html><head><title>One</title></head><body><a id='p' href='kivmessage:play/1'>p</a>"
           "<script>kiv.getDict('jweb_box_song', function (d) { kiv.outlet(d.tempo); });"
           "kiv.bindInlet('go', function (a, b) { kiv.outlet('went', a + b); });"
           "document.getElementById('p').click();</script></body></html>";
    std::ofstream(std::string(folder) + "/two.html")
        << "<html><head><title>Two</title></head><body>two</body></html>";

    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object *box = newobject_sprintf(patcher, "@kivclass jweb @url %s @dictionaries jweb_box_song",
                                    first.c_str());
    ASSERT_NE(box, nullptr);
    webtest::Wired wired;
    outlet_add(outlet_nth(box, 0), wired.recorder());
    WebPage::pump(50);
    EXPECT_TRUE(wired.messages.empty());  // no view shows it yet

    object_method(box, gensym("patcherview_vis"), nullptr);
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(wired.messages, "kivmessage 'play' 1") &&
               webtest::has(wired.messages, "int 120") &&
               webtest::has(wired.messages, "url '" + first + "'") &&
               webtest::has(wired.messages, "title 'One'");
    })) << ::testing::PrintToString(wired.messages);

    atom args[2];
    atom_setlong(args, 2);
    atom_setlong(args + 1, 3);
    object_method_typed(box, gensym("go"), 2, args, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "list 'went' 5"); }))
        << ::testing::PrintToString(wired.messages);

    atom a;
    atom_setsym(&a, gensym(second.c_str()));
    object_method_typed(box, gensym("read"), 1, &a, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'Two'"); }));
    wired.messages.clear();
    object_method_typed(box, gensym("back"), 0, nullptr, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'One'"); }));
    object_method_typed(box, gensym("forward"), 0, nullptr, nullptr);
    EXPECT_TRUE(webtest::pump_until([&] { return webtest::has(wired.messages, "title 'Two'"); }));

    object_free(patcher);
    dictobj_unregister(song);
}

}  // namespace
