// Field-by-field encoding of the ZIP records described in zip_format.h.
#include "compressor/zip_format.h"

namespace compressor {

uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void EncodeLocalHeader(const LocalHeader& h, std::span<uint8_t, kLocalHeaderSize> out) {
  uint8_t* p = out.data();
  StoreLe32(p + 0, kLocalHeaderSignature);
  StoreLe16(p + 4, h.version_needed);
  StoreLe16(p + 6, h.flags);
  StoreLe16(p + 8, h.method);
  StoreLe16(p + 10, h.mod_time);
  StoreLe16(p + 12, h.mod_date);
  StoreLe32(p + 14, h.crc32);
  StoreLe32(p + 18, h.compressed_size);
  StoreLe32(p + 22, h.uncompressed_size);
  StoreLe16(p + 26, h.name_length);
  StoreLe16(p + 28, h.extra_length);
}

void EncodeCentralRecord(const CentralRecord& r, std::span<uint8_t, kCentralRecordSize> out) {
  uint8_t* p = out.data();
  StoreLe32(p + 0, kCentralRecordSignature);
  StoreLe16(p + 4, r.version_made_by);
  StoreLe16(p + 6, r.version_needed);
  StoreLe16(p + 8, r.flags);
  StoreLe16(p + 10, r.method);
  StoreLe16(p + 12, r.mod_time);
  StoreLe16(p + 14, r.mod_date);
  StoreLe32(p + 16, r.crc32);
  StoreLe32(p + 20, r.compressed_size);
  StoreLe32(p + 24, r.uncompressed_size);
  StoreLe16(p + 28, r.name_length);
  StoreLe16(p + 30, r.extra_length);
  StoreLe16(p + 32, r.comment_length);
  StoreLe16(p + 34, r.disk_start);
  StoreLe16(p + 36, r.internal_attributes);
  StoreLe32(p + 38, r.external_attributes);
  StoreLe32(p + 42, r.local_header_offset);
}

void EncodeEndRecord(const EndRecord& r, std::span<uint8_t, kEndRecordSize> out) {
  uint8_t* p = out.data();
  StoreLe32(p + 0, kEndRecordSignature);
  StoreLe16(p + 4, r.disk_number);
  StoreLe16(p + 6, r.directory_disk);
  StoreLe16(p + 8, r.entries_on_disk);
  StoreLe16(p + 10, r.total_entries);
  StoreLe32(p + 12, r.directory_size);
  StoreLe32(p + 16, r.directory_offset);
  StoreLe16(p + 20, r.comment_length);
}

bool DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize> in, LocalHeader* h) {
  const uint8_t* p = in.data();
  if (LoadLe32(p) != kLocalHeaderSignature) return false;
  h->version_needed = LoadLe16(p + 4);
  h->flags = LoadLe16(p + 6);
  h->method = LoadLe16(p + 8);
  h->mod_time = LoadLe16(p + 10);
  h->mod_date = LoadLe16(p + 12);
  h->crc32 = LoadLe32(p + 14);
  h->compressed_size = LoadLe32(p + 18);
  h->uncompressed_size = LoadLe32(p + 22);
  h->name_length = LoadLe16(p + 26);
  h->extra_length = LoadLe16(p + 28);
  return true;
}

bool DecodeCentralRecord(std::span<const uint8_t, kCentralRecordSize> in, CentralRecord* r) {
  const uint8_t* p = in.data();
  if (LoadLe32(p) != kCentralRecordSignature) return false;
  r->version_made_by = LoadLe16(p + 4);
  r->version_needed = LoadLe16(p + 6);
  r->flags = LoadLe16(p + 8);
  r->method = LoadLe16(p + 10);
  r->mod_time = LoadLe16(p + 12);
  r->mod_date = LoadLe16(p + 14);
  r->crc32 = LoadLe32(p + 16);
  r->compressed_size = LoadLe32(p + 20);
  r->uncompressed_size = LoadLe32(p + 24);
  r->name_length = LoadLe16(p + 28);
  r->extra_length = LoadLe16(p + 30);
  r->comment_length = LoadLe16(p + 32);
  r->disk_start = LoadLe16(p + 34);
  r->internal_attributes = LoadLe16(p + 36);
  r->external_attributes = LoadLe32(p + 38);
  r->local_header_offset = LoadLe32(p + 42);
  return true;
}

bool DecodeEndRecord(std::span<const uint8_t, kEndRecordSize> in, EndRecord* r) {
  const uint8_t* p = in.data();
  if (LoadLe32(p) != kEndRecordSignature) return false;
  r->disk_number = LoadLe16(p + 4);
  r->directory_disk = LoadLe16(p + 6);
  r->entries_on_disk = LoadLe16(p + 8);
  r->total_entries = LoadLe16(p + 10);
  r->directory_size = LoadLe32(p + 12);
  r->directory_offset = LoadLe32(p + 16);
  r->comment_length = LoadLe16(p + 20);
  return true;
}

LocalHeader LocalHeaderFor(const CentralRecord& r) {
  LocalHeader h;
  h.version_needed = r.version_needed;
  h.flags = r.flags;
  h.method = r.method;
  h.mod_time = r.mod_time;
  h.mod_date = r.mod_date;
  h.crc32 = r.crc32;
  h.compressed_size = r.compressed_size;
  h.uncompressed_size = r.uncompressed_size;
  h.name_length = r.name_length;
  h.extra_length = r.extra_length;
  return h;
}

namespace {

platform::DateTime ClampToDosRange(const platform::DateTime& t) {
  if (t.year < 1980) return platform::DateTime{1980, 1, 1, 0, 0, 0, 0};
  if (t.year > 2107) return platform::DateTime{2107, 12, 31, 23, 59, 58, 0};
  return t;
}

}  // namespace

uint16_t DosTime(const platform::DateTime& in) {
  const platform::DateTime t = ClampToDosRange(in);
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}

uint16_t DosDate(const platform::DateTime& in) {
  const platform::DateTime t = ClampToDosRange(in);
  return static_cast<uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
}

platform::DateTime FromDosTimeDate(uint16_t time, uint16_t date) {
  platform::DateTime t;
  t.year = 1980 + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  t.hundredths = 0;
  return t;
}

}  // namespace compressor
