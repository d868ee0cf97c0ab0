// The contents index over the ISAM store, and the answers it gives with the catalog beside it.
#include "catalog/contents_index.h"

#include <algorithm>
#include <map>

#include "platform/cp437.h"
#include "platform/path.h"

namespace catalog {
namespace {

// Byte offsets of the fields in a contents record. EncodeContents never writes bytes 0-3, so they
// stay zero. The stamp (date added at 9, counted filename at 13) ties an entry to the catalog
// record it was made from.
constexpr size_t kKindOffset = 4;
constexpr size_t kRefOffset = 5;
constexpr size_t kStampDateOffset = 9;
constexpr size_t kStampFilenameOffset = 13;
constexpr size_t kSizeOffset = 26;
constexpr size_t kCrcOffset = 30;
constexpr size_t kDateOffset = 34;
constexpr size_t kTimeOffset = 36;
constexpr size_t kAttributesOffset = 38;
constexpr size_t kDamageOffset = 39;
constexpr size_t kCountOffset = 40;
constexpr size_t kPathOffset = 44;
// The damage value an image entry gets when reading its volume reported an error.
constexpr uint8_t kNoVolume = 1;

// Writes a length byte, then at most capacity characters, so longer text is cut. "ABCDEFGHIJKLMNO"
// with capacity 12 stores 12 and then "ABCDEFGHIJKL". Bytes after the text keep what they held,
// which is zero in a fresh record.
void PutCounted(const std::string& text, size_t capacity, uint8_t* out) {
  const size_t n = std::min(text.size(), capacity);
  out[0] = static_cast<uint8_t>(n);
  std::copy_n(text.begin(), n, out + 1);
}

// The stored count is clamped to capacity, so the read stays inside the field. A count byte of 200
// with capacity 12 yields 12 characters.
std::string GetCounted(const uint8_t* in, size_t capacity) {
  const size_t n = std::min<size_t>(in[0], capacity);
  return std::string(reinterpret_cast<const char*>(in + 1), n);
}

// Eight uppercase hex digits, most significant first and zero-padded, so 255 gives "000000FF". The
// fixed width makes string order follow unsigned numeric order, which the prefix walks over the
// image and content keys rely on.
std::string Hex8(uint32_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) text[static_cast<size_t>(i)] = kDigits[v & 15];
  return text;
}

// The extension of a file name (after its last dot) and the name before it.
void SplitName(const std::string& name, std::string* base, std::string* extension) {
  // Splits at the last dot: "A.B.C" gives base "A.B" and extension "C". A name with no dot is all
  // base with an empty extension.
  const size_t dot = name.rfind('.');
  *base = dot == std::string::npos ? name : name.substr(0, dot);
  *extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The extension is padded with spaces to at least three characters and followed by the whole name.
// "README.TX" gives "TX README.TX" and "A.EXE" gives "EXEA.EXE". A two-letter extension therefore
// never shares a prefix with a longer one.
std::string ExtensionKey(const std::string& upper_name) {
  std::string base, extension;
  SplitName(upper_name, &base, &extension);
  if (extension.size() < 3) extension.resize(3, ' ');
  return extension + upper_name;
}

// One part of a DOS pattern against one part of a name: "*" takes any rest, "?" one character or
// nothing once the name part has ended.
bool MatchPart(const char* p, const char* pe, const char* n, const char* ne) {
  // '*' tries the rest of the pattern against each tail of the name, starting with the empty tail,
  // so it first takes everything. "A*C" against "ABC" fails with the star taking "BC" and then
  // succeeds with it taking "B".
  while (p != pe) {
    if (*p == '*') {
      for (const char* at = ne;; --at) {
        if (MatchPart(p + 1, pe, at, ne)) return true;
        if (at == n) return false;
      }
    }
    if (*p == '?') {
      if (n != ne) ++n;
    } else {
      if (n == ne || *p != *n) return false;
      ++n;
    }
    ++p;
  }
  // The name part must be used up as well: "AB" against "ABC" fails here, while "AB?" against "AB"
  // succeeds.
  return n == ne;
}

// The characters of a pattern part before its first wildcard.
std::string FixedStart(const std::string& part) {
  // With no wildcard, find_first_of gives npos and min keeps the whole part. "READ*.TXT" gives
  // "READ".
  return part.substr(0, std::min(part.find_first_of("*?"), part.size()));
}

}  // namespace

// Starts from a zero-filled record of full length and writes each field at its offset. Size, CRC
// and file count go through the signed Put32 and are cast back to uint32_t in DecodeContents.
isam::Record EncodeContents(const ContentsEntry& e) {
  isam::Record r(kContentsRecordLength, 0);
  r[kKindOffset] = static_cast<uint8_t>(e.kind);
  isam::Put32(r.data() + kRefOffset, e.catalog_ref);
  isam::Put32(r.data() + kStampDateOffset, e.stamp_date);
  PutCounted(e.stamp_filename, kFilenameCapacity, r.data() + kStampFilenameOffset);
  isam::Put32(r.data() + kSizeOffset, static_cast<int32_t>(e.size));
  isam::Put32(r.data() + kCrcOffset, static_cast<int32_t>(e.crc32));
  isam::Put16(r.data() + kDateOffset, e.date);
  isam::Put16(r.data() + kTimeOffset, e.time);
  r[kAttributesOffset] = e.attributes;
  r[kDamageOffset] = e.damage;
  isam::Put32(r.data() + kCountOffset, static_cast<int32_t>(e.file_count));
  PutCounted(e.path, kContentsPathCapacity, r.data() + kPathOffset);
  return r;
}

ContentsEntry DecodeContents(const isam::Record& image) {
  // Decodes a padded copy, so fields missing from a short stored image read as zero.
  isam::Record r = image;
  r.resize(kContentsRecordLength, 0);
  ContentsEntry e;
  e.kind = static_cast<char>(r[kKindOffset]);
  e.catalog_ref = isam::Get32(r.data() + kRefOffset);
  e.stamp_date = isam::Get32(r.data() + kStampDateOffset);
  e.stamp_filename = GetCounted(r.data() + kStampFilenameOffset, kFilenameCapacity);
  e.size = static_cast<uint32_t>(isam::Get32(r.data() + kSizeOffset));
  e.crc32 = static_cast<uint32_t>(isam::Get32(r.data() + kCrcOffset));
  e.date = isam::Get16(r.data() + kDateOffset);
  e.time = isam::Get16(r.data() + kTimeOffset);
  e.attributes = r[kAttributesOffset];
  e.damage = r[kDamageOffset];
  e.file_count = static_cast<uint32_t>(isam::Get32(r.data() + kCountOffset));
  e.path = GetCounted(r.data() + kPathOffset, kContentsPathCapacity);
  return e;
}

// Returns the text after the last backslash, or the whole path if there is none. "\GAMES\DOOM.EXE"
// gives "DOOM.EXE".
std::string ContentsFileName(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns an empty key for unknown indexes and for name or extension keys of entries that are not
// files ('F'). StoreOptions sets store_empty_keys to false.
std::string ContentsKey(const isam::Record& image, int index) {
  // Keys are built for every index of every record stored, so only the fields a key needs are
  // read, straight from the bytes.
  if (image.size() < static_cast<size_t>(kContentsRecordLength)) {
    // A short image is padded and keyed again, so the fixed offsets below never read past its end.
    isam::Record padded = image;
    padded.resize(kContentsRecordLength, 0);
    return ContentsKey(padded, index);
  }
  const uint8_t* r = image.data();
  const char kind = static_cast<char>(r[kKindOffset]);
  switch (index) {
    case kContentsByName:
    case kContentsByExtension: {
      if (kind != 'F') return std::string();
      const std::string name =
          platform::UpCase(ContentsFileName(GetCounted(r + kPathOffset, kContentsPathCapacity)));
      return index == kContentsByName ? name : ExtensionKey(name);
    }
    case kContentsByContent:
      // The content key is kind, CRC and size: an 'F' entry with CRC 0x1234 and size 10 gets
      // "F000012340000000A". Entries of the same kind with equal CRC and size therefore sit
      // together, and FindDuplicates relies on that.
      return kind + Hex8(static_cast<uint32_t>(isam::Get32(r + kCrcOffset))) +
             Hex8(static_cast<uint32_t>(isam::Get32(r + kSizeOffset)));
    case kContentsByImage:
      // Every entry of one image shares this key, so a prefix walk on it finds all of them.
      return Hex8(static_cast<uint32_t>(isam::Get32(r + kRefOffset)));
    default:
      return std::string();
  }
}

isam::FileblockSpec ContentsSpec() {
  isam::FileblockSpec spec;
  spec.record_length = kContentsRecordLength;
  // The key lengths fit ContentsKey's keys: 17 is the content key (1 + 8 + 8 characters) and 8 is
  // the image key.
  spec.indexes = {{12, true}, {17, true}, {8, true}, {15, true}};
  return spec;
}

// Compares without regard to case. A pattern without a dot gets "*" as its extension, so "READ*"
// matches "README.TXT". A name without a dot has an empty extension, and '*' can take nothing, so
// "*.*" matches "MAKEFILE".
bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  std::string p_base, p_ext, n_base, n_ext;
  const std::string up_pattern = platform::UpCase(pattern);
  const std::string up_name = platform::UpCase(name);
  SplitName(up_pattern, &p_base, &p_ext);
  if (up_pattern.find('.') == std::string::npos) p_ext = "*";
  SplitName(up_name, &n_base, &n_ext);
  return MatchPart(p_base.data(), p_base.data() + p_base.size(), n_base.data(),
                   n_base.data() + n_base.size()) &&
         MatchPart(p_ext.data(), p_ext.data() + p_ext.size(), n_ext.data(),
                   n_ext.data() + n_ext.size());
}

// The entry belongs to the record only while the record's date added and cut filename still equal
// the stamp. A slot reused for another image fails this test, and the entry is then stale.
bool BelongsTo(const ContentsEntry& entry, const CatalogRecord& record) {
  return entry.stamp_date == record.date_added &&
         entry.stamp_filename == record.filename.substr(0, kFilenameCapacity);
}

// Produces one 'I' entry for the image, then one 'F' entry per file in volume order. Each entry
// starts as a copy of the stamp, so all carry catalog_ref and the stamp.
std::vector<ContentsEntry> ContentsEntries(int32_t catalog_ref, const CatalogRecord& record,
                                           const ImageContents& contents) {
  ContentsEntry stamp;
  stamp.catalog_ref = catalog_ref;
  stamp.stamp_date = record.date_added;
  stamp.stamp_filename = record.filename.substr(0, kFilenameCapacity);
  std::vector<ContentsEntry> out;
  ContentsEntry image = stamp;
  image.kind = 'I';
  image.size = static_cast<uint32_t>(contents.image_size);
  image.crc32 = contents.image_crc32;
  image.damage = contents.volume.error.empty() ? 0 : kNoVolume;
  image.file_count = static_cast<uint32_t>(contents.volume.files.size());
  image.path = contents.volume.label;
  out.push_back(image);
  for (const disk::FatFileEntry& f : contents.volume.files) {
    ContentsEntry file = stamp;
    file.kind = 'F';
    file.size = f.size;
    file.crc32 = f.crc32;
    file.date = f.date;
    file.time = f.time;
    file.attributes = f.attributes;
    file.damage = static_cast<uint8_t>(f.damage);
    file.path = f.path;
    // Keeps the last characters of an over-long path, so ContentsFileName still finds the name
    // after the last backslash. The entry is marked kPathCut.
    if (file.path.size() > kContentsPathCapacity) {
      file.path = file.path.substr(file.path.size() - kContentsPathCapacity);
      file.damage = kPathCut;
    }
    out.push_back(file);
  }
  return out;
}

// The shared base name in home; Open adds ".DAT" and ".SAV" to it.
std::string ContentsIndex::BaseName(const std::string& home) {
  return platform::AddTrailingSeparator(home) + "TARVCONT";
}

isam::OpenOptions ContentsIndex::StoreOptions(const CatalogOptions& options) {
  isam::OpenOptions o;
  o.read_only = options.read_only;
  o.save_mode = options.save_mode;
  o.network = options.network;
  o.store_empty_keys = false;
  // The store builds every key from the record bytes through ContentsKey.
  o.build_key = ContentsKey;
  o.record_length = kContentsRecordLength;
  return o;
}

// Decides by the files present: finish an interrupted rebuild, create a missing index, or open the
// existing one and repair it. *out is set only on success.
isam::IsamStatus ContentsIndex::Open(isam::Store* store, const std::string& home,
                                     const CatalogOptions& options, bool create,
                                     std::unique_ptr<ContentsIndex>* out) {
  platform::Env* env = store->env();
  const std::string base = BaseName(home);
  const isam::OpenOptions open_options = StoreOptions(options);
  std::unique_ptr<isam::Fileblock> fb;
  isam::IsamStatus s;
  if (env->FileExists(base + ".SAV")) {
    // A rebuild was interrupted: it is finished first.
    s = store->RebuildFileblock(base, ContentsSpec(), open_options, nullptr, &fb);
  } else if (!env->FileExists(base + ".DAT")) {
    // A missing data file without create is reported as kErrFileNotFound, and nothing is written.
    if (!create) return isam::IsamStatus(isam::kErrFileNotFound);
    s = store->CreateFileblock(base, ContentsSpec());
    if (s.ok()) s = store->OpenFileblock(base, open_options, &fb);
  } else {
    s = store->OpenFileblock(base, open_options, &fb);
    const int code = s.code();
    // These open failures are repaired by rebuilding the index from the data file.
    if (code == isam::kErrNeedsReindex || code == isam::kErrPageSizeIncompatible ||
        code == isam::kErrMaxKeyLen || code == isam::kErrMaxPageSize) {
      s = store->RebuildFileblock(base, ContentsSpec(), open_options, nullptr, &fb);
    }
    // Also checked after the rebuild above, so a rebuild that hits an inconsistency ends in a
    // fresh empty index.
    if (s.code() == isam::kErrConsistency || s.code() == isam::kErrInconsistentData) {
      // Nothing here is lost for good: every entry can be read again from its image.
      s = store->CreateFileblock(base, ContentsSpec());
      if (s.ok()) s = store->OpenFileblock(base, open_options, &fb);
    }
  }
  if (!s.ok()) return s;
  out->reset(new ContentsIndex(std::move(fb)));
  return s;
}

isam::IsamStatus ContentsIndex::Close() { return fileblock_->Close(); }

// SearchKey lands on the first key not smaller than prefix, and the walk stops at the first key
// without that prefix. Prefix "0000002A" visits the entries of catalog record 42. End-of-index and
// not-found results (ErrorClass 1) count as success.
isam::IsamStatus ContentsIndex::WalkPrefix(
    int k, const std::string& prefix,
    const std::function<void(const std::string& key, int32_t ref)>& each) {
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = fileblock_->SearchKey(k, prefix, &key, &ref);
  for (; s.ok() && key.compare(0, prefix.size(), prefix) == 0;
       s = fileblock_->NextKey(k, &key, &ref)) {
    each(key, ref);
  }
  if (!s.ok() && isam::ErrorClass(s.code()) != 1) return s;
  return isam::IsamStatus::Ok();
}

// Collects the record numbers during the walk and reads the records afterwards. The loop stops at
// the first failed read, and the records read before it stay appended.
isam::IsamStatus ContentsIndex::RecordsOf(int32_t catalog_ref,
                                          std::vector<std::pair<int32_t, isam::Record>>* records) {
  std::vector<int32_t> refs;
  isam::IsamStatus s =
      WalkPrefix(kContentsByImage, Hex8(static_cast<uint32_t>(catalog_ref)),
                 [&](const std::string&, int32_t ref) { refs.push_back(ref); });
  for (size_t i = 0; s.ok() && i < refs.size(); ++i) {
    isam::Record image;
    s = fileblock_->ReadRecord(refs[i], &image);
    if (s.ok()) records->emplace_back(refs[i], std::move(image));
  }
  return s;
}

// Removes the image's old entries and adds the new ones in one ChangeRecords call. Each new entry
// is forced onto catalog_ref whatever it carried. When there is nothing to remove or add, nothing
// is changed.
isam::IsamStatus ContentsIndex::ReplaceImage(int32_t catalog_ref,
                                             const std::vector<ContentsEntry>& entries) {
  std::vector<std::pair<int32_t, isam::Record>> removals;
  isam::IsamStatus s = RecordsOf(catalog_ref, &removals);
  if (!s.ok()) return s;
  std::vector<isam::Record> additions;
  additions.reserve(entries.size());
  for (const ContentsEntry& e : entries) {
    ContentsEntry mine = e;
    mine.catalog_ref = catalog_ref;
    additions.push_back(EncodeContents(mine));
  }
  if (removals.empty() && additions.empty()) return s;
  return fileblock_->ChangeRecords(removals, additions, nullptr);
}

// Only a fully read image (kRead) changes the index. For any other state the old entries stay and
// the status stays default. Either way the caller gets the contents read, if it asked for them.
isam::IsamStatus ContentsIndex::IndexImage(platform::Env* env, int32_t catalog_ref,
                                           const CatalogRecord& record, ImageContents* contents) {
  ImageContents read = ReadImageContents(env, record.location + record.filename);
  isam::IsamStatus s;
  if (read.state == ImageState::kRead) {
    s = ReplaceImage(catalog_ref, ContentsEntries(catalog_ref, record, read));
  }
  if (contents != nullptr) *contents = std::move(read);
  return s;
}

isam::IsamStatus ContentsIndex::FindFiles(const std::string& pattern,
                                          std::vector<ContentsEntry>* out) {
  std::string p_base, p_ext;
  const std::string upper = platform::UpCase(pattern);
  SplitName(upper, &p_base, &p_ext);
  const bool has_dot = upper.find('.') != std::string::npos;
  // The name index is walked from the pattern's fixed start; when the extension is fixed further
  // than the name, the extension index is walked instead ("*.EXE" reads only the EXE entries).
  std::string name_prefix = FixedStart(upper);
  std::string extension_prefix;
  if (has_dot) {
    extension_prefix = FixedStart(p_ext);
    // A fully fixed extension shorter than three characters is padded as in ExtensionKey. "*.TX"
    // then walks only "TX " keys and skips "TXT".
    if (extension_prefix.size() == p_ext.size() && p_ext.size() < 3) extension_prefix.resize(3, ' ');
  }
  // On a tie the name index is used. "README.*" has name prefix "README." and an empty extension
  // prefix.
  const bool by_extension = extension_prefix.size() > name_prefix.size();
  const int k = by_extension ? kContentsByExtension : kContentsByName;
  struct Hit {
    std::string name;
    int32_t ref;
  };
  std::vector<Hit> hits;
  isam::IsamStatus s = WalkPrefix(
      k, by_extension ? extension_prefix : name_prefix,
      [&](const std::string& key, int32_t ref) {
        // Drops the three extension characters of an extension key to get back the name.
        std::string name = by_extension ? key.substr(3) : key;
        if (MatchesDosPattern(upper, name)) hits.push_back({std::move(name), ref});
      });
  if (!s.ok()) return s;
  // Equal names stand in record number order in either index, so a stable sort by name gives the
  // name index's order.
  if (by_extension) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.name < b.name; });
  }
  // The records are read in record number order, one forward sweep of the data file instead of a
  // jump for every file, and each is put at its place in name order.
  std::vector<size_t> order(hits.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices into hits, sorted by record number; hits keeps name order.
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return hits[a].ref < hits[b].ref; });
  const size_t base = out->size();
  out->resize(base + hits.size());
  for (size_t i : order) {
    isam::Record image;
    s = fileblock_->ReadRecord(hits[i].ref, &image);
    if (!s.ok()) {
      // On a failed read, out is cut back to what it held before, so no partial result is
      // returned.
      out->resize(base);
      return s;
    }
    (*out)[base + i] = DecodeContents(image);
  }
  return s;
}

