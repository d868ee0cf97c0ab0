// Creating and opening fileblocks.
#include <memory>
#include <utility>

#include "catalog/isam/fileblock.h"
#include "catalog/isam/store_files.h"

namespace isam {
namespace {

// The page buffer must hold at least sixteen pages of the longest key.
constexpr size_t kMinPageBuffer = 16 * PageLength(kMaxKeyLen);

}  // namespace

IsamStatus Store::Init(platform::Env* env, int network_type, int64_t page_buffer_bytes,
                       std::unique_ptr<Store>* store) {
  // A negative size counts as zero, which then fails the minimum.
  if (page_buffer_bytes < 0) page_buffer_bytes = 0;
  if (static_cast<uint64_t>(page_buffer_bytes) < kMinPageBuffer) return IsamStatus(kErrPageBuffer);
  // Both network types run on the host's byte-range locks, which also reach NFS and SMB servers.
  if (network_type < 0 || network_type > 2) return IsamStatus(kErrNetworkInit);
  store->reset(new Store(env, network_type, static_cast<size_t>(page_buffer_bytes)));
  return IsamStatus::Ok();
}

IsamStatus Store::CreateFileblock(const std::string& name, const FileblockSpec& shape) {
  int rc = CheckSpec(shape);
  if (rc != 0) return IsamStatus(rc);
  // Old files are replaced only when nobody uses them: no station has them open and no rebuild
  // runs from the save file. The locks are held until the old files are gone.
  std::unique_ptr<platform::File> old_dat, old_sav;
  // Each old file is opened with its share-mode byte locked exclusively. A missing file is fine;
  // any other result, such as kErrAccess while a station holds it, stops the method before
  // anything is deleted.
  for (auto [ext, held] : {std::pair{"DAT", &old_dat}, std::pair{"SAV", &old_sav}}) {
    rc = OpenLockedDataFile(env_, WithExt(name, ext), platform::OpenMode::kReadWrite,
                            platform::LockKind::kExclusive, held);
    if (rc != 0 && rc != kErrFileNotFound) return IsamStatus(rc);
  }
  // The held handles stay open across the deletes and close only when this method returns.
  for (const char* ext : {"IX", "DIA", "DAT"}) {
    if ((rc = DeleteIfPresent(env_, WithExt(name, ext))) != 0) return IsamStatus(rc);
  }
  // The directory is synced only when both new files were written.
  if ((rc = WriteEmptyFiles(env_, WithExt(name, "DAT"), WithExt(name, "IX"), shape)) == 0) {
    rc = SyncDirectoryOf(env_, name);
  }
  return IsamStatus(rc);
}

IsamStatus Store::OpenFileblock(const std::string& name, const OpenOptions& options,
                                std::unique_ptr<Fileblock>* fileblock) {
  // Read-only opens use a read handle. ShareKind gives a shared lock for them and for network
  // opens, and an exclusive lock otherwise.
  const bool read_only = options.read_only || options.all_read_only;
  const auto mode = read_only ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
  std::unique_ptr<platform::File> dat;
  int rc = OpenLockedDataFile(env_, WithExt(name, "DAT"), mode, ShareKind(options), &dat);
  if (rc != 0) return IsamStatus(rc);
  return OpenWithDataFile(name, options, std::move(dat), fileblock);
}

// dat arrives already open with its share-mode byte locked, either from OpenFileblock or from
// Restructure.
IsamStatus Store::OpenWithDataFile(const std::string& name, const OpenOptions& options,
                                   std::unique_ptr<platform::File> dat,
                                   std::unique_ptr<Fileblock>* fileblock) {
  const bool read_only = options.read_only || options.all_read_only;
  const auto mode = read_only ? platform::OpenMode::kRead : platform::OpenMode::kReadWrite;
  std::unique_ptr<platform::File> ix, dia;
  platform::Status s;
  FileHeaders h;
  int rc = 0;
  {
    uint8_t raw[kDataHeaderSize];
    size_t got = 0;
    if (!dat->Read(0, raw, sizeof raw, &got).ok() || got != sizeof raw) {
      return IsamStatus(kErrReadFile);
    }
    // Only the low byte of the key count is compared, as in CheckDataFile, and this happens before
    // the index file is opened or its headers read.
    if ((DecodeDataHeader(raw).key_count & 0xFF) > kMaxKeys) return IsamStatus(kErrTooManyKeys);
  }
  // A missing or unopenable index file is reported as needing a reindex, which Restructure can
  // build.
  if (!env_->OpenFile(WithExt(name, "IX"), mode, &ix).ok()) return IsamStatus(kErrNeedsReindex);
  // After these headers are read, the record length is checked with nullopt, which skips the size
  // check; that check runs later with the file's size, once any journal is replayed.
  if ((rc = ReadFileHeaders(dat.get(), ix.get(), &h)) != 0) return IsamStatus(rc);
  // Before a journal is replayed with slots of the wrong length.
  if ((rc = CheckDataHeader(h.data, std::nullopt, options.record_length)) != 0) {
    return IsamStatus(rc);
  }

  const std::string dia_path = WithExt(name, "DIA");
  std::unique_ptr<Station> station;
  if (options.network) {
    if (read_only) return IsamStatus(kErrNoDialogReadOnly);
    std::unique_ptr<NetworkStation> net;
    platform::File* datp = dat.get();
    platform::File* ixp = ix.get();
    // h is captured by reference, so after Open it holds the headers as reread or as recovery left
    // them. The callback uses raw pointers because dat and ix are still owned here.
    rc = NetworkStation::Open(
        env_, dia_path, h.data.key_count,
        [&](const std::vector<uint8_t>* journal) {
          if (journal == nullptr) return ReadFileHeaders(datp, ixp, &h);
          std::unique_ptr<platform::File> f;
          if (!env_->OpenFile(dia_path, platform::OpenMode::kReadWrite, &f).ok()) {
            return kErrRepairFailed;
          }
          return RecoverJournal(datp, ixp, f.get(), *journal, &h);
        },
        &net);
    if (rc != 0) return IsamStatus(rc);
    station = std::move(net);
    // In save mode the pager gets its own handle to the dialog file, and its journal starts after
    // the network area.
    if (options.save_mode) {
      s = env_->OpenFile(dia_path, platform::OpenMode::kReadWrite, &dia);
      if (!s.ok()) return IsamStatus(DosError(s));
    }
  } else {
    station = std::make_unique<SingleStation>();
    // The dialog file: replay a pending journal; keep it (one byte) in save mode, else delete it.
    if (env_->FileExists(dia_path)) {
      s = env_->OpenFile(dia_path, mode, &dia);
      if (!s.ok()) return IsamStatus(DosError(s));
      std::vector<uint8_t> content;
      if ((rc = ReadAll(dia.get(), &content)) != 0) return IsamStatus(rc);
      // A network station that died inside a change in save mode left its journal after the
      // network area; nobody else has the fileblock open now, so it is replayed here.
      const uint64_t area_length = NetworkAreaLength(h.data.key_count);
      // When bytes 1 and 2 hold kTagEnd, bytes 1 up to area_length are removed, keeping byte 0 and
      // the journal. With a 100-byte area and 150 bytes of content, 51 bytes remain: byte 0 and
      // bytes 100 to 149.
      if (content.size() > area_length + 1 && Get16(content.data() + 1) == kTagEnd) {
        content.erase(content.begin() + 1, content.begin() + static_cast<ptrdiff_t>(area_length));
      }
      if (read_only) {
        // A read-only open cannot replay, so it fails only when a journal is actually pending.
        if (JournalPending(content, h)) return IsamStatus(kErrNoRepairReadOnly);
      } else if (content.size() > 1) {
        // Content of one byte is only the save-mode marker and has nothing to replay; anything
        // longer is replayed.
        if ((rc = RecoverJournal(dat.get(), ix.get(), dia.get(), content, &h)) != 0) {
          return IsamStatus(rc);
        }
      }
      if (!options.save_mode && !read_only) {
        dia.reset();
        s = env_->DeleteFile(dia_path);
        if (!s.ok()) return IsamStatus(DosError(s));
      }
    } else if (options.save_mode && !read_only) {
      // In save mode a new dialog file of a single zero byte is created and made durable, its
      // directory entry included.
      s = env_->OpenFile(dia_path, platform::OpenMode::kCreateNew, &dia);
      uint8_t zero = 0;
      if (s.ok()) s = dia->Write(0, &zero, 1);
      if (s.ok()) s = dia->Sync();
      if (!s.ok()) return IsamStatus(DosError(s));
      if ((rc = SyncDirectoryOf(env_, name)) != 0) return IsamStatus(rc);
    }
  }
  // This is checked after any replay, on the headers that recovery left.
  if (h.data.open_flag != 0) return IsamStatus(kErrNeedsReindex);
  uint64_t dat_size = 0;
  if (!dat->Size(&dat_size).ok()) return IsamStatus(kErrReadFile);
  if ((rc = CheckDataHeader(h.data, dat_size, options.record_length)) != 0) return IsamStatus(rc);

  PagerOptions po;
  // A read-only open never journals, even with save_mode set.
  po.save_mode = options.save_mode && !read_only;
  po.read_only = read_only;
  po.cache_bytes = cache_bytes_;
  if (options.network) po.journal_offset = NetworkAreaLength(h.data.key_count);
  // Without save mode no dialog handle reaches the pager, including one still open from the replay
  // above.
  if (!po.save_mode) dia.reset();
  auto pager = std::make_unique<Pager>(std::move(dat), std::move(ix), std::move(dia), h.data,
                                       std::move(h.keys), std::move(h.key_lens), po);
  fileblock->reset(new Fileblock(std::move(pager), std::move(station), options));
  return IsamStatus::Ok();
}

}  // namespace isam
