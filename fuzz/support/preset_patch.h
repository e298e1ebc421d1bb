// A patcher for the preset fuzz targets: a preset box (obj-1) beside two
// interface boxes (obj-2, obj-3) that answer "preset" and take "int", and a
// run that recalls, stores and saves every slot the input gave the box.

#ifndef KIV_FUZZ_PRESET_PATCH_H
#define KIV_FUZZ_PRESET_PATCH_H

#include "kernel.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/preset.h"
#include "kiv/symbol.h"

#include <string>

namespace kiv_fuzz {

struct PresetKnob {
    t_jbox box;
    int64_t value;
};

template <typename F> method preset_as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

inline kivclass *&preset_knob_class()
{
    static kivclass *c = nullptr;
    return c;
}

inline void *preset_knob_new(symbol *, long argc, atom *argv)
{
    auto *x = (PresetKnob *)object_alloc(preset_knob_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    jbox_ready(&x->box);
    return x;
}
inline void preset_knob_free(PresetKnob *x) { jbox_free(&x->box); }
inline void preset_knob_int(PresetKnob *x, int64_t n) { x->value = n; }
inline void preset_knob_preset(PresetKnob *x) { preset_int(x, x->value); }

inline void start_preset_kernel()
{
    start_kernel();
    if (preset_knob_class())
        return;
    kivclass *c =
        class_new("fuzz.knob", preset_as_method(preset_knob_new),
                  preset_as_method(preset_knob_free), sizeof(PresetKnob), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, preset_as_method(preset_knob_int), "int", ATOM_LONG, 0);
    class_addmethod(c, preset_as_method(preset_knob_preset), "preset", 0);
    class_register(gensym("box"), c);
    preset_knob_class() = c;
}

inline object *preset_make_box(object *patcher, const std::string &json)
{
    t_dictionary *d = dictionary_fromjson(json.c_str());
    if (!d)
        return nullptr;
    atom arg, rv{};
    atom_setobj(&arg, d);
    jpatcher_newobject(patcher, gensym("newobject"), 1, &arg, &rv);
    object_free(d);
    return atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
}

// The box's JSON with the extra entries given (", \"key\": value" or empty).
inline std::string preset_box_json(const char *cls, const char *id, const std::string &extra)
{
    return std::string("{\"box\": {\"kivclass\": \"") + cls + "\", \"id\": \"" + id +
           "\", \"patching_rect\": [0, 0, 100, 40]" + extra + "}}";
}

// Recalls and stores slots, then saves the box: what a user does next.
inline void preset_exercise(object *patcher, object *preset)
{
    for (long n = -1; n <= 9; n++) {
        atom a;
        atom_setlong(&a, n);
        typedmess(preset, gensym("int"), 1, &a);
    }
    atom a;
    atom_setlong(&a, 9);
    typedmess(preset, gensym("store"), 1, &a);
    t_dictionary *d = dictionary_new();
    jpatcher_appendtodictionary(patcher, d);
    object_free(d);
}

}  // namespace kiv_fuzz

#endif
