// The program's browse list over a large catalog beside SQLite walking the same index the same way,
// in one run.
//
// The catalog (100,000 records by default) is filled first, untimed, into both. Then, per line:
//   open          the browse list over the Description #1 index opened on the first record: the
//                 window, the first page of lines read from the store and drawn (headless
//                 screen); SQLite: the first page's query
//   page to end   PgDn from the first page until the last entry is highlighted, then Enter, each
//                 page's lines read and drawn; SQLite: one query per page of the same height
//                 continuing after the last key and record number shown (keyset paging over its
//                 index), each row made into the same line
//                 (and, for a floor, SQLite walking the whole index through one query, beside the
//                 list's source walking it without a window)
//   last entry    Ctrl+PgDn straight after opening; SQLite: the last page by a descending query
// Both build the same 255-character lines from filename and descriptions 1-5; the browse list also
// draws them into its window, which SQLite is spared.
// Usage: bench_browse DIR [RECORDS [CACHE_MB]]   (DIR must exist; its files are replaced)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalog/browse_list.h"
#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "catalog/catalog_store.h"
#include "platform/env.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr int kIndex = 3;  // Description #1
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<catalog::CatalogRecord> MakeRecords(int n) {
  static const char* kWords[] = {"games", "Utilities", "backup", "word", "DOS 6.22", "disk",
                                 "Install", "fonts", "drivers", "Norton", "paint", "Sound"};
  std::mt19937 rng(42);
  std::vector<catalog::CatalogRecord> out(static_cast<size_t>(n));
  for (catalog::CatalogRecord& r : out) {
    char name[16];
    std::snprintf(name, sizeof name, "D%07u.RIF", static_cast<unsigned>(rng() % 10000000));
    r.filename = name;
    r.location = "/srv/images/set" + std::to_string(rng() % 60) + "/";
    for (int d = 0; d < 5; ++d) {
      std::string line;
      for (int w = 0; w < 4; ++w) line += std::string(kWords[rng() % 12]) + " ";
      r.descriptions[static_cast<size_t>(d)] = line + std::to_string(rng() % 1000);
    }
  }
  return out;
}

[[noreturn]] void Die(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::exit(1);
}

void Check(isam::IsamStatus s, const char* what) {
  if (!s.ok()) Die(what, isam::ErrorMessage(s.code()));
}

// --- SQLite -------------------------------------------------------------------------------------

