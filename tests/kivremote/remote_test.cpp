// The remote-object protocol, client and server: the wire bytes, the header
// reader, a served exchange on the loopback address and on a local socket
// (also from a child process), the refusals that keep a peer out, the flag
// that defers a request during a main-thread wait, and what the server frees.

#include "kivremote/remote_support.h"

#include "kiv/console.h"
#include "support/console_capture.h"

#include <csignal>
#include <vector>
#include <sys/wait.h>

using namespace remotetest;

namespace {

// Expected bytes come from a file, so the comparison covers line ends too. read_file gives an
// empty string when the file cannot be opened, so a missing data file shows up as a mismatch in
// the test, not as an error here.
std::string golden(const char *name)
{
    return read_file(std::string(KIV_TEST_DATA) + "/remote/" + name);
}

TEST(RemoteWire, RequestsAreWrittenByteForByte)
{
    kivremote_init();
    Pipe *p = pipe_new();
    atom a[3];
    atom_setlong(a, 3);
    atom_setsym(a + 1, gensym("foo"));
    atom_setlong(a + 2, 2);
    // The two zeros after the atoms are the flags and the content length. The golden file holds
    // the header line for this plain case, with foo as a symbol between the numbers 3 and 2.
    EXPECT_EQ(kivremote_sendmessage(p, gensym("object_method_typed"), 3, a, 0, 0, nullptr), 0);
    EXPECT_EQ(*p->out, golden("method_request.txt"));

    // pipe_write appends, so without clearing, the next comparison would also see the previous
    // message.
    p->out->clear();
    atom bar;
    atom_setsym(&bar, gensym("bar"));
    // Here the flags are 1 and the length is 10, which matches the ten digits handed over as
    // content.
    EXPECT_EQ(kivremote_sendmessage(p, gensym("object_get"), 1, &bar, 1, 10, "0123456789"), 0);
    EXPECT_EQ(*p->out, golden("flags_content_request.txt"));

    // No atoms: the selector ends the line.
    p->out->clear();
    EXPECT_EQ(kivremote_sendmessage(p, gensym("object_free_response"), 0, nullptr, 0, 0, nullptr),
              0);
    EXPECT_EQ(*p->out, "remote message object_free_response\r\n");
    object_free(p);
}

// A round trip: what the first pipe collected becomes the input of a second one, so writer and
// reader are held to each other, not to a fixed text. The atoms are chosen for types that are
// easily lost in text.
TEST(RemoteWire, AtomsReadBackAsWritten)
{
    kivremote_init();
    Pipe *p = pipe_new();
    atom a[6];
    atom_setlong(a, -42);
    atom_setfloat(a + 1, 0.1);
    // A whole number held as a float must still read back as ATOM_FLOAT, so its text may not look
    // like the integer 3.
    atom_setfloat(a + 2, 3.0);
    atom_setsym(a + 3, gensym("two words"));
    atom_setsym(a + 4, gensym("say \"hi\" \\ there"));
    // A symbol made of digits must stay a symbol; written bare, 17 would look the same as a
    // number.
    atom_setsym(a + 5, gensym("17"));
    ASSERT_EQ(kivremote_sendmessage(p, gensym("sel"), 6, a, 0, 0, nullptr), 0);
    Pipe *q = pipe_new(*p->out);
    symbol *s = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(kivremote_readmessage(q, &s, &argc, &argv, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s, gensym("sel"));
    ASSERT_EQ(argc, 6);
    EXPECT_EQ(atom_gettype(argv), ATOM_LONG);
    EXPECT_EQ(atom_getlong(argv), -42);
    EXPECT_EQ(atom_gettype(argv + 1), ATOM_FLOAT);
    EXPECT_EQ(atom_getfloat(argv + 1), 0.1);
    EXPECT_EQ(atom_gettype(argv + 2), ATOM_FLOAT);
    EXPECT_EQ(atom_getfloat(argv + 2), 3.0);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(atom_gettype(argv + i), ATOM_SYM) << i;
        // Symbols are compared by pointer, which works because gensym gives one symbol for one
        // name. Spaces, quotes and the backslash must therefore survive exactly.
        EXPECT_EQ(atom_getsym(argv + i), atom_getsym(a + i)) << i;
    }
    // The atoms that kivremote_readmessage hands out belong to the caller and are released with
    // sysmem_freeptr.
    sysmem_freeptr(argv);
    object_free(p);
    object_free(q);
}

TEST(RemoteWire, HeaderLinesAreReadAsTheFormatSays)
{
    kivremote_init();
    // The selector is longer than the reader keeps: of 3000 characters 2047 remain, and the
    // argument after it is still found, so the rest of the word is skipped and not taken for an
    // atom.
    std::string long_selector(3000, 'x');
    // One input and what must come out of it. When err is -1 the selector, flags, argc,
    // contentlength and content columns are not compared; the loop checks fixed empty outputs
    // instead.
    struct Case {
        const char *what;
        std::string input;
        long err;
        std::string selector;
        long flags, argc, contentlength;
        std::string content;
    } cases[] = {
        {"leading empty lines and CRs", "\r\n\n\r\nre\rmote message foo\r 1\r\n", 0, "foo", 0, 1, 0,
         ""},
        {"flags and content", "remote flags 5 content-length 3 message bar\r\nabc\r\n", 0, "bar", 5,
         0, 3, "abc"},
        {"text before remote", "junk remote message baz 2 3\n", 0, "baz", 0, 2, 0, ""},
        {"long selector", "remote message " + long_selector + " 1\n", 0, std::string(2047, 'x'), 0,
         1, 0, ""},
        {"no remote", "message foo\n", -1, "", 0, 0, 0, ""},
        {"no message, content read", "remote content-length 2 mess foo\nab", -1, "", 0, 0, 0, ""},
        {"flags end the header", "remote flags 1", -1, "", 0, 0, 0, ""},
        {"flags without a number", "remote flags x message foo\n", -1, "", 0, 0, 0, ""},
        {"content beyond the bound", "remote content-length 99999999999 message foo\n", -1, "", 0,
         0, 0, ""},
        {"short content", "remote content-length 10 message foo\nabc", -1, "", 0, 0, 0, ""},
        {"unterminated quote", "remote message foo \"abc\n", -1, "", 0, 0, 0, ""},
        {"nothing", "", -1, "", 0, 0, 0, ""},
    };
    // In the first case, pipe_readline drops the CRs and yields three empty lines, which the
    // reader passes over, then "remote message foo 1": selector foo and one atom.
    for (const Case &c : cases) {
        Pipe *p = pipe_new(c.input);
        symbol *s = nullptr;
        // The outputs start at -1 so that a zero afterwards shows the reader wrote it, as with
        // argc on the failing inputs.
        long argc = -1, flags = -1, len = -1;
        atom *argv = nullptr;
        char *content = nullptr;
        long err = kivremote_readmessage(p, &s, &argc, &argv, &flags, &len, &content);
        EXPECT_EQ(err, c.err) << c.what;
        if (err == 0) {
            ASSERT_NE(s, nullptr) << c.what;
            EXPECT_EQ(std::string(s->name), c.selector) << c.what;
            EXPECT_EQ(flags, c.flags) << c.what;
            EXPECT_EQ(argc, c.argc) << c.what;
            EXPECT_EQ(len, c.contentlength) << c.what;
            EXPECT_EQ(content ? std::string(content, (size_t)len) : std::string(), c.content)
                << c.what;
        } else {
            // A failed read leaves nothing to free: no atoms and no content, even where part of
            // the message had already been read, as in the short content case.
            EXPECT_EQ(argc, 0) << c.what;
            EXPECT_EQ(argv, nullptr) << c.what;
            EXPECT_EQ(content, nullptr) << c.what;
        }
        if (argv)
            sysmem_freeptr(argv);
        if (content)
            sysmem_freeptr(content);
        object_free(p);
    }
    // "message " missing: the announced content is still consumed.
    Pipe *p = pipe_new("remote content-length 2 mess foo\nabremote message next\n");
    symbol *s = nullptr;
    // Outputs the caller does not want may be null; both calls ask for the selector alone. The
    // first fails on "mess" but has to take the two bytes "ab" with it before the second call
    // reads its header.
    EXPECT_EQ(kivremote_readmessage(p, &s, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(kivremote_readmessage(p, &s, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s, gensym("next"));
    object_free(p);
}

TEST(RemoteClient, ProxyWithoutIdFailsWithoutConnecting)
{
    kivremote_init();
    _remoteobject *ro = (_remoteobject *)object_new(gensym("nobox"), gensym("remoteobject"));
    // The class has no constructor for peers; a proxy is only made by the
    // client calls, so a null here is the expected answer too.
    if (ro)
        object_free(ro);
    atom rv;
    // A null proxy is an ordinary failure: the call returns -1, and the result atom reads as
    // ATOM_NONE, so a caller that looks at it finds nothing to use or free.
    EXPECT_EQ(remote_object_method_typed(nullptr, gensym("foo"), 0, nullptr, &rv, 0, nullptr), -1);
    EXPECT_EQ(atom_gettype(&rv), ATOM_NONE);
    // This relies on nothing listening on port 1 of the loopback address; the failure to connect
    // must come back as a null proxy.
    EXPECT_EQ(remote_object_new_typed("127.0.0.1:1", gensym("nobox"), gensym("x"), 0, nullptr, 0,
                                      nullptr),
              nullptr);
}

// A peer's answers are checked before they are believed: only allow-listed
// classes come back by value, content is bounded, and the response must be
// the one asked for.
TEST(RemoteClient, PeerAnswersAreCheckedBeforeTheyAreBelieved)
{
    std::string runtime = use_private_runtime();
    mkdir(runtime.c_str(), 0700);  // no server of ours makes it here
    kivremote_init();
    thing_class();
    remote_object_allowvalueclass(gensym("remotetest_thing"));
    int port = free_port();
    // Captured by reference and read on the peer's thread. It is declared before the peer so that
    // it is destroyed after the peer's destructor has joined that thread.
    std::string method_answer;
    ScriptedPeer peer;
    // Lookups and frees get fixed answers, and any other request gets the current case's text. The
    // object_get answer carries error 0 and id 5, which is the id the proxy must hold afterwards.
    peer.answer = [&](const std::string &request) {
        if (request.find("object_get ") != std::string::npos)
            return std::string("remote message object_get_response 0 5\r\n");
        if (request.find("object_free ") != std::string::npos)
            return std::string("remote message object_free_response 0\r\n");
        return method_answer;
    };
    // The peer has to be started before the first client call, because start writes the token file
    // the client needs and opens the listening socket.
    peer.start(port, runtime);
    std::string address = "127.0.0.1:" + std::to_string(port);
    void *ro = remote_object_get(address.c_str(), gensym("anything"), 0, nullptr);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(((_remoteobject *)ro)->id, 5);
    struct Case {
        const char *what;
        std::string answer;
        long err;
        short type;
        int freed;  // objects made and freed again on our side
    } cases[] = {
        {"plain result", "remote message object_method_typed_response 0 42\r\n", 0, ATOM_LONG, 0},
        {"peer's error passes through", "remote message object_method_typed_response 7 0\r\n", 7,
         ATOM_LONG, 0},
        {"class not allowed by value",
         "remote content-length 3 message object_method_typed_response 0 "
         "\"tcpconnection\"\r\nabc\r\n",
         -1, ATOM_NONE, 0},
        {"bytes the class refuses",
         "remote content-length 3 message object_method_typed_response 0 "
         "\"remotetest_thing\"\r\nabc\r\n",
         -1, ATOM_NONE, 1},
        {"content beyond the bound",
         "remote content-length 999999999 message object_method_typed_response 0 "
         "\"remotetest_thing\"\r\n",
         -1, ATOM_NONE, 0},
        {"another response", "remote message object_get_response 0 1\r\n", -1, ATOM_NONE, 0},
        {"no error code", "remote message object_method_typed_response \"x\"\r\n", -1, ATOM_NONE,
         0},
        {"nothing at all", "", -1, ATOM_NONE, 0},
    };
    for (const Case &c : cases) {
        // The answer is replaced between calls, while the peer has no request of ours to answer;
        // the next call then makes its thread read the new text.
        method_answer = c.answer;
        int freed = things_freed();
        atom rv;
        EXPECT_EQ(remote_object_method_typed(ro, gensym("foo"), 0, nullptr, &rv, 0, nullptr), c.err)
            << c.what;
        EXPECT_EQ(atom_gettype(&rv), c.type) << c.what;
        // Only "bytes the class refuses" gets as far as making an object: thing_deserialize wants
        // two longs, 16 bytes where a long has 8, and gets 3, so the client must free the
        // half-made Thing. The cases refused earlier make none.
        EXPECT_EQ(things_freed(), freed + c.freed) << c.what;
    }
    // Freeing the proxy tells the peer to free object 5. The peer records a request before
    // answering it, so the line can be looked for once the free has returned.
    object_free(ro);
    std::vector<std::string> seen = peer.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "remote message object_free 5");
}

// ---- A served exchange ----

struct Served : testing::Test {
    std::string folder;
    int port = 0;
    void SetUp() override
    {
        // The returned folder is where the server puts its socket and token files; the tests below
        // read them from there.
        folder = use_private_runtime();
        kivremote_init();
        thing_class();
        // Client and server share this process. This call is for the client side, which takes
        // objects by value only from classes on its allow list.
        remote_object_allowvalueclass(gensym("remotetest_thing"));
    }
    // Some tests have already stopped the server by now. A second stop just returns -1, so the
    // result is ignored.
    void TearDown() override { kivserver_stopkivserver(); }
    // Starts the server on a TCP port (tcp) or the local socket; the address
    // a client uses to reach it.
    std::string start(bool tcp)
    {
        // The atom's type chooses the transport: a number is a TCP port, a symbol asks for the
        // local socket. The symbol's text does not matter, as the socket name is the same for
        // "anything" here and for "foo" in the command line test.
        atom a;
        if (tcp) {
            port = free_port();
            atom_setlong(&a, port);
        } else {
            atom_setsym(&a, gensym("anything"));
        }
        EXPECT_EQ(kivserver_startkivserver(1, &a), 0);
        sched_dequeue();  // listening starts from the queue
        return tcp ? "kivremote://127.0.0.1:" + std::to_string(port) : std::string("kft64_701_LS");
    }
};

// The whole client round: create, call, set and get, free, on any address.
void client_round(const std::string &address, std::string *failure)
{
    // Keeps the first failure only, since later steps often fail as a consequence of it. The round
    // runs on a client thread or in a child process, and the caller checks the string once the
    // round is over.
    auto fail = [failure](const std::string &what) {
        if (failure->empty())
            *failure = what;
    };
    atom arg;
    // The 40 goes to thing_new and becomes the object's base, so the later add of 2 has to answer
    // 42. This shows that constructor arguments reach the server too.
    atom_setlong(&arg, 40);
    auto *ro = (_remoteobject *)remote_object_new_typed(
        address.c_str(), gensym("nobox"), gensym("remotetest_thing"), 1, &arg, 0, nullptr);
    if (!ro)
        return fail("object_new_typed gave no proxy");
    atom two, rv;
    atom_setlong(&two, 2);
    if (remote_object_method_typed(ro, gensym("add"), 1, &two, &rv, 0, nullptr) != 0 ||
        atom_gettype(&rv) != ATOM_LONG || atom_getlong(&rv) != 42)
        fail("add did not answer 42");
    atom seven;
    atom_setlong(&seven, 7);
    if (remote_object_attr_setvalueof(ro, gensym("value"), 1, &seven, 0, nullptr) != 0)
        fail("setvalueof failed");
    // Count zero and a null pointer ask the call to allocate the atoms itself; the caller then
    // owns them and frees them below.
    long count = 0;
    atom *values = nullptr;
    if (remote_object_attr_getvalueof(ro, gensym("value"), &count, &values, 0, nullptr) != 0 ||
        count != 1 || atom_getlong(values) != 7)
        fail("getvalueof did not give 7");
    if (values)
        sysmem_freeptr(values);
    // The five bytes travel as the request's content, not as an atom. thing_content fetches them
    // through kivserver_getcontent and answers their length, 5, or -1 if there are none to fetch.
    if (remote_object_method_typed(ro, gensym("content"), 0, nullptr, &rv, 5, "hello") != 0 ||
        atom_getlong(&rv) != 5)
        fail("the method did not see the request's content");
    object_free(ro);
}

TEST_F(Served, TcpRoundTripCreatesCallsSetsGetsAndFrees)
{
    std::string address = start(true);
    // The counter belongs to the whole process and earlier tests have moved it, so only the
    // difference from here on means anything.
    int freed = things_freed();
    std::string failure;
    ASSERT_TRUE(serve_while([&] { client_round(address, &failure); }));
    EXPECT_EQ(failure, "");
    EXPECT_EQ(things_freed(), freed + 1);  // "object_free" freed the peer's object
    // The remote URL names the port above the server's own, which is where a peer is expected to
    // listen.
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name),
              "kivremote://127.0.0.1:" + std::to_string(port + 1));
    // Bound to 127.0.0.1 alone: another loopback address finds no listener,
    // as any address of the machine would not.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in other{};
    other.sin_family = AF_INET;
    other.sin_port = htons((uint16_t)port);
    // This is 127.0.0.2. Linux treats the whole 127 block as loopback, so the address needs no
    // setup, and a listener bound to every address would have accepted the connection.
    other.sin_addr.s_addr = htonl(0x7f000002);
    EXPECT_NE(connect(fd, (sockaddr *)&other, sizeof other), 0);
    close(fd);
}

TEST_F(Served, IdsAreHandedOutAndRefusedInOrder)
{
    std::string address = start(true);
    ASSERT_TRUE(serve_while([&] {
        auto *a = (_remoteobject *)remote_object_new_typed(
            address.c_str(), gensym("nobox"), gensym("remotetest_thing"), 0, nullptr, 0, nullptr);
        auto *b = (_remoteobject *)remote_object_new_typed(
            address.c_str(), gensym("nobox"), gensym("remotetest_thing"), 0, nullptr, 0, nullptr);
        // A fatal assertion in here leaves only the lambda. serve_while still sees the client
        // finish and returns true, so the test body continues after it.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->id, 1);
        EXPECT_EQ(b->id, 2);
        long id = a->id;
        object_free(a);
        // A proxy naming the freed id is refused.
        auto *stale = (_remoteobject *)b;
        long kept = stale->id;
        // Borrows b's proxy to name object 1, which was just freed. The id must be put back before
        // b is freed, or object 2 would stay on the server.
        stale->id = id;
        atom rv;
        EXPECT_EQ(remote_object_method_typed(stale, gensym("add"), 0, nullptr, &rv, 0, nullptr),
                  -1);
        stale->id = kept;
        object_free(b);
        // Unbound symbols and unknown classes make nothing.
        EXPECT_EQ(
            remote_object_get(address.c_str(), gensym("remotetest_nothing_bound"), 0, nullptr),
            nullptr);
        EXPECT_EQ(remote_object_new_typed(address.c_str(), gensym("nobox"),
                                          gensym("remotetest_no_such_class"), 0, nullptr, 0,
                                          nullptr),
                  nullptr);
    }));
}

TEST_F(Served, ObjectsByValueAreFreedOnlyWhenMadeForTheReply)
{
    std::string address = start(true);
    // Both sides run in this process, so the counter adds up what the client frees and what the
    // server frees.
    int freed = things_freed();
    ASSERT_TRUE(serve_while([&] {
        auto *ro = remote_object_new_typed(address.c_str(), gensym("nobox"),
                                           gensym("remotetest_thing"), 0, nullptr, 0, nullptr);
        ASSERT_NE(ro, nullptr);
        atom nine, rv;
        atom_setlong(&nine, 9);
        remote_object_attr_setvalueof(ro, gensym("value"), 1, &nine, 0, nullptr);
        // The object itself comes back by value; the server keeps it.
        EXPECT_EQ(remote_object_method_typed(ro, gensym("self"), 0, nullptr, &rv, 0, nullptr), 0);
        ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
        EXPECT_EQ(((Thing *)atom_getobj(&rv))->value, 9);
        object_free(atom_getobj(&rv));
        // Reading the attribute again shows that the server's object outlived its trip by value:
        // had the server freed it after the "self" reply, this call could not give 9.
        long count = 0;
        atom *values = nullptr;
        EXPECT_EQ(remote_object_attr_getvalueof(ro, gensym("value"), &count, &values, 0, nullptr),
                  0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(atom_getlong(values), 9);
        sysmem_freeptr(values);
        // A copy made for the reply is freed by the server after writing.
        EXPECT_EQ(remote_object_method_typed(ro, gensym("copy"), 0, nullptr, &rv, 0, nullptr), 0);
        ASSERT_EQ(atom_gettype(&rv), ATOM_OBJ);
        object_free(atom_getobj(&rv));
        object_free(ro);
    }));
    // Our two deserialized objects, the copy and the peer's object.
    EXPECT_EQ(things_freed(), freed + 4);
}

TEST_F(Served, StoppingFreesWhatThePeerCreated)
{
    std::string address = start(true);
    int freed = things_freed();
    // Declared outside the lambda because the proxy must outlive it: the client ends without
    // freeing, so the object is still the server's when it is stopped.
    void *ro = nullptr;
    ASSERT_TRUE(serve_while([&] {
        ro = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remotetest_thing"),
                                     0, nullptr, 0, nullptr);
    }));
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(kivserver_stopkivserver(), 0);
    EXPECT_EQ(things_freed(), freed + 1);
    // The proxy's own free finds no server and fails quietly.
    object_free(ro);
}

TEST_F(Served, LocalSocketAndTokenAreForThisUserOnly)
{
    std::string address = start(false);
    // The remote URL is the name without the _LS ending; the server's own socket and its token
    // file carry that ending.
    EXPECT_EQ(std::string(kivserver_getremoteurl()->name), "kft64_701");
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits as well, so the folder must be
    // exactly 0700 with nothing added.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(stat((folder + "/kft64_701_LS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder + "/kft64_701_LS.token").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 64);
    std::string failure;
    ASSERT_TRUE(serve_while([&] { client_round(address, &failure); }));
    EXPECT_EQ(failure, "");
    // The token file goes with the server.
    kivserver_stopkivserver();
    EXPECT_NE(stat((folder + "/kft64_701_LS.token").c_str(), &st), 0);
}

TEST_F(Served, RefusedRequestsCloseOnlyTheirConnection)
{
    std::string address = start(true);
    std::string token = read_file(folder + "/tcp-" + std::to_string(port) + ".token");
    ASSERT_EQ(token.size(), 64u);
    // Changes one character and is sure to differ: an a becomes b, anything else becomes a. The
    // length stays 64, so the token is wrong by content alone.
    std::string wrong = token;
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
    const std::string nonce(32, '5');
    const std::string request = "remote message object_get \"s_kivserver_instance\"\r\n";
    // Builds the client's proof line from a chosen key and challenge, so a case can get either of
    // them wrong while the rest stays well formed.
    auto proof = [&](const std::string &key, const std::string &challenge) {
        return "kivproof " + nonce + " " + proof_of(key, "client", challenge, nonce) + "\r\n";
    };
    struct Case {
        const char *what;
        std::function<std::string(const std::string &)> bytes;  // from the challenge
        bool proved;  // the server proves itself, then closes
        bool posted;  // the refusal is said in the console
    } cases[] = {
        {"the request instead of a proof", [&](const std::string &) { return request; }, false,
         true},
        {"the token itself instead of a proof",
         [&](const std::string &) { return "kivtoken " + token + "\r\n"; }, false, true},
        {"a proof made with another token",
         [&](const std::string &c) { return proof(wrong, c) + request; }, false, true},
        {"a proof for another challenge",
         [&](const std::string &) { return proof(token, std::string(32, '0')) + request; }, false,
         true},
        {"an endless proof line",
         [&](const std::string &) { return "kivproof " + std::string(300, 'k'); }, false, false},
        {"an oversized line",
         [&](const std::string &c) {
             return proof(token, c) + "remote message " + std::string(70000, 'y');
         },
         true, false},
        {"oversized content",
         [&](const std::string &c) {
             // Only the announced length is large; no content follows the header. The refusal has
             // to come from the number itself.
             return proof(token, c) +
                    "remote content-length 999999999 message object_get \"a\"\r\n";
         },
         true, false},
        {"malformed", [&](const std::string &c) { return proof(token, c) + "hello there\r\n"; },
         true, false},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case, so a refusal printed for an earlier one cannot satisfy
        // this one.
        kivtest::ConsoleCapture console;
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0) << c.what;
        // Read on the main thread while nothing services its queue, so the server has to send the
        // challenge without the main thread's help.
        std::string challenge = raw_line(fd);
        ASSERT_EQ(challenge.rfind("kivchallenge ", 0), 0u) << c.what;
        // Thirteen is the length of "kivchallenge " with its space.
        challenge = challenge.substr(13);
        raw_send(fd, c.bytes(challenge));
        std::string answer;
        ASSERT_TRUE(serve_while([&] { answer = raw_receive(fd); })) << c.what;
        close(fd);
        // A client that failed its proof gets no bytes at all, not even the server's own proof. A
        // client that passed gets that proof and then no response to its bad request.
        EXPECT_EQ(answer, c.proved
                              ? "kivproof " + proof_of(token, "server", challenge, nonce) + "\r\n"
                              : "")
            << c.what;
        EXPECT_EQ(console.contains("kivserver: refused a connection that does not know the token"),
                  c.posted)
            << c.what;
        EXPECT_EQ(kivserver_connectionspending(), 0) << c.what;
    }
    // The server keeps serving, and CR bytes inside the header do not matter.
    int fd = raw_connect(port);
    ASSERT_TRUE(raw_handshake(fd, token));
    raw_send(fd, "\r\n\r\nremote mess\rage object_get \"s_kivserver_instance\"\r\n");
    std::string answer;
    ASSERT_TRUE(serve_while([&] {
        answer = raw_receive(fd, 1000);  // the server waits for us to close
    }));
    close(fd);
    // A proved peer may look up any bound name, the server's own instance too.
    EXPECT_EQ(answer, "remote message object_get_response 0 1\r\n");
}

