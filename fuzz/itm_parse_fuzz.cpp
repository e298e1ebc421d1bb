// Times typed by users: the input is split at spaces into atoms (numbers where
// the text is a number, symbols otherwise), read by itm_parse under flags from
// the first byte, and the result printed back in every unit.

#include "kiv/atom.h"
#include "kiv/itm.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kiv_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    long flags = data[0] & 0x7;
    if (data[0] & 0x8)
        flags |= 0x4000;
    std::string text((const char *)data + 1, size - 1);
    std::vector<atom> atoms;
    size_t pos = 0;
    while (pos < text.size() && atoms.size() < 16) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty() || word.find('\0') != std::string::npos)
            continue;
        atom a;
        char *rest = nullptr;
        long long n = strtoll(word.c_str(), &rest, 10);
        if (rest && *rest == 0) {
            atom_setlong(&a, n);
        } else {
            double d = strtod(word.c_str(), &rest);
            if (rest && *rest == 0)
                atom_setfloat(&a, d);
            else
                atom_setsym(&a, gensym(word.c_str()));
        }
        atoms.push_back(a);
    }
    t_itm *tb = itm_getglobal();
    double ticks = 0, ms = 0;
    symbol *unit = nullptr;
    long bbu[3];
    char given = 0;
    if (itm_parse(tb, (long)atoms.size(), atoms.empty() ? nullptr : atoms.data(), flags, &ticks,
                  &ms, &unit, bbu, &given) != 0)
        return 0;
    for (const char *u : {"ms", "hh:mm:ss", "ticks", "bbu", "notevalues", "hz", "samples"}) {
        long count = 0;
        atom *out = nullptr;
        if (itm_format(tb, flags, gensym(u), &count, &out, ms, ticks) == 0)
            sysmem_freeptr(out);
    }
    return 0;
}
