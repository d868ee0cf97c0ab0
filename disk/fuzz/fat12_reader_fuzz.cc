// libFuzzer target for the FAT12 reader: each input is a diskette image (usually cut short, which
// the reader must take as clusters off the disk). Besides crashes, hangs and sanitizer reports it
// checks what the walk promises: an error yields nothing, every entry has a path from the root,
// and no more entries come back than the root directory and the image's bytes could hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "disk/fat12.h"
#include "disk/fat12_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disk::FatVolume volume = disk::ReadFatVolume(std::span<const uint8_t>(data, size));
  const size_t most_entries = 65535 + size / disk::kDirectoryEntrySize;
  bool broken = (!volume.error.empty() && (!volume.files.empty() || !volume.label.empty())) ||
                volume.files.size() > most_entries;
  for (const auto& f : volume.files) broken = broken || f.path.size() < 2 || f.path[0] != '\\';
  if (broken) {
    std::fprintf(stderr, "FAT12 reader broke its promises: %zu entries, error '%s'\n",
                 volume.files.size(), volume.error.c_str());
    std::abort();
  }
  return 0;
}
