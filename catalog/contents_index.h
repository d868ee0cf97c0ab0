// The contents index: which files each catalogued image holds. A second fileblock beside the
// catalog, TARVCONT (TARVCONT.DAT, .IX, .DIA, and .SAV while rebuilt), in the same ISAM store under
// the same save-mode and network rules; the catalog's own files and its 662-byte record are never
// touched by it.
//
// Each image indexed has one image record and one file record per file found on it. A record
// names the catalog record it belongs to by number, and keeps that record's filename and date added
// as a stamp: a rebuild that packs the catalog gives its records new numbers, and an entry whose
// stamp no longer matches the catalog record of its number is stale (left out of every answer,
// removed by the next scan).
//
// Record (172 bytes; counted strings are a length byte and the capacity in bytes)
//   OFFSET SIZE  MEANING
//   0      int32 reserved: 0 in a stored record (the store chains free slots here)
//   4      uint8 kind: 'I' an image, 'F' a file on it
//   5      int32 catalog record number
//   9      int32 stamp: the catalog record's DateAdded
//   13     13    stamp: the catalog record's filename, capacity 12
//   26     uint32 size: the file's bytes (image: the image's bytes)
//   30     uint32 CRC-32 of the file's data (image: of the whole image)
//   34     uint16 DOS date of the file (image: 0)
//   36     uint16 DOS time of the file (image: 0)
//   38     uint8 attributes of the file (image: 0)
//   39     uint8 damage: a disk::FatDamage, or kPathCut (image: 1 when it holds no FAT12 volume)
//   40     uint32 image: files found on it; file: 0
//   44     128   path of the file from the root ("\GAMES\PRIME.EXE"), capacity 127 (image: the
//                volume label)
//
// Indexes (duplicates allowed; an image record has no name keys)
//   1  name, 12: the file name, upper-cased ("PRIME.EXE")
//   2  content, 17: kind, then CRC-32 and size as 8 hex digits each
//   3  image, 8: the catalog record number as 8 hex digits
//   4  extension, 15: the extension upper-cased and padded with blanks to 3, then the name
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "catalog/image_contents.h"
#include "catalog/isam/fileblock.h"

namespace catalog {

inline constexpr int32_t kContentsRecordLength = 172;
inline constexpr size_t kContentsPathCapacity = 127;
inline constexpr int kContentsByName = 1;
inline constexpr int kContentsByContent = 2;
inline constexpr int kContentsByImage = 3;
inline constexpr int kContentsByExtension = 4;
// A file whose path was longer than the record holds: its path's last characters are kept.
inline constexpr uint8_t kPathCut = 100;

struct ContentsEntry {
  char kind = 'F';  // 'I' image, 'F' file
  int32_t catalog_ref = 0;
  int32_t stamp_date = 0;
  std::string stamp_filename;
  uint32_t size = 0;
  uint32_t crc32 = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t attributes = 0;
  uint8_t damage = 0;
  uint32_t file_count = 0;
  std::string path;  // file: its path; image: the volume label
  bool operator==(const ContentsEntry&) const = default;
};

isam::Record EncodeContents(const ContentsEntry& entry);
ContentsEntry DecodeContents(const isam::Record& image);
// The key of a contents record for index 1-4 (see the table above).
std::string ContentsKey(const isam::Record& image, int index);
isam::FileblockSpec ContentsSpec();

// The last component of a path inside an image ("\GAMES\PRIME.EXE" gives "PRIME.EXE").
std::string ContentsFileName(const std::string& path);

// True when name matches the DOS wildcard pattern, letter case aside: the name part and the
// extension (after the last dot) are matched each on its own, "*" taking the rest of its part and
// "?" one character (or none at the end of the part). A pattern without a dot matches any
// extension, as DIR reads it.
bool MatchesDosPattern(const std::string& pattern, const std::string& name);

// True when entry was made for this catalog record (the stamp matches).
bool BelongsTo(const ContentsEntry& entry, const CatalogRecord& record);

// The records an image's contents are stored as: its image record first, then one per file.
std::vector<ContentsEntry> ContentsEntries(int32_t catalog_ref, const CatalogRecord& record,
                                           const ImageContents& contents);

class ContentsIndex {
 public:
  // The fileblock name of the contents index in home.
  static std::string BaseName(const std::string& home);
  // Opens the contents index in home, creating empty files first when create is set and there
  // are none (9903 when not). An index that calls for a rebuild (10010, 10120-10122) is rebuilt
  // from its data file; a data file that cannot be used at all is replaced by an empty one, as
  // everything in it can be read again from the images.
  static isam::IsamStatus Open(isam::Store* store, const std::string& home,
                               const CatalogOptions& options, bool create,
                               std::unique_ptr<ContentsIndex>* out);

