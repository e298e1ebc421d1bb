// Em metrics of installed faces. The toolkit scales a face so that its
// height is ascent plus descent, while a font's size is its em: a handle
// needs the face's (ascent + descent) / em, read here with FreeType from the
// font files of the folders the toolkit itself scans, indexed by family and
// style. Opening every file costs a start-up a few milliseconds per dozen
// files, so the files are listed once and opened in that order only until
// the face asked for is indexed; a face no file names opens them all. A
// windowed start-up indexes them all on its font worker, one file at a time,
// so a face asked for meanwhile waits for one file at most, and from what the
// toolkit's own scan read of each face, without opening its file again;
// files are indexed in the same order whoever opens them, so the ratios are
// the same. Used by
// the font handles of jgraphics_text.cpp; any thread, one mutex guards the
// index.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "jpatcherlib/graphics/jxml.h"
#include "kiv/console.h"
#include "system/toolkit_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using FaceKey = std::pair<std::string, std::string>;  // family, style

std::mutex g_lock;
bool g_listed = false;
std::vector<juce::File> g_files;  // in the order the toolkit scans them
size_t g_next = 0;                // the first file not yet indexed
FT_Library g_library = nullptr;   // while files are left
std::map<FaceKey, float> g_ratios;

// The toolkit's font folders: those of JUCE_FONT_PATH, else the "dir"
// entries of the first fonts.conf found ("xdg" ones under XDG_DATA_HOME).
juce::StringArray font_folders()
{
    juce::StringArray folders;
    folders.addTokens(juce::String::fromUTF8(std::getenv("JUCE_FONT_PATH")), ";,", "");
    folders.removeEmptyStrings(true);
    if (folders.isEmpty()) {
        for (const char *conf :
             {"/etc/fonts/fonts.conf", "/usr/share/fonts/fonts.conf",
              "/usr/local/etc/fonts/fonts.conf", "/usr/share/defaults/fonts/fonts.conf"}) {
            const juce::String text = juce::File(conf).loadFileAsString();
            if (text.isEmpty())
                continue;
            xmldepth_result why = XMLDEPTH_OK;
            std::unique_ptr<juce::XmlElement> xml = jg::xml_parse(text, &why);
            if (why == XMLDEPTH_TOO_DEEP)
                error("%s: font settings not read: elements nested more than %ld levels deep", conf,
                      kXmlDepthLimit);
            if (!xml)
                continue;
            for (auto *e : xml->getChildWithTagNameIterator("dir")) {
                juce::String folder = e->getAllSubText().trim();
                if (folder.isEmpty())
                    continue;
                if (e->getStringAttribute("prefix") == "xdg") {
                    juce::String home =
                        juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
                    if (home.trimStart().isEmpty())
                        home = "~/.local/share";
                    folder = juce::File(home).getChildFile(folder).getFullPathName();
                }
                folders.add(folder);
            }
            break;
        }
    }
    if (folders.isEmpty())
        folders.add("/usr/X11R6/lib/X11/fonts");
    folders.removeDuplicates(false);
    return folders;
}

void keep_ratio(bool named, const char *family, const char *style, bool scalable, long em,
                long height)
{
    if (named && scalable && em > 0 && height > 0)
        g_ratios.emplace(FaceKey{family, style}, (float)height / (float)em);
}

// Every face of one file; the first file that names a family and style wins.
// A face the toolkit's scan already read is not opened again.
void index_file(FT_Library library, const juce::File &file)
{
    const std::string path = file.getFullPathName().toStdString();
    std::vector<toolkit_scannedface> scanned;
    toolkit_fonts_scannedfile(path, &scanned);
    for (FT_Long i = 0, faces = 1; i < faces; ++i) {
        if ((size_t)i < scanned.size()) {
            const toolkit_scannedface &face = scanned[(size_t)i];
            if (!face.opened)
                return;
            faces = face.faces;
            keep_ratio(face.named, face.family.c_str(), face.style.c_str(), face.scalable, face.em,
                       face.ascender - face.descender);
            continue;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            return;
        faces = face->num_faces;
        keep_ratio(face->family_name != nullptr, face->family_name,
                   face->style_name ? face->style_name : "", FT_IS_SCALABLE(face),
                   face->units_per_EM, (long)face->ascender - (long)face->descender);
        FT_Done_Face(face);
    }
}

// The font files of those folders in the order the toolkit scans them.
std::vector<juce::File> scanned_files()
{
    std::vector<juce::File> files;
    for (const juce::String &folder : font_folders())
        for (const auto &entry : juce::RangedDirectoryIterator(
                 juce::File::getCurrentWorkingDirectory().getChildFile(folder), true))
            if (entry.getFile().hasFileExtension("ttf;pfb;pcf;otf"))
                files.push_back(entry.getFile());
    return files;
}

void list_fonts()
{
    g_listed = true;
    if (FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        return;
    }
    g_files = scanned_files();
}

// Indexes the next file; false once every file is.
bool index_next()
{
    if (!g_listed)
        list_fonts();
    if (!g_library)
        return false;
    if (g_next >= g_files.size()) {
        FT_Done_FreeType(g_library);
        g_library = nullptr;
        g_files.clear();
        return false;
    }
    index_file(g_library, g_files[g_next++]);
    return true;
}

// The ratio of that face, indexing further files in order until one names
// it; null when none does. Earlier files win, as when all are indexed.
const float *find_ratio(const FaceKey &key)
{
    for (;;) {
        auto it = g_ratios.find(key);
        if (it != g_ratios.end())
            return &it->second;
        if (!index_next())
            return nullptr;
    }
}

}  // namespace

namespace jg {

std::vector<std::string> font_files()
{
    std::vector<std::string> paths;
    for (const juce::File &file : scanned_files())
        paths.push_back(file.getFullPathName().toStdString());
    return paths;
}

void em_index_all()
{
    for (;;) {
        std::lock_guard<std::mutex> hold(g_lock);
        if (!index_next())
            return;
    }
}

float em_height_ratio(const juce::String &family, const juce::String &style)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_listed)
        list_fonts();
    const std::string name = family.toStdString();
    // As the toolkit picks a face: the style asked for, else "Regular", else
    // the family's first style (by then every file is indexed).
    for (const std::string &s : {style.toStdString(), std::string("Regular")})
        if (const float *ratio = find_ratio({name, s}))
            return *ratio;
    auto it = g_ratios.lower_bound({name, std::string()});
    return it != g_ratios.end() && it->first.first == name ? it->second : 0;
}

}  // namespace jg
