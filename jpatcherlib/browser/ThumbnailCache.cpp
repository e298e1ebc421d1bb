// The photo grids' thumbnails (see ThumbnailCache.h). One worker thread
// takes the queued requests in order; the table of finished thumbnails and
// the queue are guarded by one mutex. A request already queued is not
// queued twice: its later askers wait on the same entry. The worker and
// its state are never destroyed, so a request still queued at exit is
// simply dropped.

#include "jpatcherlib/browser/ThumbnailCache.h"

#include "jpatcherlib/browser/PhotoGridGeometry.h"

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

juce::Image make(const Request &r)
{
    const juce::File file(r.path);
    if (!file.existsAsFile())
        return {};
    const juce::Image source = juce::ImageFileFormat::loadFrom(file);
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
