// Real pages on the web engine (under Xvfb): hostile pages served from
// 127.0.0.1 try to read and write a named dictionary, open a dialog and
// message "kiv", and each attempt is refused with a console line while the
// page can still send out of its box; a trusted page reads the dictionary it
// is allowed to read, its "kivmessage:" link leaves the outlet, it cannot
// read other files, a frame inside it leaves its address alone, and back and
// forward follow its history. The page's pixels arrive and later only what
// changed is copied again, at any size; clicks, keys and the wheel reach the
// page.

#include "jpatcherlib/display_support.h"
#include "jpatcherlib/web/page_support.h"
#include "jpatcherlib/web/web_support.h"
#include "jpatcherlib/web/webpage.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"

#include "kiv/dictionary.h"
#include "kiv/dictobj.h"
#include "kiv/fileops.h"
#include "kiv/path.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves one page to every request on 127.0.0.1 until it goes away.
class PageServer
{
public:
    // When the constructor returns, the port is known and the socket is listening, so origin() can
    // be used at once. A connection that arrives before the worker reaches accept() waits in the
    // backlog.
    explicit PageServer(std::string body) : html(std::move(body))
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays zero, which lets the system pick a free port, so servers in parallel test
        // runs do not collide. The port picked is read back with getsockname() below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, (sockaddr *)&a, sizeof a);
        socklen_t n = sizeof a;
        getsockname(listener, (sockaddr *)&a, &n);
        port = ntohs(a.sin_port);
        listen(listener, 8);
        worker = std::thread([this] { serve(); });
    }
    // The worker is joined before the members go, because serve() uses html, listener and stopping
    // until it returns. A std::thread destroyed while still joinable would end the process.
    ~PageServer()
    {
        stopping = true;
        // Wakes a worker blocked in accept(), which then fails and lets serve() return. On Linux
        // close() alone does not wake it, and join() would wait for ever.
        shutdown(listener, SHUT_RDWR);
        close(listener);
        worker.join();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }

private:
    // Handles one connection at a time and looks at neither the method nor the path, so
    // "/hostile.html" and whatever else the engine asks for get the same page.
    void serve()
    {
        while (!stopping) {
            const int c = accept(listener, nullptr, nullptr);
            if (c < 0)
                return;
            // Read the request head, however it arrives.
            std::string request;
            char buffer[1024];
            // The blank line that ends a request head may come in a later read, so the pieces are
            // joined before searching. An early end of the stream leaves the loop too, and the
            // reply is still tried.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = read(c, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, (size_t)got);
            }
            // Content-Length counts the bytes of the body without the head, and "Connection:
            // close" announces the close() that follows the reply.
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n" + html;
            // write() may take just part of the reply, so the loop goes on from the bytes already
            // sent. When the browser has hung up, the rest is dropped.
            for (size_t done = 0; done < reply.size();) {
                const ssize_t put = write(c, reply.data() + done, reply.size() - done);
                if (put <= 0)
                    break;
                done += (size_t)put;
            }
            close(c);
        }
    }

    std::string html;
    int listener = -1;
    int port = 0;
    // Atomic because the destructor sets it on the test's thread while the worker reads it.
    std::atomic<bool> stopping{false};
    std::thread worker;
};

TEST(WebPage, WithoutADisplayThereAreNoPagesAndTheConsoleSaysSo)
{
    // The test removes environment variables and needs an engine that has not started yet. A
    // process of its own keeps both from touching the other tests.
    kivtest::in_fresh_process([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        kivtest::ConsoleCapture console;
        webtest::Wired box;
        EXPECT_EQ(WebPage::create(box.recorder(), box.out(), 320, 240), nullptr);
        EXPECT_EQ(WebPage::create(box.recorder(), box.out(), 320, 240), nullptr);
        WebPage::pump(10);
        // Two failed create() calls and a pump() must leave exactly one line, so the notice is
        // given once and not for each box.
        EXPECT_EQ(console.texts(),
                  std::vector<std::string>{"jweb: no display: web pages cannot be shown"});
    });
}

