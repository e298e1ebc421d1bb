// The symbol table: identity, the built-in records and their order, the
// static records of the common and start-up names, the chains the hash
// chooses, concurrent creation, growth under readers, long names, the "---"
// context and the totals.

#include "kiv/commonsyms.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both the set and the order of this list matter: the tests take neighbouring entries and expect
// neighbouring records, and they treat the first entry as the start of the built-in array.
const char *const kBuiltinNames[] = {
#include "../../../core/values/symbol_builtins.inc"
};
// Unlike the built-in list, no order is tested here, only that each name keeps the same record.
const char *const kStartupNames[] = {
#include "../../../core/values/symbol_startup.inc"
};

// Chain lengths of the run-time table, read from the verbose statistics.
std::vector<long> chainLengths()
{
    // Google Test allows one stderr capture at a time, so a caller must not have its own capture
    // running when it calls this.
    testing::internal::CaptureStderr();
    sym_hash_stats(0, 0, 1);
    std::string log = testing::internal::GetCapturedStderr();
    std::vector<long> lengths;
    size_t at = 0;
    while ((at = log.find("sym_hash[", at)) != std::string::npos) {
        int chain = 0, len = 0;
        // A length is taken only when its chain number is the next index, so lengths[i] is the
        // length of chain i. If the line of chain 5 were absent, chain 6 would meet a size of 5
        // and be refused, as would all after it, and the caller's check of the size would fail.
        if (sscanf(log.c_str() + at, "sym_hash[%d] len:%d", &chain, &len) == 2 &&
            chain == (int)lengths.size())
            lengths.push_back(len);
        // Steps past this match; without it find would return the same position forever.
        at++;
    }
    return lengths;
}

// A name not made before in this process.
std::string freshName(const std::string &prefix)
{
    // One counter serves all prefixes, and its atomic increment gives different numbers even to
    // calls from several threads.
    static std::atomic<int> counter{0};
    return prefix + "#" + std::to_string(counter++);
}

}  // namespace

TEST(Symbol, EqualTextsGiveOneRecordThatOwnsItsText)
{
    char buffer[32] = "kivtest-identity";
    symbol *s = gensym(buffer);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->name, buffer) << "the table keeps its own copy";
    // Had the record pointed into the caller's buffer, its name would now read "Xivtest-identity".
    buffer[0] = 'X';
    EXPECT_STREQ(s->name, "kivtest-identity");
    EXPECT_EQ(gensym("kivtest-identity"), s);
    EXPECT_EQ(s->thing, nullptr);
    EXPECT_NE(gensym("kivtest-identitY"), s);

    symbol *empty = gensym("");
    EXPECT_STREQ(empty->name, "");
    EXPECT_EQ(gensym(""), empty);
    // Null and the empty text are different cases: the empty text has a record of its own, null
    // gives no record at all.
    EXPECT_EQ(gensym(nullptr), nullptr);
}

TEST(Symbol, OnlyTheTextUpToItsEndChoosesTheRecord)
{
    // The same text in buffers whose bytes past the terminator differ, and
    // texts one byte apart, at every length and position a word-wise hash
    // treats apart (short texts, whole words, the overlapping last word).
    for (size_t len = 0; len <= 40; len++) {
        // The fresh name is padded with 'm' and then cut to len, so the shortest texts ("", "k",
        // "kt") are not new in the process. That does no harm here, because the test compares
        // records and does not count them.
        std::string text = (freshName("kt") + std::string(40, 'm')).substr(0, len);
        char a[64], b[64];
        memset(a, 'x', sizeof a);
        memset(b, 'y', sizeof b);
        // Copies the terminator too. At most 41 of the 64 bytes are overwritten, so differing
        // filler always follows the text in the two buffers.
        memcpy(a, text.c_str(), len + 1);
        memcpy(b, text.c_str(), len + 1);
        symbol *s = gensym(a);
        ASSERT_NE(s, nullptr) << len;
        EXPECT_EQ(gensym(b), s) << "length " << len;
        EXPECT_EQ(std::string(s->name), text);
        for (size_t at = 0; at < len; at++) {
            std::string other = text;
            // The replacement is chosen to differ from the byte it replaces, so other is never
            // equal to text.
            other[at] = other[at] == 'q' ? 'r' : 'q';
            symbol *o = gensym(other.c_str());
            EXPECT_NE(o, s) << "length " << len << " byte " << at;
            EXPECT_EQ(gensym(other.c_str()), o);
        }
    }
}

