// The file and documentation database's private interface, shared by its
// store (pathcache.cpp), its scan (pathcache_scan.cpp), its searches
// (pathcache_search.cpp) and its "kiv" messages (pathcache_kiv.cpp).
//
// Locking: one recursive lock guards the database object and every statement
// on it. A transaction (PcTransaction) holds it from BEGIN to COMMIT, so the
// update thread, the folder thread and the main thread's messages never
// interleave their statements inside one another's transactions; nested
// transactions join the outer one. Outside values are always bound
// parameters, never text in the statement.

#pragma once

#include "kiv/types.h"

#include <cstdint>

#include <mutex>
#include <string>
#include <vector>

// A bound parameter: text, or an integer when isint.
struct PcValue {
    std::string text;
    long long number = 0;
    bool isint = false;
    PcValue(const char *s) : text(s ? s : "") {}
    PcValue(const std::string &s) : text(s) {}
    PcValue(long long n) : number(n), isint(true) {}
    PcValue(long n) : number(n), isint(true) {}
    PcValue(int n) : number(n), isint(true) {}
};

using PcRow = std::vector<std::string>;
using PcRows = std::vector<PcRow>;

std::recursive_mutex &pathcache_lock();
// The log flag, kept for a database made later and passed to one that exists.
void pathcache_setlog(long on);
long pathcache_getlog();
bool pathcache_hasdb();
// The largest metadata file an import reads.
constexpr uint64_t kMaxImportBytes = 64ull << 20;
// A dump into a file the user chose in a save panel, which may lie anywhere.
long pathcache_dump_chosen(const char *native);
// Runs one statement with its parameters bound; the rows it returns go into
// rows (when given). 0, or SQLite's error code (written to the debug output).
long pc_exec(const char *sql, const std::vector<PcValue> &params = {}, PcRows *rows = nullptr);
// The id of the last row inserted on the database.
long long pc_lastid();
// The first column of the first row, or "" (and 0) when none.
std::string pc_text(const char *sql, const std::vector<PcValue> &params = {});
long long pc_int(const char *sql, const std::vector<PcValue> &params = {});

class PcTransaction
{
public:
    PcTransaction();
    ~PcTransaction();
    PcTransaction(const PcTransaction &) = delete;
    PcTransaction &operator=(const PcTransaction &) = delete;

private:
    std::unique_lock<std::recursive_mutex> guard;
};

// Role id and show-suffix flag of a role name; {0, 1} when it has none.
struct PcRole {
    long id = 0;
    long showsuffix = 1;
};
PcRole pathcache_role(const std::string &name);
// Object name, file name and document text of the valid documents of the
// role whose text (or, with titles, title) holds the text; none without a
// database or when the query fails (written to the debug output).
PcRows pathcache_docquery(const std::string &role, const std::string &text, bool titles);
void pathcache_replay_roles();

// Flags of the update.
bool pathcache_initialbuild();
bool pathcache_ready();
void pathcache_finished_update();
// The metadata queue is applied at the end of every update.
void pathcache_apply_queue();
// One entry applied now (the role resolved by name, or by id when 0 < roleid).
void pathcache_metadata_push(const std::string &objectname, const std::string &rolename,
                             long roleid, const std::string &cls, const std::string &data);
void pathcache_finalize();

// The folder filter of one folder ("db.filter"): a folder whose filter
// marks any kind "include" takes only those kinds; otherwise it skips the
// kinds marked "ignore". An empty filter skips nothing.
struct PcFilter {
    bool include = false;
    std::vector<std::pair<std::string, std::string>> kinds;  // kind, "include" or "ignore"
};
// The filter of a folder: its own entry, else the nearest pattern entry
// ("FOLDER/*") of a folder above it.
PcFilter pathcache_folderfilter(const std::string &folder);
bool pathcache_filter_skips(const PcFilter &filter, const std::string &kind);
