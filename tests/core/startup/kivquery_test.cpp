// The query messages of the "kiv" receiver: replies to named receivers, the
// platform queries, web and reference pages and the signed-text wrappers.

#include "core/startup/kiv_receiver.h"

using namespace kivtest;

TEST_F(KivReceiver, UnboundReplyNameGetsNothingAndPostsNothing)
{
    ConsoleCapture console;
    atom a = Sy("kivobj.test.nobody");
    typedmess(kiv(), gensym("getslop"), 1, &a);
    typedmess(kiv(), gensym("getversion"), 1, &a);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(KivReceiver, PlatformQueriesAndForwarding)
{
    EXPECT_EQ(ask("getsystem"), "linux");
    EXPECT_EQ(ask("getarch"), "x64");
    EXPECT_EQ(ask("getruntime"), "int 1");
    EXPECT_EQ(ask("getversion").rfind("int ", 0), 0u);

    // "system" and "runtime" forward the rest to the receiver only when they
    // apply here.
    send("setslop", {F(25)});
    send("system", {Sy("macintosh"), Sy("setslop"), F(3)});
    EXPECT_EQ(ask("getslop"), "float 25");
    send("system", {Sy("linux"), Sy("setslop"), F(3)});
    EXPECT_EQ(ask("getslop"), "float 3");
    send("runtime", {L(0), Sy("setslop"), F(4)});
    EXPECT_EQ(ask("getslop"), "float 3");
    send("runtime", {L(1), Sy("setslop"), F(4)});
    EXPECT_EQ(ask("getslop"), "float 4");
    send("setslop", {F(25)});

    // "sendtonamed" reaches only a real object, with a selector.
    recorder->selector = nullptr;
    send("sendtonamed", {Sy(name->name)});
    EXPECT_EQ(recorder->selector, nullptr);
    send("sendtonamed", {Sy(name->name), Sy("hello"), L(5)});
    ASSERT_EQ(recorder->selector, gensym("hello"));
    EXPECT_EQ(recorder->argc, 1);
}

namespace {

// A stand-in opener first on PATH: it records what it was asked to open and,
// while the file "hold" exists beside it, stays running.
std::string install_opener()
{
    const char *tmp = getenv("TMPDIR");
    std::string bin = std::string(tmp ? tmp : "/tmp") + "/opener";
    mkdir(bin.c_str(), 0700);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << bin << "/opened.txt'\n"
               << "n=0; while [ -e '" << bin << "/hold' ] && [ $n -lt 3000 ]; do sleep 0.01; "
               << "n=$((n+1)); done\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "");
    if (std::string(getenv("PATH") ? getenv("PATH") : "").rfind(bin, 0) != 0)
        setenv("PATH", path.c_str(), 1);
    return bin;
}

std::vector<std::string> opened_lines(const std::string &bin, size_t at_least)
{
    std::vector<std::string> opened;
    for (int i = 0; i < 500; i++) {
        opened.clear();
        std::ifstream in(bin + "/opened.txt");
        for (std::string line; std::getline(in, line);)
            opened.push_back(line);
        if (opened.size() >= at_least)
            break;
        usleep(10000);
    }
    std::sort(opened.begin(), opened.end());  // openers run side by side
    return opened;
}

}  // namespace

TEST(KivServices, UrlsOpenOnlyForWebPagesAndDocumentation)
{
    std::string bin = install_opener();
    remove((bin + "/opened.txt").c_str());
    ConsoleCapture console;
    // A file outside the documentation folders is refused like any other
    // scheme: a document could name an executable or a desktop entry.
    for (const char *url : {"https://example.org/a b", "http://example.org/", "file:///tmp/x.html",
                            "file:///bin/sh", "-e", "javascript:alert(1)", "smb://host/share"}) {
        atom a = Sy(url);
        typedmess(kiv(), gensym("launchbrowser"), 1, &a);
    }
    EXPECT_EQ(opened_lines(bin, 2),
              (std::vector<std::string>{"http://example.org/", "https://example.org/a b"}));
    int refused = 0;
    for (const std::string &t : console.texts())
        refused += t == "Kiv could not launch URL. err = -50";
    EXPECT_EQ(refused, 5);
}

TEST(KivServices, OnlyAFewOpenersRunAtOnce)
{
    std::string bin = install_opener();
    remove((bin + "/opened.txt").c_str());
    std::ofstream(bin + "/hold") << "";
    ConsoleCapture console;
    // The openers wait for "hold" to go, so the first four are still running
    // when the rest are asked for.
    for (int i = 0; i < 10; i++) {
        atom a = Sy("https://example.org/");
        typedmess(kiv(), gensym("launchbrowser"), 1, &a);
    }
    int busy = 0;
    for (const std::string &t : console.texts())
        busy += t == "Kiv could not launch URL: 4 openers are still running";
    // Openers of an earlier test may still hold a place until they are
    // reaped, so fewer than four may start; never more.
    EXPECT_GE(busy, 6);
    EXPECT_EQ(opened_lines(bin, (size_t)(10 - busy)).size(), (size_t)(10 - busy));
    remove((bin + "/hold").c_str());
}

TEST(KivServices, MissingReferencePageIsExplained)
{
    ConsoleCapture console;
    atom a = Sy("kivobj.test.nopage");
    typedmess(kiv(), gensym("htmlref"), 1, &a);
    EXPECT_EQ(console.texts(),
              (std::vector<std::string>{"Kiv could not locate kivobj.test.nopage.kivref.xml",
                                        "Please make sure that the xml object ",
                                        "reference is in the Kiv search path."}));
}

TEST(KivServices, SignedTextWrappersRoundTrip)
{
    char *pub = nullptr, *priv = nullptr;
    ASSERT_EQ(rsakey_createkeypair(&pub, &priv, 512), 0);
    t_dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("who"), "me");
    t_handle h = sysmem_newhandle(0);
    long made = (long)(intptr_t)object_method(kiv(), gensym("dictionarytosignedtext"), priv, d, h);
    ASSERT_EQ(made, 0);
    t_dictionary *back = nullptr;
    long read = (long)(intptr_t)object_method(kiv(), gensym("signedtexttodictionary"), pub, *h,
                                              (void *)(intptr_t)sysmem_handlesize(h), &back);
    EXPECT_EQ(read, 0);
    ASSERT_NE(back, nullptr);
    const char *who = nullptr;
    EXPECT_EQ(dictionary_getstring(back, gensym("who"), &who), 0);
    EXPECT_STREQ(who, "me");
    object_free(back);
    object_free(d);
    sysmem_freehandle(h);
    sysmem_freeptr(pub);
    sysmem_freeptr(priv);
}
