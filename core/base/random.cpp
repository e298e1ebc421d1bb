// The kernel's random numbers: the minimal-standard generator (multiplier
// 16807, modulus 2^31 - 1, Schrage's decomposition) behind a 32-entry shuffle
// table. The two process-wide states have no lock; rerand's busy mark only
// diverts a second simultaneous caller to the second state.

#include "kiv/random.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace {

constexpr int32_t kModulus = 2147483647;
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQ = 127773;                                        // kModulus / kMultiplier
constexpr int32_t kR = 2836;                                          // kModulus % kMultiplier
constexpr int32_t kDivisor = 1 + (kModulus - 1) / RANDOM_TABLE_SIZE;  // 67108864

struct Generator {
    int32_t seed = 1;
    int32_t table[RANDOM_TABLE_SIZE] = {};
    int32_t output = 0;
};

Generator s_main;
Generator s_second;
std::atomic<bool> s_rerand_busy{false};

void step(int32_t *seed)
{
    int32_t k = *seed / kQ;
    *seed = kMultiplier * (*seed - k * kQ) - kR * k;
    if (*seed < 0)
        *seed += kModulus;
}

int32_t generate(int32_t *seed, int32_t *table, int32_t *output)
{
    if (*seed <= 0 || *output == 0) {
        // 0 becomes 1 and a negative seed is negated; a seed that is a multiple
        // of the modulus would lock the generator at 0, so it is reduced.
        int64_t s = *seed == 0 ? 1 : (*seed < 0 ? -(int64_t)*seed : *seed);
        if (s >= kModulus)
            s %= kModulus;
        *seed = s == 0 ? 1 : (int32_t)s;
        for (int k = 39; k >= 0; k--) {
            step(seed);
            if (k < RANDOM_TABLE_SIZE)
                table[k] = *seed;
        }
        *output = table[0];
    }
    step(seed);
    int j = *output / kDivisor;
    *output = table[j];
    table[j] = *seed;
    return *output;
}

// Sixtieths of a second since the system started.
uint32_t tick_count()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)((uint64_t)ts.tv_sec * 60 + (uint64_t)ts.tv_nsec * 60 / 1000000000);
}

}  // namespace

KIV_EXPORT void rand_setseed(long seed)
{
    int32_t s = seed ? (int32_t)seed : (int32_t)tick_count();
    s_main.seed = s;
    s_second.seed = s;
}

KIV_EXPORT long ran1(int32_t *seed)
{
    return seed ? generate(seed, s_main.table, &s_main.output) : 0;
}

KIV_EXPORT long ran2(int32_t *seed)
{
    return seed ? generate(seed, s_second.table, &s_second.output) : 0;
}

KIV_EXPORT void ran1s(int32_t *seed, int32_t *table, int32_t *output)
{
    if (seed && table && output)
        generate(seed, table, output);
}

KIV_EXPORT long rerand(void)
{
    if (s_rerand_busy.exchange(true, std::memory_order_acquire))
        return ran2(&s_second.seed);
    long value = ran1(&s_main.seed);
    s_rerand_busy.store(false, std::memory_order_release);
    return value;
}
