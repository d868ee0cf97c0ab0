// The contents index against SQLite, side by side in one run: IMAGES images of FILES files each
// (20,000 x 50, one million file records, by default).
//
// Both hold the same records with the same four indexes (name, content, image, extension) beside
// a catalog of the images, with the same cache budget. Measured:
//   index        every image's entries: the store outside save mode, one operation per image;
//                SQLite in one transaction with synchronous=OFF (its bulk insert); the two
//                take turns of 500 images
//   durable      DURABLE more images, one at a time: the store in save mode (journal, fsync),
//                SQLite with synchronous=FULL and one transaction per image
//   exact find   10,000 finds of a name that exists, each giving every match with its image's
//                catalog record (location, filename, Description #1)
//   *.EXE find   every file with the extension EXE, with its image's catalog record
// Usage: bench_contents DIR [IMAGES [FILES [DURABLE [CACHE_MB]]]]   (DIR must exist)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalog_file.h"
#include "catalog/contents_index.h"
#include "platform/cp437.h"
#include "platform/env.h"

namespace {

int64_t cache_bytes = 64 << 20;
constexpr int kFinds = 10000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Image {
  catalog::CatalogRecord record;
  catalog::ImageContents contents;
};

// Names as a shelf of DOS diskettes has them: a pool of names, one for every five files of the
// set (so a name is on about five diskettes), an eighth of them programs.
std::vector<std::string> NamePool(size_t n, uint32_t seed) {
  static const char* kExtensions[] = {"EXE", "COM", "TXT", "DOC", "DAT", "BAT", "SYS", "OVL"};
  static const char* kStems[] = {"PRIM", "SETU", "INST", "READ", "GAME", "TAX", "WP",
                                 "LOTU", "DBAS", "NORT", "PKZ", "FONT", "DRV", "LETR"};
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    std::string name = kStems[rng() % 14];
    name += static_cast<char>('A' + rng() % 26);
    name += std::to_string(rng() % 1000);
    out.push_back(name + "." + kExtensions[rng() % 8]);
  }
  return out;
}

std::vector<Image> MakeImages(int images, int files, int first, uint32_t seed,
                              const std::vector<std::string>& names) {
  std::mt19937 rng(seed);
  std::vector<Image> out(images);
  for (int i = 0; i < images; ++i) {
    Image& im = out[i];
    char name[24];
    std::snprintf(name, sizeof name, "D%07d.%s", first + i, i % 3 ? "RIF" : "ZIP");
    im.record.filename = name;
    im.record.location = "/srv/images/set" + std::to_string(rng() % 60) + "/";
    im.record.descriptions[0] = "Diskette " + std::to_string(first + i) + " of the shelf";
    im.record.date_added = 150000 + static_cast<int32_t>(rng() % 5000);
    im.contents.state = catalog::ImageState::kRead;
    im.contents.image_size = 1474560;
    im.contents.image_crc32 = rng();
    for (int f = 0; f < files; ++f) {
      disk::FatFileEntry e;
      const std::string& n = names[rng() % names.size()];
      e.path = (f % 4 ? "\\" : "\\DIR" + std::to_string(f % 7) + "\\") + n;
      e.size = rng() % 200000;
      // Identical copies across diskettes: the content follows the name most of the time.
      e.crc32 = rng() % 4 ? static_cast<uint32_t>(std::hash<std::string>()(n)) : rng();
      e.date = static_cast<uint16_t>(((5 + rng() % 15) << 9) | ((1 + rng() % 12) << 5) | 1);
      im.contents.volume.files.push_back(e);
    }
  }
  return out;
}

// --- SQLite -------------------------------------------------------------------------------------