class Sqlite {
 public:
  Sqlite(const std::string& path, int64_t cache_bytes) {
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Die("sqlite open", path);
    Exec("PRAGMA cache_size=-" + std::to_string(cache_bytes / 1024));
    Exec("CREATE TABLE catalog(id INTEGER PRIMARY KEY, filename TEXT, location TEXT, d1 TEXT, "
         "d2 TEXT, d3 TEXT, d4 TEXT, d5 TEXT, k3 BLOB)");
    Exec("CREATE INDEX ix3 ON catalog(k3)");
    const char* columns = "SELECT id, k3, filename, d1, d2, d3, d4, d5 FROM catalog ";
    Prepare("INSERT INTO catalog VALUES(?,?,?,?,?,?,?,?,?)", &insert_);
    Prepare(std::string(columns) + "ORDER BY k3, id LIMIT ?", &first_);
    Prepare(std::string(columns) + "WHERE (k3, id) > (?1, ?2) ORDER BY k3, id LIMIT ?3", &after_);
    Prepare(std::string(columns) + "ORDER BY k3, id", &walk_);
    Prepare(std::string(columns) + "ORDER BY k3 DESC, id DESC LIMIT ?", &last_);
  }
  ~Sqlite() {
    for (sqlite3_stmt* st : {insert_, first_, after_, last_, walk_}) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      Die("sqlite", sqlite3_errmsg(db_));
    }
  }

  void Insert(int64_t id, const catalog::CatalogRecord& r) {
    const std::string key = catalog::BuildKey(catalog::EncodeRecord(r), kIndex);
    sqlite3_bind_int64(insert_, 1, id);
    int col = 2;
    for (const std::string* text : {&r.filename, &r.location, &r.descriptions[0], &r.descriptions[1],
                                    &r.descriptions[2], &r.descriptions[3], &r.descriptions[4]}) {
      sqlite3_bind_text(insert_, col++, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    }
    sqlite3_bind_blob(insert_, col, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(insert_) != SQLITE_DONE) Die("sqlite insert", sqlite3_errmsg(db_));
    sqlite3_reset(insert_);
  }

  // One page of rows: their lines, and the key and id of the last row. False when it is empty.
  struct Page {
    std::vector<std::string> lines;
    std::string last_key;
    int64_t last_id = 0;
  };
  bool FirstPage(int rows, Page* page) {
    sqlite3_bind_int(first_, 1, rows);
    return Run(first_, page);
  }
  bool PageAfter(const Page& before, int rows, Page* page) {
    sqlite3_bind_blob(after_, 1, before.last_key.data(), static_cast<int>(before.last_key.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(after_, 2, before.last_id);
    sqlite3_bind_int(after_, 3, rows);
    return Run(after_, page);
  }
  bool LastPage(int rows, Page* page) {
    sqlite3_bind_int(last_, 1, rows);
    return Run(last_, page);
  }
  // Every row in the index's order, through one query; the number of lines made.
  int64_t Walk() {
    Page all;
    Run(walk_, &all);
    return static_cast<int64_t>(all.lines.size());
  }

 private:
  bool Run(sqlite3_stmt* st, Page* page) {
    page->lines.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
      catalog::CatalogRecord r;
      auto text = [st](int col) {
        const unsigned char* t = sqlite3_column_text(st, col);
        return std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, col));
      };
      r.filename = text(2);
      for (int d = 0; d < 5; ++d) r.descriptions[static_cast<size_t>(d)] = text(3 + d);
      page->lines.push_back(catalog::BrowseLine(r));
      page->last_id = sqlite3_column_int64(st, 0);
      page->last_key.assign(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                            static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    }
    sqlite3_reset(st);
    return !page->lines.empty();
  }
  void Prepare(const std::string& sql, sqlite3_stmt** st) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, st, nullptr) != SQLITE_OK) {
      Die("sqlite prepare", sqlite3_errmsg(db_));
    }
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* first_ = nullptr;
  sqlite3_stmt* after_ = nullptr;
  sqlite3_stmt* last_ = nullptr;
  sqlite3_stmt* walk_ = nullptr;
};

// --- the browse list ----------------------------------------------------------------------------

struct ListRun {
  double open = 0;   // until the list first waits for a key
  double total = 0;  // until it returned
  std::string chosen;
};

// Runs the browse list from the first record; at its first wait for a key it is given keys.
ListRun RunList(ui::HeadlessTerminal& term, catalog::CatalogStore& store,
                const std::vector<ui::Key>& keys) {
  if (!store.GoToFirst()) Die("store", "no first record");
  ListRun run;
  Clock::time_point start = Clock::now();
  term.OnIdle([&] {
    run.open = Seconds(start);
    for (ui::Key k : keys) term.PushKey(k);
  });
  catalog::BrowseRequest request;
  request.index = kIndex;
  run.chosen = catalog::RunBrowseList(store, request);
  run.total = Seconds(start);
  return run;
}