TEST_F(Served, UnprovenConnectionsHaveADeadlineAndASmallShare)
{
    std::string address = start(true);
    // Silent connections wait with the listener and go at their deadline.
    std::vector<int> silent;
    for (int i = 0; i < 100; ++i) {
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    // Connections that began a proof and went quiet are served sixteen at a
    // time; a seventeenth makes the oldest go.
    std::vector<int> quiet;
    // These send the start of a proof line and never end it, which sets them apart from the silent
    // ones. The pause between them fixes their order of arrival, so quiet.front() is the oldest.
    for (int i = 0; i < 16; ++i) {
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0);
        raw_send(fd, "kivproof ");
        quiet.push_back(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Gives the server time to take up the sixteen before the next one arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int extra = raw_connect(port);
    ASSERT_GE(extra, 0);
    raw_send(extra, "kivproof ");
    EXPECT_TRUE(closed_by_peer(quiet.front(), 1000));
    // The newcomer must still be open: the place is made by dropping the oldest, not by turning
    // away the latest.
    EXPECT_FALSE(closed_by_peer(extra, 50));
    // A client is served all along.
    void *ro = nullptr;
    ASSERT_TRUE(serve_while([&] {
        ro = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remotetest_thing"),
                                     0, nullptr, 0, nullptr);
        if (ro)
            object_free(ro);
    }));
    EXPECT_NE(ro, nullptr);
    // The main thread only waits here and services nothing, so the deadline has to work without
    // its queue.
    for (int fd : silent)
        EXPECT_TRUE(closed_by_peer(fd, 3000));
    for (int fd : silent)
        close(fd);
    for (int fd : quiet)
        close(fd);
    close(extra);
}

TEST_F(Served, FlaggedRequestsWaitWhileTheMainThreadWaits)
{
    std::string address = start(true);
    void *ro = nullptr;
    ASSERT_TRUE(serve_while([&] {
        ro = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("remotetest_thing"),
                                     0, nullptr, 0, nullptr);
    }));
    ASSERT_NE(ro, nullptr);
    std::atomic<int> flagged_done{0}, plain_done{0};
    std::thread flagged([&] {
        atom rv;
        // The 1 after the result atom is the flag under test; the zero and null after it mean no
        // content.
        remote_object_method_typed_flags(ro, gensym("add"), 0, nullptr, &rv, 1, 0, nullptr);
        flagged_done = 1;
    });
    // Generous waits: a failed assertion here would leave the threads
    // joinable, and the whole run would abort rather than fail this test.
    ASSERT_TRUE(pump_until([] { return kivserver_connectionspending() == 1; }, 60000) ||
                kivserver_connectionspending() == 1);
    std::thread plain([&] {
        atom rv;
        remote_object_method_typed(ro, gensym("add"), 0, nullptr, &rv, 0, nullptr);
        plain_done = 1;
    });
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // This loop sleeps without servicing the queue, unlike pump_until, because sched_dequeue could
    // run the waiting requests and the count would never reach two.
    while (kivserver_connectionspending() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kivserver_connectionspending(), 2);
    // As from a main-thread wait: only the plain request runs.
    kivserver_serviceconnections(1);
    // Of the two, the plain request was served and the flagged one is still waiting. Joining the
    // plain thread next cannot hang, since its answer has been sent.
    EXPECT_EQ(kivserver_connectionspending(), 1);
    plain.join();
    EXPECT_EQ(plain_done, 1);
    EXPECT_EQ(flagged_done, 0);
    // The queue runs it once the wait is over.
    EXPECT_TRUE(pump_until([&] { return flagged_done.load() == 1; }));
    flagged.join();
    // The free is a request too, and the main thread serves requests, so it is sent from another
    // thread while this one pumps.
    ASSERT_TRUE(serve_while([&] { object_free(ro); }));
}