TEST(Symbol, BuiltinNamesAreOneStaticArrayInTheirOrderEndingWithTheEmptySymbol)
{
    constexpr size_t count = sizeof kBuiltinNames / sizeof kBuiltinNames[0];
    // This has to stop the test on a mismatch, since the entry at index 530 is read just below.
    ASSERT_EQ(count, 531u);
    EXPECT_STREQ(kBuiltinNames[0], "kiv");
    EXPECT_STREQ(kBuiltinNames[530], "f");
    long long before = symtab_total();
    std::set<std::string> distinct;
    for (size_t i = 0; i < count; i++) {
        symbol *s = gensym(kBuiltinNames[i]);
        ASSERT_NE(s, nullptr) << kBuiltinNames[i];
        EXPECT_STREQ(s->name, kBuiltinNames[i]);
        distinct.insert(kBuiltinNames[i]);
        // Consecutive records of one array: the lookup found the built-in one.
        if (i + 1 < count) {
            // The comparison with s + 1 holds only if the records lie side by side in list order.
            // The last name has no successor in the list; the empty symbol after it is checked
            // once the loop is done.
            EXPECT_EQ(gensym(kBuiltinNames[i + 1]), s + 1) << kBuiltinNames[i];
        }
    }
    EXPECT_EQ(distinct.size(), count);
    EXPECT_EQ(gensym(""), gensym("f") + 1);
    EXPECT_EQ(symtab_total(), before) << "no built-in name made a run-time record";
}

