// File chores shared by the store's create, open, rebuild and reorganize.
#pragma once

#include <cstdint>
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

}  // namespace isam
