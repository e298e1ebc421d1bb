// Pages and what they may do: origins and the trust rule (the program's own
// pages, this process's generated pages, the box's allowed origins; no
// escaping the resources folder with ".." or a link), the custom schemes
// routed or refused with a console line, and the bridge's calls with their
// argument checks, replies, refusals and item texts.

#include "jpatcherlib/web/web_support.h"
#include "jpatcherlib/web/webbridge.h"
#include "jpatcherlib/web/webscheme.h"
#include "jpatcherlib/web/webtrust.h"
#include "support/console_capture.h"

#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/fileops.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Asks for the folder's native name with an empty file name, then drops trailing slashes, so that
// callers can append "/help/a.html" without doubling the separator. The buffer starts empty, so a
// call that writes nothing to it gives an empty string.
std::string folder_of(short path)
{
    char text[KIV_PATH_MAX] = "";
    path_tonativename(path, "", text, 0);
    std::string s = text;
    // The size check keeps a bare "/" whole: "/tmp//" becomes "/tmp", but the root does not become
    // an empty string.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

TEST(WebTrust, OriginsAndTheTrustRule)
{
    // An origin keeps scheme, host and port. In the first case the user name, path and query go
    // and the host is lowercased, while text with no scheme gives an empty origin.
    struct Case {
        const char *url;
        const char *origin;
    } origins[] = {{"http://User@Example.org:8080/a?b", "http://example.org:8080"},
                   {"https://x.org", "https://x.org"},
                   {"file:///etc/passwd", "file://"},
                   {"about:blank", "about:"},
                   {"no scheme here", ""},
                   {"", ""}};
    for (const Case &c : origins)
        EXPECT_EQ(web_origin(c.url), c.origin) << c.url;

    const std::string app = folder_of(path_getapppath());
    const std::string temp = folder_of(path_tempfolder());
    std::filesystem::create_directories(temp + "/pages");
    std::error_code ec;
    // The error_code overload does not throw, so a link left behind by an earlier run does not end
    // the test here. The "/pages/out/passwd" case below goes through this link, which sits inside
    // an accepted folder but leads out of it.
    std::filesystem::create_directory_symlink("/etc", temp + "/pages/out", ec);
    // The path on this entry is deliberate: "/page.html" on the same host and port still passes
    // below, so entries are compared by origin. Changing only the port to 8001, or only the scheme
    // to https, makes the page fail.
    const std::vector<std::string> allowed = {"http://127.0.0.1:8000/anything"};
    struct Trust {
        std::string url;
        bool trusted;
    } cases[] = {
        {"file://" + app + "/help/index.html", true},
        {"file://" + temp + "/pages/results.html?q=1", true},
        {"file://localhost" + app + "/x.html", true},
        {"file://" + app + "/../../outside.html", false},
        {"file://" + app + "/%2E%2E/%2E%2E/outside.html", false},
        {"file://" + temp + "/pages/out/passwd", false},
        {"file://elsewhere" + app + "/x.html", false},
        {"file:///etc/passwd", false},
        {"http://127.0.0.1:8000/page.html", true},
        {"http://127.0.0.1:8001/page.html", false},
        {"https://127.0.0.1:8000/page.html", false},
        {"about:blank", false},
    };
    for (const Trust &c : cases)
        EXPECT_EQ(web_page_trusted(c.url, allowed), c.trusted) << c.url;
    // Listing a file origin would trust every file page: it counts for none.
    EXPECT_FALSE(web_page_trusted("file:///tmp/x.html", {"file:///tmp/x.html"}));
}

TEST(WebScheme, RoutesOrRefusesEachRequest)
{
    // Two pages lie under the application folder and one under the temporary folder. The same
    // "kiv:quit" is delivered for the first kind and refused for the generated page.
    const std::string trusted = "file://" + folder_of(path_getapppath()) + "/help/a.html";
    const std::string reference = "file://" + folder_of(path_getapppath()) + "/reference/a.html";
    const std::string generated = "file://" + folder_of(path_tempfolder()) + "/results.html";
    struct Case {
        std::string page;
        const char *address;
        // The expected return value says whether the address used a custom scheme, not whether its
        // message was delivered: refused requests return true as well, and only the http address
        // returns false.
        bool custom;
        // What the recorder should hold afterwards. Slashes split the rest of the address into
        // atoms, so "play/1" arrives as the symbol 'play' and the number 1. "kiv:a" yields no
        // message and no console line, whereas "kiv:ab" sends "ab".
        std::vector<std::string> messages;
        const char *line;
    } cases[] = {
        {"https://evil.example/", "kivmessage:play/1", true, {"kivmessage 'play' 1"}, nullptr},
        {"https://evil.example/", "kivmessage://x", true, {"kivmessage '/' 'x'"}, nullptr},
        {trusted, "kiv:a", true, {}, nullptr},
        {trusted, "kiv:showdoc/metro", true, {"showdoc 'metro'"}, nullptr},
        // The program's own pages may send any message; a generated page
        // only the allowed ones.
        {reference, "kiv:ab", true, {"ab"}, nullptr},
        {trusted, "kiv:quit", true, {"quit"}, nullptr},
        {generated, "kiv:showdoc/metro", true, {"showdoc 'metro'"}, nullptr},
        {generated,
         "kiv:quit",
         true,
         {},
         "refused the \"kiv:\" message 'quit' from file://: not an allowed message"},
        {trusted, "kiv:db.refwindowsearch/term", true, {}, nullptr},
        {"https://evil.example/x",
         "kiv:showdoc/metro",
         true,
         {},
         "refused a \"kiv:\" message from https://evil.example: not a trusted page"},
        {"file:///home/u/page.html",
         "kiv:openfilefront/x",
         true,
         {},
         "refused a \"kiv:\" message from file://: not a trusted page"},
        {trusted, "http://x.org/", false, {}, nullptr},
    };
    for (const Case &c : cases) {
        webtest::Wired wired;
        // Declared after the recorder, so destroyed before it: the "kiv" symbol gets its former
        // receiver back before the recorder it pointed to is freed.
        webtest::KivReceiver kiv(wired.recorder());
        kivtest::ConsoleCapture console;
        WebSchemeRoute route;
        // The box, the outlet and the "kiv" receiver all end at the same recorder, so the cases
        // check which messages come out, not which of the three ways they took.
        route.box = wired.recorder();
        route.outlet = wired.out();
        route.page = c.page;
        EXPECT_EQ(web_scheme_request(route, c.address), c.custom) << c.address;
        // This message carries a file address that depends on where the program is installed, so
        // only its beginning is compared and the case's empty message list is not used.
        if (std::string(c.address).find("db.refwindowsearch") != std::string::npos) {
            ASSERT_EQ(wired.messages.size(), 1u);
            EXPECT_EQ(wired.messages[0].rfind("read 'file://", 0), 0u);
        } else
            EXPECT_EQ(wired.messages, c.messages) << c.address;
        if (c.line)
            EXPECT_EQ(console.texts(), std::vector<std::string>{c.line}) << c.address;
        else
            EXPECT_TRUE(console.texts().empty()) << c.address;
    }
}

// A bridge client on a page, with the replies it sends kept as JSON.
struct Page {
    // First member, so destroyed last: the client's owner is the recorder held here and must
    // outlive the client.
    webtest::Wired wired;
    WebBridgeClient client;
    std::vector<std::string> sent;
    explicit Page(const std::string &url)
    {
        client.owner = wired.recorder();
        client.page = url;
        // The callback captures this, so a Page must stay where it was built. Wired cannot be
        // copied, which makes Page uncopyable too. Each reply is kept as its name, one space and
        // the JSON of its arguments.
        client.send = [this](const std::string &name, const WebValue &args) {
            sent.push_back(name + " " + cefvalue_tojson(args));
        };
    }
    // Parses the arguments and passes them to the bridge as a page's call would arrive. The result
    // is the bridge's own answer, which is true for refused calls too.
    bool call(const std::string &name, const char *json)
    {
        WebValue args;
        EXPECT_TRUE(cefvalue_fromjson(json, args)) << json;
        return web_bridge_dispatch(client, name, args);
    }
};

TEST(WebBridge, DictionariesOnlyForTrustedPagesAndAllowedNames)
{
    webtest::NamedDictionary song("webbridge_song");
    // Registered but left out of the client's list, so the refusal below comes from the name not
    // being allowed and not from the dictionary being absent.
    webtest::NamedDictionary secret("webbridge_secret");
    const std::string own = "file://" + folder_of(path_getapppath()) + "/help/a.html";

    Page trusted(own);
    trusted.client.dictionaries = {"webbridge_song"};
    EXPECT_TRUE(trusted.call("kiv_getDict_call", "[4, \"webbridge_song\"]"));
    // A name with no dictionary behind it is answered with an empty one instead of a refusal. The
    // first argument comes back as the first item of the reply, letting the page match 4 and 5 to
    // their calls.
    EXPECT_TRUE(trusted.call("kiv_getDict_call", "[5, \"nothing here\"]"));
    EXPECT_EQ(trusted.sent, (std::vector<std::string>{"kiv_v8_callback [4,true,{\"tempo\":120}]",
                                                      "kiv_v8_callback [5,true,{}]"}));
    EXPECT_TRUE(trusted.call("kiv_setDict_call", "[\"webbridge_song\", {\"tempo\": 90.5}]"));
    double tempo = 0;
    dictionary_getfloat(song.d, gensym("tempo"), &tempo);
    // 90.5 has an exact binary form, so comparing for equality holds.
    EXPECT_EQ(tempo, 90.5);

    struct Refusal {
        std::string page;
        const char *name;
        const char *json;
        const char *line;
    } refusals[] = {
        {own, "kiv_getDict_call", "[1, \"webbridge_secret\"]",
         "refused to read the dictionary 'webbridge_secret' for file://: not an allowed name"},
        {"http://127.0.0.1:9/x", "kiv_getDict_call", "[1, \"webbridge_song\"]",
         "refused to read the dictionary 'webbridge_song' for http://127.0.0.1:9: not a trusted "
         "page"},
        {"http://127.0.0.1:9/x", "kiv_setDict_call", "[\"webbridge_song\", {\"tempo\": 1}]",
         "refused to write the dictionary 'webbridge_song' for http://127.0.0.1:9: not a trusted "
         "page"},
        {"http://127.0.0.1:9/x", "kiv_openFileDialog_call", "[1]",
         "refused to open a file dialog for http://127.0.0.1:9: not a trusted page"},
    };
    for (const Refusal &r : refusals) {
        Page page(r.page);
        // The name is allowed for every page here, which leaves the page's address as the only
        // reason for refusing the two http dictionary calls.
        page.client.dictionaries = {"webbridge_song"};
        kivtest::ConsoleCapture console;
        EXPECT_TRUE(page.call(r.name, r.json));
        EXPECT_EQ(console.texts(), std::vector<std::string>{r.line});
    }
    // Reads the dictionary again after the refused write of 1: it must still hold the 90.5 set
    // earlier in this test.
    dictionary_getfloat(song.d, gensym("tempo"), &tempo);
    EXPECT_EQ(tempo, 90.5);
}

TEST(WebBridge, CallsWithWrongArgumentsAreIgnored)
{
    webtest::NamedDictionary song("webbridge_types");
    Page page("file://" + folder_of(path_getapppath()) + "/help/a.html");
    struct Case {
        const char *name;
        const char *json;
        // Whether the bridge claims the call. False is not kept for unknown names: an outlet call
        // without arguments and a dragged files call with one too many also give it.
        bool answer;
    } cases[] = {
        {"kiv_getDict_call", "[\"1\", \"webbridge_types\"]", true},
        {"kiv_getDict_call", "[1]", true},
        {"kiv_setDict_call", "[1, {\"a\": 1}]", true},
        {"kiv_setDict_call", "[\"webbridge_types\", \"not a dictionary\"]", true},
        {"kiv_bindInlet_call", "[{}, 3]", true},
        {"kiv_getDraggedFiles_call", "[1, 2]", false},
        {"kiv_outlet_call", "[]", false},
        {"kiv_nonsense_call", "[1]", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(page.call(c.name, c.json), c.answer) << c.name << " " << c.json;
    // Whatever the answer, none of these calls may send a reply, reach the box or alter the
    // dictionary, whose tempo stays at its starting 120.
    EXPECT_TRUE(page.sent.empty());
    EXPECT_TRUE(page.wired.messages.empty());
    int64_t tempo = 0;
    dictionary_getlong(song.d, gensym("tempo"), &tempo);
    EXPECT_EQ(tempo, 120);
}

TEST(WebBridge, AnyPageSendsOutOfItsBox)
{
    Page page("https://remote.example/");
    // The nested array travels as a single atom holding an atomarray object, so the box gets three
    // arguments and not four.
    EXPECT_TRUE(page.call("kiv_outlet_call", "[1, \"a\", [2, 3]]"));
    EXPECT_TRUE(page.call("kiv_bindInlet_call", "[7, \"go\"]"));
    EXPECT_TRUE(page.call("kiv_getKivVersion_call", "[9]"));
    EXPECT_EQ(page.wired.messages,
              (std::vector<std::string>{"v8_outlet 1 'a' <atomarray>", "bindinlet 7 'go'"}));
    ASSERT_EQ(page.sent.size(), 1u);
    // Only the start is compared, up to the opening quote, because the version text itself varies.
    EXPECT_EQ(page.sent[0].rfind("kiv_v8_callback [9,true,\"", 0), 0u);
}

TEST(WebBridge, DraggedFilesAreThisClientsAndEscaped)
{
    const std::string temp = folder_of(path_tempfolder());
    // A name with spaces, double quotes and a two-byte UTF-8 letter, to show that it survives
    // being written as JSON and read back.
    const std::string odd = temp + "/say \"hi\" caf\xc3\xa9.txt";
    {
        // The file has to exist: the bridge is handed bare paths, yet must report this one as a
        // file and the temporary folder as a folder.
        FILE *f = fopen(odd.c_str(), "w");
        if (f)
            fclose(f);
    }
    Page page("https://remote.example/");
    Page other("https://other.example/");
    // An empty drag is recorded as an empty string, unlike an empty dialog result, which is "[
    // ]".
    web_bridge_recorddrag(page.client, {});
    EXPECT_EQ(page.client.dragged, "");
    web_bridge_recorddrag(page.client, {odd, temp});
    EXPECT_EQ(other.client.dragged, "");
    EXPECT_TRUE(page.call("kiv_getDraggedFiles_call", "[1]"));
    // Asking for dropped files hands over the text and clears it, so call 3 gets an empty string.
    // Asking for dragged files leaves it in place, so call 2 still gets what call 1 got.
    EXPECT_TRUE(page.call("kiv_getDroppedFiles_call", "[2]"));
    EXPECT_TRUE(page.call("kiv_getDroppedFiles_call", "[3]"));
    ASSERT_EQ(page.sent.size(), 3u);
    // "kiv_v8_callback " takes 16 characters and the bracket is at index 16, so index 17 is the
    // call number. Turning the 2 into a 1 lets the two replies be compared whole.
    EXPECT_EQ(page.sent[0], page.sent[1].replace(17, 1, "1"));
    EXPECT_EQ(page.sent[2], "kiv_v8_callback [3,true,\"\"]");
    // The text is a list the page can read as JSON.
    WebValue reply, list;
    // Two parses are needed: the reply is JSON from index 16 on, and its third item is a string
    // that itself holds JSON.
    ASSERT_TRUE(cefvalue_fromjson(page.sent[0].substr(16), reply));
    ASSERT_TRUE(cefvalue_fromjson(reply.items[2].s, list)) << reply.items[2].s;
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].find("kind")->s, "file");
    EXPECT_NE(list.items[0].find("path")->s.find("say \"hi\" caf\xc3\xa9.txt"), std::string::npos)
        << reply.items[2].s;
    EXPECT_EQ(list.items[1].find("kind")->s, "folder");
    // The exact spacing is checked too: dragged items have a space after the comma between kind
    // and path, dialog items below have none.
    EXPECT_EQ(reply.items[2].s.rfind("[ { \"kind\" : \"file\", \"path\" : \"", 0), 0u);

    EXPECT_EQ(web_bridge_dialogtext({}), "[  ]");
    // Quotes and backslashes in a path are escaped, so a"b\c is written as a\"b\\c.
    EXPECT_EQ(web_bridge_dialogtext({{"folder", "Root:/a\"b\\c"}, {"file", "Root:/d"}}),
              "[ { \"kind\" : \"folder\",\"path\" : \"Root:/a\\\"b\\\\c\"}, "
              "{ \"kind\" : \"file\",\"path\" : \"Root:/d\"} ]");
}

}  // namespace
