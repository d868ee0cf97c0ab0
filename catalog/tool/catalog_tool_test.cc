// tarvolin-catalog end to end over a scratch directory.
#include "catalog/tool/catalog_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalog/catalog_file.h"
#include "catalog/isam/test_util.h"
#include "platform/fault_env.h"

namespace catalog_tool {
namespace {

// Holds the exit status and everything the tool wrote to out and err for one run, so tests can
// compare whole outputs.
struct Result {
  int status;
  std::string out;
  std::string err;
};

class CatalogToolTest : public ::testing::Test {
 protected:
  // Puts "--dir" and the scratch directory before the caller's arguments, so every run in a test
  // opens the same catalog. input becomes standard input for a "-" argument. Example:
  // Run({"export"}) runs the tool as "--dir <scratch> export".
  Result Run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"--dir", dir_.path()});
    std::istringstream in(input);
    std::ostringstream out, err;
    int status = RunCatalogTool(&env_, args, in, out, err);
    return {status, out.str(), err.str()};
  }

  // gtest builds a new fixture for each test, so each test gets its own dir_ and env_.
  isam::test_support::TempDir dir_;
  platform::FaultEnv env_{platform::Env::Default()};
};

// The first line fills all 15 fields: descriptions 2 to 9 are empty, description 10 is "last",
// disk type is 3, it is not compressed, and the day is 155939. The second line gives only three
// fields, so export shows the rest as empty text and zeros.
const char kTwoLines[] =
    "B.RIF\tC:\\IMG\\\tCaf\xc3\xa9 disk\t\t\t\t\t\t\t\t\tlast\t3\t0\t155939\n"
    "a.zip\tD:\\\tAlpha\n";

