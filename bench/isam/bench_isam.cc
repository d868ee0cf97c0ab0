// The catalog store against SQLite, side by side in one run, at 10,000 and 100,000 records, for
// each of several cache budgets (the store's page buffer, SQLite's page cache).
//
// Both hold the same catalog records with the same seven keys (upper-cased, cut to 30) indexed,
// with the same cache budget. Measured per budget and size:
//   bulk add      all records: the store outside save mode, closed (its files synced); SQLite in
//                 one transaction with synchronous=FULL (its commit synced)
//   durable add   further records one at a time: the store in save mode (journal, commit with
//                 fsync per record), SQLite with synchronous=FULL and one transaction per insert;
//                 the mean and the median per add (stalls of the shared disk move the mean)
//   prefix search 10,000 searches over all seven indexes, each for the first record whose key
//                 starts with a prefix of random length of a random record's key, the record read
//                 in full
//   walk          every entry of each of the seven indexes in key order
//   peak memory   each engine alone in a child process: its peak resident set above what the
//                 generated records take, over the bulk add, the searches and the walks
// and, before those (with the largest budget), adds per second with two and with four processes
// adding at once to one catalog: the store in network mode (MS-Net, save mode: a commit with fsync
// per record), SQLite in WAL mode with synchronous=FULL and one transaction per insert, waiting on
// its busy lock.
// Usage: bench_isam DIR [DURABLE_ADDS [CACHE_MB,...]]   (DIR must exist; its files are replaced)
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "platform/env.h"

namespace {

// The page buffer of the store and SQLite's page cache (bytes); the program gives the store most of
// the free memory, so the default lets both hold a 100,000-record catalog.
int64_t cache_bytes = 64 << 20;
constexpr int kSearches = 10000;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<catalog::CatalogRecord> MakeRecords(int n, uint32_t seed) {
  static const char* kWords[] = {"games", "Utilities", "backup", "word", "DOS 6.22", "disk",
                                 "Install", "fonts", "drivers", "Norton", "paint", "Sound",
                                 "network", "Tools", "letters", "accounts", "tax", "photos"};
  std::mt19937 rng(seed);
  std::vector<catalog::CatalogRecord> out(n);
  for (int i = 0; i < n; ++i) {
    catalog::CatalogRecord& r = out[i];
    char name[16];
    std::snprintf(name, sizeof name, "D%07u.%s", static_cast<unsigned>(rng() % 10000000),
                  rng() % 2 ? "ZIP" : "RIF");
    r.filename = name;
    r.location = "C:\\IMAGES\\SET" + std::to_string(rng() % 60) + "\\";
    for (int d = 0; d < catalog::kDescriptionLines; ++d) {
      if (d > 6 && rng() % 2) continue;
      std::string line;
      for (int w = 0; w < 4; ++w) line += std::string(kWords[rng() % 18]) + " ";
      r.descriptions[d] = line + std::to_string(rng() % 1000);
    }
    r.disk_type = rng() % 4;
    r.compressed = rng() % 2;
    r.date_added = 150000 + static_cast<int32_t>(rng() % 5000);
  }
  return out;
}

// Searches over all seven indexes in turn: index number, then a prefix of random length (at
// least one character) of the key a random record has in that index.
std::vector<std::string> MakePrefixes(const std::vector<catalog::CatalogRecord>& records,
                                      uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (int i = 0; i < kSearches; ++i) {
    const int index = 1 + i % 7;
    const std::string key =
        catalog::BuildKey(catalog::EncodeRecord(records[rng() % records.size()]), index);
    const size_t length = key.empty() ? 0 : 1 + rng() % key.size();
    out.push_back(std::to_string(index) + key.substr(0, length));
  }
  return out;
}

// --- SQLite -------------------------------------------------------------------------------------

class Sqlite {
 public:
  enum Existing { kExisting };
  // Opens a database another process created.
  Sqlite(const std::string& path, Existing) : path_(path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("open");
    Exec("PRAGMA cache_size=-" + std::to_string(cache_bytes / 1024));
    PrepareAll();
  }
  explicit Sqlite(const std::string& path) : path_(path) {
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("open");
    Exec("PRAGMA cache_size=-" + std::to_string(cache_bytes / 1024));
    std::string cols = "filename TEXT, location TEXT";
    for (int d = 1; d <= 10; ++d) cols += ", d" + std::to_string(d) + " TEXT";
    cols += ", disk_type INT, compressed INT, date_added INT";
    for (int k = 1; k <= 7; ++k) cols += ", k" + std::to_string(k) + " BLOB";
    Exec("CREATE TABLE catalog(id INTEGER PRIMARY KEY, " + cols + ")");
    for (int k = 1; k <= 7; ++k) {
      Exec("CREATE INDEX ix" + std::to_string(k) + " ON catalog(k" + std::to_string(k) + ")");
    }
    PrepareAll();
  }
  ~Sqlite() { Finish(); }

