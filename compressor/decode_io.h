// The two ends every member decoder works between: the member's compressed bytes coming in, and
// the uncompressed bytes going out in blocks.
//
// CompressedInput hands out the compressed data of one member, refilling a 4096-byte buffer from
// a reader; past the member's end it gives zeros and remembers that it ran dry, so a decoder fed a
// lying or truncated stream ends with a status instead of reading outside the member.
// OutputSink gathers output in an 8193-byte block and passes each full block on; it refuses to
// pass more bytes than the member's recorded size, so a member can never write more than it says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "compressor/zip_status.h"

namespace compressor {

inline constexpr size_t kInputBufferSize = 4096;
inline constexpr size_t kOutputBlockSize = 8193;

class CompressedInput {
 public:
  // Reads up to n bytes into buf, setting *got; a short read is only allowed at the end of the
  // underlying file. Returns a status (kZipOk on success).
  using Reader = std::function<ZipStatus(uint8_t* buf, size_t n, size_t* got)>;

  // length: the member's compressed size.
  CompressedInput(Reader reader, uint64_t length);

  // The next byte; 0 once the data is used up (see exhausted()).
  uint8_t NextByte() {
    if (pos_ == fill_ && !Refill()) {
      ++overrun_;
      return 0;
    }
    return buffer_[pos_++];
  }
  // Up to n bytes straight into out; returns the count (0 at the end).
  size_t Take(uint8_t* out, size_t n);
  // The buffered bytes not yet taken, and marking some of them taken (for decoders that consume
  // the buffer in place).
  const uint8_t* buffered() const { return buffer_.data() + pos_; }
  size_t buffered_size() const { return fill_ - pos_; }
  void Consume(size_t n) { pos_ += n; }
  // Refills the buffer when it is empty; false at the end of the data or on a read error.
  bool Refill();

  // Bytes asked for past the end of the data.
  uint64_t overrun() const { return overrun_; }
  // The read error met, or kZipReadBeyondEnd when the file ended before the member's data did.
  ZipStatus status() const { return status_; }

 private:
  Reader reader_;
  uint64_t remaining_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t fill_ = 0;
  uint64_t overrun_ = 0;
  ZipStatus status_ = kZipOk;
};

// Reads bit fields least significant bit first, as shrink, reduce, implode and deflate pack them.
class BitReader {
 public:
  explicit BitReader(CompressedInput* in) : in_(in) {}
  // The next n bits (n <= 24) as a number, first bit read in bit 0.
  uint32_t Bits(int n) {
    while (count_ < n) {
      bits_ |= static_cast<uint32_t>(in_->NextByte()) << count_;
      count_ += 8;
    }
    const uint32_t v = bits_ & ((1u << n) - 1);
    bits_ >>= n;
    count_ -= n;
    return v;
  }
  // True once the decoder has asked for more than a few bytes past the member's end: the stream
  // is damaged (a little slack is allowed for the last partly used byte).
  bool Overrun() const { return in_->overrun() > 4 || in_->status() != kZipOk; }

 private:
  CompressedInput* in_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

class OutputSink {
 public:
  // Called with each block of output (full blocks, then the last partial one); a non-zero status
  // stops the decoding.
  using BlockWriter = std::function<ZipStatus(const uint8_t* data, size_t n)>;

  // limit: the member's recorded uncompressed size.
  OutputSink(BlockWriter writer, uint64_t limit);

  // Appends one byte; false when the decoding must stop (status() says why).
  bool Put(uint8_t b) {
    if (fill_ == kOutputBlockSize && !Flush()) return false;
    if (written_ + fill_ >= limit_) {
      status_ = kZipBadArchive;
      return false;
    }
    block_[fill_++] = b;
    return true;
  }
  // Space for writing straight into the block: at most room() bytes at tail(), then Commit(n).
  uint8_t* tail() { return block_.data() + fill_; }
  size_t room() const { return kOutputBlockSize - fill_; }
  // Marks n bytes written at tail() as output; false (status kZipBadArchive) past the limit.
  bool Commit(size_t n);
  // Passes the gathered bytes on; false when the writer failed.
  bool Flush();

  // Output so far, passed on or not.
  uint64_t total() const { return written_ + fill_; }
  uint64_t limit() const { return limit_; }
  ZipStatus status() const { return status_; }

 private:
  BlockWriter writer_;
  uint64_t limit_;
  std::vector<uint8_t> block_;
  size_t fill_ = 0;
  uint64_t written_ = 0;
  ZipStatus status_ = kZipOk;
};

}  // namespace compressor
