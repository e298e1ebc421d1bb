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

TEST(KivServices, UrlsOpenOnlyForWebAndFileSchemes)
{
    // A stand-in opener on PATH records what it was asked to open.
    const char *tmp = getenv("TMPDIR");
    std::string bin = std::string(tmp ? tmp : "/tmp") + "/opener";
    std::string log = bin + "/opened.txt";
    mkdir(bin.c_str(), 0700);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log << "'\n";
    }
    chmod((bin + "/xdg-open").c_str(), 0700);
    std::string path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "");
    setenv("PATH", path.c_str(), 1);

    ConsoleCapture console;
    for (const char *url : {"https://example.org/a b", "file:///tmp/x.html", "-e",
                            "javascript:alert(1)", "smb://host/share"}) {
        atom a = Sy(url);
        typedmess(kiv(), gensym("launchbrowser"), 1, &a);
    }
    for (int i = 0; i < 200; i++) {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (std::count(all.begin(), all.end(), '\n') >= 2)
            break;
        usleep(10000);
    }
    std::ifstream in(log);
    std::vector<std::string> opened;
    for (std::string line; std::getline(in, line);)
        opened.push_back(line);
    std::sort(opened.begin(), opened.end());  // the two openers run side by side
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///tmp/x.html", "https://example.org/a b"}));
    int refused = 0;
    for (const std::string &t : console.texts())
        refused += t == "Kiv could not launch URL. err = -50";
    EXPECT_EQ(refused, 3);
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
