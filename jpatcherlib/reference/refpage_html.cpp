// The documentation window's pages: every reference page of a folder as a
// plain HTML page, and an index of them all ("index.html") that also
// answers the addresses the program opens it at ("#kivobject/NAME" goes to
// that object's page, "#search/TEXT" filters the index). Written once by
// the build, beside the reference pages they come from; read by a web page
// box, so every text is escaped and no page loads anything from outside.

#include "jpatcherlib/reference/htmltext.h"
#include "jpatcherlib/reference/refpage_syms.h"

#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Held as an array so that sizeof gives its length: 12 with the closing zero, 11 without, and the
// folder scan relies on that.
const char kSuffix[] = ".kivref.xml";

// A file name as the path part of an address: everything but the
// unreserved characters percent-encoded, "%" included.
std::string address_of(const std::string &file)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because isalnum must not be given a negative value, and
    // because a signed byte above 127 would index hex below its start. A file "a%2Fb.html" comes
    // out as "a%252Fb.html", which a browser decodes once, back to the name on disk.
    for (unsigned char c : file) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Text for a JavaScript string inside a script element: quotes, the
// backslash and "<" (so no "</script>" can end the element) are escaped.
std::string script_string(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + (char)c;
        else if (c == '<' || c < 0x20) {
            char u[8];
            snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else
            out += (char)c;
    }
    return out + "\"";
}

// Reads a value stored either as a string or as a symbol, trying the string first. A null
// dictionary, a missing key or another kind of value gives empty text, so callers test for empty
// and need no check of their own. The result is a copy and stays valid after the dictionary is
// freed.
std::string text_of(t_dictionary *d, const char *key)
{
    const char *s = nullptr;
    if (d && dictionary_getstring(d, gensym(key), &s) == 0 && s)
        return s;
    symbol *sym = nullptr;
    if (d && dictionary_getsym(d, gensym(key), &sym) == 0 && sym)
        return sym->name;
    return "";
}

// Gives null for a null page or an absent section, which text_of, keys_of and this function accept
// in turn, so lookups can be chained unchecked. The result is part of the page's dictionary and
// callers here do not free it.
t_dictionary *section_of(t_dictionary *page, const char *key)
{
    object *d = nullptr;
    if (page && dictionary_getdictionary(page, gensym(key), &d) == 0 && d)
        return (t_dictionary *)d;
    return nullptr;
}

std::vector<symbol *> keys_of(t_dictionary *d)
{
    std::vector<symbol *> out;
    long count = 0;
    symbol **keys = nullptr;
    if (d && dictionary_getkeys_ordered(d, &count, &keys) == 0 && keys) {
        // The symbol pointers are copied out before the key array is released; the vector must not
        // refer to the array itself.
        out.assign(keys, keys + count);
        dictionary_freekeys(d, count, keys);
    }
    return out;
}

// One page read: its object name, the file it was read from (without the
// suffix) and its dictionary.
struct Page {
    std::string name, base;
    // Copies of a Page share this pointer and there is no destructor. object_refpage_writehtml
    // frees it once, after the last text is built.
    t_dictionary *dict = nullptr;
};

// The page name a file name stands for: "%25" and "%2F" back to "%", "/".
std::string name_of_file(const std::string &base)
{
    std::string out;
    for (size_t i = 0; i < base.size(); i++) {
        // Decoding is a single pass: "%252F" yields "%" from its first three characters, then "2F"
        // as it stands, giving "%2F" and not "/". The loop's own increment supplies the third step
        // after i += 2. Near the end of the name compare sees fewer than three characters and does
        // not match.
        if (base.compare(i, 3, "%25") == 0) {
            out += '%';
            i += 2;
        } else if (base.compare(i, 3, "%2F") == 0) {
            out += '/';
            i += 2;
        } else {
            out += base[i];
        }
    }
    return out;
}

// The address is relative to the folder the pages share; the index puts "ref/" in front of it.
std::string page_address(const Page &p) { return address_of(p.base + ".html"); }

const char kStyle[] =
    "body{font-family:sans-serif;margin:24px 32px;color:#222;background:#fff}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:15px;margin:22px 0 6px;"
    "border-bottom:1px solid #ccc}.digest{font-size:15px;color:#444}"
    "dt{font-weight:bold;margin-top:6px}dd{margin:2px 0 0 18px}.type{color:#777;"
    "font-weight:normal}table{border-collapse:collapse}td{padding:3px 12px 3px 0;"
    "vertical-align:top}a{color:#1a5fb4;text-decoration:none}a:hover{text-decoration:"
    "underline}#filter{margin:8px 0 14px;padding:4px;width:260px}";

// Leaves the body element open; page_html and index_html each close it at their end.
std::string head(const std::string &title)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + html_escaped(title) +
           "</title><style>" + kStyle + "</style></head>\n<body>\n";
}

