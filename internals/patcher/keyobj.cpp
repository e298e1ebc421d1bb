// The "key" and "keyup" objects: every key press (release) that a patcher
// view reports reaches all of them, out of four outlets (character code,
// platform key code, modifier keys, platform-independent key code). The
// first object of a class makes four ownerless outlets that the kernel's key
// dispatch sends into; each object's outlets receive from them, so one send
// reaches every object. The shared outlets stay until the program ends.
// Main thread.

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/internals_patcher.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"

#include <cstdio>
#include <cstring>

namespace {

struct Keyobj {
    object ob;
    void *out[4];  // left to right
};

kivclass *g_key = nullptr, *g_keyup = nullptr;

void **shared_outlets(kivclass *c) { return c == g_key ? g_key_outlets : g_keyup_outlets; }

void *keyobj_make(kivclass *c)
{
    Keyobj *x = (Keyobj *)object_alloc(c);
    if (!x)
        return nullptr;
    for (int k = 3; k >= 0; k--)
        x->out[k] = outlet_new(x, "int");
    void **shared = shared_outlets(c);
    for (int k = 0; k < 4; k++) {
        if (!shared[k])
            shared[k] = outlet_new(nullptr, "int");
        if (shared[k] && x->out[k])
            outlet_add((outlet *)shared[k], x->out[k]);
    }
    return x;
}

void *key_new(symbol *, long, atom *) { return keyobj_make(g_key); }
void *keyup_new(symbol *, long, atom *) { return keyobj_make(g_keyup); }

void keyobj_free(Keyobj *x)
{
    void **shared = shared_outlets(object_class(&x->ob));
    for (int k = 0; k < 4; k++)
        if (shared[k] && x->out[k])
            outlet_rm((outlet *)shared[k], x->out[k]);
}

void copy_assist(char *s, const char *text)
{
    if (s) {
        strncpy(s, text, 511);
        s[511] = 0;
    }
}

void key_assist(Keyobj *x, void *, long io, long index, char *s)
{
    static const char *const kWhat[4] = {"ASCII Code", "Platform-Specific Keyboard Code",
                                         "Modifier Keys", "Platform-Independent Keyboard Code"};
    if (io != 2 || index < 0 || index > 3)
        return;
    const bool up = object_class(&x->ob) == g_keyup;
    char text[512];
    snprintf(text, sizeof text, "%s of Key %s", kWhat[index], up ? "Released" : "Pressed");
    copy_assist(s, text);
}

kivclass *keyclass_make(const char *name, method maker)
{
    kivclass *c =
        class_new(name, maker, as_method(keyobj_free), sizeof(Keyobj), nullptr, ATOM_GIMME, 0);
    class_setnoinlet(c);
    class_addmethod(c, as_method(key_assist), "assist", ATOM_CANT, 0);
    // Marks the class as one that listens to the keyboard; the reference
    // lists it.
    class_addmethod(c, as_method(method_true), "(keyboard)", ATOM_CANT, 0);
    if (object *m = class_getmethod_object(c, gensym("(keyboard)")))
        object_addattr_parse(m, "documentable", _sym_long, 0, "1");
    class_register(_sym_box, c);
    return c;
}

}  // namespace

KIV_EXPORT void key_initclass(void)
{
    if (!g_key)
        g_key = keyclass_make("key", as_method(key_new));
}

KIV_EXPORT void keyup_initclass(void)
{
    if (!g_keyup)
        g_keyup = keyclass_make("keyup", as_method(keyup_new));
}
