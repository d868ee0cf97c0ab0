// The codec behind tarvzip, measured through tarvzip's own codec code (compressor/deflate_codec.h:
// deflate whole at level 5, inflate whole, CRC-32) beside zlib called directly as the peer (16 KB
// window, streamed as the format's 4096-byte input blocks; inflate in 8193-byte output blocks;
// crc32), on the diskette images given on the command line.
//
// Usage: zip_codec_bench IMAGE... [--benchmark_* options]
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compressor/deflate_codec.h"

namespace {

// Loads each diskette image named on the command line and registers six benchmarks per image:
// deflate, inflate and CRC-32, each once through tarvzip's codec and once through zlib. ReadFile
// reads a whole image, and an unreadable file yields an empty vector. Both inflate benchmarks
// decode the same stream, made once by OurCompress, and every benchmark reports throughput in
// uncompressed input bytes, so each pair compares directly.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The output buffer is only as large as the input; on an error status or a zero size the input
// itself is returned in place of a compressed copy.
std::vector<uint8_t> OurCompress(const std::vector<uint8_t>& data, int level) {
  std::vector<uint8_t> out(data.size());
  size_t size = 0;
  if (compressor::DeflateWhole(data.data(), data.size(), level, out.data(), &size) !=
          compressor::kZipOk ||
      size == 0) {
    return data;  // stored: what tarvzip writes when deflate does not shrink the data
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data, int level) {
  z_stream zs{};
  // Negative window bits select raw deflate with no zlib header, and 14 gives the 16 KB window
  // (2^14 bytes); memory level 8 is zlib's default.
  deflateInit2(&zs, level, Z_DEFLATED, -14, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size for the whole input, so one output buffer takes the
  // output of every block.
  std::vector<uint8_t> out(deflateBound(&zs, data.size()));
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  for (size_t done = 0; done < data.size();) {
    const size_t step = std::min<size_t>(4096, data.size() - done);
    zs.next_in = const_cast<Bytef*>(data.data() + done);
    zs.avail_in = static_cast<uInt>(step);
    done += step;
    // Only the call with the last block passes Z_FINISH, which flushes and ends the stream; 10000
    // bytes go in as 4096, 4096 and 1808.
    deflate(&zs, done == data.size() ? Z_FINISH : Z_NO_FLUSH);
  }
  // total_out counts the bytes written across all calls, so it trims the bound-sized buffer to the
  // real compressed size.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void DeflateOurs(benchmark::State& state, const std::vector<uint8_t>& data) {
  size_t size = 0;
  for (auto _ : state) size = OurCompress(data, 5).size();
  state.counters["out_bytes"] = static_cast<double>(size);
  // Throughput counts uncompressed bytes for deflate and inflate alike, and out_bytes keeps the
  // compressed size of the last iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void DeflateZlib(benchmark::State& state, const std::vector<uint8_t>& data) {
  size_t size = 0;
  for (auto _ : state) size = ZlibCompress(data, 5).size();
  state.counters["out_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void InflateOurs(benchmark::State& state, const std::vector<uint8_t>& data) {
  // Compressed once, outside the timed loop; out has exactly the original size and takes the whole
  // output in one call.
  const std::vector<uint8_t> packed = OurCompress(data, 5);
  std::vector<uint8_t> out(data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        compressor::InflateWhole(packed.data(), packed.size(), out.data(), out.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void InflateZlib(benchmark::State& state, const std::vector<uint8_t>& data) {
  // Decodes the same tarvzip-made stream as InflateOurs, so both sides decode identical input.
  const std::vector<uint8_t> packed = OurCompress(data, 5);
  std::vector<uint8_t> block(8193);
  for (auto _ : state) {
    z_stream zs{};
    // -MAX_WBITS selects raw deflate with zlib's largest (32 KB) window; a fresh stream is set up
    // every iteration, so setup cost is timed too.
    inflateInit2(&zs, -MAX_WBITS);
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    int result;
    do {
      // Each round refills the 8193-byte block from its start and discards the previous output.
      zs.next_out = block.data();
      zs.avail_out = static_cast<uInt>(block.size());
      result = inflate(&zs, Z_NO_FLUSH);
    } while (result == Z_OK);
    inflateEnd(&zs);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Crc32Ours(benchmark::State& state, const std::vector<uint8_t>& data) {
  for (auto _ : state) benchmark::DoNotOptimize(compressor::Crc32(0, data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void Crc32Zlib(benchmark::State& state, const std::vector<uint8_t>& data) {
  for (auto _ : state)
    benchmark::DoNotOptimize(crc32(0, data.data(), static_cast<uInt>(data.size())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize removes the --benchmark_* flags from argc and argv, so each remaining argument is
  // taken as an image path.
  benchmark::Initialize(&argc, argv);
  // Static and reserved for argc entries, so push_back never reallocates and no image is moved
  // after it has been registered.
  static std::vector<std::vector<uint8_t>> images;
  images.reserve(static_cast<size_t>(argc));
  for (int i = 1; i < argc; ++i) {
    images.push_back(ReadFile(argv[i]));
    // An empty image is refused like an unreadable one, since ReadFile returns an empty vector for
    // both.
    if (images.back().empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    std::string name = argv[i];
    // Keeps the part after the last '/': "disks/a.img" becomes "a.img"; with no '/', npos + 1
    // wraps to 0 and the whole name stays.
    name = name.substr(name.find_last_of('/') + 1);
    const std::vector<uint8_t>& data = images.back();
    benchmark::RegisterBenchmark(("deflate5/tarvzip/" + name).c_str(), DeflateOurs, data);
    benchmark::RegisterBenchmark(("deflate5/zlib_16k/" + name).c_str(), DeflateZlib, data);
    benchmark::RegisterBenchmark(("inflate/tarvzip/" + name).c_str(), InflateOurs, data);
    benchmark::RegisterBenchmark(("inflate/zlib_8193/" + name).c_str(), InflateZlib, data);
    benchmark::RegisterBenchmark(("crc32/tarvzip/" + name).c_str(), Crc32Ours, data);
    benchmark::RegisterBenchmark(("crc32/zlib/" + name).c_str(), Crc32Zlib, data);
  }
  // Empty here only when no image argument was given, since a bad image has already returned.
  if (images.empty()) {
    std::fprintf(stderr, "usage: zip_codec_bench IMAGE... [--benchmark_* options]\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
