// Em metrics of installed faces. The toolkit scales a face so that its
// height is ascent plus descent, while a font's size is its em: a handle
// needs the face's (ascent + descent) / em, read here with FreeType from the
// font files of the folders the toolkit itself scans, indexed once on first
// use by family and style. Used by the font handles of jgraphics_text.cpp;
// any thread, one mutex guards the index.

#include "jpatcherlib/graphics/jgraphics_internal.h"

#include "jpatcherlib/graphics/jxml.h"
#include "kiv/console.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

using FaceKey = std::pair<std::string, std::string>;  // family, style

std::mutex g_lock;
bool g_indexed = false;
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

// Every face of one file; the first file that names a family and style wins.
void index_file(FT_Library library, const juce::File &file)
{
    const std::string path = file.getFullPathName().toStdString();
    for (FT_Long i = 0, faces = 1; i < faces; ++i) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), i, &face) != 0)
            return;
        faces = face->num_faces;
        const long height = (long)face->ascender - (long)face->descender;
        if (face->family_name && FT_IS_SCALABLE(face) && face->units_per_EM > 0 && height > 0)
            g_ratios.emplace(FaceKey{face->family_name, face->style_name ? face->style_name : ""},
                             (float)height / (float)face->units_per_EM);
        FT_Done_Face(face);
    }
}

void index_fonts()
{
    g_indexed = true;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    for (const juce::String &folder : font_folders())
        for (const auto &entry : juce::RangedDirectoryIterator(
                 juce::File::getCurrentWorkingDirectory().getChildFile(folder), true))
            if (entry.getFile().hasFileExtension("ttf;pfb;pcf;otf"))
                index_file(library, entry.getFile());
    FT_Done_FreeType(library);
}

}  // namespace

namespace jg {

float em_height_ratio(const juce::String &family, const juce::String &style)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_indexed)
        index_fonts();
    const std::string name = family.toStdString();
    // As the toolkit picks a face: the style asked for, else "Regular", else
    // the family's first style.
    for (const std::string &s : {style.toStdString(), std::string("Regular")}) {
        auto it = g_ratios.find({name, s});
        if (it != g_ratios.end())
            return it->second;
    }
    auto it = g_ratios.lower_bound({name, std::string()});
    return it != g_ratios.end() && it->first.first == name ? it->second : 0;
}

}  // namespace jg