TEST(WebPage, HostilePagesAreRefusedWithAConsoleLine)
{
    if (!kivtest::with_display())
        return;
    ASSERT_TRUE(WebPage::engineAvailable());
    webtest::NamedDictionary secret("webpage_secret");
    // The script tries the four forbidden things and one allowed outlet call. The change of
    // location stands last, so that leaving the page cannot cut off the calls before it.
    PageServer server(
        "<html><body><script>"
        "kiv.getDict('webpage_secret', function (d) { kiv.outlet('got', JSON.stringify(d)); });"
        "kiv.setDict('webpage_secret', { tempo: 1 });"
        "kiv.openFileDialog(function (t) { kiv.outlet('dialog', t); });"
        "kiv.outlet('done');"
        "location.href = 'kiv:showdoc/x';"
        "</script></body></html>");
    webtest::Wired box;
    kivtest::ConsoleCapture console;
    auto page = WebPage::create(box.recorder(), box.out(), 320, 240);
    ASSERT_NE(page, nullptr);
    // setAllowed() is not called here, so the page runs with what a page from a web address gets
    // by default.
    page->load(server.origin() + "/hostile.html");
    const std::string from = "for " + server.origin() + ": not a trusted page";
    const std::vector<std::string> refusals = {
        "refused to read the dictionary 'webpage_secret' " + from,
        "refused to write the dictionary 'webpage_secret' " + from,
        "refused to open a file dialog " + from,
        "refused a \"kiv:\" message from " + server.origin() + ": not a trusted page",
    };
    // The messages and console lines come while events are pumped, in no promised order, so the
    // wait asks for all of them together. The dialog callback still runs, with an empty result.
    EXPECT_TRUE(webtest::pump_until([&] {
        const auto lines = console.texts();
        return std::all_of(refusals.begin(), refusals.end(),
                           [&](const std::string &r) { return webtest::has(lines, r); }) &&
               webtest::has(box.messages, "v8_outlet 'dialog' '[  ]'") &&
               webtest::has(box.messages, "v8_outlet 'done'");
    })) << ::testing::PrintToString(console.texts())
        << ::testing::PrintToString(box.messages);
    // A refused read still calls the page back, with an empty object, so a script waiting for its
    // answer is not left hanging and learns nothing of the content.
    EXPECT_TRUE(webtest::has(box.messages, "v8_outlet 'got' '{}'"));
    // Three outcomes can be told apart: 120 is the untouched value, 1 would mean the page's write
    // went through, and 0 that the entry was gone.
    int64_t tempo = 0;
    dictionary_getlong(secret.d, gensym("tempo"), &tempo);
    EXPECT_EQ(tempo, 120);
}

TEST(WebPage, ATrustedPageReadsItsDictionaryAndFollowsItsHistory)
{
    if (!kivtest::with_display())
        return;
    ASSERT_TRUE(WebPage::engineAvailable());
    webtest::NamedDictionary song("webpage_song");
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string dir = folder;
    const std::string first = dir + "/first.html";
    const std::string second = dir + "/second.html";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    // Both files must be complete before load(), since the first page's frame loads the second.
    std::ofstream(first)
        << "<html><head><title>First</title></head><body>"
           "<a id='play' href='kivmessage:play/1'>play</a>"
           "<iframe src='second.html' onload=\"kiv.outlet('framed')\"></iframe><script>"
           "kiv.getDict('webpage_song', function (d, extra) { kiv.outlet('tempo', d.tempo, extra); "
           "}, 7);"
           "fetch('file:///etc/hostname').then(function () { kiv.outlet('read'); },"
           " function () { kiv.outlet('blocked'); });"
           "document.getElementById('play').click();"
           "</script></body></html>";
    std::ofstream(second) << "<html><head><title>Second</title></head><body>two</body></html>";

    webtest::Wired box;
    kivtest::ConsoleCapture console;
    auto page = WebPage::create(box.recorder(), box.out(), 320, 240);
    ASSERT_NE(page, nullptr);
    // Set before load(), because the page asks for the dictionary while it is still loading. The 7
    // given to getDict comes back as the callback's second argument, hence "120 7" below.
    page->setAllowed({}, {"webpage_song"});
    std::vector<std::string> addresses;
    page->onAddress = [&](const std::string &a) { addresses.push_back(a); };
    page->load("file://" + first);
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(box.messages, "v8_outlet 'tempo' 120 7") &&
               webtest::has(box.messages, "kivmessage 'play' 1") &&
               webtest::has(box.messages, "v8_outlet 'blocked'") &&
               webtest::has(box.messages, "v8_outlet 'framed'");
    })) << ::testing::PrintToString(box.messages)
        << ::testing::PrintToString(console.texts());
    // Meaningful only after the wait has seen 'blocked': a promise settles once, so by then the
    // handler that sends 'read' can no longer run.
    EXPECT_FALSE(webtest::has(box.messages, "v8_outlet 'read'"));
    // The frame inside the page loaded its own address: the page's stays.
    EXPECT_FALSE(addresses.empty());
    // second.html in the frame must not be reported as the page's address. Reports that repeat the
    // first address are accepted, since their number is not fixed.
    for (const std::string &a : addresses)
        EXPECT_EQ(a, "file://" + first);
    EXPECT_EQ(page->address(), "file://" + first);
    EXPECT_EQ(page->title(), "First");
    // Whatever this page did within its rights must be silent: neither the permitted dictionary
    // nor its own link may leave a refusal line, and the blocked fetch leaves none either.
    EXPECT_TRUE(console.texts().empty()) << ::testing::PrintToString(console.texts());

    page->load("file://" + second);
    // The title shows that a navigation has arrived. Each step is waited for before the next,
    // because back() needs the second page in the history and forward() needs the return to the
    // first.
    EXPECT_TRUE(webtest::pump_until([&] { return page->title() == "Second"; }));
    page->back();
    EXPECT_TRUE(webtest::pump_until([&] { return page->title() == "First"; }));
    page->forward();
    EXPECT_TRUE(webtest::pump_until([&] { return page->title() == "Second"; }));
    EXPECT_GT(page->dirtyRectangles(), 0);
}

