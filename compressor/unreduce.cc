// Methods 2 to 5, reducing. Two stages undone in one pass: follower-set decoding turns the bit
// stream into an intermediate byte stream (each byte predicted from the one before it), and that
// byte stream holds literals and DLE (144) sequences that repeat earlier output.
#include <array>

#include "compressor/legacy_decoders.h"

namespace compressor {

namespace {

constexpr uint8_t kDle = 144;
constexpr int kMaxFollowers = 32;
constexpr size_t kWindowSize = 4096;  // the farthest a factor-4 repeat reaches

// Bits needed to number n followers: those for n - 1, but at least 1.
int IndexBits(int n) {
  int bits = 1;
  while ((1 << bits) < n) ++bits;
  return bits;
}

}  // namespace

ZipStatus Unreduce(CompressedInput* in, OutputSink* out, int factor) {
  if (factor < 1 || factor > 4) return kZipUnknownMethod;
  if (out->limit() == 0) return kZipOk;
  BitReader bits(in);

  std::array<std::array<uint8_t, kMaxFollowers>, 256> followers{};
  std::array<int, 256> follower_count{};
  for (int x = 255; x >= 0; --x) {
    const int n = static_cast<int>(bits.Bits(6));
    if (n > kMaxFollowers) return kZipBadArchive;
    follower_count[x] = n;
    for (int i = 0; i < n; ++i) followers[x][i] = static_cast<uint8_t>(bits.Bits(8));
  }

  const int length_mask = 0x7F >> (factor - 1);
  std::array<uint8_t, kWindowSize> window{};  // zeros stand for what precedes the output
  uint64_t position = 0;
  auto emit = [&](uint8_t b) {
    window[position++ % kWindowSize] = b;
    return out->Put(b);
  };

  uint8_t last = 0;
  int state = 0;
  int length = 0;
  int v = 0;
  while (out->total() < out->limit()) {
    if (bits.Overrun()) return in->status() != kZipOk ? in->status() : kZipBadArchive;
    uint8_t c;
    const int n = follower_count[last];
    if (n == 0 || bits.Bits(1) == 1) {
      c = static_cast<uint8_t>(bits.Bits(8));
    } else {
      const uint32_t index = bits.Bits(IndexBits(n));
      if (index >= static_cast<uint32_t>(n)) return kZipBadArchive;
      c = followers[last][index];
    }
    last = c;

    switch (state) {
      case 0:
        if (c != kDle) {
          if (!emit(c)) return out->status();
        } else {
          state = 1;
        }
        break;
      case 1:
        if (c != 0) {
          v = c;
          length = v & length_mask;
          state = length == length_mask ? 2 : 3;
        } else {
          if (!emit(kDle)) return out->status();
          state = 0;
        }
        break;
      case 2:
        length += c;
        state = 3;
        break;
      default: {
        const uint64_t distance = static_cast<uint64_t>(v >> (8 - factor)) * 256 + c + 1;
        for (int i = 0; i < length + 3 && out->total() < out->limit(); ++i) {
          if (!emit(window[(position - distance) % kWindowSize])) return out->status();
        }
        state = 0;
        break;
      }
    }
  }
  return kZipOk;
}

}  // namespace compressor
