// The contents index beside a catalog: DOS patterns, finding files by name and extension, stale
// entries after the catalog changed, duplicates, deleting a catalog record, and reading images
// (raw and inside archives, made by mtools and Info-ZIP) into it.
#include "catalog/contents_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalog/isam/test_util.h"
#include "compressor/deflate_codec.h"

namespace catalog {
namespace {

// Each part is matched on its own. "PRIME" has no dot, so it takes any extension and matches
// PRIME.EXE, but not PRIMES.EXE, whose name part is longer. "A?.TXT" matches A.TXT because "?" may
// match nothing at the end of a part.
TEST(DosPatternTest, MatchesAsDirDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"PRIME.EXE", "prime.exe", true},  {"PRIME.EXE", "PRIME.EX", false},
      {"*.EXE", "PRIME.EXE", true},      {"*.EXE", "PRIME.EXX", false},
      {"*.*", "README", true},           {"*", "PRIME.EXE", true},
      {"PRIME", "PRIME.EXE", true},      {"PRIME", "PRIMES.EXE", false},
      {"PR?ME.*", "PRIME.COM", true},    {"PR?ME.*", "PRME.COM", false},
      {"A?.TXT", "A.TXT", true},         {"A?.TXT", "ABC.TXT", false},
      {"*.", "README", true},            {"*.", "README.TXT", false},
      {"P*E.E*", "PRIME.EXE", true},     {"P*E.E*", "PRIMA.EXE", false},
      {"*.C?", "MAIN.C", true},          {"?????.???", "PRIME.EXE", true},
  };
  // The pattern and name are streamed with a failure so the failing case can be found in the
  // table.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(ContentsRecordTest, RoundTripAndKeys) {
  ContentsEntry e;
  e.kind = 'F';
  e.catalog_ref = 0x102;
  e.stamp_date = 155939;
  e.stamp_filename = "DISK1.ZIP";
  e.size = 1234;
  e.crc32 = 0xCAFEBABE;
  e.date = 0x16B1;
  e.time = 0x7405;
  e.attributes = 0x21;
  e.path = "\\GAMES\\prime.exe";
  const isam::Record r = EncodeContents(e);
  // The encoded record always has the fixed 172-byte length, whatever the lengths of the strings
  // in it.
  ASSERT_EQ(r.size(), static_cast<size_t>(kContentsRecordLength));
  EXPECT_EQ(r[4], 'F');
  // catalog_ref 0x102 is stored low byte first at offset 5: byte 5 holds 0x02 and byte 6 holds
  // 0x01.
  EXPECT_EQ(r[5], 0x02);
  EXPECT_EQ(r[6], 0x01);
  // Offset 44 is the length byte of the counted path string, not its first character.
  EXPECT_EQ(r[44], e.path.size());
  EXPECT_EQ(DecodeContents(r), e);
  EXPECT_EQ(ContentsKey(r, kContentsByName), "PRIME.EXE");
  // The content key is kind 'F', then CRC CAFEBABE, then size 1234 = 0x4D2 written as 000004D2.
  EXPECT_EQ(ContentsKey(r, kContentsByContent), "FCAFEBABE000004D2");
  EXPECT_EQ(ContentsKey(r, kContentsByImage), "00000102");
  // The path's "prime.exe" is upper-cased, and its extension EXE is put before the full name.
  EXPECT_EQ(ContentsKey(r, kContentsByExtension), "EXEPRIME.EXE");
  e.path = "\\READ.ME\\NOTES";
  // The dot in the directory READ.ME is ignored, because only the last component counts. NOTES has
  // no extension, so three blanks pad it.
  EXPECT_EQ(ContentsKey(EncodeContents(e), kContentsByExtension), "   NOTES");
  e.kind = 'I';
  e.path = "LABEL";
  // An image record gets empty name and extension keys, so it never turns up in file searches by
  // name.
  EXPECT_EQ(ContentsKey(EncodeContents(e), kContentsByName), "");
  EXPECT_EQ(ContentsKey(EncodeContents(e), kContentsByExtension), "");
}