// Visits index k from its smallest key and decodes each record. each returns false to stop early
// with success. A failed record read is returned, and reaching the end (ErrorClass 1) is success.
isam::IsamStatus ContentsIndex::Walk(int k, const std::function<bool(const ContentsEntry&)>& each) {
  std::string key;
  int32_t ref = 0;
  isam::IsamStatus s = fileblock_->SearchKey(k, std::string(), &key, &ref);
  for (; s.ok(); s = fileblock_->NextKey(k, &key, &ref)) {
    isam::Record image;
    isam::IsamStatus r = fileblock_->ReadRecord(ref, &image);
    if (!r.ok()) return r;
    if (!each(DecodeContents(image))) return isam::IsamStatus::Ok();
  }
  if (isam::ErrorClass(s.code()) != 1) return s;
  return isam::IsamStatus::Ok();
}


namespace {

// Reads catalog record ref into the cache (a free or missing slot as a record no stamp matches);
// false with *failure set when the catalog cannot be read.
bool LoadCatalogRecord(CatalogFile& catalog, int32_t ref, std::map<int32_t, CatalogRecord>* cache,
                       isam::IsamStatus* failure) {
  // Any ref seen before, hit or miss, is answered from the cache without reading again.
  if (cache->count(ref) != 0) return true;
  CatalogRecord read;
  isam::IsamStatus s = isam::IsamStatus(isam::kErrDeletedByOther);
  // A ref outside the data file's slot range is treated like a deleted slot, without a read.
  if (ref >= 1 && ref <= catalog.fileblock().data_header().slot_count) s = catalog.Read(ref, &read);
  // Deleted and unreadable slots count as misses; any other read failure stops the caller.
  if (!s.ok() && s.code() != isam::kErrDeletedByOther && s.code() != isam::kErrReadFile) {
    *failure = s;
    return false;
  }
  if (!s.ok()) read.date_added = INT32_MIN;
  cache->emplace(ref, std::move(read));
  return true;
}

// The catalog record of entry when the entry still belongs to it; false for a stale entry.
bool CatalogRecordOf(CatalogFile& catalog, const ContentsEntry& entry,
                     std::map<int32_t, CatalogRecord>* cache, CatalogRecord* record,
                     isam::IsamStatus* failure) {
  if (!LoadCatalogRecord(catalog, entry.catalog_ref, cache, failure)) return false;
  const CatalogRecord& stored = cache->at(entry.catalog_ref);
  if (!BelongsTo(entry, stored)) return false;
  *record = stored;
  return true;
}

}  // namespace

