// The application object: the framework's application, which starts the
// kernel, opens what the command line names in windows and, at quit, shuts
// the kernel down; and the "kivapplication" kernel object through which the
// kernel reaches it (nested loops, quitting, the event interval). With
// --headless it runs the same message loop without opening any window, so
// the program works on a machine with no display; console lines then go to
// standard output. The request entry points may be called on any thread:
// they reach the handler only under g_handler_mutex, which shutdown takes
// before the handler goes, so no request ever meets a freed handler.

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "kiv/commonsyms.h"
#include "core/internal/files.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/inspector/inspectorcontroller.h"
#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/shell/KivConsoleWindow.h"
#include "jpatcherlib/shell/KivMenuModel.h"
#include "jpatcherlib/shell/MainThreadEventHandler.h"
#include "jpatcherlib/look/TrackingTooltipWindow.h"
#include "jpatcherlib/shell/QueuedEventPump.h"
#include "jpatcherlib/shell/WindowRefreshGate.h"
#include "jpatcherlib/shell/alertwindow.h"
#include "jpatcherlib/shell/filepanel.h"
#include "jpatcherlib/shell/jwind.h"
#include "jpatcherlib/view/canvas/ZoomableComponent.h"
#include "jpatcherlib/view/popups/toolbarpopup.h"
#include "system/toolkit_childprocess.h"
#include "system/toolkit_fonts.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/filedb.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/consolewindow.h"
#include "kiv/jed.h"
#include "kiv/jwind.h"
#include "kiv/jclue_window.h"
#include "kiv/kivapplication.h"
#include "kiv/kivlook.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/remote.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "kiv/patcherwindow.h"