// A page file in the temporary folder, by its address.
std::string page_file(const char *name, const std::string &html)
{
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string path = std::string(folder) + "/" + name;
    // The temporary stream closes here, so the file is complete before its address is handed out.
    // A file of the same name from an earlier run is overwritten.
    std::ofstream(path) << html;
    return "file://" + path;
}

// The pixel at x, y of the page as 0xRRGGBB, or -1 without pixels.
long pixel(WebPage &page, int x, int y)
{
    int w = 0, h = 0, stride = 0;
    const unsigned char *p = page.pixels(w, h, stride);
    // Only the upper bounds are checked, so callers must pass x and y of zero or more. The -1
    // equals no colour, which lets a wait poll before the first paint.
    if (!p || x >= w || y >= h)
        return -1;
    uint32_t v;
    // Rows are stride bytes apart and pixels four: with a stride of 1280, the pixel at 110, 110
    // starts at byte 140800 + 440 = 141240. memcpy avoids reading a uint32_t through a char
    // pointer.
    std::memcpy(&v, p + (size_t)y * stride + (size_t)x * 4, 4);
    // The mask drops the top byte, so an opaque red read as 0xffff0000 compares equal to 0xff0000.
    return (long)(v & 0xffffff);
}

TEST(WebPage, ItsPixelsArriveAndThenOnlyWhatChangedIsCopied)
{
    if (!kivtest::with_display())
        return;
    ASSERT_TRUE(WebPage::engineAvailable());
    const std::string address = page_file(
        "pixels.html", "<html><body style='margin:0;background:#ff0000'>"
                       "<div id='d' style='position:absolute;left:100px;top:100px;width:20px;"
                       "height:20px;background:#0000ff'></div></body></html>");
    webtest::Wired box;
    auto page = WebPage::create(box.recorder(), box.out(), 320, 240);
    ASSERT_NE(page, nullptr);
    long paints = 0;
    page->onPaint = [&] { ++paints; };
    page->load(address);
    // The blue square covers 100 to 119 both ways, so 110, 110 lies inside it and 5, 5 on the red
    // body. Waiting for both colours passes over a blank or half-drawn first frame.
    EXPECT_TRUE(webtest::pump_until([&] {
        return pixel(*page, 5, 5) == 0xff0000 && pixel(*page, 110, 110) == 0x0000ff;
    })) << std::hex
        << pixel(*page, 5, 5) << " " << pixel(*page, 110, 110);
    EXPECT_GT(paints, 0);
    int w = 0, h = 0, stride = 0;
    page->pixels(w, h, stride);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);

    // A small square changes colour: a rectangle or two of the page is
    // copied, not the page, and the rest stays as it was.
    const long before = page->dirtyRectangles();
    page->evaluate("document.getElementById('d').style.background = '#00ff00';");
    EXPECT_TRUE(webtest::pump_until([&] { return pixel(*page, 110, 110) == 0x00ff00; }));
    // A difference is taken because the counter keeps growing from the first load on. At least 1
    // proves that the change was copied, and at most 2 that it did not come as many small pieces.
    const long copied = page->dirtyRectangles() - before;
    EXPECT_GE(copied, 1);
    EXPECT_LE(copied, 2);
    // One point on each side of the square: a partial copy must not disturb pixels outside its
    // rectangle.
    EXPECT_EQ(pixel(*page, 5, 5), 0xff0000);
    EXPECT_EQ(pixel(*page, 300, 200), 0xff0000);

    // Nothing changes: later copies copy nothing.
    const long still = page->dirtyRectangles();
    // Events keep being handled for a while, so a copy made without any change would have time to
    // show up in the counter.
    WebPage::pump(1200);
    EXPECT_EQ(page->dirtyRectangles(), still);

    // A new size is copied whole; at a size of part tiles what changes
    // later still arrives, up to the right and bottom edges.
    page->resize(200, 100);
    // pixels() refills w, h and stride on each try, so the wait ends when the buffer itself has
    // the new size and not merely when resize() was called.
    EXPECT_TRUE(webtest::pump_until([&] {
        page->pixels(w, h, stride);
        return w == 200 && h == 100;
    }));
    // Read without another wait: the new buffer must be filled by the time its size is visible.
    // The point lies off the square, which starts at 100 and so falls below the new height.
    EXPECT_EQ(pixel(*page, 150, 50), 0xff0000);
    page->evaluate("document.body.style.background = '#ffff00';");
    // 199, 99 is the last pixel of a 200 by 100 page. It would stay red if a part tile at the
    // right or bottom edge were skipped.
    EXPECT_TRUE(webtest::pump_until([&] {
        return pixel(*page, 5, 5) == 0xffff00 && pixel(*page, 199, 99) == 0xffff00;
    })) << std::hex
        << pixel(*page, 5, 5) << " " << pixel(*page, 199, 99);

    // A page made at that size paints its colour too.
    auto small = WebPage::create(box.recorder(), box.out(), 200, 100);
    ASSERT_NE(small, nullptr);
    // The script changed the first page's document and not the file, so this page starts out red
    // again.
    small->load(address);
    EXPECT_TRUE(webtest::pump_until([&] {
        return pixel(*small, 5, 5) == 0xff0000 && pixel(*small, 199, 99) == 0xff0000;
    })) << std::hex
        << pixel(*small, 5, 5) << " " << pixel(*small, 199, 99);
}

