// SVG images: handles on toolkit drawables made by the toolkit's SVG reader,
// the program-wide cache of SVGs loaded by name, drawing into contexts, and
// colour remapping (SVGColourRemapper) that makes recoloured copies. Making
// a drawable from a file and deleting one hold the toolkit's message-manager
// lock when another thread runs the message loop; the cache is used from one
// thread at a time.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "kiv/commonsyms.h"

#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/graphics/jxml.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

struct _jsvg {
    std::unique_ptr<juce::Drawable> drawable;
};

// Replaces chosen solid colours of a drawable's shapes by fills.
class SVGColourRemapper
{
public:
    explicit SVGColourRemapper(juce::Drawable *d) : drawable(d) {}
    ~SVGColourRemapper() { clearColours(); }
    void setDrawable(juce::Drawable *d) { drawable = d; }
    void addColour(juce::Colour from, juce::Colour to)
    {
        t_dictionary *fill = dictionary_new();
        if (!fill)
            return;
        atom values[4];
        for (int i = 0; i < 4; ++i)
            atom_setfloat(values + i, (i == 0   ? to.getRed()
                                       : i == 1 ? to.getGreen()
                                       : i == 2 ? to.getBlue()
                                                : to.getAlpha()) /
                                          255.0);
        dictionary_appendatoms(fill, _sym_color, 4, values);
        dictionary_appendsym(fill, _sym_type, _sym_color);
        addColourMapping(from, fill);
    }
    void addColourMapping(juce::Colour c, t_dictionary *fill)
    {
        auto it = table.find(c.getARGB());
        if (it != table.end())
            object_free((object *)it->second);
        table[c.getARGB()] = fill;
    }
    void clearColours()
    {
        for (auto &[argb, fill] : table)
            object_free((object *)fill);
        table.clear();
    }
    void remap()
    {
        if (drawable)
            remapDrawable(drawable);
    }
    std::unique_ptr<juce::Drawable> createRemappedCopy()
    {
        if (!drawable)
            return nullptr;
        std::unique_ptr<juce::Drawable> copy = drawable->createCopy();
        remapDrawable(copy.get());
        return copy;
    }
    void remapDrawable(juce::Drawable *d)
    {
        for (juce::Component *child : d->getChildren()) {
            if (auto *shape = dynamic_cast<juce::DrawableShape *>(child)) {
                juce::FillType fill = shape->getFill(), stroke = shape->getStrokeFill();
                if (replace(fill))
                    shape->setFill(fill);
                if (replace(stroke))
                    shape->setStrokeFill(stroke);
            } else if (auto *inner = dynamic_cast<juce::Drawable *>(child)) {
                remapDrawable(inner);
            }
        }
    }

private:
    bool replace(juce::FillType &fill)
    {
        if (!fill.isColour())
            return false;
        auto it = table.find(fill.colour.getARGB());
        return it != table.end() &&
               juce_filltype_from_filldictionary(it->second, fill, 0, 0, 100, 100);
    }

    juce::Drawable *drawable;
    std::map<juce::uint32, t_dictionary *> table;
};

struct _jsvg_remap {
    std::unique_ptr<SVGColourRemapper> remapper;
};