  isam::IsamStatus Close();

  // Replaces every record of catalog record ref by entries, as one operation.
  isam::IsamStatus ReplaceImage(int32_t catalog_ref, const std::vector<ContentsEntry>& entries);
  // Reads the image catalog record ref names (its location and filename) and replaces the
  // record's entries by what it holds. When the image is missing or unreadable the entries stay
  // as they were (the image may be offline for now). *contents (when given) gets what was read.
  isam::IsamStatus IndexImage(platform::Env* env, int32_t catalog_ref, const CatalogRecord& record,
                              ImageContents* contents = nullptr);
  // Removes every record of catalog record ref, as one operation.
  isam::IsamStatus RemoveImage(int32_t catalog_ref) { return ReplaceImage(catalog_ref, {}); }

  // Every file record whose name matches pattern (see MatchesDosPattern), in name order, walking
  // only the part of the name or extension index the pattern's fixed start allows.
  isam::IsamStatus FindFiles(const std::string& pattern, std::vector<ContentsEntry>* out);
  // Removes the entries of catalog records that no longer hold the image they were made for
  // (deleted, or renumbered by a packing rebuild); *removed gets how many images' entries went.
  isam::IsamStatus RemoveStale(CatalogFile& catalog, int32_t* removed);
  // Calls each with every entry in the order of index k; stops early when each returns false.
  isam::IsamStatus Walk(int k, const std::function<bool(const ContentsEntry&)>& each);

  isam::Fileblock& fileblock() { return *fileblock_; }

 private:
  explicit ContentsIndex(std::unique_ptr<isam::Fileblock> fileblock)
      : fileblock_(std::move(fileblock)) {}
  static isam::OpenOptions StoreOptions(const CatalogOptions& options);
  // The records of catalog record ref: numbers and stored images.
  isam::IsamStatus RecordsOf(int32_t catalog_ref,
                             std::vector<std::pair<int32_t, isam::Record>>* records);
  // Walks index k from the first key starting with prefix while keys start with it.
  isam::IsamStatus WalkPrefix(int k, const std::string& prefix,
                              const std::function<void(const std::string& key, int32_t ref)>& each);

  std::unique_ptr<isam::Fileblock> fileblock_;
};

// A file found in an image, with the catalog record the image belongs to.
struct ImageFileMatch {
  int32_t catalog_ref = 0;
  CatalogRecord image;
  ContentsEntry file;
};

// The files matching pattern in images the catalog still names (stale entries left out).
isam::IsamStatus FindInImages(CatalogFile& catalog, ContentsIndex& contents,
                              const std::string& pattern, std::vector<ImageFileMatch>* out);

// Groups of identical images (same CRC-32 and size) and of identical files (same CRC-32 and size,
// empty and damaged files left out) found in two or more images the catalog names; in each group
// the members in catalog record order, images' groups first.
isam::IsamStatus FindDuplicates(CatalogFile& catalog, ContentsIndex& contents,
                                std::vector<std::vector<ImageFileMatch>>* groups);

}  // namespace catalog
