// The archive layer's operations; see zip_archive.h.
#include "compressor/zip_archive.h"

#include <algorithm>
#include <memory>
#include <new>

#include "compressor/decode_io.h"
#include "compressor/deflate_codec.h"
#include "compressor/legacy_decoders.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/path.h"

namespace compressor {

namespace {

// The end record is searched for in windows of this size, stepping back by kSearchStep so that
// consecutive windows overlap by 4 bytes and a signature across a boundary is still found.
constexpr uint64_t kSearchWindow = 64;
constexpr uint64_t kSearchStep = 60;
// The end record sits at most this far from the end of the file (its comment is at most 65535
// bytes), so the search never reads a whole large file that is no archive.
constexpr uint64_t kSearchLimit = kEndRecordSize + 0xFFFF + kSearchWindow;
// The text test looks at the data of the first deflate block, about this much input.
constexpr size_t kTextSampleSize = 64 * 1024;

ZipStatus ReadExact(platform::File* file, uint64_t offset, void* buf, size_t n) {
  size_t got = 0;
  const platform::Status s = file->Read(offset, buf, n, &got);
  if (!s.ok()) return ZipStatusFromHost(s);
  return got == n ? kZipOk : kZipReadBeyondEnd;
}

ZipStatus ReadString(platform::File* file, uint64_t offset, size_t n, std::string* out) {
  out->resize(n);
  return n == 0 ? kZipOk : ReadExact(file, offset, out->data(), n);
}

}  // namespace

std::string StoredName(const std::string& listed_name, uint16_t options) {
  std::string name = listed_name;
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  if (options & kStripParentPrefix) {
    // Every leading ".." (and "." step) goes, not just the first, so no stored name climbs out
    // of the directory it is extracted into.
    for (;;) {
      if (name.rfind("..", 0) == 0) {
        name.erase(0, 2);
      } else if (name.rfind(".\\", 0) == 0) {
        name.erase(0, 1);
      } else {
        break;
      }
      if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    }
  }
  if (options & kStripDrive) {
    if (name.size() >= 2 && name[1] == ':') {
      name.erase(0, 2);
      if (!name.empty() && name[0] == '\\') name.erase(0, 1);
    } else {
      // On this host the root of an absolute path plays the part of the drive.
      while (!name.empty() && name[0] == '\\') name.erase(0, 1);
    }
  }
  if (options & kStoreBareNames) {
    const size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
  }
  name = platform::UpCase(name);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  while (name.size() > kMaxStoredName) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) break;
    name.erase(0, slash + 1);
  }
  // Stripping can leave nothing that names a file ("...." loses two ".." steps); the file's own
  // name is stored then, so no member is ever nameless or a "." or ".." step.
  if (BareOutputName(name).empty()) {
    name = platform::UpCase(platform::FileNamePart(platform::NormalizeSeparators(listed_name)));
  }
  return name.substr(0, kMaxStoredName);
}

std::string BareOutputName(const std::string& member_name) {
  const std::string kept = member_name.substr(0, kMaxStoredName);
  const size_t cut = kept.find_last_of("/\\:");
  std::string bare = cut == std::string::npos ? kept : kept.substr(cut + 1);
  if (bare == "." || bare == "..") bare.clear();
  return bare;
}

