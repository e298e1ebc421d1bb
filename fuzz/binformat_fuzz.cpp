// Outside bytes as an old binary document read into a message buffer; what
// was read is written out again and must read back to the same atoms.
// Nothing is evaluated: a document may name live receivers.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/startup.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void silent(void *, object *, long, const char *, const char *) {}

int g_in = -1, g_out = -1;
std::string g_in_path, g_out_path;

std::vector<atom> contents(t_binbuf *x)
{
    std::vector<atom> out;
    long ti = 0, vi = 0;
    atom a;
    while (!binbuf_getatom(x, &ti, &vi, &a))
        out.push_back(a);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    console_setecho(silent, nullptr);
    kiv_startup();
    g_in = memfd_create("binformat-in", 0);
    g_out = memfd_create("binformat-out", 0);
    g_in_path = "/proc/self/fd/" + std::to_string(g_in);
    g_out_path = "/proc/self/fd/" + std::to_string(g_out);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (ftruncate(g_in, 0) != 0 || pwrite(g_in, data, size, 0) != (ssize_t)size)
        return 0;
    t_binbuf *b = (t_binbuf *)binbuf_new();
    if (binbuf_read(b, g_in_path.c_str(), 0, 1) == 0) {
        std::vector<atom> first = contents(b);
        t_binbuf *back = (t_binbuf *)binbuf_new();
        if (binbuf_write(b, g_out_path.c_str(), 0, 1) == 0 &&
            binbuf_read(back, g_out_path.c_str(), 0, 1) == 0) {
            std::vector<atom> second = contents(back);
            if (second.size() != first.size())
                __builtin_trap();
            for (size_t i = 0; i < first.size(); ++i)
                if (first[i].type != second[i].type ||
                    memcmp(&first[i].value, &second[i].value, 8) != 0)
                    __builtin_trap();
        }
        object_free(back);
    }
    object_free(b);
    return 0;
}
