// Commands of tarvolin-catalog.
#include "catalog/tool/catalog_tool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "catalog/contents_index.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/path.h"

namespace catalog_tool {
namespace {

// Prefix of every message RunCatalogTool writes to the error stream.
constexpr const char* kProgram = "tarvolin-catalog: ";
// Global options must come before the command and export's own options after it; any other shape
// prints this text.
constexpr const char* kUsage =
    "usage: tarvolin-catalog [--dir DIR] [--speed] [--network none|novell|msnet] create | "
    "import FILE | export [--index N] [--prefix TEXT] | delete REF | update REF FILE | verify | "
    "rebuild | scan | find PATTERN | duplicates";
// Page buffer size handed to Store::Init: 16 << 20 is 16777216 bytes.
constexpr int64_t kPageBuffer = 16 << 20;
// An import line holds at most 15 tab-separated fields: filename, location, ten descriptions, disk
// type, compressed and date added.
constexpr size_t kColumns = 15;

// A failure to report: a store code (0 when the failure is the tool's own) and its text.
struct Failure {
  // 0 when the failure is the tool's own; otherwise the store code, which RunCatalogTool prints
  // and InUse classifies.
  int code = 0;
  std::string text;
};

// The catalog is in use or locked elsewhere: nothing was done, and a later try may succeed.
bool InUse(int code) {
  // Error class 2, access refusal and an exhausted retry budget all become exit status 2 in
  // RunCatalogTool.
  return code == isam::kErrAccess || code == isam::kErrRetryBudget || isam::ErrorClass(code) == 2;
}

// The network type a --network value names; false for any other text.
bool ParseNetworkType(const std::string& text, int* type) {
  // Only these three exact lower-case words are accepted.
  const std::pair<const char*, int> names[] = {
      {"none", config::kNoNet}, {"novell", config::kNovell}, {"msnet", config::kMsNet}};
  for (const auto& [name, value] : names) {
    if (text == name) {
      *type = value;
      return true;
    }
  }
  return false;
}

// Puts the two stale-record codes and an undone key change in the tool's own words; every other
// code gets the store's message.
std::string StoreText(int code) {
  switch (code) {
    case isam::kErrModifiedByOther: return "Record has been modified by another user!";
    case isam::kErrDeletedByOther: return "Record has been deleted by another user!";
    case isam::kErrKeyChangeUndone: return "A key change failed; the changes already made were undone";
    default: return isam::ErrorMessage(code);
  }
}

// Accepts only a whole decimal number within lo..hi: "12x", " 12" and the empty text all fail, and
// *value is left alone on failure.
bool ParseInt(const std::string& text, long lo, long hi, long* value) {
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  *value = v;
  return true;
}

// Always returns at least one field, even for an empty line; "a\t\tb" gives three fields with an
// empty middle, and a trailing tab adds an empty last field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// One import line as a record; false with *why set when it does not fit.
bool ParseLine(const std::string& line, catalog::CatalogRecord* rec, std::string* why) {
  std::vector<std::string> cols = SplitTabs(line);
  if (cols.size() > kColumns) {
    *why = "more than " + std::to_string(kColumns) + " fields";
    return false;
  }
  // Fewer fields are fine: resize pads the missing ones with empty text.
  cols.resize(kColumns);
  std::vector<std::string> text(12);
  // Only the twelve text fields are converted; the three numeric fields are parsed as they stand.
  for (size_t i = 0; i < 12; ++i) {
    if (!platform::Utf8ToCp437(cols[i], &text[i])) {
      *why = "field " + std::to_string(i + 1) + " has a character without a code page 437 form";
      return false;
    }
  }
  struct Limit {
    size_t index;
    size_t capacity;
    const char* name;
  };
  const Limit limits[] = {{0, catalog::kFilenameCapacity, "filename"},
                          {1, catalog::kLocationCapacity, "location"}};
  // Lengths are checked after conversion, so each limit counts code page 437 characters, not UTF-8
  // bytes.
  for (const Limit& l : limits) {
    if (text[l.index].size() > l.capacity) {
      *why = std::string(l.name) + " longer than " + std::to_string(l.capacity) + " characters";
      return false;
    }
  }
  for (size_t n = 0; n < 10; ++n) {
    if (text[2 + n].size() > catalog::kDescriptionCapacity) {
      *why = "description " + std::to_string(n + 1) + " longer than " +
             std::to_string(catalog::kDescriptionCapacity) + " characters";
      return false;
    }
  }
  // Empty numeric fields leave these at 0.
  long disk = 0, compressed = 0, date = 0;
  if (!cols[12].empty() && !ParseInt(cols[12], 0, 3, &disk)) {
    *why = "disk type must be 0 to 3";
    return false;
  }
  if (!cols[13].empty() && !ParseInt(cols[13], 0, 1, &compressed)) {
    *why = "compressed must be 0 or 1";
    return false;
  }
  if (!cols[14].empty() && !ParseInt(cols[14], INT32_MIN, INT32_MAX, &date)) {
    *why = "date added must be a day number";
    return false;
  }
  *rec = catalog::CatalogRecord{};
  rec->filename = text[0];
  rec->location = text[1];
  for (size_t n = 0; n < 10; ++n) rec->descriptions[n] = text[2 + n];
  rec->disk_type = static_cast<uint8_t>(disk);
  rec->compressed = static_cast<uint8_t>(compressed);
  rec->date_added = static_cast<int32_t>(date);
  return true;
}

class Tool {
 public:
  Tool(platform::Env* env, std::istream& in, std::ostream& out, std::ostream& err)
      : env_(env), in_(in), out_(out), err_(err) {}