std::string RestoredOutputPath(const std::string& full_name) {
  const std::string member_name = full_name.substr(0, kMaxStoredName);
  std::string path;
  size_t start = 0;
  if (member_name.size() >= 2 && member_name[1] == ':') start = 2;
  while (start <= member_name.size()) {
    size_t end = member_name.find_first_of("/\\", start);
    if (end == std::string::npos) end = member_name.size();
    const std::string part = member_name.substr(start, end - start);
    if (part == "..") return std::string();
    if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return path;
}

// The new archive file being written, and where the next byte goes.
struct ZipArchive::Output {
  platform::File* file = nullptr;
  uint64_t position = 0;

  ZipStatus WriteAt(uint64_t offset, const void* data, size_t n) {
    if (n == 0) return kZipOk;
    return ZipStatusFromHost(file->Write(offset, data, n));
  }
  ZipStatus Append(const void* data, size_t n) {
    const ZipStatus s = WriteAt(position, data, n);
    if (s == kZipOk) position += n;
    return s;
  }
};

struct ZipArchive::ListedFile {
  std::string path;  // the mask's directory and the name found
  uint8_t attributes = 0;
  bool named = false;  // its mask names it alone (no "?" or "*")
};

ZipArchive::ZipArchive(platform::Env* env) : env_(env) {}

ZipArchive::~ZipArchive() = default;

void ZipArchive::CloseZipArchive() { file_.reset(); }

bool ZipArchive::ReportProgress(uint64_t done, uint64_t total) {
  if (!progress_) return true;
  return progress_(static_cast<uint32_t>(std::min<uint64_t>(done, UINT32_MAX)),
                   static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
}

ZipStatus ZipArchive::FindEndRecord(platform::File* file, uint64_t* position) {
  uint64_t size = 0;
  const platform::Status s = file->Size(&size);
  if (!s.ok()) return ZipStatusFromHost(s);
  const uint64_t floor = size > kSearchLimit ? size - kSearchLimit : 0;
  uint64_t end = size;
  uint8_t window[kSearchWindow];
  for (;;) {
    const uint64_t start = end - floor > kSearchWindow ? end - kSearchWindow : floor;
    const size_t n = static_cast<size_t>(end - start);
    const ZipStatus r = ReadExact(file, start, window, n);
    if (r != kZipOk) return r;
    for (size_t i = n >= 4 ? n - 4 + 1 : 0; i-- > 0;) {
      if (LoadLe32(window + i) == kEndRecordSignature && start + i + kEndRecordSize <= size) {
        *position = start + i;
        return kZipOk;
      }
    }
    if (start == floor) return kZipNotZipFile;
    end = start + (kSearchWindow - kSearchStep);
  }
}

ZipStatus ZipArchive::OpenZipArchive(const std::string& name) {
  CloseZipArchive();
  name_ = name;
  level_ = 5;
  new_archive_ = false;
  end_position_ = UINT64_MAX;
  std::unique_ptr<platform::File> file;
  const platform::Status s = env_->OpenFile(name, platform::OpenMode::kRead, &file);
  if (!s.ok()) return SetStatus(ZipStatusFromHost(s));
  uint64_t position = 0;
  const ZipStatus found = FindEndRecord(file.get(), &position);
  if (found != kZipOk) return SetStatus(found == kZipReadBeyondEnd ? kZipNotZipFile : found);
  file_ = std::move(file);
  end_position_ = position;
  RememberIdentity();
  return SetStatus(kZipOk);
}

void ZipArchive::RememberIdentity() {
  has_id_ = env_->GetFileIdentity(name_, true, &id_).ok();
}

bool ZipArchive::IsArchive(const std::string& path) {
  platform::FileIdentity id;
  return has_id_ && env_->GetFileIdentity(path, true, &id).ok() && id == id_;
}

ZipStatus ZipArchive::ReplaceZipArchive(const std::string& name) {
  CloseZipArchive();
  name_ = name;
  level_ = 5;
  end_position_ = UINT64_MAX;
  new_archive_ = true;
  RememberIdentity();
  return SetStatus(kZipOk);
}

ZipStatus ZipArchive::CreateZipArchive(const std::string& name) {
  CloseZipArchive();
  name_ = platform::ExtensionPart(name).empty() ? name + ".ZIP" : name;
  level_ = 5;
  end_position_ = UINT64_MAX;
  if (env_->FileExists(name_)) return SetStatus(kZipArchiveExists);
  const platform::Status s = env_->OpenFile(name_, platform::OpenMode::kCreateNew, &file_);
  if (!s.ok()) {
    file_.reset();
    // The name is taken by something that is no file (a directory).
    return SetStatus(s.code() == platform::kErrFileExists ? kZipArchiveExists
                                                           : ZipStatusFromHost(s));
  }
  new_archive_ = true;
  RememberIdentity();
  return SetStatus(kZipOk);
}

ZipStatus ZipArchive::ReadDirectory(platform::File* file, uint64_t end_position,
                                    const MaskList& masks, std::vector<ZipMember>* members,
                                    std::string* archive_comment) {
  members->clear();
  uint8_t end_bytes[kEndRecordSize];
  ZipStatus s = ReadExact(file, end_position, end_bytes, kEndRecordSize);
  if (s != kZipOk) return s;
  EndRecord end;
  if (!DecodeEndRecord(std::span<const uint8_t, kEndRecordSize>(end_bytes), &end)) {
    return kZipBadArchive;
  }
  s = ReadString(file, end_position + kEndRecordSize, end.comment_length, archive_comment);
  if (s != kZipOk) return s;

  uint64_t offset = end.directory_offset;
  if (offset > end_position) return kZipBadArchive;
  for (;;) {
    uint8_t record_bytes[kCentralRecordSize];
    s = ReadExact(file, offset, record_bytes, 4);
    if (s != kZipOk) return s;
    const uint32_t signature = LoadLe32(record_bytes);
    if (signature == kEndRecordSignature) break;
    if (signature != kCentralRecordSignature) return kZipBadArchive;
    if (offset + kCentralRecordSize > end_position) return kZipBadArchive;
    s = ReadExact(file, offset, record_bytes, kCentralRecordSize);
    if (s != kZipOk) return s;
    ZipMember member;
    DecodeCentralRecord(std::span<const uint8_t, kCentralRecordSize>(record_bytes), &member.record);
    const CentralRecord& r = member.record;
    const uint64_t next =
        offset + kCentralRecordSize + r.name_length + r.extra_length + r.comment_length;
    if (next > end_position) return kZipBadArchive;
    // The whole name is kept, so a copied member keeps it; extraction goes by its first 79
    // characters (BareOutputName).
    s = ReadString(file, offset + kCentralRecordSize, r.name_length, &member.name);
    if (s == kZipOk) {
      s = ReadString(file, offset + kCentralRecordSize + r.name_length, r.extra_length,
                     &member.extra);
    }
    if (s == kZipOk) {
      s = ReadString(file, offset + kCentralRecordSize + r.name_length + r.extra_length,
                     r.comment_length, &member.comment);
    }
    if (s != kZipOk) return s;
    offset = next;
    const size_t cut = member.name.find_last_of("/\\");
    const std::string file_name =
        cut == std::string::npos ? member.name : member.name.substr(cut + 1);
    if (masks.Matches(file_name)) members->push_back(std::move(member));
  }
  return members->empty() ? kZipNoMatchingFiles : kZipOk;
}

ZipStatus ZipArchive::CopyMembers(platform::File* old_file, std::vector<ZipMember>* members,
                                  Output* out) {
  std::vector<uint8_t> buffer(kOutputBlockSize);
  for (ZipMember& member : *members) {
    uint8_t header_bytes[kLocalHeaderSize];
    const uint64_t old_offset = member.record.local_header_offset;
    ZipStatus s = ReadExact(old_file, old_offset, header_bytes, kLocalHeaderSize);
    if (s != kZipOk) return s;
    LocalHeader old_header;
    if (!DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(header_bytes), &old_header)) {
      return kZipBadArchive;
    }
    uint64_t source =
        old_offset + kLocalHeaderSize + old_header.name_length + old_header.extra_length;
    uint64_t remaining = member.record.compressed_size;
    if (member.record.flags & kFlagDataDescriptor) {
      // The data descriptor after the data goes along: 12 bytes, 16 with its signature.
      uint8_t sig[4];
      s = ReadExact(old_file, source + remaining, sig, 4);
      if (s != kZipOk) return s;
      remaining += LoadLe32(sig) == kDataDescriptorSignature ? 16 : 12;
    }

    const uint64_t new_offset = out->position;
    LocalHeader header = LocalHeaderFor(member.record);
    uint8_t encoded[kLocalHeaderSize];
    EncodeLocalHeader(header, std::span<uint8_t, kLocalHeaderSize>(encoded));
    s = out->Append(encoded, kLocalHeaderSize);
    if (s == kZipOk) s = out->Append(member.name.data(), member.name.size());
    if (s == kZipOk) s = out->Append(member.extra.data(), member.extra.size());
    while (s == kZipOk && remaining > 0) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(remaining, buffer.size()));
      s = ReadExact(old_file, source, buffer.data(), step);
      if (s == kZipOk) s = out->Append(buffer.data(), step);
      source += step;
      remaining -= step;
    }
    if (s != kZipOk) return s;
    member.record.local_header_offset = static_cast<uint32_t>(new_offset);
  }
  return kZipOk;
}