TEST(Symbol, CommonAndStartUpNamesAreStaticRecordsFromTheFirstLookupOnThroughGrowth)
{
    struct Row {
        symbol *field;
        const char *text;
    };
    // Each table entry expands to a row holding the current value of its field in _common_symbols,
    // so those fields must be filled before this point.
    const Row commons[] = {
#define COMMON_SYMBOL(field, text) {_common_symbols->field, text},
#include "kiv/commonsyms_table.inc"
#undef COMMON_SYMBOL
    };
    ASSERT_EQ(sizeof commons / sizeof commons[0], (size_t)COMMON_SYMBOLS_COUNT);
    long long before = symtab_total();
    // Each field is the record gensym gives its name; a name that is also
    // built in (or that stands twice) has that one record.
    for (const Row &row : commons) {
        ASSERT_NE(row.field, nullptr) << row.text;
        EXPECT_STREQ(row.field->name, row.text);
        EXPECT_EQ(gensym(row.text), row.field) << row.text;
    }
    // Two fields that share one record, which is why the row count above is a count of fields and
    // not of distinct names.
    EXPECT_EQ(_sym_delete, _sym_delete2);
    // The first built-in name and the empty symbol are the two ends of the built-in array, so a
    // record between them, ends included, is a built-in one.
    symbol *first_builtin = gensym(kBuiltinNames[0]);
    for (const Row &row : commons)
        for (const char *builtin : kBuiltinNames)
            if (!strcmp(builtin, row.text)) {
                EXPECT_GE(row.field, first_builtin) << row.text;
                EXPECT_LE(row.field, gensym("")) << row.text << " is the built-in record";
            }
    std::vector<symbol *> startup;
    for (const char *name : kStartupNames) {
        symbol *s = gensym(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_STREQ(s->name, name);
        startup.push_back(s);
    }
    EXPECT_EQ(symtab_total(), before) << "no static name made a run-time record";
    // The table grows past its first size and every static name keeps its record.
    std::vector<std::string> grown;
    for (int i = 0; i < 20000; i++)
        grown.push_back(freshName("kivtest-static-growth"));
    for (const std::string &name : grown)
        gensym(name.c_str());
    // If growth lost a static record, gensym would make a new one for the name and the pointers
    // would differ.
    for (const Row &row : commons)
        EXPECT_EQ(gensym(row.text), row.field) << row.text;
    for (size_t i = 0; i < startup.size(); i++)
        EXPECT_EQ(gensym(kStartupNames[i]), startup[i]) << kStartupNames[i];
    for (const std::string &name : grown)
        EXPECT_STREQ(gensym(name.c_str())->name, name.c_str());
}

TEST(Symbol, HashChoosesTheChainFromAtMostEightCharacters)
{
    // A name counts as one new record in its chain, so none may be in the table yet. Fresh names
    // ensure that where the counter falls outside the hashed characters; in the third row the
    // fixed "01000002" fills the last eight. The two names without a counter must not be made
    // elsewhere in the process.
    struct Case {
        std::string name;
        int chain;
    } cases[] = {
        {freshName("abcdefgh"), 16549},  // only the first 8 characters count
        {freshName("abcdefgh"), 16549},  // ... so a second such name shares the chain
        {freshName("obj:nobox:u0") + "01000002", 144},  // "obj:" names hash their last 8
        {freshName("Obj:nobox:"), 31078},               // capital O: hashed from the start
        {"obj:abcd", 563},                              // "obj:" but shorter than 9: from the start
        {"\xff\x80z", 16043},                           // bytes from 128 count as negative
    };
    // Other tests and modules have already filled some chains, so only the change from this state
    // can be predicted.
    std::vector<long> before = chainLengths();
    ASSERT_EQ(before.size(), 32749u);
    std::vector<long> expected = before;
    for (const Case &c : cases) {
        ASSERT_NE(gensym(c.name.c_str()), nullptr) << c.name;
        // The first two rows share a chain, so the expected length of chain 16549 rises by 2.
        expected[c.chain]++;
    }
    std::vector<long> after = chainLengths();
    ASSERT_EQ(after.size(), 32749u);
    // All chains are compared, so a name that lands in the wrong one shows up twice: its expected
    // chain is one short and another is one too long.
    for (int i = 0; i < 32749; i++)
        EXPECT_EQ(after[i], expected[i]) << "chain " << i;
    EXPECT_NE(gensym(cases[0].name.c_str()), gensym(cases[1].name.c_str()));
}

TEST(Symbol, StatisticsSummariseTheChains)
{
    testing::internal::CaptureStderr();
    // Zero limits select the defaults, 16 and 256, as the labels checked below show.
    sym_hash_stats(0, 0, 0);
    std::string log = testing::internal::GetCapturedStderr();
    const std::string heading = "____________SYS_HASH_STATS____________\n";
    // With position 0, rfind can match only at the start of the log, so this checks that the
    // heading, printed twice, comes first.
    ASSERT_EQ(log.rfind(heading + heading, 0), 0u) << "no chain lines without verbose";
    // The statistics leave out the 1973 static records that symtab_total includes: a total of 3249
    // would be reported here as 1276.
    long long runtime = symtab_total() - 1973;
    EXPECT_NE(log.find("total symbols:" + std::to_string(runtime) + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("total small (<16) slots:"), std::string::npos);
    EXPECT_NE(log.find("total medium (>16,<256) slots:"), std::string::npos);
    EXPECT_NE(log.find("total large (>256) slots:0\n"), std::string::npos);

    testing::internal::CaptureStderr();
    sym_hash_stats(8, 4, 0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("total medium (>8,<9) slots:"), std::string::npos)
        << "large below small becomes small + 1";
}

TEST(Symbol, TotalPostsTheIndexSizeAndCountsRunTimeRecords)
{
    // The capture must exist before the first symtab_total call, because each call posts one line.
    // The three lines expected at the end match the three calls in this test, so another call
    // would change that count.
    kivtest::ConsoleCapture console;
    long long before = symtab_total();
    // 1276 distinct common names are not built-in; other modules add their own.
    EXPECT_GE(before, 1973 + 1276) << "the common symbols are counted";
    std::string name = freshName("kivtest-total");
    gensym(name.c_str());
    EXPECT_EQ(symtab_total(), before + 1);
    gensym(name.c_str());
    EXPECT_EQ(symtab_total(), before + 1) << "an existing name adds nothing";
    auto texts = console.texts();
    ASSERT_EQ(texts.size(), 3u);
    for (const std::string &t : texts)
        EXPECT_EQ(t, "1973 static symbols");
}

TEST(Symbol, ConcurrentCreationGivesOneRecordPerName)
{
    constexpr int kThreads = 8, kShared = 500, kOwn = 200;
    std::vector<std::string> shared;
    for (int i = 0; i < kShared; i++)
        shared.push_back("kivtest-race-" + std::to_string(i));
    long long before = symtab_total();
    std::vector<std::vector<symbol *>> seen(kThreads);
    std::vector<std::vector<symbol *>> own(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&, t] {
            // Threads spin until all eight have arrived, so that their first lookups overlap
            // instead of running one thread after another.
            ready++;
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kShared; i++) {
                // Each thread walks the shared names from its own starting point.
                int k = (i * 7 + t * 61) % kShared;
                // 7 and 500 have no common factor, so i * 7 reaches every shared name exactly
                // once; thread 1 starts at 61, then 68, 75 and so on. Each thread appends only to
                // its own vectors, which is why no lock is needed.
                seen[t].push_back(gensym(shared[k].c_str()));
                if (i < kOwn)
                    own[t].push_back(gensym(
                        ("kivtest-own-" + std::to_string(t) + "-" + std::to_string(i)).c_str()));
            }
        });
    }
    for (auto &th : threads)
        th.join();
    std::set<symbol *> distinct;
    for (int t = 0; t < kThreads; t++) {
        for (int i = 0; i < kShared; i++) {
            int k = (i * 7 + t * 61) % kShared;
            ASSERT_NE(seen[t][i], nullptr);
            EXPECT_EQ(seen[t][i], gensym(shared[k].c_str())) << shared[k];
        }
        for (symbol *s : own[t])
            distinct.insert(s);
    }
    EXPECT_EQ(distinct.size(), (size_t)kThreads * kOwn);
    // The growth must be 500 + 8 * 200 = 2100. A shared name made twice would raise it, and so the
    // names must not exist before this test.
    EXPECT_EQ(symtab_total(), before + kShared + kThreads * kOwn);
}

