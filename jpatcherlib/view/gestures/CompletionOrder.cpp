// Ordering of completion candidates, and the application's preferred names.
// The history counts come from the provider; a name without a count is
// ordered by where the provider put it. Main thread; the preferred-names
// table is process-wide and never freed.

#include "jpatcherlib/view/gestures/CompletionOrder.h"

#include "kiv/atom.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/searchpath.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>
#include <unordered_map>

namespace {

// Returns 0 both for a missing table and for a name the table lacks, so callers treat "never used"
// as a plain count.
long history_count(t_hashtab *history, symbol *name)
{
    long n = 0;
    if (!history || hashtab_lookuplong(history, name, &n) != 0)
        return 0;
    return n;
}

// Moves the names with a history count out of list, highest count first
// (names of equal count keep their order).
std::vector<symbol *> take_history(std::vector<symbol *> &list, t_hashtab *history)
{
    // The stable partition puts the names without a count at the front in their old order; the
    // tail from rest onward moves to used and is cut from list, so no name ends up in both.
    std::vector<symbol *> used;
    if (!history)
        return used;
    auto rest = std::stable_partition(list.begin(), list.end(),
                                      [&](symbol *s) { return history_count(history, s) == 0; });
    used.assign(rest, list.end());
    list.erase(rest, list.end());
    std::stable_sort(used.begin(), used.end(), [&](symbol *a, symbol *b) {
        return history_count(history, a) > history_count(history, b);
    });
    return used;
}

// Removes what it returns, so the name placed on top can't be listed again further down. An empty
// list gives nullopt, which lets the caller fall through to its next choice.
std::optional<symbol *> take_first(std::vector<symbol *> &list)
{
    if (list.empty())
        return std::nullopt;
    symbol *s = list.front();
    list.erase(list.begin());
    return s;
}

// The first match in list order wins, not any order among the winners, which is an unordered set.
std::optional<symbol *> take_winner(std::vector<symbol *> &list, const CompletionWinners *winners)
{
    if (!winners)
        return std::nullopt;
    auto it = std::find_if(list.begin(), list.end(), [&](symbol *s) { return winners->count(s); });
    if (it == list.end())
        return std::nullopt;
    symbol *s = *it;
    list.erase(it);
    return s;
}

}  // namespace

void completion_order(std::vector<symbol *> &names, std::vector<symbol *> &kinds, const char *word,
                      t_hashtab *history, const CompletionWinners *winners)
{
    if (!word)
        word = "";
    const size_t wordLength = strlen(word);
    // Kinds are remembered by name because the parallel indexes stop matching once names is
    // reordered. A name past the end of kinds gets null; for a repeated name the first kind is
    // kept.
    std::unordered_map<symbol *, symbol *> kindOf;
    for (size_t i = 0; i < names.size(); i++)
        kindOf.emplace(names[i], i < kinds.size() ? kinds[i] : nullptr);

    std::optional<symbol *> exact;
    std::vector<symbol *> prefix, other;
    for (symbol *s : names) {
        // Case is ignored, and only the first equal name becomes exact; a later one differing in
        // case still passes the prefix test. With an empty word the prefix length is 0, so other
        // stays empty.
        if (!exact && strcasecmp(s->name, word) == 0)
            exact = s;
        else if (strncasecmp(s->name, word, wordLength) == 0)
            prefix.push_back(s);
        else
            other.push_back(s);
    }
    std::vector<symbol *> prefixHistory = take_history(prefix, history);
    std::vector<symbol *> otherHistory = take_history(other, history);

    // A prefix match of any sort beats the other names for the top row, and history beats a winner
    // within each group.
    std::optional<symbol *> top = exact;
    if (!top)
        top = take_first(prefixHistory);
    if (!top)
        top = take_winner(prefix, winners);
    if (!top)
        top = take_first(prefix);
    if (!top)
        top = take_first(otherHistory);
    if (!top)
        top = take_winner(other, winners);
    if (!top)
        top = take_first(other);

    std::vector<symbol *> ordered;
    ordered.reserve(names.size());
    if (top)
        ordered.push_back(*top);
    // Below the top row, history outranks the prefix. For "met" with metro, comet (5 uses), meter
    // (2 uses) and metal, meter goes on top, followed by comet, metro, metal.
    for (const auto *part : {&prefixHistory, &otherHistory, &prefix, &other})
        ordered.insert(ordered.end(), part->begin(), part->end());
    names = std::move(ordered);
    kinds.resize(names.size());
    for (size_t i = 0; i < names.size(); i++)
        kinds[i] = kindOf[names[i]];
}

CompletionWinners completion_readwinners(t_dictionary *d)
{
    CompletionWinners winners;
    long count = 0;
    symbol **groups = nullptr;
    if (!d || dictionary_getkeys(d, &count, &groups) != 0)
        return winners;
    for (long i = 0; i < count; i++) {
        t_dictionary *group = nullptr;
        // A group that isn't a dictionary, or has no "winners" entry, is skipped without losing
        // the rest.
        if (dictionary_getdictionary(d, groups[i], (object **)&group) != 0 || !group)
            continue;
        long n = 0;
        atom *names = nullptr;
        if (dictionary_getatoms(group, gensym("winners"), &n, &names) != 0)
            continue;
        for (long k = 0; k < n; k++)
            if (atom_gettype(names + k) == ATOM_SYM)
                winners.insert(atom_getsym(names + k));
    }
    dictionary_freekeys(d, count, groups);
    return winners;
}

const CompletionWinners *completion_winners()
{
    // Stays empty after a failed read, so the next call tries again. Once filled it is never
    // reassigned, so the returned pointer stays valid.
    static std::optional<CompletionWinners> winners;
    if (winners)
        return &*winners;
    short path = 0;
    t_dictionary *d = nullptr;
    if (path_sysnameinpath("interfaces", &path) != 0 ||
        dictionary_read("winners.json", path, &d) != 0 || !d)
        return nullptr;
    winners = completion_readwinners(d);
    object_free(d);
    return &*winners;
}