  // Parses and runs; fills *failure and returns false on error. *sound is the verify verdict,
  // *found whether find found anything.
  bool Run(const std::vector<std::string>& args, Failure* failure, bool* sound, bool* found) {
    size_t i = 0;
    // Cleared so a directory from an earlier Run is not reused.
    dir_.clear();
    // Leading options are consumed one or two words at a time until the first word without "--",
    // which is the command.
    while (i < args.size() && args[i].rfind("--", 0) == 0) {
      if (args[i] == "--dir" && i + 1 < args.size()) {
        if (!platform::Utf8ToCp437(args[i + 1], &dir_)) return Fail(failure, "bad directory name");
        i += 2;
      } else if (args[i] == "--speed") {
        options_.save_mode = false;
        ++i;
      } else if (args[i] == "--network" && i + 1 < args.size()) {
        int type = 0;
        if (!ParseNetworkType(args[i + 1], &type)) {
          return Fail(failure, "--network takes none, novell or msnet");
        }
        network_type_ = type;
        i += 2;
      } else {
        // An unknown option, or --dir or --network as the last word, ends the run with the usage
        // text.
        return Fail(failure, kUsage);
      }
    }
    if (i >= args.size()) return Fail(failure, kUsage);
    if (dir_.empty()) dir_ = DefaultDirectory(env_);
    if (!env_->DirectoryExists(dir_)) return Fail(failure, "no directory " + Host(dir_));
    const std::string command = args[i];
    std::vector<std::string> rest(args.begin() + i + 1, args.end());
    // The INI is consulted only when --network was not given; dir_ is already settled here, so it
    // is the INI beside the catalog that is read.
    if (network_type_ < 0) network_type_ = IniNetworkType();
    // Network mode follows the network type, so "none" opens the catalog without it.
    options_.network = network_type_ != config::kNoNet;
    // The store must exist before any command, since every command opens its files through it.
    if (!isam::Store::Init(env_, network_type_, kPageBuffer, &store_).ok()) {
      return Fail(failure, "no memory for the page buffer");
    }
    bool ok;
    // Each command also checks how many arguments follow it; a wrong count falls through to the
    // usage text.
    if (command == "create" && rest.empty()) {
      ok = Create(failure);
    } else if (command == "import" && rest.size() == 1) {
      ok = Import(rest[0], failure);
    } else if (command == "export") {
      ok = Export(rest, failure);
    } else if (command == "delete" && rest.size() == 1) {
      ok = Delete(rest[0], failure);
    } else if (command == "update" && rest.size() == 2) {
      ok = Update(rest[0], rest[1], failure);
    } else if (command == "verify" && rest.empty()) {
      ok = Verify(failure, sound);
    } else if (command == "rebuild" && rest.empty()) {
      ok = Rebuild(failure);
    } else if (command == "scan" && rest.empty()) {
      ok = Scan(failure);
    } else if (command == "find" && rest.size() == 1 && !rest[0].empty()) {
      ok = Find(rest[0], failure, found);
    } else if (command == "duplicates" && rest.empty()) {
      ok = Duplicates(failure);
    } else {
      return Fail(failure, kUsage);
    }
    // Whatever catalog the command opened is closed here; a close failure is reported only when
    // the command itself succeeded, so the first failure is the one shown.
    if (catalog_ != nullptr) {
      isam::IsamStatus s = catalog_->Close();
      if (ok && !s.ok()) ok = Fail(failure, s);
    }
    return ok;
  }

