// The application object: the framework's application, which starts the
// kernel, opens what the command line names and, at quit, shuts the kernel down.
// With --headless it runs the same message loop without opening any window, so
// the program works on a machine with no display; console lines then go to
// standard output. It runs until the kernel asks the object bound to
// "kivapplication" to quit, or until SIGINT or SIGTERM.

#include "core/files/docloader.h"
#include "jpatcherlib/MainThreadEventHandler.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/remote.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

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

// SIGINT and SIGTERM end the program as a quit would: the handler only writes
// a byte, and a watcher thread asks the message thread to quit, for as long as
// the message thread takes messages (a signal during shutdown has nothing
// left to ask).
int g_signalPipe[2] = {-1, -1};
std::mutex g_signalLock;
bool g_takingQuitRequests = true;  // under g_signalLock

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

void watchQuitSignals()
{
    if (pipe(g_signalPipe) != 0)
        return;
    struct sigaction action {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::thread([] {
        char byte;
        while (read(g_signalPipe[0], &byte, 1) == 1) {
            std::lock_guard<std::mutex> lock(g_signalLock);
            if (g_takingQuitRequests)
                juce::MessageManager::callAsync([] { juce::JUCEApplicationBase::quit(); });
        }
    }).detach();
}

// The object the kernel asks to end the program once a quit is committed.
struct KivApplicationObject {
    object ob;
};

void *kivapplication_quit(KivApplicationObject *, long)
{
    juce::MessageManager::callAsync([] { juce::JUCEApplicationBase::quit(); });
    return nullptr;
}

void bindApplicationObject()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("kivapplication", nullptr, nullptr, sizeof(KivApplicationObject), nullptr, 0);
        class_addmethod(c, (method)kivapplication_quit, "quit", ATOM_DEFLONG, 0);
        class_register(gensym("nobox"), c);
    }
    if (!gensym("kivapplication")->thing)
        gensym("kivapplication")->thing = object_alloc(c);
}

void unbindApplicationObject()
{
    if (object *x = gensym("kivapplication")->thing) {
        gensym("kivapplication")->thing = nullptr;
        object_free(x);
    }
}

class KivApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kiv"; }
    const juce::String getApplicationVersion() override { return KIV_VERSION_TEXT; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String &) override
    {
        if (g_headless)
            console_setecho(printToStdout, nullptr);
        kernelStarted = true;
        if (kiv_startup() != 0) {
            quit();
            return;
        }
        bindApplicationObject();
        kivapplication_eventhandler_install(1);
        processCommandLine(getCommandLineParameterArray());
        // Start-up is done: the files queued so far open now, in order.
        dropload_flushqueue();
        // "/sms " and a port or a name on the command line starts the
        // remote-object server for the peer that launched us.
        kivserver_getremoteurl();
    }

    void shutdown() override
    {
        {
            std::lock_guard<std::mutex> lock(g_signalLock);
            g_takingQuitRequests = false;
        }
        kivapplication_eventhandler_install(0);
        unbindApplicationObject();
        if (kernelStarted)
            kiv_shutdown();
        kernelStarted = false;
        console_setecho(nullptr, nullptr);
    }

    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted(const juce::String &) override {}

private:
    // Arguments beginning with "-" are switches, never files.
    void processCommandLine(const juce::StringArray &args)
    {
        for (const auto &arg : args) {
            if (arg == "/sms" || arg.matchesWildcard("kft_*", false))
                break;
            if (arg.startsWith("-"))
                continue;
            // Relative names are taken from the current folder first.
            juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(arg);
            juce::String name = file.existsAsFile() ? file.getFullPathName() : arg;
            if (!dropload_named(name.toRawUTF8()))
                cpost("Kiv: unable to open %s\n", arg.toRawUTF8());
        }
    }

    bool kernelStarted = false;
};

juce::JUCEApplicationBase *createKivApplication() { return new KivApplication(); }

}  // namespace

KIV_EXPORT int kiv_main(int argc, char **argv)
{
    // The command line is kept whole: "/sms " and a port or a name in it lets
    // a peer process reach the remote-object server.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            g_headless = true;
        line += (i > 1 ? " " : "");
        line += argv[i];
    }
    kivserver_setcommandline(line.c_str());
    watchQuitSignals();
    juce::JUCEApplicationBase::createInstance = &createKivApplication;
    return juce::JUCEApplicationBase::main(argc, (const char **)argv);
}
