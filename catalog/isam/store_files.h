// File chores shared by the store's create, open, rebuild and reorganize.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/isam/fileblock.h"
#include "platform/env.h"

namespace isam {

inline int DosError(const platform::Status& s) { return kErrDosBase + s.code(); }

inline std::string WithExt(const std::string& name, const char* ext) { return name + "." + ext; }

// Commits the directory entries of the fileblock name's files (created, renamed or deleted) to
// the device; 0 or the DOS error.
int SyncDirectoryOf(platform::Env* env, const std::string& name);

// Deletes path when it exists; 0 or the DOS error.
int DeleteIfPresent(platform::Env* env, const std::string& path);

// Renames from to to and commits the directory, so that the rename survives a power cut before any
// later step (deleting the save file) does; 0 or the DOS error.
int RenameDurably(platform::Env* env, const std::string& from, const std::string& to);

// The whole content of an open file; 0 or 10070.
int ReadAll(platform::File* f, std::vector<uint8_t>* out);

// 0, or 10020 (record length below 21), 10050 (more than 100 indexes), 10055 (a key length
// outside 1-30).
int CheckSpec(const FileblockSpec& shape);

// The checks of a data file's header before anything reads its slots: 0, or 10170 when the
// record length is not expected_record_length (0 accepts any) or the file (when its size is
// given) is shorter than SlotCount + 1 slots.
int CheckDataHeader(const DataHeader& h, std::optional<uint64_t> file_size,
                    int32_t expected_record_length);

// Writes the empty data file (one header slot) and index file (row 0 of key headers), each
// created new (never through a link or over an existing file: the caller deletes the old ones)
// and synced; 0 or the DOS error.
int WriteEmptyFiles(platform::Env* env, const std::string& dat_path, const std::string& ix_path,
                    const FileblockSpec& shape);

// The byte of the data file whose lock tells how the fileblock is shared: held shared by every
// network station (and by read-only opens) and exclusively outside network mode and by a rebuild
// or reorganization, so a station of one kind cannot open a fileblock that one of the other kind
// (or, outside network mode, anyone) has open, and nothing replaces the files of a fileblock in use.
inline constexpr uint64_t kShareModeOffset = kLockBase;

// How an open with these options holds the share-mode byte.
platform::LockKind ShareKind(const OpenOptions& options);

// Opens path (a data or save file) and takes its share-mode byte as kind, making sure the lock
// sits on the file the name reaches now: a rebuild that ended meanwhile put a new file there.
// 9903 when there is no such file, 10140 when the fileblock is in use in a conflicting way.
int OpenLockedDataFile(platform::Env* env, const std::string& path, platform::OpenMode mode,
                       platform::LockKind kind, std::unique_ptr<platform::File>* out);

// The data file (or save file) a rebuild reads must be one: a header of the expected record length
// whose counts fit the file's size. 10215 otherwise.
int CheckDataFile(platform::File* f, int32_t record_length);

}  // namespace isam