 private:
  // Both overloads always return false, so a caller can write return Fail(...).
  static bool Fail(Failure* f, const std::string& text) {
    *f = Failure{0, text};
    return false;
  }
  static bool Fail(Failure* f, isam::IsamStatus s) {
    *f = Failure{s.code(), StoreText(s.code())};
    return false;
  }
  std::string Host(const std::string& path) { return platform::Cp437ToUtf8(path); }

  // NetworkType of the TARVOLIN.INI beside the catalog; NONET when there is none to read.
  int IniNetworkType() {
    const std::string path = platform::AddTrailingSeparator(dir_) + config::kSettingsFileName;
    std::string text;
    // A missing or unreadable INI means no network, not a failure.
    if (!env_->FileExists(path) || !platform::ReadFileToString(*env_, path, &text).ok()) {
      return config::kNoNet;
    }
    config::Settings settings;
    std::vector<std::string> lines;
    config::SplitTextLines(text, &lines);
    // Each line is applied in turn to default settings; only NetworkType is used.
    for (const std::string& line : lines) config::ApplySettingsLine(line, &settings);
    return settings.NetworkType;
  }

  bool OpenCatalog(Failure* failure) {
    isam::IsamStatus s = catalog::CatalogFile::Open(store_.get(), dir_, options_, &catalog_);
    return s.ok() ? true : Fail(failure, s);
  }

  // The text of FILE, or standard input for "-".
  bool ReadInput(const std::string& name, std::string* text, Failure* failure) {
    // "-" reads all of standard input at once.
    if (name == "-") {
      std::ostringstream all;
      all << in_.rdbuf();
      *text = all.str();
      return true;
    }
    std::string path;
    // The name is converted to code page 437 before it reaches the Env, like every other path the
    // tool passes on.
    if (!platform::Utf8ToCp437(name, &path)) return Fail(failure, "bad file name " + name);
    platform::Status s = platform::ReadFileToString(*env_, path, text);
    if (!s.ok()) return Fail(failure, "cannot read " + name + ": " + s.message());
    return true;
  }