// Builds a file entry with a fixed DOS date. The time, attributes and damage keep their defaults.
disk::FatFileEntry File(const std::string& path, uint32_t size, uint32_t crc) {
  disk::FatFileEntry f;
  f.path = path;
  f.size = size;
  f.crc32 = crc;
  f.date = 0x16B1;
  return f;
}

// Builds a successfully read image of 1474560 bytes, the size of the 1440 KB diskettes made later
// with mformat -f 1440.
ImageContents Image(uint32_t crc, std::vector<disk::FatFileEntry> files) {
  ImageContents c;
  c.state = ImageState::kRead;
  c.image_size = 1474560;
  c.image_crc32 = crc;
  c.volume.files = std::move(files);
  return c;
}

class ContentsIndexTest : public ::testing::Test {
 protected:
  // The catalog is created in a fresh temporary directory. Contents(true, ...) opens its contents
  // index and creates the index when it is absent.
  void SetUp() override {
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store_).ok());
    ASSERT_TRUE(CatalogFile::OpenOrCreate(store_.get(), dir_.path(), {}, &cat_).ok());
    isam::IsamStatus s;
    contents_ = cat_->Contents(true, &s);
    ASSERT_NE(contents_, nullptr) << s.code();
  }
  // Adds a catalog record, then stores the entries built from c directly, so no image file is
  // read. Every record gets the same date_added, so only the filename tells their stamps apart.
  int32_t AddImage(const std::string& filename, const std::string& d1, const ImageContents& c) {
    CatalogRecord r;
    r.filename = filename;
    r.location = "/IMG/";
    r.descriptions[0] = d1;
    r.date_added = 155939;
    int32_t ref = 0;
    EXPECT_TRUE(cat_->Add(r, &ref).ok());
    // The catalog record must be added first, because the entries carry its number.
    EXPECT_TRUE(contents_->ReplaceImage(ref, ContentsEntries(ref, r, c)).ok());
    return ref;
  }
  // "FILENAME:path" of every match, in the order found.
  std::vector<std::string> Find(const std::string& pattern) {
    std::vector<ImageFileMatch> matches;
    EXPECT_TRUE(FindInImages(*cat_, *contents_, pattern, &matches).ok());
    std::vector<std::string> out;
    for (const ImageFileMatch& m : matches) out.push_back(m.image.filename + ":" + m.file.path);
    return out;
  }
  void ExpectSound() {
    isam::VerifyReport report;
    ASSERT_TRUE(contents_->fileblock().Verify(&report).ok());
    // problems[0] is only printed when the report is not sound.
    EXPECT_TRUE(report.sound) << report.problems[0];
  }

  // dir_ is declared first so it is destroyed last, after the store and catalog that use files
  // inside it.
  isam::test_support::TempDir dir_;
  std::unique_ptr<isam::Store> store_;
  std::unique_ptr<CatalogFile> cat_;
  // A raw pointer that the fixture never deletes.
  ContentsIndex* contents_ = nullptr;
};