TEST(Symbol, ReadersFindEveryNameWhileTheTableGrows)
{
    // Enough new names to grow the table several times, made by two
    // threads while two others look up names made before and names the
    // makers have just published: none may be missed or made twice.
    constexpr int kBefore = 2000, kMakers = 2, kEach = 30000;
    std::vector<std::string> old_names;
    std::vector<symbol *> old_syms;
    for (int i = 0; i < kBefore; i++) {
        old_names.push_back(freshName("kivtest-grow-old"));
        old_syms.push_back(gensym(old_names.back().c_str()));
    }
    long long before = symtab_total();
    std::vector<std::vector<std::string>> names(kMakers);
    for (int m = 0; m < kMakers; m++)
        for (int i = 0; i < kEach; i++)
            names[m].push_back("kivtest-grow-" + std::to_string(m) + "-" + std::to_string(i));
    // Sized in full before the threads start: makers write elements in place while readers read
    // others, and a reallocation would pull the storage away.
    std::vector<std::vector<symbol *>> made(kMakers, std::vector<symbol *>(kEach));
    std::vector<std::atomic<int>> published(kMakers);
    std::atomic<bool> done{false};
    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    for (int m = 0; m < kMakers; m++)
        threads.emplace_back([&, m] {
            for (int i = 0; i < kEach; i++) {
                made[m][i] = gensym(names[m][i].c_str());
                // The release store follows the write to made[m][i]. A reader that loads n with
                // acquire therefore sees the entries 0 to n - 1 complete, and must not look beyond
                // them.
                published[m].store(i + 1, std::memory_order_release);
            }
        });
    for (int r = 0; r < 2; r++)
        threads.emplace_back([&, r] {
            for (int k = 0; !done.load(std::memory_order_acquire); k++) {
                int i = (k * 7 + r) % kBefore;
                if (gensym(old_names[i].c_str()) != old_syms[i])
                    wrong++;
                int m = k % kMakers;
                int n = published[m].load(std::memory_order_acquire);
                // The test for n > 0 comes first because n is also the divisor of the remainder.
                if (n > 0 && gensym(names[m][(k * 13) % n].c_str()) != made[m][(k * 13) % n])
                    wrong++;
            }
        });
    // The makers were started first, so they are threads 0 and 1. They must be joined before done
    // is set, and done must be set before the readers are joined, or the readers would loop
    // forever.
    threads[0].join();
    threads[1].join();
    done = true;
    for (size_t t = 2; t < threads.size(); t++)
        threads[t].join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(symtab_total(), before + kMakers * kEach);
    for (int m = 0; m < kMakers; m++)
        for (int i = 0; i < kEach; i += 997)
            EXPECT_EQ(gensym(names[m][i].c_str()), made[m][i]) << names[m][i];
    for (int i = 0; i < kBefore; i += 101)
        EXPECT_EQ(gensym(old_names[i].c_str()), old_syms[i]) << old_names[i];
    // The static records moved to the grown table too.
    symbol *first = gensym(kBuiltinNames[0]);
    for (size_t i = 0; i < sizeof kBuiltinNames / sizeof kBuiltinNames[0]; i++)
        EXPECT_EQ(gensym(kBuiltinNames[i]), first + i) << kBuiltinNames[i];
    // Reads the common symbols as a plain array of pointers that begins one pointer-sized slot
    // into the structure; this relies on the fields following each other without gaps.
    symbol *const *common = reinterpret_cast<symbol *const *>(common_symbols_gettable()) + 1;
    for (int i = 0; i < COMMON_SYMBOLS_COUNT; i++)
        EXPECT_EQ(gensym(common[i]->name), common[i]) << common[i]->name;
}