// Each CLI command is run in turn against one catalog. Every step checks the exit status and the
// exact text on out or err.
TEST_F(CatalogToolTest, CreateImportExportDeleteUpdateVerify) {
  EXPECT_EQ(Run({"create"}).status, 0);
  Result r = Run({"create"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarvolin-catalog: a catalog already exists in " + dir_.path() + "\n");

  ASSERT_EQ(Run({"import", "-"}, kTwoLines).status, 0);
  // Record 2 is listed before record 1. Compared upper-cased, as keys are, "a.zip" sorts before
  // "B.RIF".
  r = Run({"export"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "2\ta.zip\tD:\\\tAlpha\t\t\t\t\t\t\t\t\t\t0\t0\t0\n"
            "1\tB.RIF\tC:\\IMG\\\tCaf\xc3\xa9 disk\t\t\t\t\t\t\t\t\tlast\t3\t0\t155939\n");
  // The prefix is upper-cased as keys are: "cafe" finds "Café" (é upper-cases to E).
  r = Run({"export", "--index", "3", "--prefix", "cafe"});
  // Only the record number is checked. Record 1 is the one whose Description #1 starts with
  // "Café".
  EXPECT_EQ(r.out.substr(0, 2), "1\t");
  EXPECT_EQ(Run({"export", "--index", "3", "--prefix", "zz"}).out, "");

  std::string file = dir_.File("one.txt");
  std::ofstream(file) << "NEW.RIF\tE:\\\tChanged\n";
  // update keeps the record number. Export under index 1 then finds the new name as record 2.
  EXPECT_EQ(Run({"update", "2", file}).status, 0);
  EXPECT_EQ(Run({"export", "--index", "1", "--prefix", "new"}).out,
            "2\tNEW.RIF\tE:\\\tChanged\t\t\t\t\t\t\t\t\t\t0\t0\t0\n");
  EXPECT_EQ(Run({"delete", "1"}).status, 0);
  // Deleting a freed slot and deleting past the end of the file give two different errors.
  r = Run({"delete", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarvolin-catalog: record 1 is not in use\n");
  EXPECT_EQ(Run({"delete", "9"}).err, "tarvolin-catalog: no record 9\n");
  r = Run({"verify"});
  EXPECT_EQ(r.status, 0);
  // After the delete, one record is left and record 1's slot counts as free. The rebuild below
  // leaves no free slots.
  EXPECT_EQ(r.out, "sound: 1 records, 1 free slots, 7 indexes\n");
  EXPECT_EQ(Run({"rebuild"}).status, 0);
  EXPECT_EQ(Run({"verify"}).out, "sound: 1 records, 0 free slots, 7 indexes\n");
}

TEST_F(CatalogToolTest, BadInputIsRefusedWhole) {
  ASSERT_EQ(Run({"create"}).status, 0);
  struct Case {
    std::string line;
    std::string err;
  } cases[] = {
      {"OK.RIF\nTOOLONGNAME.RIF\n", "line 2: filename longer than 12 characters"},
      {"A\t\t\t\t\t\t\t\t\t\t\t\t4\n", "line 1: disk type must be 0 to 3"},
      {"A\t\t\t\t\t\t\t\t\t\t\t\t1\t2\n", "line 1: compressed must be 0 or 1"},
      {"A\t\t\t\t\t\t\t\t\t\t\t\t1\t1\tsoon\n", "line 1: date added must be a day number"},
      {"A\t\t\t\t\t\t\t\t\t\t\t\t1\t1\t1\textra\n", "line 1: more than 15 fields"},
      {"\xe2\x82\xac.RIF\n", "line 1: field 1 has a character without a code page 437 form"},
      {"A\t" + std::string(129, 'L') + "\n", "line 1: location longer than 128 characters"},
  };
  for (const Case& c : cases) {
    Result r = Run({"import", "-"}, c.line);
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(r.err, "tarvolin-catalog: " + c.err + "\n") << c.line;
  }
  EXPECT_EQ(Run({"export"}).out, "");  // nothing was added
  EXPECT_EQ(Run({"bogus"}).status, 1);
  // Index numbers run from 1 to 7, matching the "7 indexes" that verify reports.
  EXPECT_EQ(Run({"export", "--index", "8"}).err, "tarvolin-catalog: index must be 1 to 7\n");
}

TEST_F(CatalogToolTest, StoreErrorsCarryTheirCodeAndText) {
  // Before create there is no catalog. The store's error code and text are passed through as
  // "error N: text".
  Result r = Run({"verify"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarvolin-catalog: error 9903: File not found\n");
  ASSERT_EQ(Run({"create"}).status, 0);
  ASSERT_EQ(Run({"import", "-"}, kTwoLines).status, 0);
  // Without the index file, opening fails with a defect that reindexing corrects. The rebuild that
  // follows makes export work again.
  std::filesystem::remove(dir_.File("TARVOLIN.IX"));
  r = Run({"export"});
  EXPECT_EQ(r.err, "tarvolin-catalog: error 10010: File defect, that can be corrected by reindexing\n");
  ASSERT_EQ(Run({"--speed", "rebuild"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.DIA")));  // not kept outside save mode
  EXPECT_EQ(Run({"export"}).out.substr(0, 8), "2	a.zip	");
}

TEST_F(CatalogToolTest, VerifyReportsADamagedIndex) {
  ASSERT_EQ(Run({"create"}).status, 0);
  ASSERT_EQ(Run({"import", "-"}, kTwoLines).status, 0);
  // Change the key of the first item of index 1's root page (row 1, offset 0).
  std::fstream ix(dir_.File("TARVOLIN.IX"), std::ios::in | std::ios::out | std::ios::binary);
  // Writes one byte into the key at the place the comment above names. verify must then exit 1 and
  // start its output with "unsound: ".
  ix.seekp(15852 + 6 + 9);
  ix.put('Z');
  ix.close();
  Result r = Run({"verify"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("unsound: ", 0), 0u) << r.out;
}

// Reads a whole host file as bytes, so a test can show that a refused command left a file
// unchanged.
std::vector<uint8_t> HostBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST_F(CatalogToolTest, NetworkModeFromTheOptionOrTheIniFile) {
  ASSERT_EQ(Run({"create"}).status, 0);
  // An unknown network name is refused before the catalog is opened.
  Result r = Run({"--network", "appletalk", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarvolin-catalog: --network takes none, novell or msnet\n");
  // The dialog file tells the mode the catalog was last opened in: a network area of 51 station
  // slots (105 bytes) in a network mode, one byte otherwise.
  struct Case {
    std::vector<std::string> options;
    const char* ini;  // TARVOLIN.INI beside the catalog, or null
    uintmax_t dia_size;
  } cases[] = {
      {{}, nullptr, 1},
      {{"--network", "msnet"}, nullptr, 105},
      {{"--network", "novell"}, nullptr, 105},
      {{}, "[OPTIONS]\r\nNetworkType=NOVELL\r\n", 105},
      {{}, "[OPTIONS]\r\nNetworkType=MSNET\r\n", 105},
      {{"--network", "none"}, "NetworkType=MSNET\r\n", 1},
      {{}, "NetworkType=NONE\r\n", 1},
  };
  // Each case imports one record. The size of TARVOLIN.DIA then shows which mode was used. The
  // option wins over the INI ("none" with an MSNET INI gives 1 byte). NetworkType is honoured with
  // or without an [OPTIONS] line.
  for (const Case& c : cases) {
    // Removes the previous case's INI so a leftover file cannot choose the mode.
    std::filesystem::remove(dir_.File("TARVOLIN.INI"));
    if (c.ini != nullptr) std::ofstream(dir_.File("TARVOLIN.INI"), std::ios::binary) << c.ini;
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"import", "-"});
    ASSERT_EQ(Run(args, "N.RIF\n").status, 0) << c.dia_size;
    EXPECT_EQ(std::filesystem::file_size(dir_.File("TARVOLIN.DIA")), c.dia_size)
        << (c.ini ? c.ini : "no INI");
  }
  // Each of the seven cases added one record.
  EXPECT_EQ(Run({"verify"}).out, "sound: 7 records, 0 free slots, 7 indexes\n");
}

TEST_F(CatalogToolTest, SharesWithStationsAndRebuildsOnlyAlone) {
  ASSERT_EQ(Run({"create"}).status, 0);
  ASSERT_EQ(Run({"import", "-"}, kTwoLines).status, 0);
  // Opens the catalog through the library in network mode, standing for another program that keeps
  // it open.
  std::unique_ptr<isam::Store> store;
  ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 2, 1 << 20, &store).ok());
  catalog::CatalogOptions network;
  network.network = true;
  std::unique_ptr<catalog::CatalogFile> station;
  ASSERT_TRUE(catalog::CatalogFile::Open(store.get(), dir_.path(), network, &station).ok());
  // Bytes taken before the shared import. The comparison at the end shows that import really wrote
  // the file.
  const std::vector<uint8_t> dat = HostBytes(dir_.File("TARVOLIN.DAT"));
  // A program has the catalog open in network mode: a network-mode tool works beside it, a
  // NONET one and a rebuild are refused with status 2 and change nothing.
  EXPECT_EQ(Run({"--network", "msnet", "import", "-"}, "SHARED.RIF\n").status, 0);
  // The station sees the record the network-mode tool just added.
  EXPECT_EQ(station->Count(), 3);
  Result r = Run({"--network", "none", "export"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tarvolin-catalog: error 10140: Access not possible, undefined error\n");
  const std::vector<uint8_t> shared = HostBytes(dir_.File("TARVOLIN.DAT"));
  // Rebuild needs the catalog to itself, so it is refused in both modes. The data file keeps the
  // bytes it had after the shared import.
  for (const char* mode : {"none", "msnet"}) {
    r = Run({"--network", mode, "rebuild"});
    EXPECT_EQ(r.status, 2) << mode;
    EXPECT_EQ(r.err,
              "tarvolin-catalog: error 10140: the catalog is in use by another program or another "
              "rebuild; nothing was changed\n");
    EXPECT_EQ(HostBytes(dir_.File("TARVOLIN.DAT")), shared);
  }
  EXPECT_NE(shared, dat);
  // Once the station closes, the tool is alone and rebuild succeeds.
  ASSERT_TRUE(station->Close().ok());
  EXPECT_EQ(Run({"rebuild"}).status, 0);
  EXPECT_EQ(Run({"verify"}).out, "sound: 3 records, 0 free slots, 7 indexes\n");
}

TEST_F(CatalogToolTest, RebuildRefusesSwappedFilesAndChangesNeither) {
  ASSERT_EQ(Run({"create"}).status, 0);
  ASSERT_EQ(Run({"import", "-"}, kTwoLines).status, 0);
  // Exchanges the data and index files by name.
  std::filesystem::rename(dir_.File("TARVOLIN.DAT"), dir_.File("SWAP"));
  std::filesystem::rename(dir_.File("TARVOLIN.IX"), dir_.File("TARVOLIN.DAT"));
  std::filesystem::rename(dir_.File("SWAP"), dir_.File("TARVOLIN.IX"));
  const std::vector<uint8_t> dat = HostBytes(dir_.File("TARVOLIN.DAT"));
  const std::vector<uint8_t> ix = HostBytes(dir_.File("TARVOLIN.IX"));
  Result r = Run({"rebuild"});
  // The swapped files give status 1, not 2. Neither file is changed and no TARVOLIN.SAV is left
  // behind.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tarvolin-catalog: error 10215: TARVOLIN.DAT is not a data file of this catalog; no "
            "file was changed\n");
  EXPECT_EQ(HostBytes(dir_.File("TARVOLIN.DAT")), dat);
  EXPECT_EQ(HostBytes(dir_.File("TARVOLIN.IX")), ix);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("TARVOLIN.SAV")));
}

// Three images made by mtools (one in an Info-ZIP archive, one damaged, one missing): scan
// reports each, find names the right image, duplicates the file on two of them, and a deleted
// catalog record takes its files with it.
TEST_F(CatalogToolTest, ScanFindDuplicates) {
  // The test is skipped when the image tools are not installed.
  if (std::system("command -v mformat mcopy zip >/dev/null") != 0) GTEST_SKIP() << "no mtools/zip";
  const std::string d = dir_.path();
  // Makes three 1440K FAT12 images. D1 has PRIME.EXE at the root, D2 has it under GAMES, and D3
  // has NOTE.TXT and is zipped into D3.ZIP. CUT.RIF is the first 17000 bytes of D1. TZ=UTC and
  // touch fix the DOS date and time that find prints.
  const std::string sh =
      "cd " + d + " && export MTOOLS_SKIP_CHECK=1 TZ=UTC"
      " && for n in 1 2 3; do mformat -C -f 1440 -i D$n.RIF ::; done"
      " && printf prime > PRIME.EXE && printf note > NOTE.TXT"
      " && touch -d '1991-05-17 14:32:10' PRIME.EXE NOTE.TXT"
      " && mcopy -m -i D1.RIF PRIME.EXE ::PRIME.EXE && mmd -i D2.RIF ::GAMES"
      " && mcopy -m -i D2.RIF PRIME.EXE ::GAMES/PRIME.EXE && mcopy -m -i D3.RIF NOTE.TXT ::NOTE.TXT"
      " && zip -q D3.ZIP D3.RIF && rm D3.RIF PRIME.EXE NOTE.TXT"
      " && head -c 17000 D1.RIF > CUT.RIF";
  ASSERT_EQ(std::system(sh.c_str()), 0);
  ASSERT_EQ(Run({"create"}).status, 0);
  // The location ends in "/" so that location plus filename is the image's path.
  const std::string loc = d + "/";
  ASSERT_EQ(Run({"import", "-"}, "D1.RIF\t" + loc + "\tFirst\nD2.RIF\t" + loc + "\tSecond\nD3.ZIP\t" +
                                     loc + "\tThird\nGONE.RIF\t" + loc + "\tGone\nCUT.RIF\t" + loc +
                                     "\tCut\n")
                .status,
            0);
  // find needs a contents index, which only scan creates.
  EXPECT_EQ(Run({"find", "PRIME.EXE"}).err,
            "tarvolin-catalog: no contents index in " + d + "; run tarvolin-catalog scan\n");
  Result r = Run({"scan"});
  EXPECT_EQ(r.status, 0) << r.err;
  // GONE.RIF is missing and the other four are indexed, CUT.RIF among them. Each holds one file,
  // giving 4 files.
  EXPECT_EQ(r.out, "damaged entries\t" + loc + "CUT.RIF\t1\n"
                   "missing\t" + loc + "GONE.RIF\n"
                   "scanned 5 images: 4 indexed with 4 files, 1 missing, 1 damaged\n");
  // Progress goes to standard error, ending with the fifth of five images.
  EXPECT_NE(r.err.find("scanning 5 of 5"), std::string::npos) << r.err;

  // The cut image's copy is listed too: its entry is there, only its data is gone.
  r = Run({"find", "prime.exe"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, loc + "CUT.RIF\tCut\t\\PRIME.EXE\t5\t1991-05-17 14:32\n" +
                   loc + "D1.RIF\tFirst\t\\PRIME.EXE\t5\t1991-05-17 14:32\n" +
                   loc + "D2.RIF\tSecond\t\\GAMES\\PRIME.EXE\t5\t1991-05-17 14:32\n");
  // The file inside the zipped image is found like any other.
  EXPECT_EQ(Run({"find", "*.txt"}).out, loc + "D3.ZIP\tThird\t\\NOTE.TXT\t4\t1991-05-17 14:32\n");
  r = Run({"find", "NONE.*"});
  // No match gives status 3 and no output.
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");

  r = Run({"duplicates"});
  EXPECT_EQ(r.status, 0);
  // D1 and D2 differ, so only the file group appears. It holds the two copies of PRIME.EXE on D1
  // and D2; the CUT.RIF copy is not in it.
  EXPECT_EQ(r.out, "file\t544B0F57\t5\t" + loc + "D1.RIF\t\\PRIME.EXE\n"
                   "file\t544B0F57\t5\t" + loc + "D2.RIF\t\\GAMES\\PRIME.EXE\n");
  // Deleting a catalog record deletes what the index knew of its image.
  ASSERT_EQ(Run({"delete", "1"}).status, 0);
  EXPECT_EQ(Run({"duplicates"}).out, "");
  EXPECT_EQ(Run({"find", "PRIME.EXE"}).out.find("D1.RIF"), std::string::npos);
}

// TARVOLIN is used when it names an existing directory. A path that does not exist, or an empty
// value, falls back to the current directory.
TEST(DefaultDirectoryTest, TarvolinVariableWhenItNamesADirectory) {
  isam::test_support::TempDir dir;
  platform::FaultEnv env(platform::Env::Default());
  const std::string cwd = env.GetCurrentDirectory();
  env.SetEnvironment("TARVOLIN", dir.path());
  EXPECT_EQ(DefaultDirectory(&env), dir.path());
  env.SetEnvironment("TARVOLIN", dir.File("missing"));
  EXPECT_EQ(DefaultDirectory(&env), cwd);
  env.SetEnvironment("TARVOLIN", "");
  EXPECT_EQ(DefaultDirectory(&env), cwd);
}

}  // namespace
}  // namespace catalog_tool
