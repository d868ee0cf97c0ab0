// Deflate and inflate through libdeflate and zlib; see deflate_codec.h.
#include "compressor/deflate_codec.h"

#include <libdeflate.h>
#include <zlib.h>

namespace compressor {

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t n) {
  return libdeflate_crc32(crc, data, n);
}

ZipStatus DeflateWhole(const uint8_t* in, size_t n, int level, uint8_t* out, size_t* out_size) {
  *out_size = 0;
  if (n < 2) return kZipOk;
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
  if (compressor == nullptr) return kZipNoMemory;
  // 0 when the stream would not fit in n - 1 bytes, that is, would not be smaller.
  *out_size = libdeflate_deflate_compress(compressor.get(), in, n, out, n - 1);
  return kZipOk;
}

ZipStatus InflateWhole(const uint8_t* in, size_t n, uint8_t* out, size_t out_size) {
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (decompressor == nullptr) return kZipNoMemory;
  size_t used_in = 0;
  size_t made = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress_ex(decompressor.get(), in, n, out, out_size, &used_in, &made);
  return result == LIBDEFLATE_SUCCESS && made == out_size ? kZipOk : kZipBadArchive;
}

struct StreamDeflater::State {
  z_stream stream{};
  bool initialised = false;
};

StreamDeflater::StreamDeflater() : state_(std::make_unique<State>()) {}

StreamDeflater::~StreamDeflater() {
  if (state_->initialised) deflateEnd(&state_->stream);
}

ZipStatus StreamDeflater::Init(int level) {
  // Window bits -14: a raw stream (no zlib wrapper) with a 16 KB window.
  if (deflateInit2(&state_->stream, level, Z_DEFLATED, -14, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return kZipNoMemory;
  }
  state_->initialised = true;
  return kZipOk;
}

ZipStatus StreamDeflater::Compress(const uint8_t* in, size_t n, bool finish,
                                   std::vector<uint8_t>* out) {
  z_stream& zs = state_->stream;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(n);
  uint8_t chunk[kOutputBlockSize];
  int result;
  do {
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    result = deflate(&zs, finish ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) return kZipNoMemory;
    out->insert(out->end(), chunk, chunk + (sizeof chunk - zs.avail_out));
  } while (zs.avail_out == 0 || (finish && result != Z_STREAM_END));
  return kZipOk;
}

namespace {

class Inflater {
 public:
  Inflater() = default;
  ~Inflater() {
    if (initialised_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool Init() {
    initialised_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    return initialised_;
  }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool initialised_ = false;
};

}  // namespace

ZipStatus InflateMember(CompressedInput* in, OutputSink* out) {
  Inflater inflater;
  if (!inflater.Init()) return kZipNoMemory;
  z_stream& zs = inflater.stream();
  for (;;) {
    const bool have_input = in->buffered_size() > 0 || in->Refill();
    if (out->room() == 0 && !out->Flush()) return out->status();
    const size_t in_before = in->buffered_size();
    const size_t out_before = out->room();
    zs.next_in = const_cast<Bytef*>(in->buffered());
    zs.avail_in = static_cast<uInt>(in_before);
    zs.next_out = out->tail();
    zs.avail_out = static_cast<uInt>(out_before);
    const int result = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = out_before - zs.avail_out;
    in->Consume(in_before - zs.avail_in);
    if (!out->Commit(produced)) return out->status();
    if (result == Z_STREAM_END) return kZipOk;
    if (result == Z_MEM_ERROR) return kZipNoMemory;
    if (result != Z_OK && result != Z_BUF_ERROR) return kZipBadArchive;
    // The member's data ran out before the stream's last block ended.
    if (!have_input && produced == 0) {
      return in->status() != kZipOk ? in->status() : kZipBadArchive;
    }
  }
}

bool LooksLikeText(const uint8_t* data, size_t n) {
  uint64_t text = 0;
  uint64_t binary = 0;
  for (size_t i = 0; i < n; ++i) {
    if (data[i] >= 7 && data[i] <= 127) {
      ++text;
    } else {
      ++binary;
    }
  }
  return text >= 4 * binary;
}

}  // namespace compressor