// Walks the image index, where each image's entries lie together. Stale images are removed only
// after the walk has finished. *removed counts the images removed, not the entries.
isam::IsamStatus ContentsIndex::RemoveStale(CatalogFile& catalog, int32_t* removed) {
  *removed = 0;
  std::map<int32_t, CatalogRecord> cache;
  isam::IsamStatus failure;
  std::vector<int32_t> stale;
  // Entries of one catalog record are replaced together, so the first of each tells for all.
  bool first = true;
  int32_t last = 0;
  isam::IsamStatus s = Walk(kContentsByImage, [&](const ContentsEntry& e) {
    // Later entries of the same image are skipped, because the first one decided.
    if (!first && e.catalog_ref == last) return true;
    first = false;
    last = e.catalog_ref;
    CatalogRecord record;
    // failure tells a read failure apart from a stale entry: only a false result with failure
    // still ok marks the image stale.
    if (!CatalogRecordOf(catalog, e, &cache, &record, &failure) && failure.ok()) {
      stale.push_back(e.catalog_ref);
    }
    // Returning false stops Walk as soon as the catalog cannot be read.
    return failure.ok();
  });
  if (!failure.ok()) return failure;
  // Stops at the first failed removal; *removed keeps the count done so far.
  for (size_t i = 0; s.ok() && i < stale.size(); ++i) {
    s = RemoveImage(stale[i]);
    if (s.ok()) ++*removed;
  }
  return s;
}