TEST_F(ContentsIndexTest, FindsByNameAndExtensionOnlyInImagesTheCatalogStillNames) {
  AddImage("DISK1.RIF", "Games", Image(1, {File("\\PRIME.EXE", 10, 7), File("\\README", 5, 8)}));
  const int32_t two = AddImage("DISK2.ZIP", "Tools",
                               Image(2, {File("\\BIN\\PRIME.EXE", 11, 9), File("\\BIN\\X.COM", 3, 4),
                                         File("\\BIN\\SUB\\PRIME.DOC", 1, 1)}));
  // The lower-case pattern still matches, since matching ignores letter case. The two equal names
  // are listed DISK1 first.
  EXPECT_EQ(Find("prime.exe"),
            (std::vector<std::string>{"DISK1.RIF:\\PRIME.EXE", "DISK2.ZIP:\\BIN\\PRIME.EXE"}));
  EXPECT_EQ(Find("*.EXE"),
            (std::vector<std::string>{"DISK1.RIF:\\PRIME.EXE", "DISK2.ZIP:\\BIN\\PRIME.EXE"}));
  // A pattern without a dot takes any extension, so PRIME.DOC comes first in name order.
  EXPECT_EQ(Find("PRIME"), (std::vector<std::string>{"DISK2.ZIP:\\BIN\\SUB\\PRIME.DOC",
                                                     "DISK1.RIF:\\PRIME.EXE",
                                                     "DISK2.ZIP:\\BIN\\PRIME.EXE"}));
  // "*." matches only names without an extension.
  EXPECT_EQ(Find("*."), (std::vector<std::string>{"DISK1.RIF:\\README"}));
  EXPECT_EQ(Find("NOSUCH.*"), std::vector<std::string>{});
  // Indexing an image again replaces its entries.
  CatalogRecord r;
  isam::Record as_read;
  // as_read keeps the record as it was read, so it can be handed to Update below.
  ASSERT_TRUE(cat_->Read(two, &r, &as_read).ok());
  // All four records of image two (its image record and three files) are replaced by two: the
  // image record and Y.EXE.
  ASSERT_TRUE(contents_->ReplaceImage(two, ContentsEntries(two, r, Image(2, {File("\\Y.EXE", 1, 1)})))
                  .ok());
  EXPECT_EQ(Find("*.EXE"),
            (std::vector<std::string>{"DISK1.RIF:\\PRIME.EXE", "DISK2.ZIP:\\Y.EXE"}));
  // A catalog record that is not the one the entries were made for (a packed catalog gave the
  // number to another image) leaves them out.
  CatalogRecord other = r;
  other.filename = "OTHER.RIF";
  // The catalog record now names OTHER.RIF, so the DISK2.ZIP stamp no longer matches and Y.EXE is
  // left out, though it is still stored.
  ASSERT_TRUE(cat_->Update(two, as_read, other).ok());
  EXPECT_EQ(Find("*.EXE"), (std::vector<std::string>{"DISK1.RIF:\\PRIME.EXE"}));
  ExpectSound();
}

TEST_F(ContentsIndexTest, DeletingACatalogRecordDeletesItsEntries) {
  const int32_t one = AddImage("DISK1.RIF", "", Image(1, {File("\\A.TXT", 1, 1)}));
  AddImage("DISK2.RIF", "", Image(2, {File("\\A.TXT", 1, 1)}));
  // Each image gives two records: its image record and one file record.
  EXPECT_EQ(contents_->fileblock().UsedRecords(), 4);
  isam::Record as_read;
  ASSERT_TRUE(cat_->ReadImage(one, &as_read).ok());
  ASSERT_TRUE(cat_->Delete(one, as_read).ok());
  // Deleting the catalog record also removed its two contents records.
  EXPECT_EQ(contents_->fileblock().UsedRecords(), 2);
  EXPECT_EQ(Find("A.TXT"), (std::vector<std::string>{"DISK2.RIF:\\A.TXT"}));
  ExpectSound();
  // A catalog reopened later finds the contents index again for its deletes.
  ASSERT_TRUE(cat_->Close().ok());
  ASSERT_TRUE(CatalogFile::Open(store_.get(), dir_.path(), {}, &cat_).ok());
  // This relies on the second record added having number 2.
  ASSERT_TRUE(cat_->ReadImage(2, &as_read).ok());
  ASSERT_TRUE(cat_->Delete(2, as_read).ok());
  // Contents(false) does not create the index, so a non-null result shows the index was found on
  // reopen.
  ASSERT_NE(cat_->Contents(false), nullptr);
  EXPECT_EQ(cat_->Contents(false)->fileblock().UsedRecords(), 0);
}

