// The application object: the framework's application, which starts the
// kernel, opens what the command line names and, at quit, shuts the kernel down.
// With --headless it runs the same message loop without opening any window, so
// the program works on a machine with no display; console lines then go to
// standard output.

#include "jpatcherlib/MainThreadEventHandler.h"
#include "kiv/console.h"
#include "kiv/startup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>

namespace {

bool g_headless = false;

void printToStdout(void *, object *, long, const char *, const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
        kivapplication_eventhandler_install(1);
        processCommandLine(getCommandLineParameterArray());
        // The headless main job ends once everything queued at start-up has run.
        if (g_headless)
            juce::MessageManager::callAsync([] { juce::JUCEApplicationBase::quit(); });
    }

    void shutdown() override
    {
        kivapplication_eventhandler_install(0);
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
            // Nothing can be opened until the loader exists.
            cpost("Kiv: unable to open %s\n", arg.toRawUTF8());
        }
    }

    bool kernelStarted = false;
};

juce::JUCEApplicationBase *createKivApplication() { return new KivApplication(); }

}  // namespace

KIV_EXPORT int kiv_main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            g_headless = true;
    juce::JUCEApplicationBase::createInstance = &createKivApplication;
    return juce::JUCEApplicationBase::main(argc, (const char **)argv);
}