TEST(WebPage, ClicksKeysAndTheWheelReachThePage)
{
    if (!kivtest::with_display())
        return;
    ASSERT_TRUE(WebPage::engineAvailable());
    // Fixed positions make the coordinates below certain: 50, 50 falls in the field and 20, 10 on
    // the link. The 3000 pixel body gives the wheel somewhere to scroll in a view 240 high.
    const std::string address = page_file(
        "input.html",
        "<html><body style='margin:0;height:3000px'>"
        "<a href='kivmessage:go/2' style='position:absolute;left:0;top:0;width:80px;"
        "height:20px;display:block'>go</a>"
        "<input id='f' style='position:absolute;left:10px;top:40px;width:150px;height:20px'>"
        "<script>var downs = 0;"
        "document.getElementById('f').addEventListener('focus', function () {"
        " kiv.outlet('focused'); });"
        "document.getElementById('f').addEventListener('input', function (e) {"
        " kiv.outlet('typed', e.target.value); });"
        "document.addEventListener('keyup', function (e) { kiv.outlet('up', e.key); });"
        "document.addEventListener('mousedown', function () { downs++; });"
        "document.addEventListener('mouseup', function () { kiv.outlet('downs', downs); });"
        "window.addEventListener('scroll', function () {"
        " if (window.scrollY > 0) kiv.outlet('scrolled'); });"
        "kiv.outlet('ready');</script></body></html>");
    webtest::Wired box;
    auto page = WebPage::create(box.recorder(), box.out(), 320, 240);
    ASSERT_NE(page, nullptr);
    page->load(address);
    // The script sends 'ready' after adding its listeners. Input sent earlier could be lost, so
    // the test stops here if the message does not come.
    ASSERT_TRUE(webtest::pump_until([&] {
        return webtest::has(box.messages, "v8_outlet 'ready'");
    })) << ::testing::PrintToString(box.messages);

    // A second press of the held left button is not a second press.
    const long left = 16;
    page->mouseMove(50, 50, 0);
    page->mouseDown(50, 50, left);
    page->mouseDown(50, 50, left);
    // The release carries 0, as the left button is no longer held. It makes the page report its
    // count of presses, which is checked further down.
    page->mouseUp(50, 50, 0);
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(box.messages, "v8_outlet 'focused'");
    })) << ::testing::PrintToString(box.messages);
    // Typing into the field, a mistake mended with backspace.
    struct Key {
        // The field goes through "a", "ab", "a" and "ac", so the final 'ac' shows that the
        // backspace deleted a character and was not typed as one.
        long code, character;
    } keys[] = {{'a', 'a'}, {'b', 'b'}, {8, 8}, {'c', 'c'}};
    for (const Key &k : keys) {
        page->key(true, k.code, 0, k.character);
        page->key(false, k.code, 0, k.character);
    }
    // Waits for the release of the last key as well, so no key event is still under way when the
    // mouse is used again.
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(box.messages, "v8_outlet 'typed' 'ac'") &&
               webtest::has(box.messages, "v8_outlet 'up' 'c'");
    })) << ::testing::PrintToString(box.messages);
    EXPECT_TRUE(webtest::has(box.messages, "v8_outlet 'downs' 1"))
        << ::testing::PrintToString(box.messages);

    // A click on the link is its message; the wheel scrolls the page.
    page->mouseMove(20, 10, 0);
    page->mouseDown(20, 10, left);
    page->mouseUp(20, 10, 0);
    // A negative step moves the view down. The page reports a scroll only when scrollY is above
    // zero, so a step in the wrong direction at the top would send nothing.
    page->mouseWheel(100, 100, 0, 0, -3.0);
    EXPECT_TRUE(webtest::pump_until([&] {
        return webtest::has(box.messages, "kivmessage 'go' 2") &&
               webtest::has(box.messages, "v8_outlet 'scrolled'");
    })) << ::testing::PrintToString(box.messages);
}