// An entry of a section: its name (with the message's arguments or the
// attribute's type) and its digest and description.
std::string entry_html(symbol *name, t_dictionary *entry, const char *section)
{
    std::string t = "<dt>" + html_escaped(name->name);
    if (t_dictionary *args = section_of(entry, "args")) {
        for (symbol *k : keys_of(args)) {
            t_dictionary *arg = section_of(args, k->name);
            std::string type = text_of(arg, "type");
            int64_t optional = 0;
            if (arg)
                dictionary_getlong(arg, _sym_optional, &optional);
            // Only the argument's type is shown, in brackets when it is optional: "int" with
            // optional set to 1 reads "[int]". An argument without a type adds nothing.
            if (!type.empty())
                t += " <span class=\"type\">" + html_escaped(optional ? "[" + type + "]" : type) +
                     "</span>";
        }
    }
    // The section is recognised by its dictionary key, so these strings must agree with the table
    // in page_html. A method's own type is not printed.
    if (!strcmp(section, "attributes") || !strcmp(section, "objargs")) {
        std::string type = text_of(entry, "type");
        if (!type.empty() && type != "unknown")
            t += " <span class=\"type\">" + html_escaped(type) + "</span>";
    }
    t += "</dt>\n";
    const std::string digest = text_of(entry, "digest"), text = text_of(entry, "description");
    // The line break appears only when both texts are there; with neither, the entry has no dd at
    // all.
    if (!digest.empty() || !text.empty())
        t += "<dd>" + html_escaped(digest) + (digest.empty() || text.empty() ? "" : "<br>") +
             html_escaped(text) + "</dd>\n";
    return t;
}

// The dictionaries of all the pages must still be alive here, since See Also prints the digests of
// other pages.
std::string page_html(const Page &p, const std::vector<Page> &all)
{
    std::string t = head(p.name + " - Kiv Reference");
    t += "<p><a href=\"../index.html\">Kiv Reference</a></p>\n<h1>" + html_escaped(p.name) +
         "</h1>\n";
    const std::string digest = text_of(p.dict, "digest");
    if (!digest.empty())
        t += "<p class=\"digest\">" + html_escaped(digest) + "</p>\n";
    const std::string text = text_of(p.dict, "description");
    if (!text.empty())
        t += "<p>" + html_escaped(text) + "</p>\n";
    // Heading and dictionary key, in the order the sections appear on the page. The key also goes
    // to entry_html, which chooses by it whether to show a type.
    static const std::pair<const char *, const char *> kSections[] = {
        {"Arguments", "objargs"}, {"Messages", "methods"}, {"Attributes", "attributes"}};
    for (const auto &s : kSections) {
        t_dictionary *d = section_of(p.dict, s.second);
        std::vector<symbol *> keys = keys_of(d);
        if (keys.empty())
            continue;
        t += "<h2>" + std::string(s.first) + "</h2>\n<dl>\n";
        for (symbol *k : keys)
            t += entry_html(k, section_of(d, k->name), s.second);
        t += "</dl>\n";
    }
    std::vector<symbol *> see = keys_of(section_of(p.dict, "seealsos"));
    if (!see.empty()) {
        t += "<h2>See Also</h2>\n<ul>\n";
        for (symbol *k : see) {
            // Matches the exact name and takes the first page that has it. A name without a page
            // is still listed, as plain text without a link.
            auto other = std::find_if(all.begin(), all.end(),
                                      [&](const Page &q) { return q.name == k->name; });
            if (other == all.end())
                t += "<li>" + html_escaped(k->name) + "</li>\n";
            else
                t += "<li><a href=\"" + page_address(*other) + "\">" + html_escaped(k->name) +
                     "</a> " + html_escaped(text_of(other->dict, "digest")) + "</li>\n";
        }
        t += "</ul>\n";
    }
    return t + "</body></html>\n";
}

