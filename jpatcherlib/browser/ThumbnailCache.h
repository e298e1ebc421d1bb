// ThumbnailCache: the fitted thumbnails of picture files for the photo
// grids, made on a thread of their own and kept for the run. A thumbnail is
// known by the file's full path and how it was fitted (side, modes, cell
// colour), never by the bare file name, so two files of one name in two
// folders keep their own pictures. Asked and answered on the main thread;
// the reading and scaling happen on the cache's worker. A file the image
// readers refuse is tried as a vector drawing, drawn to the cell's size.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace thumbnails {

struct Request {
    juce::String path;  // the file's full system path
    int side = 0;
    bool scaling = false, centering = true;
    juce::Colour background;
};

// True with the thumbnail in out when it was made already (a null image for
// a file that gives no picture). Otherwise false: the thumbnail is queued and
// ready is called on the main thread once it is made.
bool find(const Request &r, juce::Image &out, std::function<void(const juce::Image &)> ready);

// The number of thumbnails made since the start (each file and fitting once).
int made();

}  // namespace thumbnails