  // Closes and opens the database again, as the store is reopened to change mode.
  void Reopen() {
    Finish();
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) Die("open");
    Exec("PRAGMA cache_size=-" + std::to_string(cache_bytes / 1024));
    PrepareAll();
  }

  void PrepareAll() {
    std::string q = "INSERT INTO catalog VALUES(NULL";
    for (int i = 0; i < 22; ++i) q += ",?";
    Prepare(q + ")", &insert_);
    for (int k = 1; k <= 7; ++k) {
      const std::string ks = std::to_string(k);
      std::string search = "SELECT * FROM catalog WHERE k";
      search.append(ks).append(" >= ? ORDER BY k").append(ks).append(", id LIMIT 1");
      Prepare(search, &search_[k]);
      std::string walk = "SELECT k";
      walk.append(ks).append(", id FROM catalog ORDER BY k").append(ks).append(", id");
      Prepare(walk, &walk_[k]);
    }
  }
  void Finish() {
    sqlite3_finalize(insert_);
    for (int k = 1; k <= 7; ++k) {
      sqlite3_finalize(search_[k]);
      sqlite3_finalize(walk_[k]);
    }
    sqlite3_close(db_);
  }

  void Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) Die(sql.c_str());
  }

  void Insert(const catalog::CatalogRecord& r) {
    int col = 1;
    auto text = [&](const std::string& s) {
      sqlite3_bind_text(insert_, col++, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    };
    text(r.filename);
    text(r.location);
    for (const std::string& d : r.descriptions) text(d);
    sqlite3_bind_int(insert_, col++, r.disk_type);
    sqlite3_bind_int(insert_, col++, r.compressed);
    sqlite3_bind_int(insert_, col++, r.date_added);
    isam::Record image = catalog::EncodeRecord(r);
    std::string keys[8];
    for (int k = 1; k <= 7; ++k) {
      keys[k] = catalog::BuildKey(image, k);
      sqlite3_bind_blob(insert_, col++, keys[k].data(), static_cast<int>(keys[k].size()),
                        SQLITE_STATIC);
    }
    if (sqlite3_step(insert_) != SQLITE_DONE) Die("insert");
    sqlite3_reset(insert_);
  }

  // The first record at or after key in index k; its id.
  int64_t Search(int k, const std::string& key) {
    sqlite3_stmt* st = search_[k];
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int64_t id = 0;
    if (sqlite3_step(st) == SQLITE_ROW) {
      id = sqlite3_column_int64(st, 0);
      for (int c = 1; c < 16; ++c) (void)sqlite3_column_text(st, c);
    }
    sqlite3_reset(st);
    return id;
  }

  int64_t Walk(int k) {
    sqlite3_stmt* st = walk_[k];
    int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      (void)sqlite3_column_blob(st, 0);
      n += sqlite3_column_int64(st, 1) != 0;
    }
    sqlite3_reset(st);
    return n;
  }

 private:
  void Prepare(const std::string& sql, sqlite3_stmt** st) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st, nullptr) != SQLITE_OK) Die(sql.c_str());
  }
  [[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db_));
    std::exit(1);
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* search_[8] = {};
  sqlite3_stmt* walk_[8] = {};
};

// --- the store ----------------------------------------------------------------------------------

[[noreturn]] void StoreDie(const char* what, isam::IsamStatus s) {
  std::fprintf(stderr, "store: %s: %d %s\n", what, s.code(), isam::ErrorMessage(s.code()).c_str());
  std::exit(1);
}

std::unique_ptr<catalog::CatalogFile> OpenStore(isam::Store* store, const std::string& dir,
                                                bool save_mode) {
  catalog::CatalogOptions o;
  o.save_mode = save_mode;
  std::unique_ptr<catalog::CatalogFile> cat;
  isam::IsamStatus s = catalog::CatalogFile::Open(store, dir, o, &cat);
  if (!s.ok()) StoreDie("open", s);
  return cat;
}