ZipStatus ZipArchive::ListFiles(const MaskList& masks, std::vector<ListedFile>* files) {
  constexpr uint8_t kNotSearched = platform::kAttrHidden | platform::kAttrSystem |
                                   platform::kAttrDirectory | platform::kAttrVolumeLabel;
  for (const Mask& mask : masks.masks()) {
    std::vector<platform::DirEntry> entries;
    const platform::Status s =
        env_->ListDirectory(mask.directory.empty() ? "." : mask.directory, &entries);
    if (!s.ok()) {
      return s.code() == platform::kErrFileNotFound ? kZipPathNotFound : ZipStatusFromHost(s);
    }
    std::sort(
        entries.begin(), entries.end(),
        [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
    bool found = false;
    for (const platform::DirEntry& entry : entries) {
      if ((entry.attributes & kNotSearched) != 0 || !MaskMatches(mask, entry.name)) continue;
      const bool named = (mask.name + mask.extension).find_first_of("?*") == std::string::npos;
      files->push_back(ListedFile{mask.directory + entry.name, entry.attributes, named});
      found = true;
    }
    if (!found) return kZipFileNotFound;
  }
  return kZipOk;
}

ZipStatus ZipArchive::CompressWhole(platform::File* source, uint64_t size, uint64_t data_start,
                                    Output* out, CentralRecord* record) {
  // Both buffers are written before they are read, so they are not cleared first.
  const size_t n = static_cast<size_t>(size);
  const auto data = std::make_unique_for_overwrite<uint8_t[]>(n);
  for (size_t done = 0; done < n;) {
    const size_t step = std::min(kInputBufferSize, n - done);
    const ZipStatus s = ReadExact(source, done, data.get() + done, step);
    if (s != kZipOk) return s;
    done += step;
    if (!ReportProgress(done, size)) return kZipUserAbort;
  }
  record->crc32 = Crc32(0, data.get(), n);
  record->internal_attributes = LooksLikeText(data.get(), std::min(n, kTextSampleSize)) ? 1 : 0;
  const auto packed = std::make_unique_for_overwrite<uint8_t[]>(n);
  size_t packed_size = 0;
  const ZipStatus s = DeflateWhole(data.get(), n, level_, packed.get(), &packed_size);
  if (s != kZipOk) return s;
  record->method = packed_size > 0 ? kMethodDeflated : kMethodStored;
  record->compressed_size = static_cast<uint32_t>(packed_size > 0 ? packed_size : n);
  return out->WriteAt(data_start, packed_size > 0 ? packed.get() : data.get(),
                      record->compressed_size);
}

ZipStatus ZipArchive::CompressStream(platform::File* source, uint64_t size, uint64_t data_start,
                                     Output* out, CentralRecord* record) {
  StreamDeflater deflater;
  ZipStatus s = deflater.Init(level_);
  if (s != kZipOk) return s;
  std::vector<uint8_t> block(kInputBufferSize);
  std::vector<uint8_t> packed;
  std::vector<uint8_t> sample;
  uint32_t crc = 0;
  uint64_t packed_size = 0;
  for (uint64_t done = 0; done < size;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
    s = ReadExact(source, done, block.data(), step);
    if (s != kZipOk) return s;
    crc = Crc32(crc, block.data(), step);
    if (sample.size() < kTextSampleSize)
      sample.insert(sample.end(), block.begin(), block.begin() + step);
    done += step;
    packed.clear();
    s = deflater.Compress(block.data(), step, done == size, &packed);
    if (s == kZipOk) s = out->WriteAt(data_start + packed_size, packed.data(), packed.size());
    if (s != kZipOk) return s;
    packed_size += packed.size();
    if (!ReportProgress(done, size)) return kZipUserAbort;
  }
  record->crc32 = crc;
  record->internal_attributes = LooksLikeText(sample.data(), sample.size()) ? 1 : 0;
  record->method = kMethodDeflated;
  record->compressed_size = static_cast<uint32_t>(packed_size);
  if (packed_size < size) return kZipOk;

  // Deflate did not shrink the data: store it instead, over what was written.
  for (uint64_t done = 0; done < size;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
    s = ReadExact(source, done, block.data(), step);
    if (s == kZipOk) s = out->WriteAt(data_start + done, block.data(), step);
    if (s != kZipOk) return s;
    done += step;
  }
  record->method = kMethodStored;
  record->compressed_size = static_cast<uint32_t>(size);
  return ZipStatusFromHost(out->file->Truncate(data_start + size));
}

ZipStatus ZipArchive::AddFile(const ListedFile& listed, Output* out,
                              std::vector<ZipMember>* members) {
  ZipMember member;
  member.name = StoredName(listed.path, options_);
  // A file whose name a member already has is not written. A mask with "?" or "*" may match such
  // files and pass them over; a file named alone was asked for, and the caller must not be told
  // it is in the archive.
  for (const ZipMember& existing : *members) {
    if (platform::UpCase(existing.name) == member.name) {
      return listed.named ? kZipCannotCreateOutput : kZipOk;
    }
  }
  std::unique_ptr<platform::File> source;
  platform::Status hs = env_->OpenFile(listed.path, platform::OpenMode::kRead, &source);
  if (!hs.ok()) return ZipStatusFromHost(hs);
  uint64_t size = 0;
  hs = source->Size(&size);
  if (!hs.ok()) return ZipStatusFromHost(hs);
  // Sizes and offsets are 32-bit in this format.
  if (size >= UINT32_MAX || out->position >= UINT32_MAX) return kZipDiskFull;
  if (accept_ && !accept_(listed.path)) return kZipOk;

  platform::DateTime modified;
  if (!env_->GetFileTime(listed.path, &modified).ok()) modified = platform::DateTime{};
  CentralRecord& r = member.record;
  r.version_made_by = kVersionMadeBy;
  r.version_needed = kVersionNeeded;
  r.mod_time = DosTime(modified);
  r.mod_date = DosDate(modified);
  r.uncompressed_size = static_cast<uint32_t>(size);
  r.name_length = static_cast<uint16_t>(member.name.size());
  r.external_attributes = listed.attributes;
  r.local_header_offset = static_cast<uint32_t>(out->position);

  const uint64_t data_start = out->position + kLocalHeaderSize + member.name.size();
  ZipStatus s = size <= whole_file_limit_ ? CompressWhole(source.get(), size, data_start, out, &r)
                                          : CompressStream(source.get(), size, data_start, out, &r);
  if (s != kZipOk) return s;
  if (r.method == kMethodDeflated) {
    // Bits 1 and 2 tell the deflate level: 1 for the slowest levels, 2 for the fastest.
    r.flags = level_ >= 8 ? 0x0002 : level_ <= 2 ? 0x0004 : 0;
  }

  uint8_t encoded[kLocalHeaderSize];
  EncodeLocalHeader(LocalHeaderFor(r), std::span<uint8_t, kLocalHeaderSize>(encoded));
  s = out->WriteAt(out->position, encoded, kLocalHeaderSize);
  if (s == kZipOk) {
    s = out->WriteAt(out->position + kLocalHeaderSize, member.name.data(), member.name.size());
  }
  if (s != kZipOk) return s;
  out->position = data_start + r.compressed_size;
  members->push_back(std::move(member));
  return kZipOk;
}

ZipStatus ZipArchive::WriteDirectory(const std::vector<ZipMember>& members,
                                     const std::string& comment, Output* out) {
  const uint64_t directory_offset = out->position;
  for (const ZipMember& member : members) {
    CentralRecord r = member.record;
    r.name_length = static_cast<uint16_t>(member.name.size());
    r.extra_length = static_cast<uint16_t>(member.extra.size());
    r.comment_length = static_cast<uint16_t>(member.comment.size());
    uint8_t encoded[kCentralRecordSize];
    EncodeCentralRecord(r, std::span<uint8_t, kCentralRecordSize>(encoded));
    ZipStatus s = out->Append(encoded, kCentralRecordSize);
    if (s == kZipOk) s = out->Append(member.name.data(), member.name.size());
    if (s == kZipOk) s = out->Append(member.extra.data(), member.extra.size());
    if (s == kZipOk) s = out->Append(member.comment.data(), member.comment.size());
    if (s != kZipOk) return s;
  }
  EndRecord end;
  end.entries_on_disk = static_cast<uint16_t>(members.size());
  end.total_entries = end.entries_on_disk;
  end.directory_size = static_cast<uint32_t>(out->position - directory_offset);
  end.directory_offset = static_cast<uint32_t>(directory_offset);
  end.comment_length = static_cast<uint16_t>(comment.size());
  uint8_t encoded[kEndRecordSize];
  EncodeEndRecord(end, std::span<uint8_t, kEndRecordSize>(encoded));
  ZipStatus s = out->Append(encoded, kEndRecordSize);
  if (s == kZipOk) s = out->Append(comment.data(), comment.size());
  return s;
}

ZipStatus ZipArchive::AddFilesToArchive(const MaskList& masks) {
  if (name_.empty()) return SetStatus(kZipFileNotOpen);
  // The new archive is written beside the old one, which stays untouched (and is read for its
  // members) until the new one is complete and synced and takes its place. A symbolic link at the
  // archive's name is replaced itself: what it leads to is never written.
  std::unique_ptr<platform::FileReplacement> replacement;
  platform::Status hs = platform::FileReplacement::Begin(*env_, name_, &replacement,
                                                         platform::LinkAtTarget::kReplace);
  if (!hs.ok()) {
    CloseZipArchive();
    return SetStatus(ZipStatusFromHost(hs));
  }
  Output out;
  out.file = replacement->file();

  ZipStatus status = kZipOk;
  uint64_t end_position = 0;
  try {
    std::vector<ZipMember> members;
    std::string comment;
    if (!new_archive_) {
      status = ReadDirectory(file_.get(), end_position_, MaskList(), &members, &comment);
      if (status == kZipNoMatchingFiles) status = kZipOk;
      if (status == kZipOk) status = CopyMembers(file_.get(), &members, &out);
    }
    std::vector<ListedFile> files;
    if (status == kZipOk) status = ListFiles(masks, &files);
    platform::FileIdentity temp_id;
    const bool has_temp_id = env_->GetFileIdentity(replacement->temp_path(), true, &temp_id).ok();
    for (const ListedFile& file : files) {
      if (status != kZipOk) break;
      // The archive and its temporary file are never members of themselves, however named.
      platform::FileIdentity id;
      if (IsArchive(file.path) ||
          (has_temp_id && env_->GetFileIdentity(file.path, true, &id).ok() && id == temp_id)) {
        continue;
      }
      status = AddFile(file, &out, &members);
    }
    if (status == kZipOk) status = WriteDirectory(members, comment, &out);
    end_position = out.position - kEndRecordSize - comment.size();
  } catch (const std::bad_alloc&) {
    status = kZipNoMemory;
  }
  CloseZipArchive();
  // A directory that cannot be synced after the rename fails the operation too: the new archive
  // is in place but might not survive a power cut, and the caller must not count on it.
  if (status == kZipOk) status = ZipStatusFromHost(replacement->Commit());
  if (status != kZipOk) return SetStatus(status);
  replacement.reset();
  hs = env_->OpenFile(name_, platform::OpenMode::kRead, &file_);
  if (!hs.ok()) {
    file_.reset();
    return SetStatus(ZipStatusFromHost(hs));
  }
  end_position_ = end_position;
  new_archive_ = false;
  RememberIdentity();
  return SetStatus(kZipOk);
}

namespace {

ZipStatus CopyStored(CompressedInput* in, OutputSink* out) {
  while (out->total() < out->limit()) {
    if (out->room() == 0 && !out->Flush()) return out->status();
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(out->room(), out->limit() - out->total()));
    const size_t got = in->Take(out->tail(), want);
    if (got == 0) return in->status() != kZipOk ? in->status() : kZipBadArchive;
    if (!out->Commit(got)) return out->status();
  }
  return kZipOk;
}

// A deflated member small enough to hold: the compressed data is read whole, decoded in one call,
// and passed on block by block like streamed output.
ZipStatus InflateHeld(CompressedInput* in, OutputSink* out, uint64_t packed_size) {
  const size_t packed_n = static_cast<size_t>(packed_size);
  const size_t plain_n = static_cast<size_t>(out->limit());
  const auto packed = std::make_unique_for_overwrite<uint8_t[]>(packed_n);
  if (in->Take(packed.get(), packed_n) != packed_n) {
    return in->status() != kZipOk ? in->status() : kZipReadBeyondEnd;
  }
  const auto plain = std::make_unique_for_overwrite<uint8_t[]>(plain_n);
  const ZipStatus s = InflateWhole(packed.get(), packed_n, plain.get(), plain_n);
  if (s != kZipOk) return s;
  for (size_t done = 0; done < plain_n;) {
    if (out->room() == 0 && !out->Flush()) return out->status();
    const size_t step = std::min(out->room(), plain_n - done);
    std::copy_n(plain.get() + done, step, out->tail());
    if (!out->Commit(step)) return out->status();
    done += step;
  }
  return kZipOk;
}

}  // namespace

ZipStatus ZipArchive::LocateMemberData(const ZipMember& member, uint64_t* position) {
  const CentralRecord& r = member.record;
  // Some archives carry the host system in the high byte of "version needed".
  if ((r.version_needed & 0xFF) > kVersionNeeded || r.method == 7 || r.method > 8) {
    return kZipUnknownMethod;
  }
  if (r.flags & kFlagEncrypted) return kZipEncrypted;
  if (r.method == kMethodStored && r.compressed_size != r.uncompressed_size) return kZipBadArchive;
  uint8_t header_bytes[kLocalHeaderSize];
  const ZipStatus s = ReadExact(file_.get(), r.local_header_offset, header_bytes, kLocalHeaderSize);
  if (s != kZipOk) return s;
  LocalHeader local;
  if (!DecodeLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(header_bytes), &local)) {
    return kZipBadArchive;
  }
  *position = static_cast<uint64_t>(r.local_header_offset) + kLocalHeaderSize + local.name_length +
              local.extra_length;
  return kZipOk;
}

