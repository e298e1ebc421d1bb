// The photo grids' thumbnails (see ThumbnailCache.h). One worker thread
// takes the queued requests in order; the table of finished thumbnails and
// the queue are guarded by one mutex. A request already queued is not
// queued twice: its later askers wait on the same entry. The worker and
// its state are never destroyed, so a request still queued at exit is
// simply dropped.

#include "jpatcherlib/browser/ThumbnailCache.h"

#include "jpatcherlib/browser/PhotoGridGeometry.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/jgraphics.h"

#include <algorithm>
#include <cmath>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace thumbnails {
namespace {

using Waiter = std::function<void(const juce::Image &)>;

struct Entry {
    bool done = false;
    juce::Image image;
    std::vector<Waiter> waiters;  // main thread's callbacks, run when done
};

struct Cache {
    std::mutex lock;
    std::condition_variable wake;
    std::map<juce::String, Entry> entries;
    std::deque<std::pair<juce::String, Request>> queue;
    int made = 0;
    bool started = false;
};

Cache &cache()
{
    static Cache *c = new Cache;
    return *c;
}

juce::String keyOf(const Request &r)
{
    return r.path + "|" + juce::String(r.side) + "|" + (r.scaling ? "1" : "0") +
           (r.centering ? "1" : "0") + "|" + r.background.toString();
}

// A picture through the kernel's readers, which check damaged data (the
// toolkit's own readers fail hard on some broken files, and any file may
// be a picture here). A null image when it gives none.
juce::Image read(const juce::File &file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() == 0)
        return {};
    t_jsurface *surface = jgraphics_image_surface_create_from_filedata(
        bytes.getData(), (unsigned long)bytes.getSize());
    if (!surface)
        return {};
    juce::Image source = jgraphics_image_from_surface(surface);
    jgraphics_surface_destroy(surface);
    return source;
}

// A file is only read as a drawing up to this size: a picture the readers
// refused may be any file at all, and a drawing is text of modest length.
constexpr juce::int64 kLargestDrawing = 16 * 1024 * 1024;

// A vector drawing (the file database lists SVG files as pictures too)
// drawn as a source picture for the fitting below, at the size the fitting
// will use, so that it stays sharp in its cell: its shorter side meets the
// cell when the cell is filled, its longer side when the drawing is fitted.
// A null image when the file is no drawing the toolkit can read.
juce::Image drawn(const juce::File &file, const Request &r)
{
    if (file.getSize() > kLargestDrawing)
        return {};
    t_jsvg *svg = jsvg_create_from_xmlstring(file.loadFileAsString().toRawUTF8());
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    if (!svg || w < 1 || h < 1) {
        jsvg_destroy(svg);
        return {};
    }
    const double scale = r.side / (r.scaling ? std::max(w, h) : std::min(w, h));
    // A drawing far longer than wide fills only a square of the cell: its
    // length is held to a few cells, which the fitting scales back.
    const double longest = 8.0 * r.side;
    auto side = [&](double v) { return (int)std::clamp(std::round(v * scale), 1.0, longest); };
    const int sw = side(w), sh = side(h);
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, sw, sh);
    juce::Image source;
    if (surface) {
        t_jgraphics *g = jgraphics_create(surface);
        t_rect area = {0, 0, (double)sw, (double)sh};
        jgraphics_draw_jsvg(g, svg, &area, 1.0);
        jgraphics_destroy(g);
        source = jgraphics_image_from_surface(surface);
        jgraphics_surface_destroy(surface);
    }
    jsvg_destroy(svg);
    return source;
}

juce::Image make(const Request &r)
{
    const juce::File file(r.path);
    if (!file.existsAsFile() || r.side <= 0)
        return {};
    juce::Image source = read(file);
    if (!source.isValid())
        source = drawn(file, r);
    if (!source.isValid())
        return {};
    const photogeometry::Fit f =
        photogeometry::fit(source.getWidth(), source.getHeight(), r.side, r.scaling, r.centering);
    juce::Image picture(source.getFormat() == juce::Image::RGB ? juce::Image::RGB
                                                               : juce::Image::ARGB,
                        r.side, r.side, true, juce::SoftwareImageType());
    juce::Graphics g(picture);
    g.fillAll(r.background);
    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
    g.drawImage(source, f.target.x, f.target.y, f.target.width, f.target.height, f.source.x,
                f.source.y, f.source.width, f.source.height);
    return picture;
}

void work()
{
    Cache &c = cache();
    for (;;) {
        std::pair<juce::String, Request> job;
        {
            std::unique_lock<std::mutex> hold(c.lock);
            c.wake.wait(hold, [&] { return !c.queue.empty(); });
            job = c.queue.front();
            c.queue.pop_front();
        }
        juce::Image image = make(job.second);
        {
            std::lock_guard<std::mutex> hold(c.lock);
            c.made++;
        }
        const juce::String key = job.first;
        juce::MessageManager::callAsync([key, image] {
            std::vector<Waiter> waiters;
            {
                Cache &cc = cache();
                std::lock_guard<std::mutex> hold(cc.lock);
                Entry &e = cc.entries[key];
                e.done = true;
                e.image = image;
                waiters.swap(e.waiters);
            }
            for (Waiter &w : waiters)
                w(image);
        });
    }
}

}  // namespace

bool find(const Request &r, juce::Image &out, std::function<void(const juce::Image &)> ready)
{
    Cache &c = cache();
    const juce::String key = keyOf(r);
    std::lock_guard<std::mutex> hold(c.lock);
    auto found = c.entries.find(key);
    if (found != c.entries.end() && found->second.done) {
        out = found->second.image;
        return true;
    }
    const bool queued = found != c.entries.end();
    Entry &e = c.entries[key];
    if (ready)
        e.waiters.push_back(std::move(ready));
    if (!queued) {
        c.queue.emplace_back(key, r);
        if (!c.started) {
            c.started = true;
            std::thread(work).detach();
        }
        c.wake.notify_one();
    }
    return false;
}

int made()
{
    Cache &c = cache();
    std::lock_guard<std::mutex> hold(c.lock);
    return c.made;
}

}  // namespace thumbnails