// Printing writes the page, backgrounds too, into a PDF file.
TEST(WebPage, PrintsIntoAFile)
{
    if (!kivtest::with_display())
        return;
    ASSERT_TRUE(WebPage::engineAvailable());
    const std::string address =
        page_file("printed.html", "<html><body style='background:#0000ff'>printed</body></html>");
    webtest::Wired box;
    auto page = WebPage::create(box.recorder(), box.out(), 320, 240);
    ASSERT_NE(page, nullptr);
    bool loaded = false;
    page->onFinished = [&] { loaded = true; };
    page->load(address);
    // Printing waits for the end of loading, since a print asked for earlier could catch a page
    // without its content.
    ASSERT_TRUE(webtest::pump_until([&] { return loaded; }));
    char folder[KIV_PATH_MAX] = "";
    path_tonativename(path_tempfolder(), "", folder, 0);
    const std::string pdf = std::string(folder) + "/printed.pdf";
    // A PDF left by an earlier run would satisfy the wait below at once, even if print() wrote
    // nothing.
    std::remove(pdf.c_str());
    page->print(pdf);
    std::string head;
    EXPECT_TRUE(webtest::pump_until([&] {
        // The file is opened afresh on each try, and one that does not exist yet reads as empty.
        // "%%EOF" closes a PDF, so a file still being written is not taken for finished.
        std::ifstream in(pdf, std::ios::binary);
        head.assign(std::istreambuf_iterator<char>(in), {});
        return head.size() > 1000 && head.find("%%EOF") != std::string::npos;
    })) << head.size();
    // rfind() from position 0 can match only at the very start, so this tests the prefix without
    // searching the whole file.
    EXPECT_EQ(head.rfind("%PDF", 0), 0u);
}

}  // namespace