ZipStatus ZipArchive::DecodeMember(const CentralRecord& r, uint64_t data_position,
                                   const OutputSink::BlockWriter& write) {
  OutputSink sink(write, r.uncompressed_size);
  uint64_t read_position = data_position;
  CompressedInput in(
      [&](uint8_t* buf, size_t n, size_t* got) -> ZipStatus {
        const platform::Status rs = file_->Read(read_position, buf, n, got);
        if (!rs.ok()) return ZipStatusFromHost(rs);
        read_position += *got;
        return kZipOk;
      },
      r.compressed_size);
  ZipStatus s;
  try {
    switch (r.method) {
      case kMethodStored:
        s = CopyStored(&in, &sink);
        break;
      case kMethodShrunk:
        s = Unshrink(&in, &sink);
        break;
      case kMethodImploded:
        s = Explode(&in, &sink, r.flags);
        break;
      case kMethodDeflated:
        s = r.uncompressed_size <= whole_file_limit_ && r.compressed_size <= whole_file_limit_
                ? InflateHeld(&in, &sink, r.compressed_size)
                : InflateMember(&in, &sink);
        break;
      default:
        s = Unreduce(&in, &sink, r.method - 1);
        break;
    }
  } catch (const std::bad_alloc&) {
    s = kZipNoMemory;
  }
  if (s == kZipOk && !sink.Flush()) s = sink.status();
  if (s == kZipOk && sink.total() != r.uncompressed_size) s = kZipBadArchive;
  return s;
}