namespace {

// Runs fn with the message manager locked when another thread owns it. A
// process without one (a headless tool) gets one on this thread.
void *release_own_message_manager(void *)
{
    juce::MessageManager::deleteInstance();
    return nullptr;
}

juce::MessageManager *message_manager()
{
    if (juce::MessageManager *mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm;
    // Made here, so released here at the kernel's shutdown.
    quittask_install(as_method(release_own_message_manager), nullptr);
    return juce::MessageManager::getInstance();
}

template <typename Fn> void with_message_lock(Fn &&fn)
{
    juce::MessageManager *mm = message_manager();
    if (mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager()) {
        fn();
        return;
    }
    const juce::MessageManagerLock hold;
    fn();
}

// The toolkit's reader turns coordinates into int pixels unchecked, so a
// document's numbers must stay well inside that range.
constexpr double kLargestCoordinate = 1.0e6;

// Reads one number of SVG path data at i; false when none starts there.
bool read_number(const juce::String &d, int &i)
{
    const int n = d.length();
    int k = i;
    if (k < n && (d[k] == '+' || d[k] == '-'))
        ++k;
    int digits = 0;
    while (k < n && juce::CharacterFunctions::isDigit(d[k]))
        ++k, ++digits;
    if (k < n && d[k] == '.') {
        ++k;
        while (k < n && juce::CharacterFunctions::isDigit(d[k]))
            ++k, ++digits;
    }
    if (digits == 0)
        return false;
    if (k < n && (d[k] == 'e' || d[k] == 'E')) {
        int e = k + 1;
        if (e < n && (d[e] == '+' || d[e] == '-'))
            ++e;
        if (e < n && juce::CharacterFunctions::isDigit(d[e])) {
            while (e < n && juce::CharacterFunctions::isDigit(d[e]))
                ++e;
            k = e;
        }
    }
    i = k;
    return true;
}

void skip_separators(const juce::String &d, int &i)
{
    while (i < d.length() && (juce::CharacterFunctions::isWhitespace(d[i]) || d[i] == ','))
        ++i;
}

// Path data the toolkit's reader can take: commands followed by whole groups
// of numbers. Its reader runs past the end of some broken forms.
bool valid_path_data(const juce::String &d)
{
    static const juce::String commands("MmLlHhVvCcSsQqTtAaZz");
    static const int counts[] = {2, 2, 2, 2, 1, 1, 1, 1, 6, 6, 4, 4, 4, 4, 2, 2, 7, 7, 0, 0};
    int i = 0;
    skip_separators(d, i);
    bool first = true;
    while (i < d.length()) {
        const int command = commands.indexOfChar(d[i]);
        if (command < 0 || (first && command > 1))
            return false;
        first = false;
        ++i;
        const int need = counts[command];
        int groups = 0;
        for (;;) {
            skip_separators(d, i);
            if (need == 0 || i >= d.length() || commands.indexOfChar(d[i]) >= 0)
                break;
            for (int k = 0; k < need; ++k) {
                skip_separators(d, i);
                if (!read_number(d, i))
                    return false;
            }
            ++groups;
        }
        if (need > 0 && groups == 0)
            return false;
    }
    return true;
}

bool valid_points(const juce::String &d)
{
    int i = 0, count = 0;
    for (skip_separators(d, i); i < d.length(); skip_separators(d, i), ++count)
        if (!read_number(d, i))
            return false;
    return count % 2 == 0;
}

// Whether any number written in the text (a coordinate, a view box, a
// transform, a size in a style) is beyond the largest coordinate, or has an
// exponent longer than any real drawing needs: the toolkit's number reader
// overflows on exponents of ten digits or more, so none may reach it.
bool holds_huge_number(const juce::String &text)
{
    const std::string utf8 = text.toStdString();
    const char *const begin = utf8.c_str();
    const char *const end = begin + utf8.size();
    // Every number the toolkit's readers would take, one after another as
    // they take them ("1-2" is two numbers, ".5.5" too).
    for (const char *p = begin; p < end;) {
        const char *digits = p;
        while (digits < end && (*digits == '+' || *digits == '-' || *digits == '.'))
            ++digits;
        if (digits == end || !std::isdigit((unsigned char)*digits) || digits - p > 2) {
            ++p;
            continue;
        }
        char *stop = nullptr;
        const double value = std::strtod(p, &stop);
        if (stop <= p) {
            ++p;
            continue;
        }
        const char *e = p;
        while (e < stop && *e != 'e' && *e != 'E')
            ++e;
        size_t exponent_digits = 0;
        for (; e < stop; ++e)
            exponent_digits += std::isdigit((unsigned char)*e) ? 1 : 0;
        if (exponent_digits > 4 || !(std::abs(value) < kLargestCoordinate))
            return true;
        p = stop;
    }
    return false;
}

// Drops path data and point lists that are not well formed, and coordinates
// beyond the largest, everywhere in the document.
void drop_broken_geometry(juce::XmlElement &e)
{
    if (e.hasAttribute("d") && !valid_path_data(e.getStringAttribute("d")))
        e.removeAttribute("d");
    if (e.hasAttribute("points") && !valid_points(e.getStringAttribute("points")))
        e.removeAttribute("points");
    // Names and references hold digits that are no numbers.
    for (int k = e.getNumAttributes() - 1; k >= 0; --k) {
        const juce::String name = e.getAttributeName(k);
        if (name == "id" || name == "class" || name.endsWith("href") || name.startsWith("xmlns"))
            continue;
        if (holds_huge_number(e.getAttributeValue(k)))
            e.removeAttribute(name);
    }
    // A style sheet's sizes are read by the same number reader.
    const bool style = e.hasTagName("style");
    for (juce::XmlElement *child : e.getChildIterator()) {
        if (style && child->isTextElement() && holds_huge_number(child->getText()))
            child->setText({});
        drop_broken_geometry(*child);
    }
}

// The toolkit makes one text piece per run of characters in a text element
// and lays the element out again as each joins it; under a rotation the
// element's bounds grow with every piece until they pass int. Elements
// other than spans inside text are never drawn, so they are dropped and the
// runs they split are joined into one.
void join_text_runs(juce::XmlElement &e)
{
    if (e.hasTagName("text") || e.hasTagNameIgnoringNamespace("tspan")) {
        juce::XmlElement *previous = nullptr;
        for (juce::XmlElement *child = e.getFirstChildElement(); child;) {
            juce::XmlElement *next = child->getNextElement();
            if (child->isTextElement()) {
                if (previous) {
                    previous->setText(previous->getText() + child->getText());
                    e.removeChildElement(child, true);
                } else {
                    previous = child;
                }
            } else if (!child->hasTagNameIgnoringNamespace("tspan")) {
                e.removeChildElement(child, true);
            } else {
                previous = nullptr;
            }
            child = next;
        }
    }
    for (juce::XmlElement *child : e.getChildIterator())
        join_text_runs(*child);
}

// The toolkit draws a "use" by drawing what its link names, itself again
// when that is a "use", one call deeper for each: a link back to itself
// recursed until the stack ran out. A "use" whose links go round, or pass
// through more than kLongestUseChain others, is dropped. The toolkit looks an
// id up as this does: the first element below the root, in document order,
// that has it and is no "defs".
constexpr int kLongestUseChain = 32;

// The toolkit takes a tag for "use" in any case, with or without a prefix
// (its text reader and its shape reader ask in different ways).
bool is_use(const juce::XmlElement &e)
{
    return e.getTagNameWithoutNamespace().equalsIgnoreCase("use");
}

void index_ids(juce::XmlElement &e, std::unordered_map<juce::String, juce::XmlElement *> &ids)
{
    for (juce::XmlElement *child : e.getChildIterator()) {
        if (child->hasAttribute("id") && !child->hasTagName("defs"))
            ids.emplace(child->getStringAttribute("id"), child);
        index_ids(*child, ids);
    }
}

void collect_uses(juce::XmlElement &e, std::vector<juce::XmlElement *> &uses)
{
    if (is_use(e))
        uses.push_back(&e);
    for (juce::XmlElement *child : e.getChildIterator())
        collect_uses(*child, uses);
}

void drop_long_use_chains(juce::XmlElement &root)
{
    std::vector<juce::XmlElement *> uses;
    collect_uses(root, uses);
    if (uses.empty())
        return;
    std::unordered_map<juce::String, juce::XmlElement *> ids;
    index_ids(root, ids);
    auto target = [&](const juce::XmlElement *use) -> juce::XmlElement * {
        const juce::String link = use->getStringAttribute("xlink:href");
        if (!link.startsWithChar('#'))
            return nullptr;
        auto it = ids.find(link.substring(1));
        return it == ids.end() ? nullptr : it->second;
    };
    std::vector<juce::XmlElement *> endless;
    for (juce::XmlElement *use : uses) {
        const juce::XmlElement *at = target(use);
        int hops = 0;
        while (at && is_use(*at) && hops <= kLongestUseChain) {
            at = target(at);
            ++hops;
        }
        if (hops > kLongestUseChain)
            endless.push_back(use);
    }
    // Dropping a link only shortens the chains through it.
    for (juce::XmlElement *use : endless)
        use->removeAttribute("xlink:href");
}

// The toolkit's drawable builder and our passes over the tree recurse once
// per level, so the tree comes from the nesting-bounded reader. `label`
// names the text in the console line.
std::unique_ptr<juce::XmlElement> parse_checked(const juce::String &text, const char *label)
{
    xmldepth_result why = XMLDEPTH_OK;
    std::unique_ptr<juce::XmlElement> xml = jg::xml_parse(text, &why);
    if (why == XMLDEPTH_TOO_DEEP)
        error("%s: SVG not read: elements nested more than %ld levels deep", label, kXmlDepthLimit);
    return xml;
}

// A drawing's origin in its component, which the toolkit draws from but
// keeps to its subclasses (a copy can carry any origin).
struct DrawableOrigin : juce::Drawable {
    static juce::Point<int> of(const juce::Drawable &d)
    {
        return d.*(&DrawableOrigin::originRelativeToComponent);
    }
};

// The toolkit keeps a drawing's parts' bounds in int and adds them together
// when it copies or lays out the drawing, and nested transforms multiply
// coordinates the reader let through one by one: a drawing with any part
// beyond the largest coordinate is dropped whole.
bool within_largest(const juce::Component &c)
{
    auto ok = [](double v) { return std::abs(v) < kLargestCoordinate; };
    const juce::Rectangle<int> b = c.getBounds();
    if (!(ok(b.getX()) && ok(b.getY()) && ok(b.getRight()) && ok(b.getBottom())))
        return false;
    if (auto *d = dynamic_cast<const juce::Drawable *>(&c)) {
        const juce::Point<int> origin = DrawableOrigin::of(*d);
        const juce::Rectangle<float> own = d->getDrawableBounds();
        if (!(ok(origin.x) && ok(origin.y) && ok(own.getX()) && ok(own.getY()) &&
              ok(own.getRight()) && ok(own.getBottom())))
            return false;
    }
    for (const juce::Component *child : c.getChildren())
        if (!within_largest(*child))
            return false;
    return true;
}

t_jsvg *svg_from_xml(juce::XmlElement *xml)
{
    if (!xml)
        return nullptr;
    drop_broken_geometry(*xml);
    join_text_runs(*xml);
    drop_long_use_chains(*xml);
    auto *svg = new (std::nothrow) _jsvg;
    if (!svg)
        return nullptr;
    with_message_lock([&] {
        svg->drawable = juce::Drawable::createFromSVG(*xml);
        if (svg->drawable && !within_largest(*svg->drawable))
            svg->drawable.reset();
    });
    return svg;
}

std::unordered_map<symbol *, t_jsvg *> &svg_cache()
{
    static std::unordered_map<symbol *, t_jsvg *> cache;
    return cache;
}

// The cache owns its pictures (every user of a name shares one) until the
// kernel shuts down.
void *release_svg_cache(void *)
{
    auto &cache = svg_cache();
    for (auto &entry : cache)
        jsvg_destroy(entry.second);
    cache.clear();
    return nullptr;
}

// The toolkit's rasteriser converts device coordinates to int without a
// check, so a drawing whose extent on the device, or whose own placement
// (its origin and transform, which its bounds leave out), passes about a
// million pixels (a document can give any coordinate) is not drawn.
void draw(juce::Graphics &out, juce::Drawable &d, const juce::AffineTransform &t, float opacity)
{
    const float limit = 1.0e6f;
    auto within = [limit](float v) { return std::abs(v) < limit; };
    auto inside = [&](const juce::Rectangle<float> &r) {
        return within(r.getX()) && within(r.getY()) && within(r.getRight()) &&
               within(r.getBottom());
    };
    // As the toolkit places it: its origin, its own transform, then ours.
    const juce::Point<int> origin = DrawableOrigin::of(d);
    const juce::AffineTransform placed =
        juce::AffineTransform::translation((float)-origin.x, (float)-origin.y)
            .followedBy(d.getTransform())
            .followedBy(t);
    const juce::Rectangle<float> own = d.getDrawableBounds();
    if (!(inside(own) && inside(own.transformedBy(placed)) && within(placed.getTranslationX()) &&
          within(placed.getTranslationY())))
        return;
    d.draw(out, opacity, t);
}

}  // namespace

KIV_EXPORT t_jsvg *jsvg_create_from_file(const char *filename, short path)
{
    juce::File file = jg::file_for(filename, path, true);
    if (!file.existsAsFile()) {
        error("jsvg_create_from_file: can't get pathname");
        return nullptr;
    }
    std::unique_ptr<juce::XmlElement> xml = parse_checked(file.loadFileAsString(), filename);
    return svg_from_xml(xml.get());
}

KIV_EXPORT t_jsvg *jsvg_create_from_xmlstring(const char *svgtext)
{
    if (!svgtext)
        return nullptr;
    std::unique_ptr<juce::XmlElement> xml = parse_checked(jg::utf8(svgtext), "SVG text");
    return svg_from_xml(xml.get());
}

KIV_EXPORT t_jsvg *jsvg_create_from_resource(const void *bundle, const char *resname)
{
    atom ext;
    atom_setsym(&ext, _sym_svg);
    void *data = nullptr;
    long size = 0;
    jgraphics_get_resource_data(bundle, resname, 1, &ext, &data, &size);
    if (!data)
        return nullptr;
    juce::String text = jg::utf8((const char *)data, size);
    sysmem_freeptr(data);
    return jsvg_create_from_xmlstring(text.toRawUTF8());
}

namespace {

// The cached picture of that name, read on first use from the file the
// search path finds (of the SVG type when svgonly).
t_jsvg *load_cached(symbol *name, bool svgonly)
{
    auto &cache = svg_cache();
    if (auto it = cache.find(name); it != cache.end())
        return it->second;
    char filename[4096];
    std::snprintf(filename, sizeof filename, "%s", name->name);
    short path = 0;
    t_fourcc type = 0, svgtype = FOUR_CHAR_CODE('s', 'v', 'g', ' ');
    if (locatefile_extended(filename, &path, &type, svgonly ? &svgtype : nullptr,
                            svgonly ? 1 : 0) != 0)
        return nullptr;
    t_jsvg *svg = jsvg_create_from_file(filename, path);
    if (svg) {
        if (cache.empty())
            quittask_install(as_method(release_svg_cache), nullptr);
        cache[name] = svg;
    }
    return svg;
}

}  // namespace

KIV_EXPORT void jsvg_load_cached(symbol *name, t_jsvg **out)
{
    if (!name || !out)
        return;
    if (t_jsvg *svg = load_cached(name, true))
        *out = svg;
}

const juce::Drawable *jg::svg_drawable_on_searchpath(const char *name)
{
    if (!name || !*name)
        return nullptr;
    t_jsvg *svg = load_cached(gensym(name), false);
    return svg ? svg->drawable.get() : nullptr;
}

KIV_EXPORT void jsvg_destroy(t_jsvg *svg)
{
    if (!svg)
        return;
    with_message_lock([&] { svg->drawable.reset(); });
    delete svg;
}

KIV_EXPORT void jsvg_get_size(t_jsvg *svg, double *width, double *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!svg || !svg->drawable)
        return;
    juce::Rectangle<float> b = svg->drawable->getDrawableBounds();
    // Whole pixels; a document can claim any extent, so it is held to int.
    auto whole = [](float v) {
        if (!(v > (float)INT_MIN))
            return v != v ? 0.0 : (double)INT_MIN;
        return v < (float)INT_MAX ? (double)(int)v : (double)INT_MAX;
    };
    if (width)
        *width = whole(b.getRight());
    if (height)
        *height = whole(b.getBottom());
}

