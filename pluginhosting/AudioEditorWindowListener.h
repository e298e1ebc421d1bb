/*
    AudioEditorWindowListener: told when a plug-in editor's own native window
    becomes active or inactive or is about to close. Every operation does
    nothing by default. Main thread.
*/

#pragma once

namespace kiv {

class AudioEditorWindowListener
{
public:
    virtual ~AudioEditorWindowListener() = default;

    virtual void windowBecomingActive() {}
    virtual void windowBecomingInactive() {}
    virtual void windowClosing() {}
};

}  // namespace kiv