ZipStatus ZipArchive::ReadMember(const ZipMember& member, uint64_t max_size,
                                 std::vector<uint8_t>* data) {
  if (file_ == nullptr) return SetStatus(kZipFileNotOpen);
  const CentralRecord& r = member.record;
  if (r.uncompressed_size > max_size) return SetStatus(kZipBadArchive);
  uint64_t data_position = 0;
  ZipStatus s = LocateMemberData(member, &data_position);
  if (s != kZipOk) return SetStatus(s);
  try {
    data->clear();
    data->reserve(r.uncompressed_size);
    uint32_t crc = 0;
    s = DecodeMember(r, data_position, [&](const uint8_t* block, size_t n) -> ZipStatus {
      data->insert(data->end(), block, block + n);
      crc = Crc32(crc, block, n);
      return ReportProgress(data->size(), r.uncompressed_size) ? kZipOk : kZipUserAbort;
    });
    if (s == kZipOk && crc != r.crc32) s = kZipBadCrc;
  } catch (const std::bad_alloc&) {
    s = kZipNoMemory;
  }
  if (s != kZipOk) data->clear();
  return SetStatus(s);
}

ZipStatus ZipArchive::ExtractMember(const ZipMember& member) {
  const CentralRecord& r = member.record;
  const bool restore = (options_ & kRestorePaths) != 0;
  const std::string out_name =
      restore ? RestoredOutputPath(member.name) : BareOutputName(member.name);
  const bool directory_entry = !member.name.empty() &&
                               (member.name.back() == '/' || member.name.back() == '\\') &&
                               r.uncompressed_size == 0;
  if (restore && directory_entry && !out_name.empty()) return MakeDirectories(out_name, true);
  if (out_name.empty()) {
    // A directory entry ("NAME/", nothing in it) has nothing to write when directories are not
    // restored; any other name without a file name part is refused.
    return directory_entry ? kZipOk : kZipBadArchive;
  }
  uint64_t data_position = 0;
  ZipStatus s = LocateMemberData(member, &data_position);
  if (s != kZipOk) return s;
  if (restore) {
    s = MakeDirectories(out_name, false);
    if (s != kZipOk) return s;
  }
  // The member is decoded beside its target and takes its place only when it is whole.
  std::unique_ptr<platform::FileReplacement> replacement;
  const platform::Status hs = platform::FileReplacement::Begin(
      *env_, out_name, &replacement, platform::LinkAtTarget::kReplace);
  if (!hs.ok()) return CreateFailure(hs);
  const platform::FileIdentity* existing = replacement->replaced();
  const bool replaces = existing != nullptr;
  // A member named like the archive itself, however the name reaches it, would replace it. (A
  // link at the target that leads to the archive is replaced itself, which leaves it alone.)
  if (replaces && has_id_ && *existing == id_) return kZipCannotCreateOutput;
  platform::File* out = replacement->file();

  uint32_t crc = 0;
  uint64_t written = 0;
  s = DecodeMember(r, data_position, [&](const uint8_t* data, size_t n) -> ZipStatus {
    const ZipStatus ws = ZipStatusFromHost(out->Write(written, data, n));
    if (ws != kZipOk) return ws;
    written += n;
    crc = Crc32(crc, data, n);
    return ReportProgress(written, r.uncompressed_size) ? kZipOk : kZipUserAbort;
  });
  // Any failure so far drops the temporary file: an old file of the name stays as it was.
  if (s != kZipOk) return s;
  const ZipStatus checked = crc == r.crc32 ? kZipOk : kZipBadCrc;
  // Data that does not match its CRC never replaces an existing file; where there was none, the
  // complete but suspect file stays for whoever wants its bytes.
  if (checked != kZipOk && replaces) return checked;
  (void)env_->SetFileTime(replacement->temp_path(), FromDosTimeDate(r.mod_time, r.mod_date));
  platform::FileStep step = platform::FileStep::kNone;
  platform::Status committed;
  if (replaces) {
    committed = replacement->Commit(&step);
  } else {
    // A new file costs nothing if a power cut takes it (the archive still holds it), so it is not
    // synced one by one; ExtractMembers syncs the directory once at the end.
    committed = replacement->CommitNew(&step);
    if (committed.ok()) unsynced_directories_.insert(platform::DirectoryPart(out_name));
  }
  if (!committed.ok()) {
    return step == platform::FileStep::kRename ? CreateFailure(committed)
                                               : ZipStatusFromHost(committed);
  }
  return checked;
}

