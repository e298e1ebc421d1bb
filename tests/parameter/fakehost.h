// A host integration of the tests' own, for driving the parameter hub from
// outside as the audio extension does: a plug interface ("plugcontext" 1)
// that hands out a parameter buffer recording the 40-byte events it is
// given and an audio buffer answering a scheduler time; plug devices of the
// Tarsk kinds and of the other host kind recording every message the hub
// sends them; and remotes ("tarsk.remote~") with "lastindex" that record
// "index" and "relink". Main thread.

#pragma once

#include "kiv/atom.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fakehost {

// A hub message called as the host calls it: looked up by name in the
// class's message table and called directly with native arguments (floats
// cannot travel through object_method's words).
template <typename R, typename... A> R call(object *hub, const char *msg, A... args)
{
    method m = object_getmethod(hub, gensym(msg));
    EXPECT_NE(m, nullptr) << msg;
    if (!m)
        return R();
    auto fn = reinterpret_cast<R (*)(object *, A...)>(reinterpret_cast<void (*)(void)>(m));
    return fn(hub, args...);
}

// ---- the parameter buffer and audio buffer behind the plug interface ----

struct BufferWrite {
    long a, b;                            // the two integers "write" is given
    std::array<unsigned char, 40> bytes;  // the record as passed
};

struct ParamBuffer {
    object ob;
    std::vector<BufferWrite> *writes;
    long capacity;  // "write" answers 0 (full) once this many are held
};

struct AudioBuffer {
    object ob;
    double schedtime;
};

struct PlugInterface {
    object ob;
    long plugcontext;
    ParamBuffer *buffer;  // owned; null when the host gives no buffer
    AudioBuffer *audio;   // owned; null when the host gives no audio buffer
};

// A plug interface with a buffer of that capacity and, when with_audio, an
// audio buffer at that scheduler time. Freed with object_free.
PlugInterface *plug_interface_new(long capacity = 64, bool with_audio = true, double schedtime = 0);

// ---- plug devices ----

struct Message {
    std::string name;
    std::vector<atom> args;
};

struct PlugDevice {
    object ob;
    std::vector<Message> *received;
    long devicestate;                      // answered to "getdevicestate"
    std::map<long, long> *parameterstate;  // index -> answer to "getparameterstate"
};

// kind: "kitf_device", "tarskowner" or "kivtilde_plugdevice".
PlugDevice *plug_device_new(const char *kind);
// The names it received, in order.
std::vector<std::string> names(const PlugDevice *d);
long count(const PlugDevice *d, const char *name);

// Makes the patcher a device patcher of that host: its extension gets the
// interface under "##pluginterface##" and the device under "##plugdevice##"
// (both stay the caller's).
void install(object *patcher, PlugInterface *pi, PlugDevice *device);

// ---- a listener ----

// Attached to an object, it records the notifications the object sends.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
    std::vector<void *> *data;
};
Listener *listen_to(object *x);  // freed with object_free, detaching itself

// ---- a box that holds any atoms ----

// "fakehost.atombox": a parameter-capable box class whose value is a list
// of atoms (a blob or a file path), for Blob and File parameters.
void atombox_register();
// The atoms it was told last through "setvalueof", in order.
std::vector<std::vector<atom>> &atombox_told(object *box);

// ---- remotes ----

// "tarsk.remote~": a box with "lastindex" that records every "index" it is
// given (taking the non-negative ones as its "lastindex") and counts
// "relink". remote_add makes one in the patcher and keeps it in the
// patcher's "_remote_hash" as the remote class does.
struct Remote {
    t_jbox box;
    long lastindex;
    std::vector<long> *indices;
    long relinks;
};

Remote *remote_add(object *patcher, long lastindex);

// The event as the host reads it from the record's bytes (little-endian).
struct Event {
    double time;
    int64_t index;
    float value;
    bool padding_and_tail_zero;
};
Event decode(const std::array<unsigned char, 40> &bytes);

}  // namespace fakehost