TEST(Symbol, LongNamesStandForTheirFirst32767Characters)
{
    std::string prefix = freshName("kivtest-long-");
    prefix.resize(32767, 'x');
    std::string a = prefix + std::string(40000 - 32767, 'a');
    std::string b = prefix + std::string(10, 'b');
    symbol *s = gensym(a.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), prefix);
    // Taken after the first long name was made, so the lookups that follow must add nothing.
    long long total = symtab_total();
    EXPECT_EQ(gensym(a.c_str()), s) << "the same long text finds its record";
    EXPECT_EQ(gensym(b.c_str()), s) << "another text with the same prefix too";
    EXPECT_EQ(gensym(prefix.c_str()), s) << "and so does the prefix itself";
    EXPECT_EQ(symtab_total(), total);

    // "obj:" names hash their tail, which the cut changes.
    std::string obj = "obj:" + freshName("kivtest-objlong");
    obj.resize(32767, 'y');
    // The tail starts exactly at the limit. Uncut, the last eight characters are "he-limit"; cut,
    // they are "yyyyyyyy". The name must be cut before it is hashed, or the lookup of obj would
    // search by a different hash.
    symbol *o = gensym((obj + "tail-past-the-limit").c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gensym(obj.c_str()), o);

    std::string exact = freshName("kivtest-exact");
    exact.resize(32767, 'z');
    EXPECT_EQ(std::string(gensym(exact.c_str())->name), exact) << "32767 characters are kept whole";
    EXPECT_EQ(gensym((exact + "!").c_str()), gensym(exact.c_str())) << "32768 are cut";
}

TEST(Symbol, ContextSubstitutionOfThreeDashes)
{
    // The setting outlives the test, so the earlier value is kept and put back at the end.
    long was = utils_usecontext(1);
    utils_setcontext(nullptr, 42);
    struct Case {
        const char *name;
        const char *becomes;
    } on[] = {
        {"---x", "042x"}, {"---", "042"}, {"----x", "----x"}, {"--x", "--x"}, {"x---", "x---"}};
    for (const Case &c : on)
        EXPECT_STREQ(gensym(c.name)->name, c.becomes) << c.name;
    // The substitution happens before the lookup, so both spellings reach one record.
    EXPECT_EQ(gensym("---x"), gensym("042x"));
    EXPECT_EQ(utils_contextinuse(), 1);
    EXPECT_EQ(utils_getcontextnumber(), 42);

    // The substituted name is bounded like any other.
    std::string huge = "---" + std::string(40000, 'q');
    // Three digits replace three dashes, so the length does not change and 32767 - 3 = 32764 of
    // the letters remain.
    symbol *s = gensym(huge.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->name), "042" + std::string(32764, 'q'));

    // The call returns the setting it replaces, here the 1 from the start of the test.
    EXPECT_EQ(utils_usecontext(0), 1);
    EXPECT_EQ(utils_contextinuse(), 0);
    EXPECT_STREQ(gensym("---x")->name, "---x");
    utils_usecontext(was);
}

TEST(Symbol, ContextNumberKeepsThreeDigits)
{
    // The stored number is the remainder by 1000, moved up by 1000 when negative: -1234 leaves
    // -234, which becomes 766. LONG_MIN cannot be negated, and its row assumes a 64-bit long: the
    // remainder is -808, which becomes 192.
    struct Case {
        long n;
        long stored;
    } cases[] = {{0, 0},      {7, 7},    {42, 42},     {999, 999},
                 {1234, 234}, {-1, 999}, {-1234, 766}, {LONG_MIN, 192}};
    long was = utils_usecontext(1);
    for (const Case &c : cases) {
        utils_setcontext(nullptr, c.n);
        EXPECT_EQ(utils_getcontextnumber(), c.stored) << c.n;
        char expected[8];
        // Pads to three digits, so 7 gives "007z"; with the terminator that takes five of the
        // eight bytes.
        snprintf(expected, sizeof expected, "%03ldz", c.stored);
        EXPECT_STREQ(gensym("---z")->name, expected) << c.n;
    }
    utils_setcontext(nullptr, 0);
    utils_usecontext(was);
}
