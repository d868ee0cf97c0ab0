// The ZIP archive layer: one archive at a time, opened or created, files added to it through a
// rewrite into a new file, members extracted from it. Every operation sets a ZipStatus (see
// zip_status.h) and returns it.
//
// Adding rewrites the archive: the members of the old file are copied into a new file beside it,
// the new files are compressed after them, the directory is written, and the new file is synced
// and renamed over the old one (platform::FileReplacement). Any failure, cancel or kill on the way
// leaves the old file exactly as it was. A symbolic link at the archive's name is replaced by the
// new archive; the file it leads to is never written.
//
// Extraction writes each member under its bare file name in the current directory (with
// RestorePaths, under its stored directories below the current directory), never more bytes than
// its recorded size, and refuses members it cannot or must not decode. Each member is decoded
// into a temporary file beside its target and renamed into place only when it is whole: a member
// that fails leaves an existing file of its name as it was. A symbolic link at the target is
// replaced, never followed, and a member never replaces the archive itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compressor/decode_io.h"
#include "compressor/mask_list.h"
#include "compressor/zip_format.h"
#include "compressor/zip_status.h"
#include "platform/env.h"

namespace compressor {

// Archive options (bits of a word).
inline constexpr uint16_t kStripParentPrefix = 0x0001;  // on by default
inline constexpr uint16_t kStripDrive = 0x0002;
inline constexpr uint16_t kStoreBareNames = 0x0004;
inline constexpr uint16_t kRestorePaths = 0x0008;  // extraction keeps stored directories

// Longest member name: a longer name to store loses leading directories until it fits, and then
// its end; of a longer name read, the first 79 characters count.
inline constexpr size_t kMaxStoredName = 79;
inline constexpr uint16_t kVersionMadeBy = 20;  // 2.0 on MS-DOS (host 0)
inline constexpr uint16_t kVersionNeeded = 20;

// One member as the central directory describes it.
struct ZipMember {
  CentralRecord record;
  std::string name;     // as stored, "/" separators
  std::string extra;    // the central record's extra field
  std::string comment;  // the central record's comment
};

// The name a listed file is stored under: StripParentPrefix (every leading ".." and "." step),
// StripDrive (a drive letter and colon, or on this host the root "/", and the separator after
// it), StoreBareNames, then upper case with "/" separators, and at most kMaxStoredName characters
// (leading directories go first, then the end of the file name). When stripping leaves no file
// name ("...."), the file's own name is stored.
std::string StoredName(const std::string& listed_name, uint16_t options);

// The name a member is extracted under: the last path component (after any "/", "\" or ":") of
// its first kMaxStoredName characters. Empty when that is empty, "." or "..", which no member may
// be written as.
std::string BareOutputName(const std::string& member_name);

// The relative path a member is extracted under when directories are restored: the components of
// its first kMaxStoredName characters joined with "/", a leading drive ("X:") and every "" or "."
// component dropped. Empty when a component is "..", or when nothing is left.
std::string RestoredOutputPath(const std::string& member_name);

class ZipArchive {
 public:
  // Called with the bytes done and the total; false cancels the operation (status 2926).
  using ProgressCallback = std::function<bool(uint32_t done, uint32_t total)>;
  // Called with each file's name before it is compressed; false leaves the file out.
  using AcceptCallback = std::function<bool(const std::string& file_name)>;

  explicit ZipArchive(platform::Env* env);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens an existing archive under name as given and finds its end of central directory record.
  // Failure: the host's status of the open, or 9966 when there is no end record (the file is
  // then closed).
  ZipStatus OpenZipArchive(const std::string& name);
  // Creates a new, empty archive file (".ZIP" added when name has no extension); 9963 when a file
  // of that name exists.
  ZipStatus CreateZipArchive(const std::string& name);
  // Starts a new, empty archive that takes the place of the file of that name (whatever it holds,
  // a symbolic link included) when AddFilesToArchive succeeds; until then nothing is written and
  // the old file stays whole.
  ZipStatus ReplaceZipArchive(const std::string& name);
  // Compresses every file matching masks into the archive (see the file comment). The archive is
  // open for reading again after a success.
  ZipStatus AddFilesToArchive(const MaskList& masks);
  // Extracts every member matching masks (an empty list: all) into the current directory.
  ZipStatus ExtractMembers(const MaskList& masks);
  // The members the open archive's central directory names, in archive order; 19906 when it
  // names none.
  ZipStatus ListMembers(std::vector<ZipMember>* members);
  // Decodes one member of the open archive into memory, writing nothing to disk: *data gets its
  // bytes, checked against its recorded size and CRC (19962 when the CRC differs; *data is then
  // empty, as after any failure). A member recorded larger than max_size is refused (9964).
  ZipStatus ReadMember(const ZipMember& member, uint64_t max_size, std::vector<uint8_t>* data);
  // Closes the archive file if it is open.
  void CloseZipArchive();

