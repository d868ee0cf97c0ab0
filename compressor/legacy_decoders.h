// Decoders for the oldest PKZIP methods, written from the descriptions in PKWARE's ZIP application
// note: 1 shrunk (dynamic LZW with partial clearing), 2-5 reduced (follower sets and DLE-coded
// repeats, factors 1-4) and 6 imploded (sliding dictionary with Shannon-Fano trees).
//
// Each decoder reads the member's compressed data from in and writes exactly out->limit() bytes
// (the member's uncompressed size) to out. A stream that is malformed, or that runs dry before
// the size is reached, gives kZipBadArchive; errors of the input or output give their status.
#pragma once

#include <cstdint>

#include "compressor/decode_io.h"
#include "compressor/zip_status.h"

namespace compressor {

ZipStatus Unshrink(CompressedInput* in, OutputSink* out);
// factor: 1 to 4 (methods 2 to 5).
ZipStatus Unreduce(CompressedInput* in, OutputSink* out, int factor);
// flags: the member's general purpose flags (bit 1: 8 KB dictionary, bit 2: three trees).
ZipStatus Explode(CompressedInput* in, OutputSink* out, uint16_t flags);

}  // namespace compressor
