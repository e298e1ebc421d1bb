// The bound on what one paste or one open makes. See core/files/loadlimit.h.

#include "core/files/loadlimit.h"

#include "core/internal/layerhooks.h"
#include "kiv/console.h"

#include <string>

namespace {

// The setting's default, which also holds before the settings exist (early
// start-up, a kernel without the "kiv" receiver).
constexpr long kDefaultBoxes = 250000;
// Instances cost far more than boxes (a patcher, its view, a file lookup
// each), so they get a share of the box count.
constexpr long kBoxesPerInstance = 25;
// Patchers hold well under a kilobyte of text a box.
constexpr size_t kTextBytesPerBox = 1024;

struct Scope {
    long depth = 0;
    std::string what;
    long boxes = 0, cords = 0, instances = 0;
    bool refused = false;
};

Scope &scope()
{
    static Scope s;
    return s;
}

void refuse(long limit, const char *things)
{
    Scope &s = scope();
    if (s.refused)
        return;
    s.refused = true;
    error("%s: refused: it would make more than %ld %s (the \"loadlimit\" setting)",
          s.what.empty() ? "paste" : s.what.c_str(), limit, things);
}

}  // namespace

long loadlimit_boxes()
{
    const long set = g_layer_hooks.loadlimit_setting ? g_layer_hooks.loadlimit_setting() : 0;
    return set > 0 ? set : kDefaultBoxes;
}

long loadlimit_instances() { return loadlimit_boxes() / kBoxesPerInstance; }

long loadlimit_projectitems() { return loadlimit_instances(); }

size_t loadlimit_textbytes() { return (size_t)loadlimit_boxes() * kTextBytesPerBox; }

void loadlimit_begin(const char *what)
{
    Scope &s = scope();
    if (s.depth++ > 0)
        return;
    s.what = what ? what : "";
    s.boxes = s.cords = s.instances = 0;
    s.refused = false;
}

void loadlimit_end()
{
    Scope &s = scope();
    if (s.depth > 0)
        s.depth--;
}

bool loadlimit_fits(long boxes, long cords, bool report)
{
    const Scope &s = scope();
    if (s.depth > 0 && s.refused)
        return false;
    const long limit = loadlimit_boxes();
    const long had_boxes = s.depth > 0 ? s.boxes : 0, had_cords = s.depth > 0 ? s.cords : 0;
    if (boxes > limit - had_boxes) {
        if (report)
            refuse(limit, "boxes");
        return false;
    }
    if (cords > limit - had_cords) {
        if (report)
            refuse(limit, "cords");
        return false;
    }
    return true;
}

bool loadlimit_take(long boxes, long cords)
{
    if (!loadlimit_fits(boxes, cords, true))
        return false;
    Scope &s = scope();
    if (s.depth > 0) {
        s.boxes += boxes;
        s.cords += cords;
    }
    return true;
}

bool loadlimit_takeinstance()
{
    Scope &s = scope();
    if (s.depth == 0)
        return true;
    if (s.refused)
        return false;
    const long limit = loadlimit_instances();
    if (s.instances >= limit) {
        refuse(limit, "abstraction instances");
        return false;
    }
    s.instances++;
    return true;
}

bool loadlimit_refused() { return scope().depth > 0 && scope().refused; }

void loadlimit_refusetext(const char *what)
{
    error("%s: refused: its compressed text inflates to more than %zu bytes (the \"loadlimit\" "
          "setting)",
          what ? what : "paste", loadlimit_textbytes());
}
