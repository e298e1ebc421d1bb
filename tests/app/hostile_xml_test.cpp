// Downloaded XML made to exhaust the stack of whoever opens it: an SVG of
// twenty thousand nested groups (136 KB), drawn by an "svgcolor" box and read
// by a drawing box, opened by the real program headless and with a display.
// Each reader refuses it with a console line and the program ends normally.

#include "support/downloaded_home.h"
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kivtest::ProgramRun;
using kivtest::runUntilSignal;
namespace fs = std::filesystem;

namespace {

// A fresh home whose downloads folder holds the document and its pictures.
struct Downloads : kivtest::DownloadedHome {
    Downloads() : DownloadedHome("hostile-xml-") {}
    // Headless, or with a display (the test's own, else a fresh Xvfb one),
    // where the boxes make their views.
    ProgramRun open(const fs::path &document, bool display)
    {
        std::string env = environment();
        std::string doc = "'" + document.string() + "'";
        if (!display)
            return runUntilSignal("--headless " + doc, 0, env, KIV_PROGRAM_PATH, 120);
        // With a display the console is a window: a first document mirrors
        // it to the output.
        std::ofstream(folder / "mirror.txt") << "kiv setmirrortoconsole 1;\n";
        doc = "'" + (folder / "mirror.txt").string() + "' " + doc;
        const char *own = getenv("DISPLAY");
        if (own && *own)
            return runUntilSignal(doc, 0, env + " DISPLAY='" + own + "'", KIV_PROGRAM_PATH, 120);
        return runUntilSignal("-a '" KIV_PROGRAM_PATH "' " + doc, 0, env, "xvfb-run", 120);
    }
};

std::string nested_groups(int levels)
{
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">";
    text.reserve(text.size() + 7 * (size_t)levels + 64);
    for (int i = 0; i < levels; ++i)
        text += "<g>";
    text += "<rect width=\"20\" height=\"20\" fill=\"#f00\"/>";
    for (int i = 0; i < levels; ++i)
        text += "</g>";
    return text + "</svg>\n";
}

}  // namespace

TEST(HostileXml, DeeplyNestedSvgIsRefusedByEveryReaderWithAConsoleLine)
{
    Downloads d;
    const std::string deep = nested_groups(20000);
    for (const char *name : {"button.svg", "drawing.svg"})
        std::ofstream(d.folder / name, std::ios::binary) << deep;
    fs::copy(fs::path(KIV_TEST_DATA) / "hostile/deep-svg.kivpat", d.folder / "deep-svg.kivpat");
    // The drawing box reads its file headless; the "svgcolor" box reads its
    // own when it has a view to draw in.
    struct Case {
        bool display;
        std::vector<std::string> refused;
    } cases[] = {{false, {"drawing.svg"}}, {true, {"button.svg", "drawing.svg"}}};
    for (const Case &c : cases) {
        ProgramRun run = d.open(d.folder / "deep-svg.kivpat", c.display);
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
            << "display " << c.display << ", status " << run.status << "\n"
            << run.out;
        for (const std::string &name : c.refused)
            EXPECT_NE(
                run.out.find(name + ": SVG not read: elements nested more than 256 levels deep"),
                std::string::npos)
                << "display " << c.display << ": " << name << "\n"
                << run.out;
    }
}