// Runs add(process) in procs processes started together; the wall time until all have ended.
template <typename Add>
double InProcesses(int procs, const Add& add) {
  int go[2];
  if (pipe(go) != 0) std::exit(1);
  std::vector<pid_t> children;
  for (int p = 0; p < procs; ++p) {
    pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid == 0) {
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // returns when the parent closes its end
      _exit(add(p) ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(go[0]);
  auto t = std::chrono::steady_clock::now();
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "a writer process failed\n");
      std::exit(1);
    }
  }
  return Seconds(t);
}

// Adds per second with procs processes adding per_process records each to one shared catalog.
void RunShared(const std::string& dir, int procs, int per_process) {
  platform::Env* env = platform::Env::Default();
  const int total = procs * per_process;
  std::vector<catalog::CatalogRecord> records = MakeRecords(total, 4242 + procs);
  {
    std::unique_ptr<isam::Store> store;
    isam::IsamStatus s = isam::Store::Init(env, 2, cache_bytes, &store);
    if (!s.ok() || !(s = catalog::CatalogFile::Create(store.get(), dir)).ok()) StoreDie("create", s);
  }
  const double ours = InProcesses(procs, [&](int p) {
    std::unique_ptr<isam::Store> store;
    isam::IsamStatus s = isam::Store::Init(env, 2, cache_bytes, &store);
    catalog::CatalogOptions o;
    o.network = true;
    std::unique_ptr<catalog::CatalogFile> cat;
    // Processes starting at once may find the open serialisation byte taken: open again.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    if (s.ok()) {
      do {
        s = catalog::CatalogFile::Open(store.get(), dir, o, &cat);
      } while (isam::ErrorClass(s.code()) == 2 && std::chrono::steady_clock::now() < give_up);
    }
    // As SQLite waits up to its busy timeout, an add the write lock's wait ran out on (8100) is
    // tried again, for up to a minute.
    for (int i = 0; s.ok() && i < per_process; ++i) {
      int32_t ref = 0;
      const auto add_give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      do {
        s = cat->Add(records[p * per_process + i], &ref);
      } while (s.code() == isam::kErrRetryBudget && std::chrono::steady_clock::now() < add_give_up);
    }
    if (!s.ok()) std::fprintf(stderr, "store: shared add: %d\n", s.code());
    return s.ok() && cat->Close().ok();
  });
  {
    // Every record is there and the catalog is sound, or there is no figure.
    std::unique_ptr<isam::Store> store;
    isam::IsamStatus s = isam::Store::Init(env, 0, cache_bytes, &store);
    if (!s.ok()) StoreDie("init", s);
    std::unique_ptr<catalog::CatalogFile> cat = OpenStore(store.get(), dir, true);
    isam::VerifyReport report;
    if (!cat->Verify(&report).ok() || !report.sound || report.records != total) {
      std::fprintf(stderr, "store holds %d of %d records, sound %d\n", report.records, total,
                   report.sound);
      std::exit(1);
    }
  }
  const std::string path = dir + "/shared" + std::to_string(procs) + ".sqlite";
  {
    Sqlite lite(path);
    lite.Exec("PRAGMA journal_mode=WAL");
  }
  const double theirs = InProcesses(procs, [&](int p) {
    Sqlite lite(path, Sqlite::kExisting);
    lite.Exec("PRAGMA busy_timeout=60000");
    lite.Exec("PRAGMA synchronous=FULL");
    for (int i = 0; i < per_process; ++i) {
      lite.Exec("BEGIN IMMEDIATE");
      lite.Insert(records[p * per_process + i]);
      lite.Exec("COMMIT");
    }
    return true;
  });
  char what[64];
  std::snprintf(what, sizeof what, "shared add, %d processes", procs);
  std::printf("%8d  %-30s %12.1f /s %12.1f /s %8.2fx\n", total, what, total / ours,
              total / theirs, theirs / ours);
}

