// The probes' one writer of pictures (probe_png.h).

#include "tests/probes/probe_png.h"

namespace probes {

long write_png(const juce::Image &image, const char *nativepath)
{
    if (!nativepath)
        return -1;
    juce::File file(juce::String::fromUTF8(nativepath));
    // FileOutputStream appends to a file that exists, so without this the new picture would land
    // behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out) ? 0 : -1;
}

long write_component_png(juce::Component *c, const char *nativepath)
{
    if (!c || !nativepath)
        return -1;
    // The bounds are the component's local ones, so the picture starts at its own corner wherever
    // it stands in its parent.
    return write_png(c->createComponentSnapshot(c->getLocalBounds(), true), nativepath);
}

}  // namespace probes