  bool ParseRecords(const std::string& text, std::vector<catalog::CatalogRecord>* records,
                    Failure* failure) {
    std::istringstream lines(text);
    std::string line;
    // number counts every line, blank ones included, so reported numbers match the file; a
    // trailing '\r' is dropped so CR-LF files parse the same.
    for (int number = 1; std::getline(lines, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      catalog::CatalogRecord rec;
      std::string why;
      if (!ParseLine(line, &rec, &why)) {
        // The first bad line aborts the whole parse, and since Import and Update parse before
        // opening the catalog, nothing has been changed yet.
        return Fail(failure, "line " + std::to_string(number) + ": " + why);
      }
      records->push_back(std::move(rec));
    }
    return true;
  }

  bool ParseRef(const std::string& text, int32_t* ref, Failure* failure) {
    long v = 0;
    // Record numbers start at 1.
    if (!ParseInt(text, 1, INT32_MAX, &v)) return Fail(failure, "bad record number " + text);
    *ref = static_cast<int32_t>(v);
    return true;
  }

  // Reads record ref as stored, for a change.
  bool ReadForChange(int32_t ref, isam::Record* image, Failure* failure) {
    // A number past the header's slot count is refused before any read; image receives the stored
    // bytes that Delete and Update take to detect another station's change.
    if (ref > catalog_->fileblock().data_header().slot_count) {
      return Fail(failure, "no record " + std::to_string(ref));
    }
    catalog::CatalogRecord rec;
    isam::IsamStatus s = catalog_->Read(ref, &rec, image);
    // Here this code means the slot is free, so it is reported in the tool's own words.
    if (s.code() == isam::kErrDeletedByOther) {
      return Fail(failure, "record " + std::to_string(ref) + " is not in use");
    }
    return s.ok() ? true : Fail(failure, s);
  }

  bool Create(Failure* failure) {
    // Refuses to create over an existing data file.
    if (env_->FileExists(catalog::CatalogFile::BaseName(dir_) + ".DAT")) {
      return Fail(failure, "a catalog already exists in " + Host(dir_));
    }
    isam::IsamStatus s = catalog::CatalogFile::Create(store_.get(), dir_);
    return s.ok() ? true : Fail(failure, s);
  }

  bool Import(const std::string& name, Failure* failure) {
    std::string text;
    std::vector<catalog::CatalogRecord> records;
    // All input is read and parsed before the catalog opens.
    if (!ReadInput(name, &text, failure) || !ParseRecords(text, &records, failure)) return false;
    if (!OpenCatalog(failure)) return false;
    for (const catalog::CatalogRecord& rec : records) {
      int32_t ref = 0;
      // Records are added in file order; at the first failing Add the command stops and reports
      // it, and records added before it are not taken back here.
      isam::IsamStatus s = catalog_->Add(rec, &ref);
      if (!s.ok()) return Fail(failure, s);
    }
    return true;
  }

  bool Export(const std::vector<std::string>& rest, Failure* failure) {
    long index = 1;
    std::string prefix;
    // Options come in pairs; a lone last word is a usage error.
    for (size_t i = 0; i < rest.size(); i += 2) {
      if (i + 1 >= rest.size()) return Fail(failure, kUsage);
      if (rest[i] == "--index") {
        if (!ParseInt(rest[i + 1], 1, catalog::kIndexCount, &index)) {
          return Fail(failure, "index must be 1 to 7");
        }
      } else if (rest[i] == "--prefix") {
        if (!platform::Utf8ToCp437(rest[i + 1], &prefix)) {
          return Fail(failure, "prefix has a character without a code page 437 form");
        }
      } else {
        return Fail(failure, kUsage);
      }
    }
    if (!OpenCatalog(failure)) return false;
    const int k = static_cast<int>(index);
    // The search key for the prefix, cut to the index's key length, marks where the export stops:
    // a prefix longer than the key still matches entries that begin with its first key_len
    // characters.
    std::string want = catalog::SearchKeyFor(prefix, k);
    want.resize(std::min<size_t>(want.size(), catalog_->fileblock().key_len(k)));
    std::string key;
    int32_t ref = 0;
    isam::IsamStatus s = catalog_->Search(k, prefix, &key, &ref);
    std::string line;
    // The loop starts at the entry Search finds for prefix and stops at the first key that does
    // not begin with want.
    for (; s.ok() && key.compare(0, want.size(), want) == 0; s = catalog_->Next(k, &key, &ref)) {
      catalog::CatalogRecord rec;
      isam::IsamStatus r = catalog_->Read(ref, &rec);
      // An index entry of a free slot met on a walk is a damaged index, not another user's delete.
      if (r.code() == isam::kErrDeletedByOther) r = isam::IsamStatus(isam::kErrNeedsReindex);
      if (!r.ok()) return Fail(failure, r);
      // Each line starts with the record number, then the fifteen fields an import line takes, all
      // converted back to UTF-8.
      line = std::to_string(ref) + "\t" + platform::Cp437ToUtf8(rec.filename) + "\t" +
             platform::Cp437ToUtf8(rec.location);
      for (const std::string& d : rec.descriptions) line += "\t" + platform::Cp437ToUtf8(d);
      line += "\t" + std::to_string(rec.disk_type) + "\t" + std::to_string(rec.compressed) + "\t" +
              std::to_string(rec.date_added) + "\n";
      out_ << line;
    }
    // Error class 1 ends the walk normally; any other error fails the export after the lines
    // already written.
    if (!s.ok() && isam::ErrorClass(s.code()) != 1) return Fail(failure, s);
    return true;
  }

  bool Delete(const std::string& ref_text, Failure* failure) {
    int32_t ref = 0;
    isam::Record image;
    // Steps run left to right and stop at the first failure, so a bad number never opens the
    // catalog.
    if (!ParseRef(ref_text, &ref, failure) || !OpenCatalog(failure) ||
        !ReadForChange(ref, &image, failure)) {
      return false;
    }
    isam::IsamStatus s = catalog_->Delete(ref, image);
    return s.ok() ? true : Fail(failure, s);
  }

  bool Update(const std::string& ref_text, const std::string& name, Failure* failure) {
    int32_t ref = 0;
    std::string text;
    std::vector<catalog::CatalogRecord> records;
    if (!ParseRef(ref_text, &ref, failure) || !ReadInput(name, &text, failure) ||
        !ParseRecords(text, &records, failure)) {
      return false;
    }
    // Input with no non-blank line, or more than one, is refused.
    if (records.size() != 1) return Fail(failure, "update takes exactly one line");
    isam::Record image;
    if (!OpenCatalog(failure) || !ReadForChange(ref, &image, failure)) return false;
    // image is the record as read just now, so a change by another station in between yields a
    // stale-record code.
    isam::IsamStatus s = catalog_->Update(ref, image, records[0]);
    return s.ok() ? true : Fail(failure, s);
  }

  bool Verify(Failure* failure, bool* sound) {
    if (!OpenCatalog(failure)) return false;
    isam::VerifyReport report;
    isam::IsamStatus s = catalog_->Verify(&report);
    if (!s.ok()) return Fail(failure, s);
    *sound = report.sound;
    Report("", report, catalog_->fileblock().key_count());
    // The contents index beside the catalog, when there is one.
    if (!env_->FileExists(catalog::ContentsIndex::BaseName(dir_) + ".DAT")) return true;
    catalog::ContentsIndex* contents = nullptr;
    if (!OpenContents(false, &contents, failure)) return false;
    isam::VerifyReport contents_report;
    s = contents->fileblock().Verify(&contents_report);
    if (!s.ok()) return Fail(failure, s);
    *sound = *sound && contents_report.sound;
    Report("contents ", contents_report, contents->fileblock().key_count());
    return true;
  }

  void Report(const char* what, const isam::VerifyReport& report, int indexes) {
    // An unsound report always holds at least one problem text, so front() has something to show.
    if (report.sound) {
      out_ << what << "sound: " << report.records << " records, " << report.free_slots
           << " free slots, " << indexes << " indexes\n";
    } else {
      out_ << what << "unsound: " << report.problems.size() << " problems; first: "
           << report.problems.front() << "\n";
    }
  }

  // The contents index beside the open catalog; create: make one when there is none.
  bool OpenContents(bool create, catalog::ContentsIndex** contents, Failure* failure) {
    isam::IsamStatus s;
    *contents = catalog_->Contents(create, &s);
    if (*contents != nullptr) return true;
    if (s.code() == isam::kErrFileNotFound) {
      return Fail(failure, "no contents index in " + Host(dir_) + "; run tarvolin-catalog scan");
    }
    return Fail(failure, s);
  }

  // Path of a catalogued image as the host spells it.
  std::string ImagePath(const catalog::CatalogRecord& record) {
    // location serves as the directory prefix and is joined with no separator added.
    return Host(record.location + record.filename);
  }

  bool Scan(Failure* failure) {
    catalog::ContentsIndex* contents = nullptr;
    if (!OpenCatalog(failure) || !OpenContents(true, &contents, failure)) return false;
    std::vector<int32_t> refs;
    std::string key;
    int32_t ref = 0;
    isam::IsamStatus s = catalog_->Search(1, "", &key, &ref);
    // Record numbers are collected in filename order before any image is read, so the index walk
    // is finished before IndexImage changes the contents index.
    for (; s.ok(); s = catalog_->Next(1, &key, &ref)) refs.push_back(ref);
    // Anything outside error class 1 fails the scan before any image is read.
    if (isam::ErrorClass(s.code()) != 1) return Fail(failure, s);
    int32_t indexed = 0, missing = 0, damaged = 0, files = 0;
    // Progress goes to the error stream about a hundred times: 250 records give step 2, so a line
    // at every second record plus the last; fewer than 100 records give a line each.
    const size_t step = std::max<size_t>(1, refs.size() / 100);
    for (size_t i = 0; i < refs.size(); ++i) {
      catalog::CatalogRecord record;
      s = catalog_->Read(refs[i], &record);
      if (s.code() == isam::kErrDeletedByOther) continue;  // deleted meanwhile by another station
      if (!s.ok()) return Fail(failure, s);
      if (i % step == 0 || i + 1 == refs.size()) {
        err_ << "scanning " << (i + 1) << " of " << refs.size() << ": " << ImagePath(record) << "\n";
      }
      catalog::ImageContents read;
      // A failure here stops the scan, while missing and unreadable images are only listed.
      s = contents->IndexImage(env_, refs[i], record, &read);
      if (!s.ok()) return Fail(failure, s);
      if (read.state == catalog::ImageState::kMissing) {
        ++missing;
        out_ << "missing\t" << ImagePath(record) << "\n";
        continue;
      }
      if (read.state == catalog::ImageState::kUnreadable) {
        ++damaged;
        out_ << "unreadable\t" << ImagePath(record) << "\t" << read.problem << "\n";
        continue;
      }
      ++indexed;
      files += static_cast<int32_t>(read.volume.files.size());
      size_t bad = 0;
      for (const disk::FatFileEntry& f : read.volume.files) bad += f.damage != disk::FatDamage::kNone;
      // A volume error or damaged entries make the image count as damaged, though it has already
      // been counted as indexed.
      if (!read.volume.error.empty()) {
        ++damaged;
        out_ << "no FAT12 volume\t" << ImagePath(record) << "\t" << read.volume.error << "\n";
      } else if (bad > 0) {
        ++damaged;
        out_ << "damaged entries\t" << ImagePath(record) << "\t" << bad << "\n";
      }
    }
    int32_t stale = 0;
    // After all images, entries of records no longer catalogued are removed and their count goes
    // in the summary.
    s = contents->RemoveStale(*catalog_, &stale);
    if (!s.ok()) return Fail(failure, s);
    out_ << "scanned " << refs.size() << " images: " << indexed << " indexed with " << files
         << " files, " << missing << " missing, " << damaged << " damaged";
    if (stale > 0) out_ << ", " << stale << " no longer catalogued removed";
    out_ << "\n";
    return true;
  }

  // Unpacks FAT date and time words: years since 1980 in date bits 15..9, month in 8..5, day in
  // 4..0, hour in time bits 15..11, minute in 10..5; seconds are dropped. Every field fits its
  // width, so 16 characters and the terminator fit text.
  static std::string DosDateTime(uint16_t date, uint16_t time) {
    char text[20];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63);
    return text;
  }

