// Addresses of the custom schemes as a page sends them: any text is split,
// decoded and sent out of an outlet, or refused whole; never a crash. The
// first byte picks the scheme.

#include "support/kernel.h"

#include "kiv/class.h"
#include "kiv/jweb.h"
#include "kiv/object.h"
#include "kiv/outlet.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Sink {
    object ob;
    outlet *out;
};

long g_delivered = 0;

void sink_anything(Sink *, symbol *, long argc, atom *) { g_delivered += argc; }

Sink *make_sink()
{
    kivclass *c = class_new("urlmessage_fuzz_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
    class_addmethod(c, (method)(void (*)(void))sink_anything, "anything", ATOM_GIMME, 0);
    Sink *receiver = (Sink *)object_alloc(c);
    Sink *sender = (Sink *)object_alloc(c);
    sender->out = (outlet *)outlet_new(sender, nullptr);
    outlet_add(sender->out, receiver);
    return sender;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    static Sink *sender = make_sink();
    if (size == 0)
        return 0;
    const std::string text((const char *)data + 1, size - 1);
    g_delivered = 0;
    const long parts = jweb_urlmessage(sender->out, "kivmessage", text.c_str());
    if (parts >= 0 && parts != g_delivered)
        abort();
    if (data[0] & 1) {
        atom a;
        make_atom(&a, text.c_str());
    }
    return 0;
}
