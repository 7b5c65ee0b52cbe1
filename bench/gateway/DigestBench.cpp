// Our MD5 and SHA-1 beside libcrypto's one-shot MD5() and SHA1(), at the message sizes the logins
// use: a Yahoo login computes up to 327,675 MD5 digests of 7-byte messages; the SHA-1 inputs are
// 68 bytes. Each pair does the same work per iteration: the message changes every iteration by an
// incrementing counter in its last four bytes.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "Md5.h"
#include "Sha1.h"

namespace {

template <size_t N>
std::array<uint8_t, N> startMessage() {
    std::array<uint8_t, N> m{};
    for (size_t i = 0; i < N; ++i)
        m[i] = static_cast<uint8_t>('a' + i % 26);
    return m;
}

template <size_t N>
void stamp(std::array<uint8_t, N>& m, uint32_t counter) {
    std::memcpy(m.data() + N - 4, &counter, 4);
}

void BM_Md5_7B_ours(benchmark::State& state) {
    auto m = startMessage<7>();
    uint32_t counter = 0;
    for (auto _ : state) {
        stamp(m, counter++);
        Md5Digest d = md5(std::span<const uint8_t>(m));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Md5_7B_libcrypto(benchmark::State& state) {
    auto m = startMessage<7>();
    uint32_t counter = 0;
    for (auto _ : state) {
        stamp(m, counter++);
        unsigned char d[MD5_DIGEST_LENGTH];
        MD5(m.data(), m.size(), d);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sha1_68B_ours(benchmark::State& state) {
    auto m = startMessage<68>();
    uint32_t counter = 0;
    for (auto _ : state) {
        stamp(m, counter++);
        Sha1Digest d = sha1(std::span<const uint8_t>(m));
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sha1_68B_libcrypto(benchmark::State& state) {
    auto m = startMessage<68>();
    uint32_t counter = 0;
    for (auto _ : state) {
        stamp(m, counter++);
        unsigned char d[SHA_DIGEST_LENGTH];
        SHA1(m.data(), m.size(), d);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Md5_7B_ours);
BENCHMARK(BM_Md5_7B_libcrypto);
BENCHMARK(BM_Sha1_68B_ours);
BENCHMARK(BM_Sha1_68B_libcrypto);