void Row(const char* what, int n, double ours, double theirs, const char* unit, double scale) {
  std::printf("%8d  %-30s %12.3f %s %12.3f %s %8.2fx\n", n, what, ours * scale, unit,
              theirs * scale, unit, theirs / ours);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The workloads of one engine, shared by the timed run and the memory runs.
void StoreBulkAdd(isam::Store* store, const std::string& dir,
                  const std::vector<catalog::CatalogRecord>& records) {
  isam::IsamStatus s = catalog::CatalogFile::Create(store, dir);
  if (!s.ok()) StoreDie("create", s);
  auto cat = OpenStore(store, dir, false);
  for (const auto& r : records) {
    int32_t ref = 0;
    if (!(s = cat->Add(r, &ref)).ok()) StoreDie("add", s);
  }
  if (!(s = cat->Close()).ok()) StoreDie("close", s);
}

int64_t StoreSearches(catalog::CatalogFile* cat, const std::vector<std::string>& prefixes) {
  int64_t found = 0;
  for (const std::string& p : prefixes) {
    int k = p[0] - '0';
    std::string key;
    int32_t ref = 0;
    if (cat->Search(k, p.substr(1), &key, &ref).ok()) {
      catalog::CatalogRecord rec;
      isam::IsamStatus s = cat->Read(ref, &rec);
      if (!s.ok()) StoreDie("read", s);
      ++found;
    }
  }
  return found;
}

int64_t StoreWalks(catalog::CatalogFile* cat) {
  int64_t entries = 0;
  for (int k = 1; k <= 7; ++k) {
    std::string key;
    int32_t ref = 0;
    for (auto st = cat->Search(k, "", &key, &ref); st.ok(); st = cat->Next(k, &key, &ref)) {
      ++entries;
    }
  }
  return entries;
}

void SqliteBulkAdd(Sqlite* lite, const std::vector<catalog::CatalogRecord>& records) {
  lite->Exec("PRAGMA synchronous=FULL");
  lite->Exec("BEGIN");
  for (const auto& r : records) lite->Insert(r);
  lite->Exec("COMMIT");
}

int64_t SqliteSearches(Sqlite* lite, const std::vector<std::string>& prefixes) {
  int64_t found = 0;
  for (const std::string& p : prefixes) {
    int k = p[0] - '0';
    found += lite->Search(k, catalog::SearchKeyFor(p.substr(1), k)) != 0;
  }
  return found;
}

int64_t SqliteWalks(Sqlite* lite) {
  int64_t entries = 0;
  for (int k = 1; k <= 7; ++k) entries += lite->Walk(k);
  return entries;
}

// A line of /proc/self/status in KB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// Runs one engine's bulk add, searches and walks at n records in a child process and returns its
// peak resident set above what it held once the records were generated (KB).
long PeakAlone(const std::string& dir, int n, bool sqlite) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::vector<catalog::CatalogRecord> records = MakeRecords(n, 1234 + n);
    std::vector<std::string> prefixes = MakePrefixes(records, 7 + n);
    const long base = StatusKb("VmRSS");
    if (sqlite) {
      Sqlite lite(dir + "/alone.sqlite");
      SqliteBulkAdd(&lite, records);
      SqliteSearches(&lite, prefixes);
      SqliteWalks(&lite);
    } else {
      std::unique_ptr<isam::Store> store;
      isam::IsamStatus s = isam::Store::Init(platform::Env::Default(), 0, cache_bytes, &store);
      if (!s.ok()) StoreDie("init", s);
      StoreBulkAdd(store.get(), dir, records);
      auto cat = OpenStore(store.get(), dir, true);
      StoreSearches(cat.get(), prefixes);
      StoreWalks(cat.get());
      if (!(s = cat->Close()).ok()) StoreDie("close", s);
    }
    const long peak = StatusKb("VmHWM") - base;
    if (write(fds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long peak = -1;
  if (read(fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return peak;
}

void RunSize(const std::string& dir, int n, int durable, long store_peak, long sqlite_peak) {
  platform::Env* env = platform::Env::Default();
  std::vector<catalog::CatalogRecord> records = MakeRecords(n, 1234 + n);
  std::vector<catalog::CatalogRecord> more = MakeRecords(durable, 99 + n);
  std::vector<std::string> prefixes = MakePrefixes(records, 7 + n);
  std::unique_ptr<isam::Store> store;
  isam::IsamStatus s = isam::Store::Init(env, 0, cache_bytes, &store);
  if (!s.ok()) StoreDie("init", s);
  // The files of the last run go before the clock starts, as SQLite's do.
  for (const char* ext : {".DAT", ".IX", ".DIA"}) std::remove((dir + "/TARVOLIN" + ext).c_str());
  Sqlite lite(dir + "/bench.sqlite");

  // Bulk adds, each engine's files synced at the end.
  auto t = std::chrono::steady_clock::now();
  StoreBulkAdd(store.get(), dir, records);
  double ours = Seconds(t);
  t = std::chrono::steady_clock::now();
  SqliteBulkAdd(&lite, records);
  double theirs = Seconds(t);
  Row("bulk add (per record)", n, ours / n, theirs / n, "us", 1e6);

  // Durable adds, alternating between the two so both meet the same disk (fsync times on a
  // shared machine swing widely from one second to the next).
  auto cat = OpenStore(store.get(), dir, true);
  lite.Reopen();
  lite.Exec("PRAGMA synchronous=FULL");
  std::vector<double> our_adds, their_adds;
  for (const auto& r : more) {
    t = std::chrono::steady_clock::now();
    int32_t ref = 0;
    if (!(s = cat->Add(r, &ref)).ok()) StoreDie("durable add", s);
    our_adds.push_back(Seconds(t));
    t = std::chrono::steady_clock::now();
    lite.Exec("BEGIN");
    lite.Insert(r);
    lite.Exec("COMMIT");
    their_adds.push_back(Seconds(t));
  }
  ours = theirs = 0;
  for (double a : our_adds) ours += a;
  for (double a : their_adds) theirs += a;
  Row("durable add (mean per record)", n, ours / durable, theirs / durable, "ms", 1e3);
  Row("durable add (median)", n, Median(our_adds), Median(their_adds), "ms", 1e3);

  t = std::chrono::steady_clock::now();
  const int64_t found = StoreSearches(cat.get(), prefixes);
  ours = Seconds(t);
  t = std::chrono::steady_clock::now();
  const int64_t found_lite = SqliteSearches(&lite, prefixes);
  theirs = Seconds(t);
  if (found != found_lite) std::fprintf(stderr, "searches found %lld vs %lld\n",
                                        static_cast<long long>(found),
                                        static_cast<long long>(found_lite));
  Row("prefix search (per search)", n, ours / kSearches, theirs / kSearches, "us", 1e6);

  t = std::chrono::steady_clock::now();
  const int64_t entries = StoreWalks(cat.get());
  ours = Seconds(t);
  t = std::chrono::steady_clock::now();
  const int64_t entries_lite = SqliteWalks(&lite);
  theirs = Seconds(t);
  if (entries != entries_lite) std::fprintf(stderr, "walks saw %lld vs %lld entries\n",
                                            static_cast<long long>(entries),
                                            static_cast<long long>(entries_lite));
  Row("walk 7 indexes (per entry)", n, ours / entries, theirs / entries_lite, "ns", 1e9);
  std::printf("%8d  %-30s %12ld KB %12ld KB %8.2fx\n", n, "peak memory, each alone", store_peak,
              sqlite_peak, static_cast<double>(sqlite_peak) / static_cast<double>(store_peak));
  if (!(s = cat->Close()).ok()) StoreDie("close", s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_isam DIR [DURABLE_ADDS [CACHE_MB,...]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int durable = argc > 2 ? std::atoi(argv[2]) : 300;
  std::vector<int64_t> budgets;
  std::stringstream list(argc > 3 ? argv[3] : "1,4,64");
  for (std::string mb; std::getline(list, mb, ',');) {
    budgets.push_back(int64_t{std::atoi(mb.c_str())} << 20);
  }
  const std::vector<int> sizes = {10000, 100000};
  // The memory runs come first, while this process is small: each child starts as a copy of it.
  std::vector<std::vector<std::pair<long, long>>> peaks(budgets.size());
  for (size_t b = 0; b < budgets.size(); ++b) {
    cache_bytes = budgets[b];
    for (int n : sizes) peaks[b].push_back({PeakAlone(dir, n, false), PeakAlone(dir, n, true)});
  }
  const char* columns = "%8s  %-30s %15s %15s %9s\n";
  cache_bytes = budgets.back();
  std::printf(columns, "records", "operation", "tarvolin", "sqlite", "sqlite/tv");
  for (int procs : {2, 4}) RunShared(dir, procs, durable);
  for (size_t b = 0; b < budgets.size(); ++b) {
    cache_bytes = budgets[b];
    std::printf("cache budget %lld KB\n", static_cast<long long>(cache_bytes / 1024));
    std::printf(columns, "records", "operation", "tarvolin", "sqlite", "sqlite/tv");
    for (size_t i = 0; i < sizes.size(); ++i) {
      RunSize(dir, sizes[i], durable, peaks[b][i].first, peaks[b][i].second);
    }
  }
  return 0;
}
