// Box colours of older documents. The box colour table starts from the
// built-in values below and is then read from "kivboxcolors.txt" in the
// preferences folder: one message "kiv boxcolor index red green blue 0" per
// colour, components as 8-bit values. Every save writes all 16 lines, index 0
// included; index 0 itself never changes. The 48-colour palette is fixed.
// Main thread.

#include "kiv/boxcolor.h"
#include "kiv/commonsyms.h"
#include "core/internal/files.h"

#include "core/prefs/boxcolor.h"
#include "core/files/path.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Keeps a table of 16 box colours in memory and a text copy of it in the preferences folder.
// boxcolor_init cuts the file into messages, and run_message passes the matching ones to
// boxcolor_message, which widens the components and stores them through boxcolor_setcolor.
// boxcolor_saveprefs writes the same message form back, so its output is what the next start
// reads. The separate 48-colour palette is only ever read.
constexpr const char *kFileName = "kivboxcolors.txt";
constexpr long kBoxColors = 16;
constexpr long kPaletteColors = 48;
constexpr size_t kMaxFileSize = 64 * 1024;

constexpr std::array<t_rgbcolor, kBoxColors> kBoxColorDefaults = {{
    {0xaaaa, 0xaaaa, 0xaaaa},
    {0xcccc, 0x9c28, 0x6147},
    {0xffff, 0xbd6f, 0x9c28},
    {0xcccc, 0x8ccc, 0x8ccc},
    {0xffff, 0x9c28, 0x9c28},
    {0xffff, 0xe3d6, 0x170a},
    {0x28f5, 0xcccc, 0x8ccc},
    {0x4a3d, 0x9c28, 0x6147},
    {0x6147, 0x9c28, 0x9c28},
    {0x9c28, 0xb332, 0xffff},
    {0xc28e, 0xb5c1, 0xcf5b},
    {0x9999, 0x9999, 0xffff},
    {0x6666, 0x6666, 0xcccc},
    {0x9999, 0x6666, 0x9999},
    {0xffff, 0x5c28, 0xae13},
    {0xffff, 0x8a3c, 0xd709},
}};

const t_rgbcolor kPalette[kPaletteColors] = {
    {0xffff, 0xffff, 0xffff}, {0x0000, 0x0000, 0x0000}, {0xce00, 0x9c00, 0x6300},
    {0xffff, 0x6666, 0x3333}, {0x2900, 0xcc00, 0x8d00}, {0x0000, 0xbbbb, 0x0000},
    {0x3100, 0x9c00, 0x6300}, {0x3333, 0x6666, 0x6666}, {0x9999, 0xffff, 0xffff},
    {0x0000, 0x9999, 0xffff}, {0x0000, 0x0000, 0xdddd}, {0x3333, 0x0000, 0x9999},
    {0xc300, 0xb600, 0xd100}, {0x9999, 0x9999, 0xffff}, {0x6666, 0x6666, 0xcccc},
    {0x3333, 0x3333, 0x6666}, {0xffff, 0x5d00, 0xd700}, {0x9999, 0x0000, 0x6666},
    {0x9999, 0x6666, 0x9999}, {0xffff, 0xffff, 0xcccc}, {0xeeee, 0xeeee, 0xeeee},
    {0xdddd, 0xdddd, 0xdddd}, {0xcccc, 0xcccc, 0xcccc}, {0xbbbb, 0xbbbb, 0xbbbb},
    {0xaaaa, 0xaaaa, 0xaaaa}, {0x8888, 0x8888, 0x8888}, {0x7777, 0x7777, 0x7777},
    {0x5555, 0x5555, 0x5555}, {0x4444, 0x4444, 0x4444}, {0x2222, 0x2222, 0x2222},
    {0x1111, 0x1111, 0x1111}, {0xffff, 0xbe00, 0x9d00}, {0xffff, 0xe500, 0x1800},
    {0xdddd, 0x0000, 0x0000}, {0xffff, 0x9999, 0x9999}, {0x9c00, 0xb500, 0xffff},
    {0xffff, 0x8b00, 0xd700}, {0x6300, 0x9c00, 0x9c00}, {0xce00, 0x8e00, 0x8e00},
    {0x7000, 0x1c69, 0x4d6b}, {0x8000, 0x3f6e, 0x394f}, {0x7657, 0x8ddd, 0x6c79},
    {0x534f, 0x5900, 0x2ab8}, {0x5586, 0x8653, 0x9000}, {0xd000, 0x8f22, 0x26b0},
    {0x8e00, 0x6dbf, 0xcddd}, {0xbddd, 0xa37c, 0xb0c9}, {0x5eb3, 0xcddd, 0xcddd},
};

// The current box colours, starting from the built-in ones.
std::array<t_rgbcolor, kBoxColors> g_boxcolors = kBoxColorDefaults;

// A non-number counts as 0. As an index that makes boxcolor_message drop the line; as a component
// it means no intensity.
long number_of(const atom *a)
{
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT ? (long)atom_getlong(a)
                                                                         : 0;
}