void Row(const char* what, double ours, double theirs) {
  std::printf("%8s  %-34s %10.3f ms %10.3f ms %8.2fx\n", "", what, ours * 1e3, theirs * 1e3,
              theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_browse DIR [RECORDS [CACHE_MB]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int64_t cache_bytes = (argc > 3 ? int64_t{std::atoi(argv[3])} : 64) << 20;
  platform::Env* env = platform::Env::Default();

  // The same records in both, untimed.
  std::vector<catalog::CatalogRecord> records = MakeRecords(n);
  std::unique_ptr<isam::Store> isam_store;
  Check(isam::Store::Init(env, 0, cache_bytes, &isam_store), "init");
  Check(catalog::CatalogFile::Create(isam_store.get(), dir), "create");
  std::unique_ptr<catalog::CatalogFile> file;
  catalog::CatalogOptions filling;
  filling.save_mode = false;
  Check(catalog::CatalogFile::Open(isam_store.get(), dir, filling, &file), "open");
  for (const catalog::CatalogRecord& r : records) {
    int32_t ref = 0;
    Check(file->Add(r, &ref), "add");
  }
  // Browsed as the program opens it: in save mode, its default.
  Check(file->Close(), "close");
  Check(catalog::CatalogFile::Open(isam_store.get(), dir, {}, &file), "open");
  Sqlite lite(dir + "/browse.sqlite", cache_bytes);
  lite.Exec("BEGIN");
  for (size_t i = 0; i < records.size(); ++i) lite.Insert(static_cast<int64_t>(i) + 1, records[i]);
  lite.Exec("COMMIT");

  ui::HeadlessTerminal term;
  ui::InitToolkit(&term, env);
  catalog::CatalogStore store(std::move(file));
  const catalog::BrowseWindowPlace place = catalog::RememberedBrowsePlace();
  const int rows = place.bottom - place.top - 1;  // the header and the footer take two rows
  const int pages = (n + rows - 1) / rows;

  // Opening alone, then paging to the end and choosing the last entry.
  ListRun open = RunList(term, store, {ui::kKeyEscape});
  std::vector<ui::Key> paging(static_cast<size_t>(pages), ui::kKeyPgDn);
  paging.push_back(ui::kKeyEnter);
  ListRun paged = RunList(term, store, paging);
  ListRun last = RunList(term, store, {ui::kKeyCtrlPgDn, ui::kKeyEnter});
  // The list's source alone, without the window: every entry and its line, in order.
  Clock::time_point t = Clock::now();
  catalog::IndexBrowseSource source(store.file(), kIndex, "", "");
  int64_t source_lines = 0;
  ui::BrowsePosition at;
  for (bool more = source.First(&at); more; more = source.Next(at, &at)) {
    source_lines += !source.Line(at).empty();
  }
  const double source_walk = Seconds(t);

  t = Clock::now();
  Sqlite::Page page;
  lite.FirstPage(rows, &page);
  const double lite_open = Seconds(t);
  t = Clock::now();
  lite.FirstPage(rows, &page);
  int lite_pages = 1;
  int64_t lite_lines = static_cast<int64_t>(page.lines.size());
  for (Sqlite::Page next; lite.PageAfter(page, rows, &next); page = next) {
    ++lite_pages;
    lite_lines += static_cast<int64_t>(next.lines.size());
  }
  const double lite_paged = Seconds(t);
  t = Clock::now();
  Sqlite::Page last_page;
  lite.LastPage(rows, &last_page);
  const double lite_last = Seconds(t);
  t = Clock::now();
  const int64_t walked = lite.Walk();
  const double lite_walk = Seconds(t);

  // Both must have ended on the same record: the last in the index's order.
  const catalog::CatalogRecord& final_record = records[static_cast<size_t>(page.last_id - 1)];
  const std::string want = final_record.location + final_record.filename;
  if (paged.chosen != want || last.chosen != want || lite_lines != n || walked != n ||
      source_lines != n) {
    std::fprintf(stderr, "ended on %s / %s, SQLite on %s after %lld lines\n", paged.chosen.c_str(),
                 last.chosen.c_str(), want.c_str(), static_cast<long long>(lite_lines));
    return 1;
  }

  std::printf("%8s  %-34s %13s %13s %9s\n", "records", "browse list, Description #1", "tarvolin",
              "sqlite", "sqlite/tv");
  std::printf("%8d  %d pages of %d lines\n", n, lite_pages, rows);
  Row("open (first page)", open.open, lite_open);
  Row("open and page to the end", paged.total, lite_paged);
  Row("  per page", paged.total / pages, lite_paged / lite_pages);
  Row("  sqlite in one query, no paging", paged.total, lite_walk);
  Row("  the list's source alone, no window", source_walk, lite_walk);
  Row("open and go to the last entry", last.total, lite_last);
  Check(store.file().Close(), "close");
  return 0;
}
