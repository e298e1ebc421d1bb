// The remote-object request reader on bytes from a peer: any input either
// reads as messages or fails cleanly, never sizes a block beyond the content
// bound, and every message read writes back to text that reads again as the
// same selector and atom count.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/remote.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A connection that reads from the fuzzer's bytes and keeps what is written.
struct Source {
    // The object header comes first because the pointer object_alloc returns is used directly as a
    // Source.
    object ob;
    const uint8_t *data;
    // pos never passes size, so size - pos cannot wrap around.
    size_t size, pos;
    std::string *out;
};

template <typename F> method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

void *src_read(Source *x, char *buffer, long count)
{
    // A read near the end is cut short: with 5 bytes left and a count of 16, n is 5, and at the
    // end it is 0.
    long n = (long)(x->size - x->pos) < count ? (long)(x->size - x->pos) : count;
    memcpy(buffer, x->data + x->pos, (size_t)n);
    x->pos += (size_t)n;
    return (void *)n;
}

// As the connection's own line reader: CR dropped, LF ends, bounded.
void *src_readline(Source *x, char **text, long *length)
{
    std::string line;
    // Stays -1 unless an LF is met, so input that runs out or reaches 65536 kept characters
    // reports failure, yet the partial line is still handed out.
    long result = -1;
    while (x->pos < x->size && line.size() < 65536) {
        char c = (char)x->data[x->pos++];
        if (c == '\r')
            continue;
        if (c == '\n') {
            result = 0;
            break;
        }
        line += c;
    }
    *text = (char *)sysmem_newptr((long)line.size() + 1);
    // Copied by length because a line may hold zero bytes; the terminator is not counted in
    // *length.
    memcpy(*text, line.data(), line.size());
    (*text)[line.size()] = 0;
    *length = (long)line.size();
    return (void *)result;
}

void *src_write(Source *x, const char *bytes, long count)
{
    x->out->append(bytes, (size_t)count);
    return (void *)count;
}

kivclass *g_class;

Source *source_new(const uint8_t *data, size_t size)
{
    // No C++ constructor runs on this memory, so every field is set by hand. data is only borrowed
    // and must outlive the reads; out is owned and deleted in source_free.
    Source *x = (Source *)object_alloc(g_class);
    x->data = data;
    x->size = size;
    x->pos = 0;
    x->out = new std::string;
    return x;
}

void source_free(Source *x) { delete x->out; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    kivremote_init();
    g_class = class_new("remoterequest_fuzz_source", nullptr, as_method(source_free),
                        sizeof(Source), nullptr, 0);
    class_addmethod(g_class, as_method(src_read), "read", ATOM_CANT, 0);
    class_addmethod(g_class, as_method(src_readline), "readline", ATOM_CANT, 0);
    class_addmethod(g_class, as_method(src_write), "write", ATOM_CANT, 0);
    class_register(gensym("nobox"), g_class);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Source *in = source_new(data, size);
    for (int i = 0; i < 8 && in->pos < in->size; ++i) {
        symbol *s = nullptr;
        // Starting at -1 exposes a reader that leaves argc or length unset, since both the failure
        // and the success checks reject -1.
        long argc = -1, flags = -1, length = -1;
        atom *argv = nullptr;
        char *content = nullptr;
        long err = kivremote_readmessage(in, &s, &argc, &argv, &flags, &length, &content);
        if (err != 0) {
            if (argc != 0 || argv || content || length != 0)
                abort();  // a failure hands nothing out
            // The next attempt starts wherever the failed read left pos.
            continue;
        }
        if (!s || argc < 0 || (argc > 0) != (argv != nullptr) || length < 0 ||
            length > 16 * 1024 * 1024 || (length > 0) != (content != nullptr))
            abort();
        // Only a non-empty selector without a space takes the round trip.
        if (*s->name && !strchr(s->name, ' ')) {
            Source *echo = source_new(nullptr, 0);
            if (kivremote_sendmessage(echo, s, argc, argv, flags, length, content) != 0)
                abort();
            // Borrows the buffer of echo->out, so echo has to stay alive and unwritten until this
            // second read is done.
            Source *again = source_new((const uint8_t *)echo->out->data(), echo->out->size());
            symbol *s2 = nullptr;
            long argc2 = 0;
            atom *argv2 = nullptr;
            // Selectors are compared by pointer; atom values, flags and content are not compared.
            if (kivremote_readmessage(again, &s2, &argc2, &argv2, nullptr, nullptr, nullptr) != 0 ||
                s2 != s || argc2 != argc)
                abort();
            if (argv2)
                sysmem_freeptr(argv2);
            object_free(again);
            object_free(echo);
        }
        // After a successful read both blocks belong to this loop and are freed before the next
        // message.
        if (argv)
            sysmem_freeptr(argv);
        if (content)
            sysmem_freeptr(content);
    }
    object_free(in);
    return 0;
}