class Sqlite {
 public:
  explicit Sqlite(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("open");
    Exec("PRAGMA cache_size=-" + std::to_string(cache_bytes / 1024));
    Exec("CREATE TABLE images(id INTEGER PRIMARY KEY, filename TEXT, location TEXT, d1 TEXT,"
         " date_added INT)");
    Exec("CREATE TABLE files(id INTEGER PRIMARY KEY, image INT, kind INT, path TEXT, size INT,"
         " crc INT, date INT, time INT, attr INT, damage INT, count INT,"
         " k1 BLOB, k2 BLOB, k3 BLOB, k4 BLOB)");
    for (int k = 1; k <= 4; ++k) {
      Exec("CREATE INDEX ix" + std::to_string(k) + " ON files(k" + std::to_string(k) + ")");
    }
    Prepare("INSERT INTO images VALUES(?,?,?,?,?)", &image_);
    Prepare("INSERT INTO files VALUES(NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", &file_);
    Prepare("SELECT f.path, f.size, f.date, f.time, i.location, i.filename, i.d1 FROM files f"
            " JOIN images i ON i.id = f.image WHERE f.k1 = ? ORDER BY f.k1, f.id",
            &exact_);
    Prepare("SELECT f.path, f.size, f.date, f.time, i.location, i.filename, i.d1 FROM files f"
            " JOIN images i ON i.id = f.image WHERE f.k4 >= ? AND f.k4 < ? ORDER BY f.k4, f.id",
            &range_);
  }
  ~Sqlite() {
    for (sqlite3_stmt* st : {image_, file_, exact_, range_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) Die(sql.c_str());
  }

  // The image's catalog row and one row per contents entry, with the same keys as the store.
  void Insert(int32_t id, const catalog::CatalogRecord& r,
              const std::vector<catalog::ContentsEntry>& entries) {
    sqlite3_bind_int(image_, 1, id);
    Text(image_, 2, r.filename);
    Text(image_, 3, r.location);
    Text(image_, 4, r.descriptions[0]);
    sqlite3_bind_int(image_, 5, r.date_added);
    Step(image_);
    for (const catalog::ContentsEntry& e : entries) {
      const isam::Record rec = catalog::EncodeContents(e);
      sqlite3_bind_int(file_, 1, id);
      sqlite3_bind_int(file_, 2, e.kind);
      Text(file_, 3, e.path);
      sqlite3_bind_int64(file_, 4, e.size);
      sqlite3_bind_int64(file_, 5, e.crc32);
      sqlite3_bind_int(file_, 6, e.date);
      sqlite3_bind_int(file_, 7, e.time);
      sqlite3_bind_int(file_, 8, e.attributes);
      sqlite3_bind_int(file_, 9, e.damage);
      sqlite3_bind_int64(file_, 10, e.file_count);
      std::string keys[5];
      for (int k = 1; k <= 4; ++k) {
        keys[k] = catalog::ContentsKey(rec, k);
        if (keys[k].empty()) {
          sqlite3_bind_null(file_, 10 + k);
        } else {
          sqlite3_bind_blob(file_, 10 + k, keys[k].data(), static_cast<int>(keys[k].size()),
                            SQLITE_STATIC);
        }
      }
      Step(file_);
    }
  }

  // Rows of the exact name, or of keys in [low, high) of the extension index.
  int64_t Exact(const std::string& key) { return Rows(exact_, key, nullptr); }
  int64_t Range(const std::string& low, const std::string& high) { return Rows(range_, low, &high); }

 private:
  int64_t Rows(sqlite3_stmt* st, const std::string& a, const std::string* b) {
    sqlite3_bind_blob(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_STATIC);
    if (b != nullptr) sqlite3_bind_blob(st, 2, b->data(), static_cast<int>(b->size()), SQLITE_STATIC);
    int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 7; ++c) (void)sqlite3_column_text(st, c);
      ++n;
    }
    sqlite3_reset(st);
    return n;
  }
  void Text(sqlite3_stmt* st, int col, const std::string& s) {
    sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Step(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) Die("insert");
    sqlite3_reset(st);
  }
  void Prepare(const std::string& sql, sqlite3_stmt** st) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st, nullptr) != SQLITE_OK) Die(sql.c_str());
  }
  [[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db_));
    std::exit(1);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* image_ = nullptr;
  sqlite3_stmt* file_ = nullptr;
  sqlite3_stmt* exact_ = nullptr;
  sqlite3_stmt* range_ = nullptr;
};

// --- the store ----------------------------------------------------------------------------------

[[noreturn]] void StoreDie(const char* what, isam::IsamStatus s) {
  std::fprintf(stderr, "store: %s: %d %s\n", what, s.code(), isam::ErrorMessage(s.code()).c_str());
  std::exit(1);
}

void Check(const char* what, isam::IsamStatus s) {
  if (!s.ok()) StoreDie(what, s);
}

