// The "sketch_image" object reading arbitrary bytes as an image file, then
// working on whatever it read with positions and sizes taken from the input's
// first bytes: every read succeeds or leaves the object as it was, and no
// pixel operation reads or writes outside an image.

#include "support/kernel.h"

#include "kiv/atom.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sketch.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void send(void *x, const char *name, std::initializer_list<long> numbers, void *source = nullptr)
{
    atom argv[8];
    short argc = 0;
    if (source)
        atom_setobj(argv + argc++, source);
    for (long n : numbers)
        atom_setlong(argv + argc++, n);
    typedmess((object *)x, gensym(name), argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    static const std::string file = [] {
        const char *tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/sketch_image_fuzz_" +
               std::to_string(getpid()) + ".png";
    }();
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    atom name;
    atom_setsym(&name, gensym(file.c_str()));
    void *x = object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, &name);
    if (!x)
        return 0;
    auto *img = (t_sketch_native_image *)object_method(x, gensym("getnative"));
    if (img && (img->width < 1 || img->height < 1 || img->rowstride < img->width * 4))
        abort();
    // Signed positions from the first bytes, small enough to land near the image.
    auto at = [&](size_t i) { return i < size ? (long)(int8_t)data[i] : 0L; };
    if (img && (long)img->width * img->height <= 512 * 512) {
        void *other = object_new_typed(gensym("nobox"), gensym("sketch_image"), 0, nullptr);
        send(other, "copypixels", {at(0), at(1), at(2), at(3), at(4), at(5)}, x);
        send(other, "blendpixels", {at(6), at(0), at(1), at(2), at(3), at(4), at(5)}, x);
        send(x, "copypixels", {at(1), at(0), at(3), at(2), at(5), at(4)}, other);
        send(x, "copychannel", {}, other);
        send(x, "alphachroma", {at(0), at(1), at(2), at(3), at(4)});
        send(x, "flip", {at(2), at(3)});
        send(x, "swapxy", {});
        send(x, "scale", {at(0) & 63, at(1) & 63});
        object_method(x, gensym("get_image_surface"));
        object_free(other);
    }
    object_free(x);
    unlink(file.c_str());
    return 0;
}