ZipStatus ZipArchive::CreateFailure(const platform::Status& status) {
  const ZipStatus code = ZipStatusFromHost(status);
  const bool kept = code == kZipPathNotFound || code == kZipInvalidDrive || code == kZipDiskFull ||
                    code == kZipDriveNotReady;
  return kept ? code : kZipCannotCreateOutput;
}

ZipStatus ZipArchive::MakeDirectories(const std::string& path, bool whole) {
  for (size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
    if (slash == std::string::npos && !whole) return kZipOk;
    const std::string directory = path.substr(0, slash);
    if (!env_->DirectoryExists(directory) && !env_->CreateDirectory(directory).ok()) {
      return kZipCannotCreateOutput;
    }
    if (slash == std::string::npos) return kZipOk;
  }
}

ZipStatus ZipArchive::ExtractMembers(const MaskList& masks) {
  if (file_ == nullptr) return SetStatus(kZipFileNotOpen);
  try {
    std::vector<ZipMember> members;
    std::string comment;
    ZipStatus s = ReadDirectory(file_.get(), end_position_, masks, &members, &comment);
    unsynced_directories_.clear();
    for (size_t i = 0; s == kZipOk && i < members.size(); ++i) s = ExtractMember(members[i]);
    for (const std::string& directory : unsynced_directories_) {
      const platform::Status synced = env_->SyncDirectory(directory);
      if (s == kZipOk) s = ZipStatusFromHost(synced);
    }
    return SetStatus(s);
  } catch (const std::bad_alloc&) {
    return SetStatus(kZipNoMemory);
  }
}

ZipStatus ZipArchive::ListMembers(std::vector<ZipMember>* members) {
  if (file_ == nullptr) return SetStatus(kZipFileNotOpen);
  try {
    std::string comment;
    return SetStatus(ReadDirectory(file_.get(), end_position_, MaskList(), members, &comment));
  } catch (const std::bad_alloc&) {
    return SetStatus(kZipNoMemory);
  }
}

}  // namespace compressor
