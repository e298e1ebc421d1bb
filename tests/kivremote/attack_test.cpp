// The remote-object server under attack, each attack made as the attacker
// would: real sockets, a second process or thread, a second user where the
// tests run as root, and the real program for what only a whole process shows
// (SIGPIPE, SIGTERM, the socket file). No peer may kill, hang or lock out the
// process, reach names it was not given, stretch a request without end, or
// learn the token.

#include "kivremote/remote_support.h"

#include "support/console_capture.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <pwd.h>
#include <sys/wait.h>

using namespace remotetest;

namespace {

// Ends the test program with a message when a test overruns, so that a hang
// fails in bounded time instead of waiting for the runner.
struct Watchdog {
    std::atomic<bool> done{false};
    std::thread thread;
    explicit Watchdog(int seconds)
        : thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!done) {
                  fprintf(stderr, "the test hung for %d s\n", seconds);
                  _exit(3);
              }
          })
    {}
    ~Watchdog()
    {
        done = true;
        thread.join();
    }
};

// Closes with a reset, as a peer that vanishes does.
void close_hard(int fd)
{
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

struct Attacked : testing::Test {
    std::string folder;
    int port = 0;
    std::string address, token;
    void SetUp() override
    {
        folder = use_private_runtime();
        kivremote_init();
        thing_class();
    }
    void TearDown() override { kivserver_stopkivserver(); }
    void start()
    {
        port = free_port();
        atom a;
        atom_setlong(&a, port);
        ASSERT_EQ(kivserver_startkivserver(1, &a), 0);
        sched_dequeue();  // listening starts from the queue
        address = "127.0.0.1:" + std::to_string(port);
        token = read_file(folder + "/tcp-" + std::to_string(port) + ".token");
        ASSERT_EQ(token.size(), 64u);
    }
    // A raw connection that has proved it knows the token.
    int proved_connection()
    {
        int fd = raw_connect(port);
        if (fd >= 0 && !raw_handshake(fd, token)) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // How many of count create-and-free rounds a client on another thread
    // completes while the main thread serves.
    int client_rounds(int count)
    {
        int served = 0;
        serve_while([&] {
            for (int i = 0; i < count; ++i) {
                void *ro =
                    remote_object_new_typed(address.c_str(), gensym("nobox"),
                                            gensym("remotetest_thing"), 0, nullptr, 0, nullptr);
                if (ro) {
                    ++served;
                    object_free(ro);
                }
            }
        });
        return served;
    }
};

TEST_F(Attacked, PeerThatVanishesAfterItsRequestDoesNotKillTheProcess)
{
    Watchdog dog(20);
    start();
    // SIGPIPE as a process that does not ignore it has it.
    struct sigaction plain {
    }, old{};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &plain, &old);
    for (int i = 0; i < 20; ++i) {
        int fd = proved_connection();
        ASSERT_GE(fd, 0);
        raw_send(fd, "remote message object_new_typed \"nobox\" \"remotetest_thing\"\r\n");
        close_hard(fd);
        ASSERT_TRUE(pump_until([] { return kivserver_connectionspending() == 0; }, 5000));
        for (int j = 0; j < 5; ++j)
            sched_dequeue();
    }
    EXPECT_EQ(client_rounds(3), 3);
    sigaction(SIGPIPE, &old, nullptr);
}

// A peer that proved the token is this user's own process: it may make
// objects of any class and look up any bound name, "kiv" among them.
TEST_F(Attacked, AProvedPeerMakesAnyClassAndLooksUpAnyBoundName)
{
    Watchdog dog(20);
    start();
    object *receiver =
        (object *)object_new_typed(gensym("nobox"), gensym("remotetest_thing"), 0, nullptr);
    symbol *kiv = gensym("kiv");
    bool bound_kiv = !kiv->thing;
    if (bound_kiv)
        kiv->thing = receiver;
    void *found_kiv = nullptr, *made = nullptr;
    ASSERT_TRUE(serve_while([&] {
        found_kiv = remote_object_get(address.c_str(), kiv, 0, nullptr);
        made = remote_object_new_typed(address.c_str(), gensym("nobox"), gensym("jpatcher"), 0,
                                       nullptr, 0, nullptr);
    }));
    EXPECT_NE(found_kiv, nullptr);
    EXPECT_NE(made, nullptr);
    ASSERT_TRUE(serve_while([&] {
        for (void *ro : {found_kiv, made})
            if (ro)
                object_free(ro);
    }));
    if (bound_kiv)
        kiv->thing = nullptr;
    object_free(receiver);
}

TEST_F(Attacked, StoppingTheServerFromInsideARequestEndsAfterTheReply)
{
    Watchdog dog(20);
    start();
    long err = -2;
    atom rv;
    rv.type = ATOM_NONE;
    ASSERT_TRUE(serve_while([&] {
        void *ro = remote_object_new_typed(address.c_str(), gensym("nobox"),
                                           gensym("remotetest_thing"), 0, nullptr, 0, nullptr);
        ASSERT_NE(ro, nullptr);
        err = remote_object_method_typed(ro, gensym("stopserver"), 0, nullptr, &rv, 0, nullptr);
        object_free(ro);  // finds no server any more and fails quietly
    }));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(atom_gettype(&rv), ATOM_LONG);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(gensym("s_kivserver_instance")->thing, nullptr);
    EXPECT_EQ(raw_connect(port), -1);
}

// A flood of silent connections, re-opened as fast as the server drops
// them (what the server says is read and ignored), from a child process
// running as the given user (0: ours).
pid_t flood(int port, uid_t uid, int connections, int seconds)
{
    std::vector<pollfd> fds;
    fds.reserve((size_t)connections);  // the child allocates nothing
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (uid && (setgid(uid) != 0 || setuid(uid) != 0))
        _exit(2);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        while ((int)fds.size() < connections) {
            int fd = raw_connect(port);
            if (fd < 0)
                break;
            fds.push_back(pollfd{fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 5) <= 0)
            continue;
        for (size_t i = 0; i < fds.size();) {
            char buffer[256];
            if (fds[i].revents && recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                close(fds[i].fd);
                fds[i] = fds.back();
                fds.pop_back();
            } else {
                ++i;
            }
        }
    }
    _exit(0);
}

void stop_flood(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST_F(Attacked, SilentConnectionsCannotLockOutTheClient)
{
    Watchdog dog(20);
    start();
    pid_t pid = flood(port, 0, 200, 20);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto began = std::chrono::steady_clock::now();
    int served = client_rounds(20);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the flood ended before the client did";
    stop_flood(pid);
    EXPECT_EQ(served, 20);
    EXPECT_LT(took, 10.0);
}

// The user the other-user attacks run as, made when missing.
uid_t other_user()
{
    const char *name = "kivtestpeer";
    if (passwd *pw = getpwnam(name))
        return pw->pw_uid;
    std::string command =
        std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + name +
        " >/dev/null 2>&1";
    if (system(command.c_str()) != 0)
        return 0;
    passwd *pw = getpwnam(name);
    return pw ? pw->pw_uid : 0;
}

TEST_F(Attacked, AnotherUsersConnectionsAreRefusedBeforeTheyTakeASlot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a second user (useradd, setuid); run the suite as root "
                        "to cover it";
    uid_t uid = other_user();
    if (!uid)
        GTEST_SKIP() << "useradd could not make the second user kivtestpeer";
    Watchdog dog(20);
    start();
    kivtest::ConsoleCapture console;
    pid_t pid = flood(port, uid, 200, 20);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int served = client_rounds(20);
    // Even a single connection of the other user's is closed at once.
    pid_t probe = fork();
    if (probe == 0) {
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(2);
        int fd = raw_connect(port);
        _exit(fd >= 0 && closed_by_peer(fd, 1000) ? 0 : 1);
    }
    int status = -1;
    waitpid(probe, &status, 0);
    stop_flood(pid);
    EXPECT_EQ(served, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other user's connection stayed open";
    pump_until(
        [&] { return console.contains("tcpconnection: refused a connection from another user"); },
        2000);
    EXPECT_TRUE(console.contains("tcpconnection: refused a connection from another user"));
}

TEST_F(Attacked, StopAndStartWhileConnectionsArriveNeverUseAFreedServer)
{
    Watchdog dog(20);
    start();
    std::atomic<bool> stop{false};
    std::vector<std::thread> knockers;
    for (int i = 0; i < 4; ++i)
        knockers.emplace_back([&] {
            while (!stop) {
                int fd = raw_connect(port);
                if (fd >= 0)
                    close(fd);
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    atom a;
    atom_setlong(&a, port);
    for (int cycle = 0; cycle < 150; ++cycle) {
        ASSERT_EQ(kivserver_stopkivserver(), 0);
        ASSERT_EQ(kivserver_startkivserver(1, &a), 0);
        sched_dequeue();
    }
    stop = true;
    for (std::thread &t : knockers)
        t.join();
    EXPECT_EQ(client_rounds(1), 1);
}

TEST_F(Attacked, NoTokenIsWrittenWhenListeningFailsAndASquatterLearnsNothing)
{
    Watchdog dog(20);
    // Someone else holds the port before the server starts.
    mkdir(folder.c_str(), 0700);
    int squatted = free_port();
    ScriptedPeer squatter;
    squatter.prove = false;
    squatter.answer = [](const std::string &) {
        return std::string("remote message object_get_response 0 1\r\n");
    };
    squatter.start(squatted, folder);
    std::string token_path = folder + "/tcp-" + std::to_string(squatted) + ".token";
    unlink(token_path.c_str());
    {
        kivtest::ConsoleCapture console;
        atom a;
        atom_setlong(&a, squatted);
        ASSERT_EQ(kivserver_startkivserver(1, &a), 0);
        sched_dequeue();
        EXPECT_TRUE(console.contains("kivserver: cannot listen on port " +
                                     std::to_string(squatted) +
                                     "; no peer can reach this process"));
    }
    struct stat st;
    EXPECT_NE(stat(token_path.c_str(), &st), 0)
        << "a token was written for a port the server does not hold";
    std::string there = "127.0.0.1:" + std::to_string(squatted);
    EXPECT_EQ(remote_object_get(there.c_str(), gensym("anything"), 0, nullptr), nullptr);
    // A connection the client made is recorded on the squatter's thread once
    // it closes; a moment later it would be there whatever the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(squatter.seen().empty()) << "the client talked without a token";
    kivserver_stopkivserver();

    // A token file that a squatter did not write (a server that was there
    // before): the client proves itself without giving the token away, and
    // sends nothing once the squatter cannot prove itself.
    token = std::string(64, 'c');  // what the scripted peer writes
    {
        std::ofstream f(token_path);
        f << token;
    }
    chmod(token_path.c_str(), 0600);
    EXPECT_EQ(remote_object_get(there.c_str(), gensym("anything"), 0, nullptr), nullptr);
    // The squatter records the connection on its own thread, after the
    // client has closed it.
    EXPECT_TRUE(pump_until([&] { return !squatter.everything_heard().empty(); }, 5000))
        << "the client did not try to prove itself";
    std::string heard = squatter.everything_heard();
    EXPECT_EQ(heard.find(token), std::string::npos);
    EXPECT_EQ(heard.find("object_get"), std::string::npos);
}

TEST_F(Attacked, DrippingBytesDoesNotStretchAnExchange)
{
    Watchdog dog(20);
    start();
    // Before the proof: two seconds in all.
    int early = raw_connect(port);
    ASSERT_GE(early, 0);
    ASSERT_EQ(raw_line(early).rfind("kivchallenge ", 0), 0u);
    // After it: ten seconds in all for the request, however slowly it comes.
    int late = proved_connection();
    ASSERT_GE(late, 0);
    auto began = std::chrono::steady_clock::now();
    const std::string drip = "remote message object_get \"some name\"";
    bool early_closed = false, late_closed = false;
    double early_at = 0, late_at = 0;
    for (size_t i = 0; !(early_closed && late_closed) && i < 2 * drip.size(); ++i) {
        for (auto [fd, closed, at] :
             {std::tie(early, early_closed, early_at), std::tie(late, late_closed, late_at)}) {
            if (closed)
                continue;
            send(fd, &drip[i % drip.size()], 1, MSG_NOSIGNAL);
            if (closed_by_peer(fd, 250)) {
                closed = true;
                at =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            }
        }
    }
    close(early);
    close(late);
    EXPECT_TRUE(early_closed);
    EXPECT_TRUE(late_closed);
    EXPECT_LT(early_at, 3.5);
    EXPECT_GT(late_at, 8.0);
    EXPECT_LT(late_at, 12.0);
}

TEST_F(Attacked, ReplySelectorsOfAnyLengthAreWrittenWhole)
{
    Watchdog dog(20);
    start();
    std::string selector(2047, 'z');
    int fd = proved_connection();
    ASSERT_GE(fd, 0);
    raw_send(fd, "remote message " + selector + "\r\n");
    std::string answer;
    ASSERT_TRUE(serve_while([&] { answer = raw_receive(fd, 1000); }));
    close(fd);
    EXPECT_EQ(answer, "remote message " + selector + "_response -1\r\n");
}

// ---- The program itself ----

struct Program {
    pid_t pid = -1;
    std::string log;
    // Starts the program headless with the arguments, its console in a file.
    void start(const std::string &args)
    {
        const char *tmp = getenv("TMPDIR");
        log = std::string(tmp ? tmp : "/tmp") + "/program.log";
        pid = fork();
        if (pid == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::string command = std::string("exec '") + KIV_PROGRAM_PATH + "' --headless " +
                                  args + " >'" + log + "' 2>&1";
            execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
            _exit(127);
        }
    }
    bool alive() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // Sends SIGTERM; the exit status, or -1 when it did not end in time.
    int terminate(int ms = 15000)
    {
        kill(pid, SIGTERM);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    ~Program()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool wait_for_file(const std::string &path, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    struct stat st;
    while (stat(path.c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(RemoteProgram, PeersCannotKillOrHangTheProgram)
{
    std::string folder = use_private_runtime();
    int port = free_port();
    Program program;
    program.start("/sms " + std::to_string(port));
    std::string token_path = folder + "/tcp-" + std::to_string(port) + ".token";
    ASSERT_TRUE(wait_for_file(token_path, 15000)) << read_file(program.log);
    std::string token = read_file(token_path);
    ASSERT_EQ(token.size(), 64u);
    // The program ignores SIGPIPE.
    std::string status = read_file("/proc/" + std::to_string(program.pid) + "/status");
    size_t at = status.find("SigIgn:\t");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(std::stoull(status.substr(at + 8, 16), nullptr, 16) & (1ull << (SIGPIPE - 1)));
    // Peers that vanish right after their requests.
    for (int i = 0; i < 20; ++i) {
        int fd = raw_connect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(raw_handshake(fd, token));
        raw_send(fd, "remote message object_get \"kiv\"\r\n");
        close_hard(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(program.alive()) << read_file(program.log);
    // A proved peer reaches the "kiv" receiver, and the program still serves.
    kivremote_init();
    std::string address = "127.0.0.1:" + std::to_string(port);
    void *kiv = remote_object_get(address.c_str(), gensym("kiv"), 0, nullptr);
    EXPECT_NE(kiv, nullptr);
    if (kiv)
        object_free(kiv);
    int fd = raw_connect(port);
    ASSERT_TRUE(raw_handshake(fd, token));
    raw_send(fd, "remote message object_get \"kiv\"\r\n");
    EXPECT_EQ(raw_line(fd, 10000).rfind("remote message object_get_response 0 ", 0), 0u);
    close(fd);
    // And SIGTERM still ends it cleanly.
    int exit_status = program.terminate();
    ASSERT_NE(exit_status, -1) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << read_file(program.log);
}

TEST(RemoteProgram, SigtermRemovesTheLocalSocketAndTheToken)
{
    std::string folder = use_private_runtime();
    Program program;
    program.start("/sms foo");
    std::string socket_path = folder + "/kft64_701_LS";
    ASSERT_TRUE(wait_for_file(socket_path + ".token", 15000)) << read_file(program.log);
    struct stat st;
    ASSERT_EQ(stat(socket_path.c_str(), &st), 0);
    int exit_status = program.terminate();
    ASSERT_NE(exit_status, -1) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << read_file(program.log);
    EXPECT_NE(stat(socket_path.c_str(), &st), 0) << "the socket file outlived the program";
    EXPECT_NE(stat((socket_path + ".token").c_str(), &st), 0) << "the token outlived the program";
}

}  // namespace
