// The text of a search results page of the documentation window: see
// docwindow.h. The documents come from any file on the search path, so
// every name, file name and snippet is written as text (HTML-escaped) and
// every address part is percent-encoded: a harvested document that holds
// markup or a script shows it as text and never runs it.

#include "runtime/docwindow.h"

#include "jpatcherlib/reference/htmltext.h"

#include "jpatcherlib/web/weburl.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cctype>
#include <cstdio>

namespace {

// The place of the first occurrence, ignoring the case of ASCII letters
// as the database's search does.
size_t find_nocase(const std::string &text, const std::string &what, size_t from = 0)
{
    if (what.empty())
        return std::string::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() &&
               std::tolower((unsigned char)text[i + k]) == std::tolower((unsigned char)what[k]))
            ++k;
        if (k == what.size())
            return i;
    }
    return std::string::npos;
}

// Moves a cut back to the start of a UTF-8 character.
size_t char_start(const std::string &text, size_t at)
{
    while (at > 0 && at < text.size() && ((unsigned char)text[at] & 0xC0) == 0x80)
        --at;
    return at;
}

const char *tr(const char *text) { return gensym_tr(text)->name; }

void group(std::string &out, const char *title, const std::vector<DocResult> &rows,
           const std::string &search)
{
    if (rows.empty())
        return;
    char line[256];
    snprintf(line, sizeof line, "\t<div class='header2'>%s (%ld results)</div>\n",
             html_escaped(tr(title)).c_str(), (long)rows.size());
    out += line;
    out += "\t<ul>\n";
    for (const DocResult &r : rows) {
        if (r.url.empty())
            continue;
        out += "\t\t<li><a href=\"" + html_escaped(r.url) + "\">" + html_escaped(r.name) + "</a>\n";
        out += "\t\t<p>" + docwindow_snippet(r.text, search) + "</p></li>\n";
    }
    out += "\t</ul>\n";
}

}  // namespace

std::string docwindow_snippet(const std::string &raw, const std::string &search)
{
    std::string text = raw;
    for (char &c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    const size_t found = find_nocase(text, search);
    const size_t at = found == std::string::npos ? 0 : found;
    size_t start = at;
    for (size_t back = 0; back <= 50 && back <= at; ++back)
        if (std::isupper((unsigned char)text[at - back])) {
            start = at - back;
            break;
        }
    std::string snippet = text.substr(start);
    if (snippet.size() >= 150) {
        const size_t space = text.find(' ', at + 150);
        if (space != std::string::npos && space > start)
            snippet = text.substr(start, space - start);
        if (snippet.size() > 150)
            snippet = snippet.substr(0, char_start(snippet, 150)) + " ...";
    }
    // Marks go around each occurrence; everything else is escaped text.
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = find_nocase(snippet, search, pos)) != std::string::npos;
         pos = hit + search.size())
        out += html_escaped(snippet.substr(pos, hit - pos)) + "<strong>" +
               html_escaped(snippet.substr(hit, search.size())) + "</strong>";
    return out + html_escaped(snippet.substr(pos));
}

std::string docwindow_results_html(const std::string &search, const DocResults &r)
{
    std::string out =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
        "<title>Search Results</title>\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../../../_oqz_common.css\" />\n"
        "</head>\n<body>\n<div class='basestyle'>\n<div class='searchresults'>\n"
        "\t<div class='bodytext'>\n";
    const size_t total =
        r.vignettes.size() + r.tutorials.size() + r.refpages.size() + r.helpfiles.size();
    out += "\t\t " + std::to_string(total) + " total search results\n\t</div>\n";
    group(out, "Vignettes", r.vignettes, search);
    group(out, "Tutorials", r.tutorials, search);
    group(out, "Reference Pages", r.refpages, search);
    if (!r.helpfiles.empty()) {
        char line[256];
        snprintf(line, sizeof line, "\t<div class='header2'>%s (%ld results)</div>\n",
                 html_escaped(tr("Help Patchers")).c_str(), (long)r.helpfiles.size());
        out += line;
        out += "\t<ul>\n";
        for (const DocResult &h : r.helpfiles) {
            const std::string part = weburl_escape(h.filename, "");
            out += "\t\t<li><a href=\"kiv:openfilefront/" + part + "/" + part + "\">" +
                   html_escaped(h.name) + "</a></li>\n";
        }
        out += "\t</ul>\n";
    }
    return out + "</div></div></body></html>\n";
}
