// Raw deflate (RFC 1951) both ways and the CRC-32 of the ZIP format.
//
// Compression takes a whole member at once through libdeflate, which at level 5 is both faster and
// tighter than zlib at the same level (bench/zip shows the numbers); a member is one diskette
// image, a few megabytes at most, so holding it whole costs little. Members too big to hold are
// compressed as a stream through zlib instead. Decompression streams through zlib, block by
// block, so a member of any size needs no more memory than the window; members that fit in memory
// are decoded whole through libdeflate, which is faster, and then passed on block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "compressor/decode_io.h"
#include "compressor/zip_status.h"

namespace compressor {

// CRC-32 as the ZIP format defines it (reflected polynomial EDB88320h, initial value FFFFFFFFh,
// final complement), continued from crc (0 to start). libdeflate's routine: several times faster
// than zlib's here.
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t n);

// Compresses in[0..n) at level (1..9) as one raw deflate stream into out, which has room for
// n - 1 bytes. Returns kZipOk with *out_size the stream's size when it is smaller than the input,
// or 0 when it would not be (the caller stores the data); kZipNoMemory when the encoder cannot be
// set up.
ZipStatus DeflateWhole(const uint8_t* in, size_t n, int level, uint8_t* out, size_t* out_size);

// A streaming raw deflate encoder with a 16 KB window, for members too large to hold whole.
class StreamDeflater {
 public:
  StreamDeflater();
  ~StreamDeflater();
  StreamDeflater(const StreamDeflater&) = delete;
  StreamDeflater& operator=(const StreamDeflater&) = delete;

  // Sets the encoder up at level (1..9); kZipNoMemory on failure.
  ZipStatus Init(int level);
  // Compresses in[0..n) (finish: the last piece) and appends what comes out to *out.
  ZipStatus Compress(const uint8_t* in, size_t n, bool finish, std::vector<uint8_t>* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Decodes a whole raw deflate stream in[0..n) into exactly out_size bytes at out (libdeflate,
// about twice as fast as zlib here). kZipBadArchive when the stream is invalid or does not make
// exactly out_size bytes; kZipNoMemory when the decoder cannot be set up.
ZipStatus InflateWhole(const uint8_t* in, size_t n, uint8_t* out, size_t out_size);

// Decodes one member's raw deflate stream from in into out until the stream's last block ends.
// kZipBadArchive for an invalid stream or one that ends before its last block; the input's or
// output's status when they fail.
ZipStatus InflateMember(CompressedInput* in, OutputSink* out);

// True when a block of data looks like text: bytes 7-127 at least four times as frequent as bytes
// 0-6 and 128-255 together.
bool LooksLikeText(const uint8_t* data, size_t n);

}  // namespace compressor
