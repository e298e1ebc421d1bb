// Pasting the older patcher text into a patcher: whatever the text holds
// (box lines of real and missing classes, connects with wild indexes,
// nested "#N vpatcher" ... "#P pop" blocks, lines for other receivers),
// the patcher it lands in writes a document and is freed without a crash
// or a leak.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/loadbang.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <string>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

struct FuzzBox {
    t_jbox box;
    void *out;
};

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

kivclass *g_class = nullptr;

void *fuzzbox_new(symbol *, long argc, atom *argv)
{
    FuzzBox *x = (FuzzBox *)object_alloc(g_class);
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    inlet_new(x, nullptr);
    x->out = outlet_new(x, nullptr);
    jbox_ready(&x->box);
    return x;
}

void fuzzbox_free(FuzzBox *x) { jbox_free(&x->box); }
void fuzzbox_int(FuzzBox *, int64_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = [] {
        console_setecho(silent, nullptr);
        kiv_startup();
        g_class = class_new("fuzzbox", as_method(fuzzbox_new), as_method(fuzzbox_free),
                            sizeof(FuzzBox), nullptr, ATOM_GIMME, 0);
        g_class->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(g_class, 0);
        class_addmethod(g_class, as_method(fuzzbox_int), "int", ATOM_LONG, 0);
        class_register(gensym("box"), g_class);
        return true;
    }();
    (void)started;
    std::string input((const char *)data, size);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    t_binbuf *b = (t_binbuf *)binbuf_new();
    char *text = input.data();
    if (binbuf_text(b, &text, (long)input.size()) == 0) {
        // Into itself on odd sizes, so both forms are reached.
        jpatcher_pastefrombinbuf(patcher, b, (long)(size & 1));
        t_dictionary *d = dictionary_new();
        jpatcher_appendtodictionary(patcher, d);
        object_free(d);
    }
    binbuf_free(b);
    loadbang_clearqueue();
    // The nested patchers a "#N vpatcher" made without a box are the
    // paste's: the newest object is freed with them.
    object_free(patcher);
    return 0;
}
