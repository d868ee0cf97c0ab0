// Buffered member input and block output for the decoders.
#include "compressor/decode_io.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace compressor {

CompressedInput::CompressedInput(Reader reader, uint64_t length)
    : reader_(std::move(reader)), remaining_(length), buffer_(kInputBufferSize) {}

bool CompressedInput::Refill() {
  if (pos_ < fill_) return true;
  pos_ = fill_ = 0;
  if (remaining_ == 0 || status_ != kZipOk) return false;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(remaining_, buffer_.size()));
  size_t got = 0;
  const ZipStatus s = reader_(buffer_.data(), want, &got);
  if (s != kZipOk) {
    status_ = s;
    return false;
  }
  if (got == 0) {
    status_ = kZipReadBeyondEnd;
    return false;
  }
  fill_ = got;
  remaining_ -= got;
  return true;
}

size_t CompressedInput::Take(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n && Refill()) {
    const size_t step = std::min(n - done, fill_ - pos_);
    std::memcpy(out + done, buffer_.data() + pos_, step);
    pos_ += step;
    done += step;
  }
  return done;
}

OutputSink::OutputSink(BlockWriter writer, uint64_t limit)
    : writer_(std::move(writer)), limit_(limit), block_(kOutputBlockSize) {}

bool OutputSink::Commit(size_t n) {
  if (written_ + fill_ + n > limit_) {
    status_ = kZipBadArchive;
    return false;
  }
  fill_ += n;
  return true;
}

bool OutputSink::Flush() {
  if (status_ != kZipOk) return false;
  if (fill_ == 0) return true;
  const ZipStatus s = writer_(block_.data(), fill_);
  written_ += fill_;
  fill_ = 0;
  if (s != kZipOk) {
    status_ = s;
    return false;
  }
  return true;
}

}  // namespace compressor
