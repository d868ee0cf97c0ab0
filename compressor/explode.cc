// Method 6, imploding: a 4 KB or 8 KB sliding dictionary whose literals, lengths and distances
// are coded with two or three Shannon-Fano trees stored at the start of the data.
//
// Each tree is stored as a count of bytes, then bytes of (number of values - 1, bit length - 1)
// in nibbles. Codes are assigned from the longest length to the shortest, counting upwards from
// zero in 16-bit left-aligned form, over the lengths sorted stably in ascending order; in the
// stream each code is sent most significant bit first, one bit at a time least significant bit
// of each byte first.
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "compressor/legacy_decoders.h"

namespace compressor {

namespace {

constexpr size_t kWindowSize = 8192;

// A binary decoding tree: a child is 0 when absent, a positive node index, or -(symbol + 1).
class ShannonFanoTree {
 public:
  // Reads the stored lengths of count values and builds the codes; false when malformed.
  bool Read(BitReader* bits, int count) {
    std::vector<int> lengths;
    const int stored_bytes = static_cast<int>(bits->Bits(8)) + 1;
    for (int i = 0; i < stored_bytes; ++i) {
      const uint32_t b = bits->Bits(8);
      const int values = static_cast<int>(b >> 4) + 1;
      const int length = static_cast<int>(b & 0x0F) + 1;
      if (static_cast<int>(lengths.size()) + values > count) return false;
      lengths.insert(lengths.end(), values, length);
    }
    if (static_cast<int>(lengths.size()) != count || bits->Overrun()) return false;

    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lengths[a] < lengths[b]; });
    nodes_.assign(1, {0, 0});
    uint32_t code = 0;
    uint32_t increment = 0;
    int last_length = 0;
    for (int i = count - 1; i >= 0; --i) {
      code += increment;
      const int length = lengths[order[i]];
      if (length != last_length) {
        last_length = length;
        increment = 1u << (16 - length);
      }
      if (code > 0xFFFF || !Insert(code >> (16 - length), length, order[i])) return false;
    }
    return true;
  }

  // The next symbol from the stream, or -1 when the bits lead nowhere.
  int Decode(BitReader* bits) const {
    int node = 0;
    for (int depth = 0; depth < 16; ++depth) {
      const int child = nodes_[node][bits->Bits(1)];
      if (child == 0) return -1;
      if (child < 0) return -child - 1;
      node = child;
    }
    return -1;
  }

 private:
  bool Insert(uint32_t value, int length, int symbol) {
    int node = 0;
    for (int i = length - 1; i >= 0; --i) {
      const int bit = (value >> i) & 1;
      int child = nodes_[node][bit];
      if (i == 0) {
        if (child != 0) return false;
        nodes_[node][bit] = -(symbol + 1);
        return true;
      }
      if (child < 0) return false;
      if (child == 0) {
        child = static_cast<int>(nodes_.size());
        nodes_.push_back({0, 0});
        nodes_[node][bit] = child;
      }
      node = child;
    }
    return false;
  }

  std::vector<std::array<int, 2>> nodes_;
};

}  // namespace

ZipStatus Explode(CompressedInput* in, OutputSink* out, uint16_t flags) {
  if (out->limit() == 0) return kZipOk;
  const bool large_dictionary = (flags & 0x0002) != 0;
  const bool literal_tree_present = (flags & 0x0004) != 0;
  const int low_distance_bits = large_dictionary ? 7 : 6;
  const int minimum_match = literal_tree_present ? 3 : 2;

  BitReader bits(in);
  ShannonFanoTree literal_tree;
  ShannonFanoTree length_tree;
  ShannonFanoTree distance_tree;
  if (literal_tree_present && !literal_tree.Read(&bits, 256)) return kZipBadArchive;
  if (!length_tree.Read(&bits, 64) || !distance_tree.Read(&bits, 64)) return kZipBadArchive;

  std::vector<uint8_t> window(kWindowSize, 0);  // zeros stand for what precedes the output
  uint64_t position = 0;
  while (out->total() < out->limit()) {
    if (bits.Overrun()) return in->status() != kZipOk ? in->status() : kZipBadArchive;
    if (bits.Bits(1) == 1) {
      const int literal =
          literal_tree_present ? literal_tree.Decode(&bits) : static_cast<int>(bits.Bits(8));
      if (literal < 0) return kZipBadArchive;
      window[position++ % kWindowSize] = static_cast<uint8_t>(literal);
      if (!out->Put(static_cast<uint8_t>(literal))) return out->status();
      continue;
    }
    const uint32_t low = bits.Bits(low_distance_bits);
    const int high = distance_tree.Decode(&bits);
    if (high < 0) return kZipBadArchive;
    const uint64_t distance = ((static_cast<uint64_t>(high) << low_distance_bits) | low) + 1;
    const int coded_length = length_tree.Decode(&bits);
    if (coded_length < 0) return kZipBadArchive;
    int length = coded_length + minimum_match;
    if (coded_length == 63) length += static_cast<int>(bits.Bits(8));
    for (int i = 0; i < length && out->total() < out->limit(); ++i) {
      const uint8_t b = window[(position - distance) % kWindowSize];
      window[position++ % kWindowSize] = b;
      if (!out->Put(b)) return out->status();
    }
  }
  return kZipOk;
}

}  // namespace compressor