  bool Find(const std::string& pattern_text, Failure* failure, bool* found) {
    std::string pattern;
    if (!platform::Utf8ToCp437(pattern_text, &pattern)) {
      return Fail(failure, "pattern has a character without a code page 437 form");
    }
    catalog::ContentsIndex* contents = nullptr;
    if (!OpenCatalog(failure) || !OpenContents(false, &contents, failure)) return false;
    std::vector<catalog::ImageFileMatch> matches;
    isam::IsamStatus s = catalog::FindInImages(*catalog_, *contents, pattern, &matches);
    if (!s.ok()) return Fail(failure, s);
    // Each match is one line: image path, the image's first description, the file's path inside
    // the image, its size, and its date and time.
    for (const catalog::ImageFileMatch& m : matches) {
      out_ << ImagePath(m.image) << "\t" << Host(m.image.descriptions[0]) << "\t"
           << Host(m.file.path) << "\t" << m.file.size << "\t"
           << DosDateTime(m.file.date, m.file.time) << "\n";
    }
    *found = !matches.empty();
    return true;
  }

  bool Duplicates(Failure* failure) {
    catalog::ContentsIndex* contents = nullptr;
    if (!OpenCatalog(failure) || !OpenContents(false, &contents, failure)) return false;
    std::vector<std::vector<catalog::ImageFileMatch>> groups;
    isam::IsamStatus s = catalog::FindDuplicates(*catalog_, *contents, &groups);
    if (!s.ok()) return Fail(failure, s);
    for (size_t g = 0; g < groups.size(); ++g) {
      // Groups are separated by a blank line.
      if (g > 0) out_ << "\n";
      for (const catalog::ImageFileMatch& m : groups[g]) {
        char crc[9];
        // Eight upper-case hex digits plus the terminator fill crc exactly.
        std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(m.file.crc32));
        // Kind 'I' stands for the whole image, shown by its first description; other rows show a
        // file's path inside the image.
        const bool image = m.file.kind == 'I';
        out_ << (image ? "image" : "file") << "\t" << crc << "\t" << m.file.size << "\t"
             << ImagePath(m.image) << "\t"
             << Host(image ? m.image.descriptions[0] : m.file.path) << "\n";
      }
    }
    return true;
  }

