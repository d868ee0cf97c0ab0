// Method 1, shrinking: LZW codes of 9 to 13 bits, least significant bit first. Code 256 is a
// control code: 256,1 widens the codes by one bit, 256,2 frees every leaf of the code tree (every
// code no other code uses as its prefix), and freed codes are reused lowest first.
#include <vector>

#include "compressor/legacy_decoders.h"

namespace compressor {

namespace {

constexpr int kFirstFreeCode = 257;
constexpr int kCodeCount = 8192;
constexpr int kMaxCodeSize = 13;
constexpr int16_t kFree = -1;

class CodeTable {
 public:
  CodeTable() : prefix_(kCodeCount, kFree), suffix_(kCodeCount, 0) {
    for (int c = 0; c < 256; ++c) {
      prefix_[c] = 0;
      suffix_[c] = static_cast<uint8_t>(c);
    }
  }

  bool IsFree(int code) const { return code >= kFirstFreeCode && prefix_[code] == kFree; }
  int next_free() const { return next_free_; }

  // Adds prefix + suffix at the lowest free code, if any is left.
  void Add(int prefix, uint8_t suffix) {
    if (next_free_ >= kCodeCount) return;
    prefix_[next_free_] = static_cast<int16_t>(prefix);
    suffix_[next_free_] = suffix;
    FindNextFree(next_free_ + 1);
  }

  void PartialClear() {
    is_prefix_.assign(kCodeCount, 0);
    for (int c = kFirstFreeCode; c < kCodeCount; ++c) {
      if (prefix_[c] != kFree) is_prefix_[prefix_[c]] = 1;
    }
    for (int c = kFirstFreeCode; c < kCodeCount; ++c) {
      if (!is_prefix_[c]) prefix_[c] = kFree;
    }
    FindNextFree(kFirstFreeCode);
  }

  // Writes the string of code into stack (last character first); returns its length, or 0 when
  // the chain is broken or loops.
  int Expand(int code, std::vector<uint8_t>* stack) const {
    int depth = 0;
    while (code >= kFirstFreeCode) {
      if (prefix_[code] == kFree || depth >= kCodeCount) return 0;
      (*stack)[depth++] = suffix_[code];
      code = prefix_[code];
    }
    if (code == 256) return 0;
    (*stack)[depth++] = static_cast<uint8_t>(code);
    return depth;
  }

 private:
  void FindNextFree(int from) {
    next_free_ = from;
    while (next_free_ < kCodeCount && prefix_[next_free_] != kFree) ++next_free_;
  }

  std::vector<int16_t> prefix_;
  std::vector<uint8_t> suffix_;
  std::vector<uint8_t> is_prefix_;  // scratch for PartialClear
  int next_free_ = kFirstFreeCode;
};

}  // namespace

ZipStatus Unshrink(CompressedInput* in, OutputSink* out) {
  if (out->limit() == 0) return kZipOk;
  BitReader bits(in);
  CodeTable table;
  std::vector<uint8_t> stack(kCodeCount + 1);
  int code_size = 9;
  int old = -1;
  while (out->total() < out->limit()) {
    if (bits.Overrun()) return in->status() != kZipOk ? in->status() : kZipBadArchive;
    const int code = static_cast<int>(bits.Bits(code_size));
    if (code == 256) {
      const uint32_t control = bits.Bits(code_size);
      if (control == 1 && code_size < kMaxCodeSize) {
        ++code_size;
      } else if (control == 2) {
        table.PartialClear();
      } else {
        return kZipBadArchive;
      }
      continue;
    }
    if (old < 0) {
      if (code > 255) return kZipBadArchive;
      if (!out->Put(static_cast<uint8_t>(code))) return out->status();
      old = code;
      continue;
    }
    // A free code is the one the encoder defined with the very string it stands for: old's
    // string plus its own first character.
    const bool self_defined = table.IsFree(code);
    if (self_defined && code != table.next_free()) return kZipBadArchive;
    const int length = table.Expand(self_defined ? old : code, &stack);
    if (length == 0) return kZipBadArchive;
    const uint8_t first = stack[length - 1];
    table.Add(old, first);
    for (int i = length - 1; i >= 0 && out->total() < out->limit(); --i) {
      if (!out->Put(stack[i])) return out->status();
    }
    if (self_defined && out->total() < out->limit() && !out->Put(first)) return out->status();
    old = code;
  }
  return kZipOk;
}

}  // namespace compressor