// The index: every page by name with its digest, a filter field, and the
// script that follows the addresses the program opens the window at.
std::string index_html(const std::vector<Page> &all)
{
    std::string t = head("Kiv Reference");
    t += "<h1>Kiv Reference</h1>\n<p>The objects that come with Kiv, " +
         std::to_string(all.size()) +
         " pages. Type in the field to narrow the list.</p>\n"
         "<input id=\"filter\" type=\"search\" placeholder=\"Filter\">\n<table id=\"pages\">\n";
    for (const Page &p : all)
        t += "<tr data-name=\"" + html_escaped(p.name) + "\"><td><a href=\"ref/" + page_address(p) +
             "\">" + html_escaped(p.name) + "</a></td><td>" +
             html_escaped(text_of(p.dict, "digest")) + "</td></tr>\n";
    t += "</table>\n<script>\nvar pages = {";
    // Each page is entered under its name and under its file base, both leading to the same
    // address. For a page named "a/b" with base "a%2Fb", route cuts a decoded name at its last
    // slash, so it is the base key that "#kivobject/a%252Fb" finds. When name and base are equal
    // the key is simply repeated with the same value.
    for (size_t i = 0; i < all.size(); i++)
        t += (i ? ",\n" : "\n") + script_string(all[i].name) + ": " +
             script_string("ref/" + page_address(all[i])) + ",\n" + script_string(all[i].base) +
             ": " + script_string("ref/" + page_address(all[i]));
    // The numbers 11 and 8 in route are the lengths of "#kivobject/" and "#search/" and must
    // change with them. From "#kivobject/x/foo#bar" it keeps "foo". A known name replaces the
    // current address, so Back does not return to the index and jump again; an unknown one becomes
    // the filter text. The final route() call handles the address the index was opened at, the
    // hashchange listener those that follow.
    t += "\n};\n"
         "var field = document.getElementById('filter');\n"
         "function narrow(text) {\n"
         "  var rows = document.getElementById('pages').rows;\n"
         "  for (var i = 0; i < rows.length; i++) {\n"
         "    var name = rows[i].getAttribute('data-name');\n"
         "    rows[i].style.display = name.toLowerCase().indexOf(text.toLowerCase()) >= 0\n"
         "      ? '' : 'none';\n"
         "  }\n"
         "}\n"
         "function route() {\n"
         "  var h = location.hash, at;\n"
         "  if (h.indexOf('#kivobject/') == 0) {\n"
         "    var name = decodeURIComponent(h.substring(11));\n"
         "    name = name.substring(name.lastIndexOf('/') + 1);\n"
         "    if ((at = name.indexOf('#')) >= 0) name = name.substring(0, at);\n"
         "    if (pages.hasOwnProperty(name)) { location.replace(pages[name]); return; }\n"
         "    field.value = name;\n"
         "  } else if (h.indexOf('#search/') == 0) {\n"
         "    field.value = decodeURIComponent(h.substring(8));\n"
         "  }\n"
         "  narrow(field.value);\n"
         "}\n"
         "field.addEventListener('input', function () { narrow(field.value); });\n"
         "window.addEventListener('hashchange', route);\n"
         "route();\n"
         "</script>\n</body></html>\n";
    return t;
}

bool write_file(const fs::path &file, const std::string &text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // If the file could not be opened the stream is already in a failed state, the output does
    // nothing and this gives false.
    return (bool)out;
}

}  // namespace

// Returns how many object pages were written, not counting the index, or -1 for a null argument or
// when the index could not be written. It works in three passes: read all pages, write them, free
// them. Links and digests between pages need the whole list before the first page is built.
KIV_EXPORT long object_refpage_writehtml(const char *pages, const char *folder)
{
    if (!pages || !folder)
        return -1;
    std::error_code ec;
    std::vector<Page> all;
    // With ec given, a folder that cannot be opened yields no entries instead of an exception; an
    // index of 0 pages is then still written.
    for (const fs::directory_entry &e : fs::directory_iterator(pages, ec)) {
        const std::string file = e.path().filename().string();
        const size_t n = sizeof kSuffix - 1;
        // The "<=" also passes over a file named just ".kivref.xml", whose base would be empty.
        // "foo.kivref.xml" has 14 characters, so the last 11 are compared and the base is "foo".
        if (file.size() <= n || file.compare(file.size() - n, n, kSuffix) != 0)
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Page p;
        p.base = file.substr(0, file.size() - n);
        const std::string body = text.str();
        p.dict = object_refpage_dictionary_frombuffer(body.data(), (long)body.size(),
                                                      gensym(name_of_file(p.base).c_str()));
        // A file that gives no dictionary is left out of both the pages and the index.
        if (!p.dict)
            continue;
        p.name = text_of(p.dict, "oqzobject");
        // The name recorded in the page wins; the decoded file name is only the fallback.
        if (p.name.empty())
            p.name = name_of_file(p.base);
        all.push_back(p);
    }
    // Byte order, so capitals come before small letters; the index table lists the pages in this
    // order.
    std::sort(all.begin(), all.end(), [](const Page &a, const Page &b) { return a.name < b.name; });
    long written = 0;
    const fs::path out = folder, ref = out / "ref";
    // Creates the outer folder too when it is missing, which the index needs as well.
    fs::create_directories(ref, ec);
    // A page that cannot be written is not counted, and the rest are still tried.
    for (const Page &p : all)
        if (write_file(ref / (p.base + ".html"), page_html(p, all)))
            written++;
    if (!write_file(out / "index.html", index_html(all)))
        written = -1;
    // Must come after index_html, which reads each page's digest from these dictionaries.
    for (Page &p : all)
        object_free(p.dict);
    return written;
}