isam::IsamStatus FindInImages(CatalogFile& catalog, ContentsIndex& contents,
                              const std::string& pattern, std::vector<ImageFileMatch>* out) {
  std::vector<ContentsEntry> files;
  isam::IsamStatus s = contents.FindFiles(pattern, &files);
  if (!s.ok()) return s;
  std::map<int32_t, CatalogRecord> cache;
  isam::IsamStatus failure;
  // Each image's catalog record is read once, in record number order.
  std::vector<int32_t> refs;
  // Distinct record numbers in ascending order, so each catalog record is read once.
  for (const ContentsEntry& f : files) refs.push_back(f.catalog_ref);
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  for (int32_t ref : refs) {
    if (!LoadCatalogRecord(catalog, ref, &cache, &failure)) return failure;
  }
  // Results keep FindFiles' name order; entries whose record no longer matches their stamp are
  // dropped.
  for (const ContentsEntry& f : files) {
    ImageFileMatch m;
    if (CatalogRecordOf(catalog, f, &cache, &m.image, &failure)) {
      m.catalog_ref = f.catalog_ref;
      m.file = f;
      out->push_back(std::move(m));
    } else if (!failure.ok()) {
      return failure;
    }
  }
  return s;
}

// Equal keys in the content index form runs. A run becomes a group only when it spans at least two
// images. Image groups go into *groups during the walk, and file groups are appended after them.
isam::IsamStatus FindDuplicates(CatalogFile& catalog, ContentsIndex& contents,
                                std::vector<std::vector<ImageFileMatch>>* groups) {
  std::map<int32_t, CatalogRecord> cache;
  isam::IsamStatus failure;
  std::vector<ImageFileMatch> run;
  std::string run_key;
  std::vector<std::vector<ImageFileMatch>> files;
  auto close_run = [&] {
    // The stable sort keeps index order within each image. Distinct refs are then counted: refs 3,
    // 3, 7 make two images and a group, while 5, 5 is one image and is dropped.
    std::stable_sort(run.begin(), run.end(), [](const ImageFileMatch& a, const ImageFileMatch& b) {
      return a.catalog_ref < b.catalog_ref;
    });
    size_t images = 0;
    for (size_t i = 0; i < run.size(); ++i) {
      if (i == 0 || run[i].catalog_ref != run[i - 1].catalog_ref) ++images;
    }
    // The kind is part of the key, so the first entry's kind holds for the whole run.
    if (images >= 2) (run.front().file.kind == 'I' ? *groups : files).push_back(run);
    run.clear();
  };
  isam::IsamStatus s = contents.Walk(kContentsByContent, [&](const ContentsEntry& e) {
    const std::string key = std::string(1, e.kind) + Hex8(e.crc32) + Hex8(e.size);
    if (key != run_key) {
      close_run();
      run_key = key;
    }
    // Empty images and empty files never join a run, and neither do files with nonzero damage.
    const bool counts = e.kind == 'I' ? e.size > 0 : e.size > 0 && e.damage == 0;
    ImageFileMatch m;
    if (counts && CatalogRecordOf(catalog, e, &cache, &m.image, &failure)) {
      m.catalog_ref = e.catalog_ref;
      m.file = e;
      run.push_back(std::move(m));
    }
    return failure.ok();
  });
  // The last run is closed after the walk ends.
  close_run();
  if (!failure.ok()) return failure;
  for (auto& g : files) groups->push_back(std::move(g));
  return s;
}

}  // namespace catalog