TEST_F(Served, CommandLineStartsTheServerOnDemand)
{
    kivserver_setcommandline("-x nothing here");
    // Without /sms on the command line, asking for the URL starts nothing, and the instance symbol
    // stays unbound.
    EXPECT_EQ(kivserver_getremoteurl(), nullptr);
    EXPECT_EQ(gensym("s_kivserver_instance")->thing, nullptr);

    int p = free_port();
    kivserver_setcommandline(("patch.kivpat /sms " + std::to_string(p) + " more").c_str());
    // Setting the command line only stores it; this call reads the port after /sms and starts the
    // server. With port p the answer names p + 1, and the words around the option are ignored.
    symbol *url = kivserver_getremoteurl();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(std::string(url->name), "kivremote://127.0.0.1:" + std::to_string(p + 1));
    EXPECT_NE(gensym("s_kivserver_instance")->thing, nullptr);
    sched_dequeue();
    EXPECT_EQ(raw_connect(p) >= 0, true) << "not listening on the port";
    EXPECT_EQ(kivserver_stopkivserver(), 0);
    EXPECT_EQ(kivserver_stopkivserver(), -1);

    // A port out of range is said, and nothing listens.
    {
        kivtest::ConsoleCapture console;
        // Twenty nines do not fit a signed 64-bit number; the value is held at its maximum,
        // 9223372036854775807, which is what the message shows.
        kivserver_setcommandline("/sms 99999999999999999999");
        EXPECT_EQ(kivserver_getremoteurl(), nullptr);
        EXPECT_TRUE(console.contains(
            "kivserver: cannot listen on port 9223372036854775807; no peer can reach "
            "this process"));
        // The stop succeeds although nothing listened, so the server had been created and must
        // still be taken down.
        EXPECT_EQ(kivserver_stopkivserver(), 0);
    }

    // A word that is not a number selects the local socket.
    kivserver_setcommandline("/sms foo");
    url = kivserver_getremoteurl();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(std::string(url->name), "kft64_701");
    sched_dequeue();
    struct stat st;
    EXPECT_EQ(stat((folder + "/kft64_701_LS").c_str(), &st), 0);
    // The command line is kept for the whole process; left in place, a later request for the URL
    // could start a server again.
    kivserver_setcommandline(nullptr);
}