  bool Rebuild(Failure* failure) {
    // On success RebuildIndex leaves the catalog in catalog_, so Run closes it like any other
    // command's.
    isam::IsamStatus s =
        catalog::CatalogFile::RebuildIndex(store_.get(), dir_, options_, nullptr, &catalog_);
    // Access refusal and inconsistent data get messages stating that nothing was changed; other
    // codes get the usual text.
    if (s.code() == isam::kErrAccess) {
      *failure = Failure{s.code(), "the catalog is in use by another program or another rebuild; "
                                   "nothing was changed"};
      return false;
    }
    if (s.code() == isam::kErrInconsistentData) {
      *failure = Failure{s.code(), "TARVOLIN.DAT is not a data file of this catalog; "
                                   "no file was changed"};
      return false;
    }
    return s.ok() ? true : Fail(failure, s);
  }

  platform::Env* env_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  std::string dir_;
  int network_type_ = -1;  // -1: as TARVOLIN.INI says
  // Carries --speed and network mode into every open.
  catalog::CatalogOptions options_;
  // Created in Run once the network type is known.
  std::unique_ptr<isam::Store> store_;
  // Set by OpenCatalog or Rebuild; null when the command never opened the catalog.
  std::unique_ptr<catalog::CatalogFile> catalog_;
};

}  // namespace

// The directory named by the TARVOLIN environment variable when it is set and exists, otherwise
// the current directory.
std::string DefaultDirectory(platform::Env* env) {
  std::string home = env->GetEnvironment("TARVOLIN");
  if (!home.empty() && env->DirectoryExists(home)) return home;
  return env->GetCurrentDirectory();
}

// Exit statuses: 0 for success with a sound verify, 1 for a failure or an unsound verify, 2 when
// the catalog is in use, 3 when find matched nothing.
int RunCatalogTool(platform::Env* env, const std::vector<std::string>& args, std::istream& in,
                   std::ostream& out, std::ostream& err) {
  Tool tool(env, in, out, err);
  Failure failure;
  bool sound = true;
  // Both start true, so only verify and find can change the exit status of a successful run.
  bool found = true;
  if (!tool.Run(args, &failure, &sound, &found)) {
    err << kProgram;
    if (failure.code != 0) err << "error " << failure.code << ": ";
    err << failure.text << "\n";
    return InUse(failure.code) ? 2 : 1;
  }
  if (!found) return 3;
  return sound ? 0 : 1;
}

}  // namespace catalog_tool