// One message of the file: "kiv boxcolor ..." is the one this module knows;
// everything else in the file is left alone.
void run_message(const std::vector<atom> &message)
{
    // The size test must come first, since two atoms are read. It also drops the empty message
    // left after a final semicolon.
    if (message.size() < 2 || atom_gettype(&message[0]) != ATOM_SYM ||
        atom_gettype(&message[1]) != ATOM_SYM)
        return;
    if (atom_getsym(&message[0]) != _sym_kiv || atom_getsym(&message[1]) != gensym("boxcolor"))
        return;
    boxcolor_message((long)message.size() - 2, message.data() + 2);
}

}  // namespace

void boxcolor_message(long argc, const atom *argv)
{
    // Missing values stay 0 and atoms after the fifth are ignored.
    long values[5] = {0, 0, 0, 0, 0};
    for (long i = 0; i < argc && i < 5; i++)
        values[i] = number_of(argv + i);
    if (values[0] < 1 || values[0] >= kBoxColors)
        return;
    // Only the low 8 bits count and the low byte of the result is 0: 255 becomes 0xff00, and 300
    // is cut to 44 and becomes 0x2c00.
    t_rgbcolor color = {(unsigned short)((values[1] & 0xff) << 8),
                        (unsigned short)((values[2] & 0xff) << 8),
                        (unsigned short)((values[3] & 0xff) << 8)};
    // The lines of the file carry a save flag of 0, so loading them does not rewrite the file once
    // per colour.
    boxcolor_setcolor(values[0], &color, values[4]);
}

KIV_EXPORT void boxcolor_init(void)
{
    std::ifstream in(path_preferences_native(false) + "/" + kFileName, std::ios::binary);
    if (!in)
        return;  // nothing saved yet
    // Sixteen short lines; a file far larger than that is not ours to run.
    std::string text(kMaxFileSize, '\0');
    in.read(text.data(), (std::streamsize)text.size());
    // The buffer starts at full size; cutting it to the bytes actually read keeps the zero padding
    // out of the parser.
    text.resize((size_t)in.gcount());
    t_binbuf *b = (t_binbuf *)binbuf_new();
    if (!b)
        return;
    char *data = text.data();
    if (!text.empty() && binbuf_text(b, &data, (long)text.size()) == 0) {
        std::vector<atom> message;
        long typeoffset = 0, valoffset = 0;
        atom a;
        // The two offsets are the read position, which binbuf_getatom moves on; a non-zero result
        // ends the loop.
        while (binbuf_getatom(b, &typeoffset, &valoffset, &a) == 0) {
            if (atom_gettype(&a) == ATOM_SEMI) {
                run_message(message);
                message.clear();
            } else {
                message.push_back(a);
            }
        }
        // Runs a last message that has no closing semicolon. If there was one, the vector is empty
        // and nothing happens.
        run_message(message);
    }
    object_free(b);
}

// Saving writes the whole table, not just this colour.
KIV_EXPORT void boxcolor_setcolor(long index, const t_rgbcolor *color, long save)
{
    if (index < 1 || index >= kBoxColors || !color)
        return;
    g_boxcolors[index] = *color;
    if (save)
        boxcolor_saveprefs();
}

KIV_EXPORT long boxcolor_saveprefs(void)
{
    std::string folder = path_preferences_native(true);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return -1;
    std::string text;
    // The longest line, "kiv boxcolor 15 255 255 255 0;" with its newline, takes 31 characters.
    char line[80];
    for (long i = 0; i < kBoxColors; i++) {
        // Only the high byte is written. The built-in 0x9c28 is saved as 156 and read back as
        // 0x9c00.
        snprintf(line, sizeof line, "kiv boxcolor %ld %d %d %d 0;\n", i, g_boxcolors[i].red >> 8,
                 g_boxcolors[i].green >> 8, g_boxcolors[i].blue >> 8);
        text += line;
    }
    // A failed write leaves the saved colours as they were.
    return replacefile_write(folder + "/" + kFileName, text) == 0 ? 0 : -1;
}

// All 16 bits of each component must match, so 0xffff does not find a stored 0xff00. When two
// entries are equal the lower index wins; no match gives -1.
KIV_EXPORT long boxcolor_rgb2index(const t_rgbcolor *color)
{
    if (!color)
        return -1;
    for (long i = 0; i < kBoxColors; i++)
        if (g_boxcolors[i].red == color->red && g_boxcolors[i].green == color->green &&
            g_boxcolors[i].blue == color->blue)
            return i;
    return -1;
}

KIV_EXPORT void box_getcolor(void *, long index, t_rgbcolor *out)
{
    bug("box_getcolor: we need a simple way to do this.");
    if (!out)
        return;
    *out = index >= 0 && index < kBoxColors ? g_boxcolors[index] : t_rgbcolor{0, 0, 0};
}

KIV_EXPORT void palette_getcolor(void *, long index, t_rgbcolor *out)
{
    if (out)
        *out = index >= 0 && index < kPaletteColors ? kPalette[index] : t_rgbcolor{0, 0, 0};
}

// Reads the 48-colour palette, not the box colours: index 20 gives the grey 0xeeee here, while
// box_getcolor answers black for it.
KIV_EXPORT void patcher_getcolor(void *ignored, long index, t_rgbcolor *out)
{
    palette_getcolor(ignored, index, out);
}
