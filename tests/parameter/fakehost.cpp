// The tests' host integration (see fakehost.h): nobox classes registered on
// first use, each recording what the hub hands it.

#include "parameter/fakehost.h"

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace fakehost {
namespace {

// Goes through void (*)(void) as a neutral function type, which keeps compilers from warning about
// mismatched signatures. The cast drops all checking, so each function below must match what is
// passed for its message.
template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// There is no constructor, because these classes are not made by name: the functions at the end of
// the file allocate the instances and fill in the fields.
kivclass *make_class(const char *name, long size, method freefn)
{
    kivclass *c = class_new(name, nullptr, freefn, size, nullptr, 0);
    return c;
}

// ---- parameter buffer ----

long buffer_write(ParamBuffer *x, long a, long b, const unsigned char *record)
{
    // A full buffer refuses the record with 0 and logs nothing, so a capacity of 2 takes two
    // writes and turns down the third. Capacity 0 refuses from the start.
    if ((long)x->writes->size() >= x->capacity)
        return 0;
    BufferWrite w{a, b, {}};
    // The record is copied, so the caller may reuse its memory. It must hold at least as many
    // bytes as BufferWrite keeps.
    std::memcpy(w.bytes.data(), record, w.bytes.size());
    x->writes->push_back(w);
    return 1;
}

// The vectors in these objects are held by pointer and deleted by hand: a class knows its
// instances just by size, so no C++ constructor or destructor runs for members.
void buffer_free(ParamBuffer *x) { delete x->writes; }

kivclass *buffer_class()
{
    // A static initialised by a lambda runs once, on the first call, so the class is not
    // registered twice. The other single-class functions here work the same way.
    static kivclass *c = [] {
        kivclass *k = make_class("fake_parambuffer", sizeof(ParamBuffer), as_method(buffer_free));
        class_addmethod(k, as_method(buffer_write), "write", ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// ---- audio buffer ----

void audio_schedtime(AudioBuffer *x, double *t)
{
    if (t)
        *t = x->schedtime;
}

kivclass *audio_class()
{
    static kivclass *c = [] {
        kivclass *k = make_class("fake_audiobuffer", sizeof(AudioBuffer), nullptr);
        class_addmethod(k, as_method(audio_schedtime), "server_getschedtime", ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// ---- plug interface ----

object *pi_automationoutput(PlugInterface *x) { return x->buffer ? &x->buffer->ob : nullptr; }
// Null stands for an interface without an audio buffer, so the hub can be tested in that state
// too.
object *pi_audiobuffer(PlugInterface *x) { return x->audio ? &x->audio->ob : nullptr; }

// The interface owns both buffers, so freeing it also ends the life of the recorded writes. Tests
// must look at them first.
void pi_free(PlugInterface *x)
{
    if (x->buffer)
        object_free(x->buffer);
    if (x->audio)
        object_free(x->audio);
}

kivclass *pi_class()
{
    static kivclass *c = [] {
        kivclass *k = make_class("fake_pluginterface", sizeof(PlugInterface), as_method(pi_free));
        class_addmethod(k, as_method(pi_automationoutput), "automationoutput", ATOM_CANT, 0);
        class_addmethod(k, as_method(pi_audiobuffer), "audiobuffer", ATOM_CANT, 0);
        // The attribute has no accessors of its own and works straight on the field, so a test can
        // change plugcontext in the struct and the hub reads the new value.
        class_addattr(k, (object *)attr_offset_new("plugcontext", _sym_long, 0, nullptr, nullptr,
                                                   (long)offsetof(PlugInterface, plugcontext)));
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// ---- plug devices ----

// Every message of the device: recorded, and answered where the hub waits
// for an answer.
long device_any(PlugDevice *x, symbol *s, long argc, atom *argv, atom *rv)
{
    // Recorded before the answer is worked out, so a message without an answer is logged too. The
    // arguments are copied, as argv belongs to the caller.
    x->received->push_back({s->name, std::vector<atom>(argv, argv + argc)});
    if (s == S("getdevicestate")) {
        atom_setlong(rv, x->devicestate);
    } else if (s == S("getparameterstate") && argc > 0) {
        // An index without an entry leaves rv untouched, so the caller's starting value stands.
        // With {3: 1} in the map, asking for 3 answers 1 and asking for 4 answers nothing.
        auto it = x->parameterstate->find((long)atom_getlong(argv));
        if (it != x->parameterstate->end())
            atom_setlong(rv, it->second);
    }
    return 0;
}

void device_free(PlugDevice *x)
{
    delete x->received;
    delete x->parameterstate;
}

// All of these go to device_any, which tells them apart by the symbol. A message not listed here
// has no method on the device and is not recorded.
const char *const kDeviceMessages[] = {
    "blob_changed",      "deviceselected",  "focus",        "getdevicestate",
    "getparameterstate", "fileref_changed", "begingesture", "endgesture",
};

kivclass *device_class(const char *kind)
{
    static std::map<std::string, kivclass *> made;
    // A new kind gets a null entry, which the reference then fills in, so each kind is registered
    // once. The reference stays good because map entries do not move.
    kivclass *&c = made[kind];
    if (!c) {
        c = make_class(kind, sizeof(PlugDevice), as_method(device_free));
        for (const char *m : kDeviceMessages)
            class_addmethod(c, as_method(device_any), m, ATOM_GIMMEBACK, 0);
        class_register(_sym_nobox, c);
    }
    return c;
}

// ---- listener ----

void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *data)
{
    // The two lists grow together, so heard[i] and data[i] belong to the same notification. The
    // data pointer is kept as it came and may no longer be valid when the test looks at it.
    x->heard->push_back(msg->name);
    x->data->push_back(data);
    return nullptr;
}

void listener_free(Listener *x)
{
    delete x->heard;
    delete x->data;
}

kivclass *listener_class()
{
    static kivclass *c = [] {
        kivclass *k = make_class("fake_listener", sizeof(Listener), as_method(listener_free));
        class_addmethod(k, as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// ---- atom box ----

struct AtomBox {
    // Has to stay the first member: the same pointer is used as AtomBox, as box and as object.
    t_jbox box;
    std::vector<atom> *value;
    // The history of values set, where value holds just the latest.
    std::vector<std::vector<atom>> *told;
};

long atombox_getvalueof(AtomBox *x, long *argc, atom **argv)
{
    char alloc = 0;
    long n = (long)x->value->size();
    // At least one atom is asked for, so an empty value still gives the caller an array. The count
    // is then put back to the true number, 0 in that case.
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc) != 0)
        return -1;
    for (long i = 0; i < n; i++)
        (*argv)[i] = (*x->value)[(size_t)i];
    *argc = n;
    return 0;
}

long atombox_setvalueof(AtomBox *x, long argc, atom *argv)
{
    // An empty list clears the value. Setting the same value again still adds an entry to told, so
    // tests can count the calls and not just the changes.
    x->value->assign(argv, argv + argc);
    x->told->push_back(*x->value);
    return 0;
}

// Declared ahead because the two need each other: the class names this constructor, and the
// constructor allocates from the class.
void *atombox_new(symbol *, long argc, atom *argv);

void atombox_free(AtomBox *x)
{
    jbox_free(&x->box);
    delete x->value;
    delete x->told;
}

kivclass *atombox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("fakehost.atombox", as_method(atombox_new), as_method(atombox_free),
                                sizeof(AtomBox), nullptr, ATOM_GIMME, 0);
        // The constructor gets the box's dictionary as its argument, which atombox_new then takes
        // out of argv.
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(atombox_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, as_method(atombox_setvalueof), "setvalueof", ATOM_CANT, 0);
        // Registered under "box" and not as nobox, so that a patcher can create it by name.
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *atombox_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // Without a dictionary nothing has been allocated yet, so there is nothing to undo.
    if (!d)
        return nullptr;
    auto *x = (AtomBox *)object_alloc(atombox_class());
    // The vectors are made before the box is set up, so that a call reaching the object during
    // set-up finds them.
    x->value = new std::vector<atom>;
    x->told = new std::vector<std::vector<atom>>;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// ---- remotes ----

void remote_index(Remote *x, long index)
{
    // Negative indices are logged but do not replace the last one: 3 followed by -1 leaves {3, -1}
    // in the log and 3 in lastindex.
    x->indices->push_back(index);
    if (index >= 0)
        x->lastindex = index;
}

void remote_relink(Remote *x) { x->relinks++; }

void remote_free(Remote *x)
{
    jbox_free(&x->box);
    delete x->indices;
}

void *remote_new(symbol *, long argc, atom *argv);

kivclass *remote_class()
{
    static kivclass *c = [] {
        // The name must match the one in the dictionary text that remote_add builds.
        kivclass *k = class_new("tarsk.remote~", as_method(remote_new), as_method(remote_free),
                                sizeof(Remote), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(remote_index), "index", ATOM_CANT, 0);
        class_addmethod(k, as_method(remote_relink), "relink", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("lastindex", _sym_long, 0, nullptr, nullptr,
                                                   (long)offsetof(Remote, lastindex)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *remote_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (Remote *)object_alloc(remote_class());
    x->indices = new std::vector<long>;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    // This is where lastindex from the dictionary reaches the field, through the attribute of that
    // name.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

}  // namespace

// A schedtime is used just when with_audio is true; otherwise the value is dropped.
PlugInterface *plug_interface_new(long capacity, bool with_audio, double schedtime)
{
    auto *x = (PlugInterface *)object_alloc(pi_class());
    x->plugcontext = 1;
    x->buffer = (ParamBuffer *)object_alloc(buffer_class());
    x->buffer->writes = new std::vector<BufferWrite>;
    x->buffer->capacity = capacity;
    if (with_audio) {
        x->audio = (AudioBuffer *)object_alloc(audio_class());
        x->audio->schedtime = schedtime;
    }
    return x;
}

PlugDevice *plug_device_new(const char *kind)
{
    auto *x = (PlugDevice *)object_alloc(device_class(kind));
    x->received = new std::vector<Message>;
    x->parameterstate = new std::map<long, long>;
    return x;
}

std::vector<std::string> names(const PlugDevice *d)
{
    std::vector<std::string> out;
    for (const Message &m : *d->received)
        out.push_back(m.name);
    return out;
}

// Compares the text of the names, so any string with the same letters will match.
long count(const PlugDevice *d, const char *name)
{
    long n = 0;
    for (const Message &m : *d->received)
        n += m.name == name;
    return n;
}

// Both are stored by reference, so the patcher does not take them over: the caller frees them and
// keeps them alive while the patcher may still look them up. A null leaves that entry unset.
void install(object *patcher, PlugInterface *pi, PlugDevice *device)
{
    if (pi)
        object_obex_storeflags(patcher, S("##pluginterface##"), &pi->ob, CONTAINER_FLAG_REFERENCE);
    if (device)
        object_obex_storeflags(patcher, S("##plugdevice##"), &device->ob, CONTAINER_FLAG_REFERENCE);
}

Listener *listen_to(object *x)
{
    auto *l = (Listener *)object_alloc(listener_class());
    // The lists must exist before the listener is attached, since a notification can come as soon
    // as it is.
    l->heard = new std::vector<std::string>;
    l->data = new std::vector<void *>;
    object_attach_byptr_register(l, x, _sym_nobox);
    return l;
}

// Needed before a patcher can make the box by name, as the class is otherwise not registered until
// first use.
void atombox_register() { atombox_class(); }

// The cast is not checked, so the box must be an atombox. The reference is good until the box is
// freed.
std::vector<std::vector<atom>> &atombox_told(object *box) { return *((AtomBox *)box)->told; }

Remote *remote_add(object *patcher, long lastindex)
{
    // Registers the class first, because the patcher looks it up by name below.
    remote_class();
    std::string json = R"({"box":{"kivclass":"tarsk.remote~","patching_rect":[10,90,20,20],)"
                       R"("lastindex":)" +
                       std::to_string(lastindex) + "}}";
    t_dictionary *d = dictionary_fromjson(json.c_str());
    // The result starts zeroed, so a creation that fails leaves no object in it and the function
    // returns null.
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
    // The dictionary is still ours after the box is made, and the box has already taken its values
    // from it.
    object_free(d);
    auto *x = atom_gettype(&rv) == ATOM_OBJ ? (Remote *)atom_getobj(&rv) : nullptr;
    if (!x)
        return nullptr;
    object *hash = nullptr;
    // The first remote creates the table and later ones share it. It refers to the boxes without
    // owning them, and that flag is set before a box goes in; otherwise the table and the patcher
    // would both free them.
    if (object_obex_lookup(patcher, S("_remote_hash"), &hash) != 0 || !hash) {
        hash = (object *)hashtab_new(0);
        hashtab_flags((t_hashtab *)hash, CONTAINER_FLAG_REFERENCE);
        object_obex_store(patcher, S("_remote_hash"), hash);
    }
    char key[32];
    // The address makes the key, so two remotes alive at the same time cannot replace each other
    // in the table.
    std::snprintf(key, sizeof key, "remote%p", (void *)x);
    hashtab_store((t_hashtab *)hash, gensym(key), &x->box.b_ob);
    return x;
}

Event decode(const std::array<unsigned char, 40> &b)
{
    // Builds the number from its highest byte down, whatever the host's byte order: bytes 01 02
    // give 0x0201, or 513.
    auto le = [&](int at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; i--)
            v = (v << 8) | b[(size_t)(at + i)];
        return v;
    };
    Event e{};
    uint64_t t = le(0, 8);
    // Copies the bit pattern; an assignment would convert the integer to a number instead. The
    // value at 16 is handled the same way.
    std::memcpy(&e.time, &t, 8);
    e.index = (int64_t)le(8, 8);
    uint32_t v = (uint32_t)le(16, 4);
    std::memcpy(&e.value, &v, 4);
    // Covers bytes 20 to 39, the 4 after the value and the 16 at the end; a single nonzero byte
    // there makes it false.
    e.padding_and_tail_zero = le(20, 4) == 0 && le(24, 8) == 0 && le(32, 8) == 0;
    return e;
}

}  // namespace fakehost