TEST_F(ContentsIndexTest, DuplicatesAcrossImagesOnly) {
  // Image A and image C share CRC 0xAAAA and size, so they form the image group. TWICE appears
  // twice but only in A, so it is left out. The EMPTY files have size 0 and are left out.
  AddImage("A.RIF", "", Image(0xAAAA, {File("\\SAME.EXE", 100, 5), File("\\EMPTY", 0, 0),
                                       File("\\TWICE", 7, 3), File("\\COPY\\TWICE", 7, 3)}));
  AddImage("B.RIF", "", Image(0xBBBB, {File("\\OTHER.EXE", 100, 5), File("\\EMPTY", 0, 0)}));
  AddImage("C.RIF", "", Image(0xAAAA, {File("\\X", 1, 1)}));
  std::vector<std::vector<ImageFileMatch>> groups;
  ASSERT_TRUE(FindDuplicates(*cat_, *contents_, &groups).ok());
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].file.kind, 'I');
  EXPECT_EQ(groups[0][0].image.filename, "A.RIF");
  EXPECT_EQ(groups[0][1].image.filename, "C.RIF");
  ASSERT_EQ(groups[1].size(), 2u);
  EXPECT_EQ(groups[1][0].file.path, "\\SAME.EXE");
  // SAME.EXE and OTHER.EXE share CRC 5 and size 100 in different images, so they form the only
  // file group.
  EXPECT_EQ(groups[1][1].file.path, "\\OTHER.EXE");
}

// Images made by mtools, one raw and one inside an archive made by Info-ZIP: read in memory only.
TEST(ImageContentsTest, ReadsRawAndArchivedImagesWritingNothing) {
  // The test is skipped when mtools or zip is not installed.
  if (std::system("command -v mformat mcopy zip >/dev/null") != 0) GTEST_SKIP() << "no mtools/zip";
  isam::test_support::TempDir dir;
  const std::string d = dir.path();
  // The script makes a labelled 1440 KB image holding SUB\HELLO.TXT and zips it. It then makes a
  // copy of the zip with one byte overwritten at offset 200, and writes a file that is not a
  // diskette.
  const std::string sh = "cd " + d +
                         " && export MTOOLS_SKIP_CHECK=1 && mformat -C -f 1440 -v LBL -i DISK.RIF ::"
                         " && printf hello > HELLO.TXT && mmd -i DISK.RIF ::SUB"
                         " && mcopy -i DISK.RIF HELLO.TXT ::SUB/HELLO.TXT && rm HELLO.TXT"
                         " && zip -q DISK.ZIP DISK.RIF && cp DISK.ZIP BAD.ZIP"
                         " && printf 'x' | dd of=BAD.ZIP bs=1 seek=200 conv=notrunc 2>/dev/null"
                         " && printf 'not a diskette' > JUNK.RIF";
  ASSERT_EQ(std::system(sh.c_str()), 0);
  platform::Env* env = platform::Env::Default();
  // The zip is asked for as "disk.zip" although it was written as DISK.ZIP, and it is still
  // expected to be read.
  for (const char* name : {"DISK.RIF", "disk.zip"}) {
    const ImageContents c = ReadImageContents(env, d + "/" + name);
    ASSERT_EQ(c.state, ImageState::kRead) << name << ": " << c.problem;
    EXPECT_EQ(c.image_size, 1474560u);
    EXPECT_EQ(c.volume.label, "LBL");
    ASSERT_EQ(c.volume.files.size(), 1u);
    EXPECT_EQ(c.volume.files[0].path, "\\SUB\\HELLO.TXT");
    EXPECT_EQ(c.volume.files[0].crc32,
              compressor::Crc32(0, reinterpret_cast<const uint8_t*>("hello"), 5));
  }
  EXPECT_EQ(ReadImageContents(env, d + "/NONE.RIF").state, ImageState::kMissing);
  const ImageContents bad = ReadImageContents(env, d + "/BAD.ZIP");
  EXPECT_EQ(bad.state, ImageState::kUnreadable);
  EXPECT_NE(bad.problem.find("archive"), std::string::npos) << bad.problem;
  const ImageContents junk = ReadImageContents(env, d + "/JUNK.RIF");
  EXPECT_EQ(junk.state, ImageState::kRead);
  // The junk file is read, but no volume is found in it, which shows as a non-empty volume error.
  EXPECT_FALSE(junk.volume.error.empty());
  std::vector<std::string> names;
  // Listing the directory afterwards shows that reading added no files beside the four the script
  // left.
  for (const auto& e : std::filesystem::directory_iterator(d)) {
    names.push_back(e.path().filename().string());
  }
  // Sorting makes the comparison independent of the order the directory listing returns.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"BAD.ZIP", "DISK.RIF", "DISK.ZIP", "JUNK.RIF"}));
}

}  // namespace
}  // namespace catalog