KIV_EXPORT void jsvg_render(t_jsvg *svg, t_jgraphics *g)
{
    if (!svg || !g || !svg->drawable)
        return;
    if (juce::Graphics *out = jg::graphics_of(g))
        draw(*out, *svg->drawable, jg::full_transform(g), 1.0f);
}

KIV_EXPORT void jgraphics_draw_jsvg(t_jgraphics *g, t_jsvg *svg, t_rect *r, double opacity)
{
    if (!svg || !g || !r || !svg->drawable)
        return;
    juce::Graphics *out = jg::graphics_of(g);
    if (!out)
        return;
    const juce::Rectangle<float> dest((float)r->x, (float)r->y, (float)r->width, (float)r->height);
    const juce::Rectangle<float> content = svg->drawable->getDrawableBounds();
    if (content.isEmpty() || dest.isEmpty())
        return;
    const juce::AffineTransform fit = juce::RectanglePlacement(36).getTransformToFit(content, dest);
    draw(*out, *svg->drawable, fit.followedBy(g->state->base), (float)opacity);
}

KIV_EXPORT t_jsvg_remap *jsvg_remap_create(t_jsvg *svg)
{
    auto *r = new (std::nothrow) _jsvg_remap;
    if (r)
        r->remapper = std::make_unique<SVGColourRemapper>(svg ? svg->drawable.get() : nullptr);
    return r;
}

KIV_EXPORT void jsvg_remap_addcolor(t_jsvg_remap *r, t_jrgba *from, t_jrgba *to)
{
    if (r && from && to)
        r->remapper->addColour(jg::colour_from_jrgba(*from), jg::colour_from_jrgba(*to));
}

KIV_EXPORT void jsvg_remap_perform(t_jsvg_remap *r, t_jsvg **out)
{
    if (!r || !out)
        return;
    auto *svg = new (std::nothrow) _jsvg;
    if (!svg)
        return;
    with_message_lock([&] { svg->drawable = r->remapper->createRemappedCopy(); });
    *out = svg;
}

KIV_EXPORT void jsvg_remap_destroy(t_jsvg_remap *r) { delete r; }
