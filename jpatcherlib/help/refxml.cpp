// The reference texts of the "kiv" receiver (see refxml.h). A page is found
// by the name its class maps to, "NAME.kivref.xml" on the search path; its
// picture "NAME.png" in the "images" folder beside it or on the search path.

#include "jpatcherlib/help/refxml.h"

#include "core/internal/callcast.h"
#include "core/internal/kivobj.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reference pages are a few hundred kilobytes at most; a larger file is not
// one, and is not read whole into memory.
constexpr std::uintmax_t kMaxPage = 16u << 20;

// The file's folder in the system's form, or empty.
std::string native_folder(short path)
{
    char folder[KIV_PATH_MAX], boot[KIV_PATH_MAX];
    if (path_topathname(path, "", folder) != 0 ||
        path_nameconform(folder, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return {};
    return boot;
}

// The folder on the search path that holds the file named, with the name
// in file (at most KIV_PATH_MAX bytes); false when there is none.
bool locate(const std::string &name, char *file, short *path)
{
    t_fourcc type = 0;
    return snprintf(file, KIV_PATH_MAX, "%s", name.c_str()) < KIV_PATH_MAX &&
           locatefile_extended(file, path, &type, nullptr, 0) == 0;
}

// The text with every backslash and double quote escaped by a backslash.
std::string escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// The picture as base-64 PNG text, or empty.
std::string picture_of(const std::string &page, const std::string &folder)
{
    char name[KIV_PATH_MAX];
    snprintf(name, sizeof name, "%s.png", page.c_str());
    short path = 0;
    t_fourcc type = 0;
    char leaf[KIV_PATH_MAX];
    const std::string beside = folder + "/images/" + name;
    t_jsurface *image = nullptr;
    if (std::filesystem::is_regular_file(beside) &&
        path_frompathname(beside.c_str(), &path, leaf) == 0)
        image = jgraphics_image_surface_create_from_file(leaf, path);
    else if (locatefile_extended(name, &path, &type, nullptr, 0) == 0)
        image = jgraphics_image_surface_create_from_file(name, path);
    if (!image)
        return {};
    char *text = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_base64(image, 0, &text, &size);
    jgraphics_surface_destroy(image);
    std::string out = text && size > 0 ? std::string(text, (size_t)size) : std::string();
    sysmem_freeptr(text);
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

// "refxmlforobject" NAME: a new dictionary, with the page's text as "xml"
// and its picture as "image" when they are found; empty otherwise.
void *kiv_refxmlforobject(object *, symbol *, long argc, atom *argv)
{
    t_dictionary *d = dictionary_new();
    if (!d || argc < 1 || argv[0].type != ATOM_SYM || !argv[0].value.sym)
        return d;
    symbol *mapped = object_refpage_objname2objname(argv[0].value.sym);
    const std::string page = mapped && *mapped->name ? mapped->name : argv[0].value.sym->name;
    char name[KIV_PATH_MAX];
    short path = 0;
    if (!locate(page + ".kivref.xml", name, &path))
        return d;
    const std::string folder = native_folder(path);
    const std::filesystem::path file = std::filesystem::path(folder) / name;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (folder.empty() || ec || size == 0 || size > kMaxPage)
        return d;
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.empty())
        return d;
    dictionary_appendstring(d, gensym("xml"), escaped(text).c_str());
    const std::string image = picture_of(page, folder);
    if (!image.empty())
        dictionary_appendstring(d, _sym_image, image.c_str());
    return d;
}

// "htmlforxmldoc" FILE: the document turned into HTML by an XSLT processor.
// Kiv has none (its documentation window shows pages made at build time), so
// a document that is found is answered with null and a line that says so.
void *kiv_htmlforxmldoc(object *, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_SYM || !argv[0].value.sym)
        return nullptr;
    std::string name = argv[0].value.sym->name;
    const size_t ref = name.find(".kivref.xml");
    if (ref != std::string::npos) {
        symbol *mapped = object_refpage_objname2objname(gensym(name.substr(0, ref).c_str()));
        if (mapped && *mapped->name)
            name = std::string(mapped->name) + ".kivref.xml";
    } else if (name.find(".kivvig.xml") == std::string::npos &&
               name.find(".kivtut.xml") == std::string::npos) {
        return nullptr;
    }
    char file[KIV_PATH_MAX];
    short path = 0;
    if (!locate(name, file, &path))
        return nullptr;
    error("%s: Kiv has no XSLT processor to turn %s into HTML", s->name, file);
    return nullptr;
}

}  // namespace

void refxml_sethandlers(void)
{
    kivobj_sethandler("refxmlforobject", as_method(kiv_refxmlforobject));
    kivobj_sethandler("htmlforxmldoc", as_method(kiv_htmlforxmldoc));
}
