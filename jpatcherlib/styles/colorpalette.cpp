// Colour palettes: the swatch colours of the colour popup, by the colour
// attribute they are meant for, with "default" for every other attribute.
// The built-in "Standard" palette is the default one. Made on first use,
// never freed. Main thread.

#include "jpatcherlib/styles/colorpopup_internal.h"

#include "kiv/commonsyms.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Six columns of hues, darker row by row, then a row of greys.
constexpr unsigned kStandard[30] = {
    0xB36AE2, 0xEC5D57, 0xF39019, 0xF5D328, 0x70BF41, 0x51A7F9, 0x77419B, 0xC82506,
    0xDE6A10, 0xDCBD23, 0x00882B, 0x0365C0, 0x5F327C, 0x861001, 0xBD5B0C, 0xC3971A,
    0x0B5D18, 0x164F86, 0x3B1F4E, 0x570706, 0x924607, 0xA37512, 0x054109, 0x001452,
    0xFFFFFF, 0xDCDEE0, 0xA6AAA9, 0x53585F, 0x3D4147, 0x000000,
};

struct Palettes {
    std::vector<std::unique_ptr<ColorPalette>> owned;
    std::vector<ColorPalette *> sorted;
    std::map<symbol *, ColorPalette *> byKey;  // "default" among them
};

Palettes &palettes()
{
    static Palettes *p = [] {
        auto *all = new Palettes;
        auto standard = std::make_unique<ColorPalette>();
        standard->key = _sym_nothing;
        standard->label = gensym_tr("Standard");
        standard->filename = _sym_nothing;
        standard->isdefault = 1;
        for (unsigned rgb : kStandard)
            standard->colours.push_back({((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                         (rgb & 0xff) / 255.0, 1.0});
        all->byKey[_sym_default] = standard.get();
        all->owned.push_back(std::move(standard));
        for (auto &q : all->owned)
            all->sorted.push_back(q.get());
        std::sort(all->sorted.begin(), all->sorted.end(),
                  [](const ColorPalette *a, const ColorPalette *b) {
                      return std::strcmp(a->label->name, b->label->name) < 0;
                  });
        return all;
    }();
    return *p;
}

}  // namespace

t_jrgba ColorPalette::colour(long index) const
{
    if (index < 0 || index >= (long)colours.size())
        return {1, 1, 1, 1};
    return colours[(size_t)index];
}

const std::vector<ColorPalette *> &colorpalette_list(void) { return palettes().sorted; }

ColorPalette *colorpalette_for(symbol *attrname)
{
    const auto &byKey = palettes().byKey;
    if (attrname && attrname != _sym_nothing) {
        auto it = byKey.find(attrname);
        if (it != byKey.end())
            return it->second;
    }
    return byKey.at(_sym_default);
}
