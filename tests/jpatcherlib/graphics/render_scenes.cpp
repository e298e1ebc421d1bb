// The scene tool: renders the drawing API's test scenes with no display and
// writes each as NAME.png (72 dpi) into the folder given as its argument.
// Run it to refresh the reference images in tests/data/jgraphics/ after a
// deliberate change to how something draws, and look at them.

#include "support/jgraphics_scenes.h"

#include "kiv/startup.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_scenes FOLDER\n");
        return 2;
    }
    kiv_startup();
    int count = 0, failed = 0;
    const kivtest::Scene *scenes = kivtest::jgraphics_scenes(&count);
    for (int i = 0; i < count; ++i) {
        t_jsurface *s = kivtest::render_scene(scenes[i]);
        const std::string path =
            (std::filesystem::absolute(argv[1]) / (std::string(scenes[i].name) + ".png")).string();
        if (jgraphics_image_surface_writepng(s, path.c_str(), 0, 72) != 0) {
            std::fprintf(stderr, "render_scenes: cannot write %s\n", path.c_str());
            ++failed;
        } else {
            std::printf("%s\n", path.c_str());
        }
        jgraphics_surface_destroy(s);
    }
    kiv_shutdown();
    return failed ? 1 : 0;
}
