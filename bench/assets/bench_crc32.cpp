// CRC-32 throughput on 64 MiB: the CRC32 class (whole buffer and 4096-byte pieces, the size Compute
// reads) against libdeflate_crc32 called directly and zlib's crc32. Target: the class >= 0.95x libdeflate.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "assets/crc32.h"

namespace {

// Built on the first call and kept for the program's life, so every benchmark here hashes the same
// bytes. Each caller fetches it before its loop, which keeps the fill out of the timings.
const std::string& Data() {
    static const std::string data = [] {
        std::string bytes(64u << 20, '\0');
        std::mt19937_64 random(42);
        // Fills whole 8-byte words; 64 MiB divides evenly by 8, so no zero tail remains.
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const auto word = random();
            std::memcpy(bytes.data() + i, &word, 8);
        }
        return bytes;
    }();
    return data;
}

void BM_CRC32Class(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state) {
        // A new object per iteration, so no checksum state carries over from the previous pass.
        Strata::CRC32 crc;
        crc.Accumulate(data);
        benchmark::DoNotOptimize(crc.crc());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_CRC32ClassPieces(benchmark::State& state) {
    const std::string& data = Data();
    for (auto _ : state) {
        Strata::CRC32 crc;
        // Each call passes a full kChunkSize, so the buffer size must stay a multiple of it:
        // 67,108,864 / 4096 = 16,384 pieces, the last ending exactly at the buffer's end.
        for (std::size_t offset = 0; offset < data.size(); offset += Strata::CRC32::kChunkSize)
            crc.Accumulate(data.data(), offset, Strata::CRC32::kChunkSize);
        benchmark::DoNotOptimize(crc.crc());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_LibdeflateCrc32(benchmark::State& state) {
    const std::string& data = Data();
    // 0 is the starting value for a new checksum; the result is consumed so the call is not
    // optimised away.
    for (auto _ : state) benchmark::DoNotOptimize(libdeflate_crc32(0, data.data(), data.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const std::string& data = Data();
    // zlib takes the length as a uInt, which 64 MiB fits; a buffer of 4 GiB or more would be
    // truncated by the cast.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}

BENCHMARK(BM_CRC32Class)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CRC32ClassPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

}  // namespace
