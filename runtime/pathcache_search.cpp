// The searches of Kiv Runtime's file and documentation database, written as
// JSON result files for the documentation window, one line at a time. Every
// name and text is written as a JSON string (quotes, backslashes and control
// characters escaped); a long text is cut at a character boundary before it
// is escaped, so a result file is always valid JSON. Result files whose name
// has no folder go into the temporary folder. Main thread.

#include "runtime/pathcache.h"
#include "core/internal/files.h"
#include "kiv/console.h"
#include "kiv/pathcache_db.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The longest text a result line carries, in bytes before escaping.
constexpr size_t kTextMax = 4080;

// Each white-space run becomes one space and leading white space goes; the text is
// cut (at a UTF-8 character boundary) to kTextMax bytes.
std::string prepared(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += (char)c;
    }
    if (out.size() > kTextMax) {
        size_t cut = kTextMax;
        while (cut > 0 && ((unsigned char)out[cut] & 0xC0) == 0x80)
            cut--;
        out.resize(cut);
    }
    return out;
}

std::string result_path(const char *name)
{
    std::string n(name);
    if (n.find('/') != std::string::npos)
        return n;
    const char *tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + n;
}

const char *kQuery = "SELECT DISTINCT objects.name, files.filename, docs.doc_content FROM docs "
                     "JOIN objects ON docs.object_id_ext = objects.object_id JOIN files ON "
                     "objects.file_id_ext = files.file_id WHERE (docs.doc_content LIKE ? ESCAPE "
                     "'#'%s) AND objects.role_id_ext = (SELECT role_id FROM roles WHERE rolename "
                     "= ?) AND files.validity = 1 ORDER BY objects.name";

}  // namespace

PcRows pathcache_docquery(const std::string &kind, const std::string &text, bool titles)
{
    PcRows rows;
    if (!pathcache_hasdb())
        return rows;
    std::string escaped(text.size() * 2 + 1, '\0');
    pathcache_escape(escaped.data(), text.c_str());
    escaped.resize(std::char_traits<char>::length(escaped.c_str()));
    const std::string pattern = "%" + escaped + "%";
    char sql[1024];
    snprintf(sql, sizeof sql, kQuery, titles ? " OR docs.doc_title LIKE ? ESCAPE '#'" : "");
    std::vector<PcValue> params{pattern};
    if (titles)
        params.emplace_back(pattern);
    params.emplace_back(kind);
    if (pc_exec(sql, params, &rows) != 0) {
        cpost("error with db.search query\n");
        rows.clear();
    }
    return rows;
}

namespace {

void write_records(FILE *f, const PcRows &rows, const std::string &kind, const char *indent)
{
    for (size_t i = 0; i < rows.size(); i++) {
        const std::string text = kind == "helpfile" ? "" : prepared(rows[i][2]);
        fprintf(f, "%s{\n", indent);
        fprintf(f, "%s\t\"name\" : %s,\n", indent, json_quote(rows[i][0]).c_str());
        fprintf(f, "%s\t\"filename\" : %s,\n", indent, json_quote(rows[i][1]).c_str());
        fprintf(f, "%s\t\"text\" : %s\n", indent, json_quote(text).c_str());
        fprintf(f, "%s}%s\n", indent, i + 1 < rows.size() ? "," : "");
    }
}

}  // namespace

KIV_EXPORT long pathcache_db_search(const char *resultfile, const char *kind, const char *text)
{
    if (!resultfile || !*resultfile || !kind || !text)
        return -1;
    const PcRows rows = pathcache_docquery(kind, text, false);
    FILE *f = fopen(result_path(resultfile).c_str(), "w");
    if (!f) {
        error("error with db.search: %s - error %ld creating temp file", resultfile, -1L);
        return -1;
    }
    fprintf(f, "{\n\t\"results\" : [\n");
    write_records(f, rows, kind, "\t\t");
    fprintf(f, "\t]\n}\n");
    fclose(f);
    return 0;
}

KIV_EXPORT long pathcache_db_simpledocsearch(const char *resultfile, const char *text)
{
    if (!resultfile || !*resultfile || !text)
        return -1;
    std::string t(text);
    if (!t.empty() && (t.front() == '"' || t.front() == '\''))
        t.erase(0, 1);
    if (!t.empty() && (t.back() == '"' || t.back() == '\''))
        t.pop_back();
    FILE *f = fopen(result_path(resultfile).c_str(), "w");
    if (!f) {
        error("error with db.search: %s - error %ld creating temp file", resultfile, -1L);
        return -1;
    }
    fprintf(f, "{\n\t\"results\" : {\n");
    bool first = true;
    for (const char *kind : {"reffile", "tutorial", "vignette", "helpfile"}) {
        const PcRows rows = pathcache_docquery(kind, t, true);
        if (rows.empty())
            continue;
        if (!first)
            fprintf(f, ",\n");
        first = false;
        fprintf(f, "\t\t\"%s\" : [\n", kind);
        write_records(f, rows, kind, "\t\t\t");
        fprintf(f, "\t\t]\n");
    }
    fprintf(f, "\t}\n}\n");
    fclose(f);
    return 0;
}