  void SetOption(uint16_t option) { options_ |= option; }
  void ClearOption(uint16_t option) { options_ &= static_cast<uint16_t>(~option); }
  void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
  void SetAcceptCallback(AcceptCallback callback) { accept_ = std::move(callback); }
  // Deflate level 1..9; any other value counts as 5.
  void SetLevel(int level) { level_ = (level >= 1 && level <= 9) ? level : 5; }
  // Files (and deflated members) larger than this are compressed (decoded) as a stream instead of
  // whole in memory; tests lower it.
  void SetWholeFileLimit(uint64_t bytes) { whole_file_limit_ = bytes; }

  ZipStatus status() const { return status_; }
  const std::string& name() const { return name_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  struct Output;
  struct ListedFile;

  // Keeps status as the one status() answers (success too) and returns it.
  ZipStatus SetStatus(ZipStatus status) { return status_ = status; }
  ZipStatus FindEndRecord(platform::File* file, uint64_t* position);
  ZipStatus ReadDirectory(platform::File* file, uint64_t end_position, const MaskList& masks,
                          std::vector<ZipMember>* members, std::string* archive_comment);
  ZipStatus CopyMembers(platform::File* old_file, std::vector<ZipMember>* members, Output* out);
  ZipStatus ListFiles(const MaskList& masks, std::vector<ListedFile>* files);
  ZipStatus AddFile(const ListedFile& file, Output* out, std::vector<ZipMember>* members);
  ZipStatus CompressWhole(platform::File* source, uint64_t size, uint64_t data_start, Output* out,
                          CentralRecord* record);
  ZipStatus CompressStream(platform::File* source, uint64_t size, uint64_t data_start, Output* out,
                           CentralRecord* record);
  ZipStatus WriteDirectory(const std::vector<ZipMember>& members, const std::string& comment,
                           Output* out);
  ZipStatus ExtractMember(const ZipMember& member);
  // Checks that member can be decoded (method, encryption, sizes) and finds where its data starts
  // after its local header.
  ZipStatus LocateMemberData(const ZipMember& member, uint64_t* position);
  // Decodes the member whose data starts at data_position, passing its bytes to write block by
  // block; kZipOk when it made exactly its recorded size (the CRC is the caller's to check).
  ZipStatus DecodeMember(const CentralRecord& record, uint64_t data_position,
                         const OutputSink::BlockWriter& write);
  // The status for an output file that cannot be made: the host's for a missing path, a bad or
  // unready drive and a full disk, else 19963.
  static ZipStatus CreateFailure(const platform::Status& status);
  ZipStatus MakeDirectories(const std::string& path, bool whole);
  // Remembers which file the archive's name names, for IsArchive.
  void RememberIdentity();
  // True when path names the archive's file, a link at path followed.
  bool IsArchive(const std::string& path);
  bool ReportProgress(uint64_t done, uint64_t total);

  platform::Env* env_;
  std::string name_;
  std::unique_ptr<platform::File> file_;
  bool new_archive_ = false;
  uint64_t end_position_ = UINT64_MAX;
  uint16_t options_ = kStripParentPrefix;
  int level_ = 5;
  uint64_t whole_file_limit_ = 64ull << 20;
  bool has_id_ = false;
  platform::FileIdentity id_;
  // Directories that got extracted files without a sync; each is synced at the end.
  std::set<std::string> unsynced_directories_;
  ZipStatus status_ = kZipOk;
  ProgressCallback progress_;
  AcceptCallback accept_;
};

}  // namespace compressor