// ---- Two processes ----

// The child's half: a whole client round against the parent's server. Runs
// only when the parent starts this binary with the address in the
// environment.
TEST(RemoteChild, Client)
{
    // The variable is both the switch and the address. In an ordinary run it is unset and this
    // test is skipped.
    const char *address = getenv("KIV_REMOTE_CHILD_ADDRESS");
    if (!address)
        GTEST_SKIP() << "run by the two-process tests";
    std::string failure;
    client_round(address, &failure);
    EXPECT_EQ(failure, "");
}

// The parameter goes to start: true for TCP, false for the local socket.
struct TwoProcesses : Served, testing::WithParamInterface<bool> {
};

TEST_P(TwoProcesses, ChildProcessIsServed)
{
    std::string address = start(GetParam());
    int freed = things_freed();
    // Set before the fork so that the child inherits it, along with the runtime folder from
    // use_private_runtime, where it finds the token.
    setenv("KIV_REMOTE_CHILD_ADDRESS", address.c_str(), 1);
    pid_t pid = fork();
    // After fork the child has only the calling thread and none of the server's, so it goes
    // straight to execv. If that fails, _exit leaves without running the parent's exit handlers,
    // and 127 makes the status check fail.
    if (pid == 0) {
        char arg0[] = "kiv_tests", filter[] = "--gtest_filter=RemoteChild.Client";
        char *args[] = {arg0, filter, nullptr};
        execv("/proc/self/exe", args);
        _exit(127);
    }
    unsetenv("KIV_REMOTE_CHILD_ADDRESS");
    ASSERT_GT(pid, 0);
    int status = 0;
    // WNOHANG keeps the main thread free to serve between looks. A blocking wait here would leave
    // the child without answers, and neither process would get any further.
    bool ended = pump_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000);
    if (!ended) {
        // The child is killed and also reaped, so a timeout leaves no process behind for later
        // tests.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Needed besides the exit status: a child that skipped its test would also exit with 0, but
    // only a real round creates and frees an object in this process.
    EXPECT_EQ(things_freed(), freed + 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, TwoProcesses, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &i) {
                             // Gives the two runs readable names ending in Tcp and LocalSocket
                             // instead of 0 and 1.
                             return i.param ? std::string("Tcp") : std::string("LocalSocket");
                         });

}  // namespace