void Row(const char* what, double ours, double theirs, const char* unit, double scale) {
  std::printf("%-34s %12.3f %s %12.3f %s %8.2fx\n", what, ours * scale, unit, theirs * scale, unit,
              theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_contents DIR [IMAGES [FILES [DURABLE [CACHE_MB]]]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int images = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int files = argc > 3 ? std::atoi(argv[3]) : 50;
  const int durable = argc > 4 ? std::atoi(argv[4]) : 100;
  if (argc > 5) cache_bytes = int64_t{std::atoi(argv[5])} << 20;
  platform::Env* env = platform::Env::Default();

  const std::vector<std::string> names = NamePool(static_cast<size_t>(images) * files / 5, 11);
  std::vector<Image> set = MakeImages(images, files, 1, 1234, names);
  std::vector<Image> more = MakeImages(durable, files, images + 1, 99, names);
  std::printf("%d images x %d files = %lld file records; page buffer and SQLite cache %lld MB\n",
              images, files, static_cast<long long>(images) * files,
              static_cast<long long>(cache_bytes >> 20));
  std::printf("%-34s %15s %15s %9s\n", "operation", "tarvolin", "sqlite", "ratio");

  std::unique_ptr<isam::Store> store;
  Check("init", isam::Store::Init(env, 0, cache_bytes, &store));
  Check("create", catalog::CatalogFile::Create(store.get(), dir));
  Sqlite lite(dir + "/bench.sqlite");

  // The catalog records first (not measured: the catalog's own bench covers them).
  catalog::CatalogOptions speed;
  speed.save_mode = false;
  std::unique_ptr<catalog::CatalogFile> cat;
  Check("open", catalog::CatalogFile::Open(store.get(), dir, speed, &cat));
  std::vector<int32_t> refs;
  for (const Image& im : set) {
    int32_t ref = 0;
    Check("add", cat->Add(im.record, &ref));
    refs.push_back(ref);
  }
  std::vector<std::vector<catalog::ContentsEntry>> entries;
  for (size_t i = 0; i < set.size(); ++i) {
    entries.push_back(catalog::ContentsEntries(refs[i], set[i].record, set[i].contents));
  }

  // Indexing every image, in turns of 500 images each so that both meet the same machine (a
  // shared machine's load swings widely within a minute); SQLite's one transaction spans them all.
  catalog::ContentsIndex* contents = cat->Contents(true);
  if (contents == nullptr) StoreDie("contents", isam::IsamStatus(isam::kErrNotOpen));
  double ours = 0, theirs = 0;
  auto t = std::chrono::steady_clock::now();
  lite.Exec("PRAGMA synchronous=OFF");
  lite.Exec("BEGIN");
  theirs += Seconds(t);
  constexpr size_t kTurn = 500;
  for (size_t from = 0; from < set.size(); from += kTurn) {
    const size_t to = std::min(set.size(), from + kTurn);
    t = std::chrono::steady_clock::now();
    for (size_t i = from; i < to; ++i) Check("index", contents->ReplaceImage(refs[i], entries[i]));
    ours += Seconds(t);
    t = std::chrono::steady_clock::now();
    for (size_t i = from; i < to; ++i) lite.Insert(refs[i], set[i].record, entries[i]);
    theirs += Seconds(t);
  }
  t = std::chrono::steady_clock::now();
  Check("close", cat->Close());
  ours += Seconds(t);
  t = std::chrono::steady_clock::now();
  lite.Exec("COMMIT");
  theirs += Seconds(t);
  const double records = static_cast<double>(images) * (files + 1);
  Row("index all images (per record)", ours / records, theirs / records, "us", 1e6);

  // Durable indexing, alternating so that both meet the same disk.
  catalog::CatalogOptions save;
  Check("open", catalog::CatalogFile::Open(store.get(), dir, save, &cat));
  contents = cat->Contents(false);
  if (contents == nullptr) StoreDie("contents", isam::IsamStatus(isam::kErrNotOpen));
  lite.Exec("PRAGMA synchronous=FULL");
  ours = theirs = 0;
  for (const Image& im : more) {
    int32_t ref = 0;
    Check("add", cat->Add(im.record, &ref));
    const auto e = catalog::ContentsEntries(ref, im.record, im.contents);
    t = std::chrono::steady_clock::now();
    Check("durable index", contents->ReplaceImage(ref, e));
    ours += Seconds(t);
    t = std::chrono::steady_clock::now();
    lite.Exec("BEGIN");
    lite.Insert(ref, im.record, e);
    lite.Exec("COMMIT");
    theirs += Seconds(t);
  }
  if (durable > 0) Row("durable index (per image)", ours / durable, theirs / durable, "ms", 1e3);

  // Exact finds of names that exist.
  std::mt19937 rng(5);
  std::vector<std::string> wanted;
  for (int i = 0; i < kFinds; ++i) {
    const auto& fs = set[rng() % set.size()].contents.volume.files;
    wanted.push_back(catalog::ContentsFileName(fs[rng() % fs.size()].path));
  }
  int64_t found = 0, found_lite = 0;
  t = std::chrono::steady_clock::now();
  for (const std::string& name : wanted) {
    std::vector<catalog::ImageFileMatch> matches;
    Check("find", catalog::FindInImages(*cat, *contents, name, &matches));
    found += static_cast<int64_t>(matches.size());
  }
  ours = Seconds(t);
  t = std::chrono::steady_clock::now();
  for (const std::string& name : wanted) found_lite += lite.Exact(platform::UpCase(name));
  theirs = Seconds(t);
  if (found != found_lite) {
    std::fprintf(stderr, "exact finds gave %lld vs %lld\n", static_cast<long long>(found),
                 static_cast<long long>(found_lite));
  }
  Row("exact find (per find)", ours / kFinds, theirs / kFinds, "ms", 1e3);
  std::printf("%-34s %12.1f\n", "  matches per exact find", static_cast<double>(found) / kFinds);

  // The pattern *.EXE.
  t = std::chrono::steady_clock::now();
  std::vector<catalog::ImageFileMatch> matches;
  Check("find", catalog::FindInImages(*cat, *contents, "*.EXE", &matches));
  ours = Seconds(t);
  t = std::chrono::steady_clock::now();
  found_lite = lite.Range("EXE", "EXF");
  theirs = Seconds(t);
  if (static_cast<int64_t>(matches.size()) != found_lite) {
    std::fprintf(stderr, "*.EXE gave %zu vs %lld\n", matches.size(),
                 static_cast<long long>(found_lite));
  }
  Row("*.EXE find (whole answer)", ours, theirs, "s ", 1);
  std::printf("%-34s %12zu\n", "  matches of *.EXE", matches.size());
  Check("close", cat->Close());
  return 0;
}
