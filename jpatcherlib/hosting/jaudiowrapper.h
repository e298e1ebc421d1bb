// The audio device wrapper's record and the shared type list, for the code
// of this library that reaches them (the class itself is in
// jaudiowrapper.cpp; include/kiv/hosting.h declares its registration and
// callback shapes). Main thread, except the two callback fields, which the
// device's threads read.

#pragma once

#include "kiv/object.h"
#include "kiv/types.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class WrapperCallback;

// The callback fields are plain words so the record keeps its layout; they
// are only ever read and written through std::atomic_ref, as the audio
// thread reads them while the main thread may set them.
struct t_jaudiowrapper {
    object ob;
    void *owner;                    // handed back to the callbacks, never read here
    juce::AudioIODeviceType *type;  // one element of the shared type list; null after quit
    juce::AudioIODevice *device;    // owned; null until made or when making failed
    method iocallback;              // null when none is installed
    method hardwarecallback;        // null when none is installed
    WrapperCallback *callback;      // owned
    double samplerate;              // 0 until set: the device's own default
    int64_t vectorsize;             // 0 until set
    symbol *inputname;              // null until "createdevice"
    symbol *outputname;             // null until "createdevice"
};

// Adds a type after the ones the shared list holds (its name symbol joins
// the type names); false when a type of that name is there already. The
// tests' probes add dummy types of other shapes with it.
bool jaudiowrapper_addtype(std::unique_ptr<juce::AudioIODeviceType> type);
// The shared type of that name, or null.
juce::AudioIODeviceType *jaudiowrapper_findtype(symbol *name);