namespace {

bool g_headless = false;

// A console row as "source: text"; a row without a source is its text alone.
void printToStdout(void *, object *, long, const char *source, const char *text)
{
    if (source && *source) {
        std::fputs(source, stdout);
        std::fputs(": ", stdout);
    }
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Reads one of our descriptors (never blocking) until it is empty: a pipe or
// a signal descriptor, whose reads take whole records. True when it held
// anything.
bool drainDescriptor(int fd)
{
    signalfd_siginfo record;
    bool any = false;
    while (read(fd, &record, sizeof record) > 0)
        any = true;
    return any;
}

// Stops the message loop. The toolkit's loop on Linux sleeps until one of
// its sources is ready, and a callback that runs a nested loop (an alert
// answered while quitting) shares the outer dispatch's list of ready
// callbacks: once the nested loop has emptied it, the outer dispatch reports
// nothing done and goes back to sleep with the stop already seen, so the
// program would wait for the next mouse move to end. A byte on a pipe of our
// own makes the loop wake once more and see the stop.
void stopMessageLoop()
{
    juce::JUCEApplicationBase::quit();
    static int wake[2] = {-1, -1};
    if (wake[0] < 0) {
        if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        juce::LinuxEventLoop::registerFdCallback(wake[0], [](int fd) { drainDescriptor(fd); });
    }
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wake[1], &byte, 1);
}

// SIGINT and SIGTERM end the program as a quit would. From the start of
// kiv_main the two signals are blocked, so every thread made later holds
// them too, and the kernel keeps one pending until the message loop reads it
// from a signal descriptor: no signal waits on a thread that cannot run a
// handler soon (under the thread checker a handler runs only at the thread's
// next checked call, and a thread asleep in a read makes none), and no thread
// of our own waits for them. While the main thread is busy, long work that
// checks for a quit finds the signal pending (quitrequest_pending) and ends
// early, so the loop gets to it. A thread that has them open (one made before
// this) gets the handler, which only raises the request and writes a byte
// that the loop reads too. The loop takes them once start-up is done; at
// shutdown it stops, and a signal then has nothing left to ask.
int g_signalPipe[2] = {-1, -1};
int g_signalFd = -1;

// The handler's store into the quit request must never take a lock.
static_assert(std::atomic<bool>::is_always_lock_free);

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void onQuitSignal(int)
{
    const int saved = errno;
    quitrequest_raise();
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// A program started from here gets the signals as any program does.
void unblockQuitSignalsInChild()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The loop found a quit signal (or the handler's byte) waiting. The request
// raised stops a paint under way, which would hold the quit back.
void onQuitSignalRead(int fd)
{
    if (!drainDescriptor(fd))
        return;
    quitrequest_raise();
    juce::MessageManager::callAsync(stopMessageLoop);
}

void holdQuitSignals()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const sigset_t set = quitSignals();
    g_signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    // Without a signal descriptor the signals stay open and reach the
    // handler alone.
    if (g_signalFd >= 0) {
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        pthread_atfork(nullptr, nullptr, unblockQuitSignalsInChild);
        quitrequest_holdsignals();
    }
}

// On the message thread once start-up is done: a signal that came before is
// read at the loop's first turn.
void takeQuitSignalsInLoop()
{
    for (int fd : {g_signalFd, g_signalPipe[0]})
        if (fd >= 0)
            juce::LinuxEventLoop::registerFdCallback(fd, onQuitSignalRead);
}

void stopTakingQuitSignals()
{
    for (int fd : {g_signalFd, g_signalPipe[0]})
        if (fd >= 0)
            juce::LinuxEventLoop::unregisterFdCallback(fd);
}

// ---- the "kivapplication" object -------------------------------------------

struct KivApplicationObject {
    object ob;
    long runDepth;
    MainThreadEventHandler *handler;  // owned
};

std::mutex g_handler_mutex;
KivApplicationObject *g_application = nullptr;  // written under g_handler_mutex
kivclass *g_application_class = nullptr;

template <typename Fn> void withHandler(Fn fn)
{
    std::lock_guard<std::mutex> guard(g_handler_mutex);
    if (g_application && g_application->handler)
        fn(*g_application->handler);
}

// A nested loop that runs until a "quit" brings the depth below its own.
long kivapplication_run(KivApplicationObject *x)
{
    long depth = ++x->runDepth;
    // A nested loop usually starts inside a queue element or a clock, that
    // is inside a service: the queues must go on being served meanwhile.
    bool wasServicing = x->handler ? x->handler->enterNestedLoop() : false;
    while (x->runDepth >= depth) {
        auto *mm = juce::MessageManager::getInstanceWithoutCreating();
        if (!mm || !mm->runDispatchLoopUntil(10))
            break;
    }
    if (x->handler)
        x->handler->leaveNestedLoop(wasServicing);
    return 0;
}

long kivapplication_quit(KivApplicationObject *x, long force)
{
    if (x->runDepth > 0)
        x->runDepth--;
    else if (force)
        juce::MessageManager::callAsync(stopMessageLoop);
    return 0;
}

long kivapplication_notify(KivApplicationObject *x, symbol *, symbol *msg, object *sender,
                           void *data)
{
    object *kiv = _sym_kiv->thing;
    if (msg != _sym_attr_modified || !kiv || sender != kiv || !data)
        return 0;
    symbol *name = (symbol *)object_method((object *)data, _sym_getname);
    if (name == _sym_eventinterval && x->handler)
        x->handler->setEventInterval((double)object_attr_getlong(kiv, _sym_eventinterval));
    return 0;
}

void *kivapplication_new(void)
{
    auto *x = (KivApplicationObject *)object_alloc(g_application_class);
    if (!x)
        return nullptr;
    x->runDepth = 0;
    x->handler = new MainThreadEventHandler();
    _sym_kivapplication->thing = (object *)x;
    return x;
}

void kivapplication_free_object(KivApplicationObject *x)
{
    {
        std::lock_guard<std::mutex> guard(g_handler_mutex);
        if (g_application == x)
            g_application = nullptr;
    }
    if (_sym_kivapplication->thing == (object *)x)
        _sym_kivapplication->thing = nullptr;
    delete x->handler;
    x->handler = nullptr;
}

void kivapplication_initclass()
{
    if (g_application_class)
        return;
    kivclass *c =
        class_new("kivapplication", as_method(kivapplication_new),
                  as_method(kivapplication_free_object), sizeof(KivApplicationObject), nullptr, 0);
    class_addmethod(c, as_method(kivapplication_run), "run", ATOM_CANT, 0);
    class_addmethod(c, as_method(kivapplication_quit), "quit", ATOM_CANT, 0);
    class_addmethod(c, as_method(kivapplication_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_application_class = c;
}

// ---- the framework's application ------------------------------------------

class KivApplication : public juce::JUCEApplication, private juce::FocusChangeListener
{
public:
    const juce::String getApplicationName() override { return "Kiv"; }
    const juce::String getApplicationVersion() override { return KIV_VERSION_TEXT; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String &) override
    {
        if (g_headless)
            console_setecho(printToStdout, nullptr);
        else {
            juce::Desktop::getInstance().addFocusChangeListener(this);
            eventPump = std::make_unique<QueuedEventPump>();
        }
        kernelStarted = true;
        kivlook_install(g_headless ? 0 : 1);
        if (kiv_startup() != 0) {
            quit();
            return;
        }
        kivapplication_init();
        // The browser's file database fills from the search path on a worker
        // thread; headless, only once something asks it.
        if (g_headless)
            kivdb_initonquery();
        else
            kivdb_init();
        // Every use of a toolkit font comes after this (the console's rows
        // are measured in one).
        toolkit_fonts_wait();
        // Before the files open, so that they come up in front of it.
        if (!g_headless && preferences_getchar("kivatstartup"))
            KivConsoleWindow::show();
        const bool named = processCommandLine(getCommandLineParameterArray());
        // Start-up is done: the files queued so far open now, in order.
        dropload_flushqueue();
        // Started with a display and no document, the program shows a new
        // patcher, so that there is a window and a menu bar to start from.
        if (!g_headless && !named && !startedByPeer() && jwind_canshow())
            patcherwindow_newpatcher();
        // "/sms " and a port or a name on the command line starts the
        // remote-object server for the peer that launched us.
        kivserver_getremoteurl();
        takeQuitSignalsInLoop();
    }

    void shutdown() override
    {
        // The toolkit deletes its font list at shutdown: never while it is in use.
        toolkit_fonts_finish();
        if (g_layer_hooks.web_shutdown)
            g_layer_hooks.web_shutdown();
        stopTakingQuitSignals();
        if (!g_headless)
            juce::Desktop::getInstance().removeFocusChangeListener(this);
        eventPump.reset();
        // The look goes first, while the toolkit still runs: its tooltip
        // window is a component, and the application's freeing ends the
        // toolkit (the desktop and the message manager with it).
        kivlook_uninstall();
        kivapplication_free();
        if (kernelStarted)
            kiv_shutdown();
        kernelStarted = false;
        console_setecho(nullptr, nullptr);
    }

    // The kiv receiver's quit sequence asks to save changed documents and,
    // when quitting goes ahead, tells "kivapplication" to quit with force.
    void systemRequestedQuit() override
    {
        if (object *kiv = _sym_kiv->thing)
            object_method_typed(kiv, _sym_quit, 0, nullptr, nullptr);
        else
            quit();
    }

    void anotherInstanceStarted(const juce::String &line) override
    {
        processCommandLine(juce::StringArray::fromTokens(line, true));
    }

    const juce::String getQuitApplicationMenuItem()
    {
        char text[256];
        sprintf_tr(text, sizeof text, "Quit %s", getApplicationName().toRawUTF8());
        return juce::String::fromUTF8(text);
    }

private:
    // Each change between foreground and background is told to the windows
    // once.
    void globalFocusChanged(juce::Component *) override
    {
        // The toolkit's own windows (menus, alerts, pop-ups) come and go with
        // the focus; each rests its refresh timer while it has nothing to paint.
        WindowRefreshGate::installAll();
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            TrackingTooltipWindow::listenTo(juce::ComponentPeer::getPeer(i)->getComponent());
        bool foreground = juce::Process::isForegroundProcess();
        if (foreground && background) {
            background = false;
            jwind_notifyprocessactive(1);
        } else if (!foreground && !background) {
            background = true;
            juce::PopupMenu::dismissAllActiveMenus();
            jwind_notifyprocessactive(0);
        }
    }

    // A peer that launches us to serve its remote objects gives "/sms " and
    // a port or a name.
    bool startedByPeer() const
    {
        for (const auto &arg : getCommandLineParameterArray())
            if (arg == "/sms" || arg.matchesWildcard("kft_*", false))
                return true;
        return false;
    }

    // Arguments beginning with "-" are switches, never files. True when the
    // line named a document.
    bool processCommandLine(const juce::StringArray &args)
    {
        bool named = false;
        for (const auto &arg : args) {
            if (arg == "/sms" || arg.matchesWildcard("kft_*", false))
                break;
            if (arg.startsWith("-"))
                continue;
            named = true;
            // Relative names are taken from the current folder first.
            juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(arg);
            juce::String name = file.existsAsFile() ? file.getFullPathName() : arg;
            if (!dropload_named(name.toRawUTF8()))
                cpost("Kiv: unable to open %s\n", arg.toRawUTF8());
        }
        return named;
    }

    bool kernelStarted = false;
    bool background = false;
    std::unique_ptr<QueuedEventPump> eventPump;
};

juce::JUCEApplicationBase *createKivApplication() { return new KivApplication(); }

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void kivapplication_requestscheduler(void)
{
    withHandler([](MainThreadEventHandler &h) { h.requestScheduler(); });
}

KIV_EXPORT void kivapplication_requestsysqelem(void)
{
    withHandler([](MainThreadEventHandler &h) { h.requestSysqelem(); });
}

KIV_EXPORT void kivapplication_requestpoll(void)
{
    withHandler([](MainThreadEventHandler &h) { h.requestPoll(); });
}

KIV_EXPORT void kivapplication_init(void)
{
    kivapplication_initclass();
    if (g_application)
        return;
    // The toolkit is started once more for as long as the object lives: a
    // host that runs the kernel without the framework's application gets
    // windows too, with the toolkit's handling of display errors (which the
    // toolkit gives only to programs that have an application factory).
    if (!juce::JUCEApplicationBase::createInstance)
        juce::JUCEApplicationBase::createInstance = &createKivApplication;
    juce::initialiseJuce_GUI();
    auto *x = (KivApplicationObject *)object_new(_sym_nobox, _sym_kivapplication);
    if (!x) {
        juce::shutdownJuce_GUI();
        return;
    }
    if (object *kiv = _sym_kiv->thing) {
        x->handler->setEventInterval((double)object_attr_getlong(kiv, _sym_eventinterval));
        object_attach_byptr_register(x, kiv, _sym_nobox);
    }
    {
        std::lock_guard<std::mutex> guard(g_handler_mutex);
        g_application = x;
    }
    // With a display every question is asked in an alert window or a panel.
    if (jwind_canshow()) {
        alertwindow_install();
        filepanel_install();
    }
    // The first service runs at once, and with it the once-only start-up work.
    kivapplication_requestsysqelem();
    kivapplication_requestscheduler();
}

KIV_EXPORT void kivapplication_free(void)
{
    jclue_shutdown();
    patcherwindow_freeall();
    // The popups of the views just freed (the browser panel among them)
    // would close from the queue, which is served no more.
    toolbarpopup_closepending();
    inspectorcontroller_releasepending();
    unibrowser_freeall();
    jed_freeownerless();
    alertwindow_uninstall();
    KivConsoleWindow::shutdown();
    filepanel_uninstall();
    KivMenuModel::shutdown();
    KivApplicationObject *x = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_handler_mutex);
        x = g_application;
        g_application = nullptr;
    }
    if (!x)
        return;
    if (object *kiv = _sym_kiv->thing)
        object_detach_byptr(x, kiv);
    object_free(x);
    // An animation still under way (a dropped drag image fading out) has a
    // window of its own: it goes now, while the display is open, not when
    // the toolkit frees the animator after closing the display.
    if (!g_headless)
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations(false);
    juce::shutdownJuce_GUI();
}

KIV_EXPORT long kivapplication_isheadless(void) { return g_headless ? 1 : 0; }

KIV_END_C

KIV_EXPORT int kiv_main(int argc, char **argv)
{
    // The command line is kept whole: "/sms " and a port or a name in it lets
    // a peer process reach the remote-object server.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            g_headless = true;
            toolkit_childprocess_setheadless(true);
        }
        line += (i > 1 ? " " : "");
        line += argv[i];
    }
    kivserver_setcommandline(line.c_str());
    startup_bindstubonfirstexternal();
    holdQuitSignals();
    // A program that can show windows will use the toolkit's fonts and make
    // its desktop: the font list is built and the desktop's settings are
    // read meanwhile.
    const char *display = std::getenv("DISPLAY");
    if (!g_headless && display && *display) {
        toolkit_childprocess_prefetch();
        toolkit_fonts_prefetch(jg::em_index_all, nullptr, jg::font_files);
    }
    juce::JUCEApplicationBase::createInstance = &createKivApplication;
    return juce::JUCEApplicationBase::main(argc, (const char **)argv);
}
