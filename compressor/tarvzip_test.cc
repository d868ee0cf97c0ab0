// tarvzip's command line and operations, with a Reporter that records what would be shown.
#include "compressor/tarvzip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compressor/stream_reporter.h"
#include "compressor/deflate_codec.h"
#include "compressor/test_support.h"
#include "compressor/zip_archive.h"
#include "platform/fault_env.h"

namespace compressor {
namespace {

platform::Env* Host() { return platform::Env::Default(); }

class RecordingReporter : public Reporter {
 public:
  // Answers false (stop) from the nth progress update on; 0 never stops.
  explicit RecordingReporter(int stop_at = 0) : stop_at_(stop_at) {}

  void ShowMessage(const std::string& title, const std::string& text) override {
    messages.push_back(title + "|" + text);
  }
  void OpenProgress(const std::string& title, int kind, const std::string& version_text,
                    const std::string& file_name, uint64_t file_size) override {
    opened.push_back(title + "|" + std::to_string(kind) + "|" + version_text + "|" + file_name +
                     "|" + std::to_string(file_size));
    open = true;
  }
  bool UpdateProgress(int kind, uint32_t current, uint32_t total) override {
    EXPECT_TRUE(open);
    kinds.push_back(kind);
    last = {current, total};
    return stop_at_ == 0 || static_cast<int>(kinds.size()) < stop_at_;
  }
  void CloseProgress() override {
    EXPECT_TRUE(open);
    open = false;
    ++closed;
  }

  std::vector<std::string> messages;
  std::vector<std::string> opened;
  std::vector<int> kinds;
  std::pair<uint32_t, uint32_t> last;
  bool open = false;
  int closed = 0;

 private:
  int stop_at_;
};

TEST(TarvzipTest, AnythingButAnOperationEndsWithStatus1AndShowsNothing) {
  ScratchDirectory scratch;
  const std::vector<std::vector<std::string>> kCases = {
      {},    {"/Z", "A.ZIP", "A.RIF"}, {"-X", "A.ZIP"}, {"-ZU", "A.ZIP", "A.RIF"},
      {"Z"}, {"-Z", "A.ZIP"},          {"-U"},
  };
  for (const auto& args : kCases) {
    RecordingReporter reporter;
    EXPECT_EQ(RunTarvzip(Host(), &reporter, args), 1);
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_TRUE(reporter.opened.empty());
  }
  EXPECT_TRUE(ListNames(scratch.path()).empty());
}

TEST(TarvzipTest, CompressesAndExtractsWithLowerCaseOptions) {
  ScratchDirectory scratch;
  std::filesystem::create_directory(scratch.path() / "images");
  const std::vector<uint8_t> image = TextData(70000);
  WriteBytes(scratch.File("images/DISK1.RIF"), image);

  RecordingReporter compress;
  ASSERT_EQ(RunTarvzip(Host(), &compress, {"-z", "images/DISK1.ZIP", "images/DISK1.RIF", "x"}), 0);
  EXPECT_TRUE(compress.messages.empty());
  EXPECT_EQ(compress.opened, std::vector<std::string>{
                                 " Compressing Image File |0|Version 1.14|images/DISK1.RIF|70000"});
  EXPECT_EQ(compress.closed, 1);
  EXPECT_EQ(compress.last, (std::pair<uint32_t, uint32_t>{70000, 70000}));
  EXPECT_EQ(compress.kinds.front(), kKindCompressing);

  // Extraction from another directory writes into the archive's directory and comes back.
  std::filesystem::remove(scratch.File("images/DISK1.RIF"));
  const uint64_t archive_size = std::filesystem::file_size(scratch.File("images/DISK1.ZIP"));
  RecordingReporter extract;
  ASSERT_EQ(RunTarvzip(Host(), &extract, {"-u", "images/DISK1.ZIP"}), 0);
  EXPECT_TRUE(extract.messages.empty());
  const std::string full_archive = (scratch.path() / "images" / "DISK1.ZIP").string();
  EXPECT_EQ(extract.opened,
            std::vector<std::string>{" Decompressing Image File |1|Version 1.14|" + full_archive +
                                     "|" + std::to_string(archive_size)});
  EXPECT_EQ(extract.kinds.front(), kKindDecompressing);
  EXPECT_EQ(ReadBytes(scratch.File("images/DISK1.RIF")), image);
  EXPECT_EQ(Host()->GetCurrentDirectory(), scratch.path().string());
  EXPECT_EQ(ListNames(scratch.path()), std::vector<std::string>{"images"});
}

TEST(TarvzipTest, ExistingArchiveIsReplacedAndExtractionOverwrites) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("OLD.RIF"), TextData(100));
  RecordingReporter first;
  ASSERT_EQ(RunTarvzip(Host(), &first, {"-Z", "A.ZIP", "OLD.RIF"}), 0);
  WriteBytes(scratch.File("NEW.RIF"), TextData(200));
  RecordingReporter second;
  ASSERT_EQ(RunTarvzip(Host(), &second, {"-Z", "A.ZIP", "NEW.RIF"}), 0);
  ZipArchive archive(Host());
  ASSERT_EQ(archive.OpenZipArchive("A.ZIP"), kZipOk);

  WriteBytes(scratch.File("NEW.RIF"), {1, 2, 3});
  std::filesystem::remove(scratch.File("OLD.RIF"));
  RecordingReporter extract;
  ASSERT_EQ(RunTarvzip(Host(), &extract, {"-U", "A.ZIP"}), 0);
  EXPECT_EQ(ReadBytes(scratch.File("NEW.RIF")), TextData(200));
  EXPECT_FALSE(std::filesystem::exists(scratch.File("OLD.RIF")));
}

// An existing file of the archive's name (an archive or not) is replaced only by the complete new
// archive: a kill, a full disk, or a power cut (losing what was not synced, or keeping a random
// part of it as disks do) at any step leaves it byte for byte, or the new archive whole.
TEST(TarvzipTest, CompressionOverAnExistingFileLeavesTheOldFileOrTheWholeNewArchive) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("OLD.RIF"), TextData(100));
  RecordingReporter first;
  ASSERT_EQ(RunTarvzip(Host(), &first, {"-Z", "A.ZIP", "OLD.RIF"}), 0);
  const std::vector<uint8_t> old_archive = ReadBytes(scratch.File("A.ZIP"));
  const std::vector<uint8_t> image = TextData(60000);
  WriteBytes(scratch.File("NEW.RIF"), image);
  ASSERT_TRUE(Host()->SyncDirectory(scratch.path().string()).ok());

  struct Cut {
    platform::FaultEnv::Fault fault;
    bool power;
    std::optional<uint32_t> keep;
  };
  std::vector<Cut> cuts = {{platform::FaultEnv::Fault::kCrash, false, std::nullopt},
                           {platform::FaultEnv::Fault::kDiskFull, false, std::nullopt},
                           {platform::FaultEnv::Fault::kCrash, true, std::nullopt}};
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    cuts.push_back({platform::FaultEnv::Fault::kCrash, true, seed});
  }
  int points = 0;
  for (const std::vector<uint8_t>& old_file : {old_archive, TextData(10)}) {
    for (const Cut& cut : cuts) {
      bool completed = false;
      for (uint64_t nth = 1; nth < 50 && !completed; ++nth) {
        SCOPED_TRACE("fault " + std::to_string(static_cast<int>(cut.fault)) + ", power " +
                     std::to_string(cut.power) + ", keep " +
                     std::to_string(cut.keep.value_or(0)) + ", at " + std::to_string(nth));
        WriteBytes(scratch.File("A.ZIP"), old_file);
        platform::FaultEnv env(Host());
        if (cut.power) env.TrackPowerCut();
        env.Arm(cut.fault, nth);
        RecordingReporter reporter;
        const int status = RunTarvzip(&env, &reporter, {"-Z", "A.ZIP", "NEW.RIF"});
        completed = !env.fired();
        if (!completed) ++points;
        EXPECT_EQ(status, completed ? 0 : 1);
        ASSERT_TRUE(env.PowerCut(cut.keep ? std::optional<uint32_t>(*cut.keep * 7919u +
                                                                    static_cast<uint32_t>(nth))
                                          : std::nullopt)
                        .ok());
        const std::vector<uint8_t> after = ReadBytes(scratch.File("A.ZIP"));
        if (after != old_file) {
          // The new archive holds the image alone.
          ZipArchive archive(Host());
          std::vector<ZipMember> members;
          ASSERT_EQ(archive.OpenZipArchive("A.ZIP"), kZipOk);
          ASSERT_EQ(archive.ListMembers(&members), kZipOk);
          ASSERT_EQ(members.size(), 1u);
          EXPECT_EQ(members[0].name, "NEW.RIF");
          EXPECT_EQ(members[0].record.crc32, Crc32(0, image.data(), image.size()));
        }
        for (const std::string& name : ListNames(scratch.path())) {
          if (name.rfind(".A.ZIP.", 0) == 0) std::filesystem::remove(scratch.File(name));
        }
      }
      EXPECT_TRUE(completed);
    }
  }
  EXPECT_GT(points, 200);
  EXPECT_EQ(ReadBytes(scratch.File("NEW.RIF")), image);
  EXPECT_EQ(ListNames(scratch.path()), (std::vector<std::string>{"A.ZIP", "NEW.RIF", "OLD.RIF"}));
}

TEST(TarvzipTest, EscapeCancelsEitherOperation) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("IMAGE.RIF"), TextData(100000));
  RecordingReporter compress(3);
  EXPECT_EQ(RunTarvzip(Host(), &compress, {"-Z", "IMAGE.ZIP", "IMAGE.RIF"}), 1);
  EXPECT_EQ(
      compress.messages,
      std::vector<std::string>{" Error! |Error compressing ZIP file.  User aborted while waiting"});
  EXPECT_EQ(compress.closed, 1);
  EXPECT_EQ(std::filesystem::file_size(scratch.File("IMAGE.ZIP")), 0u);
  EXPECT_FALSE(std::filesystem::exists(scratch.File("IMAGE.!!!")));

  RecordingReporter good;
  ASSERT_EQ(RunTarvzip(Host(), &good, {"-Z", "IMAGE.ZIP", "IMAGE.RIF"}), 0);
  std::filesystem::remove(scratch.File("IMAGE.RIF"));
  RecordingReporter extract(2);
  EXPECT_EQ(RunTarvzip(Host(), &extract, {"-U", "IMAGE.ZIP"}), 1);
  EXPECT_EQ(extract.messages,
            std::vector<std::string>{
                " Error! |Error decompressing ZIP File.  User aborted while waiting"});
  EXPECT_EQ(extract.closed, 1);
  EXPECT_FALSE(std::filesystem::exists(scratch.File("IMAGE.RIF")));
}

TEST(TarvzipTest, ExtractionFailuresAreReported) {
  ScratchDirectory scratch;
  WriteBytes(scratch.File("TEXT.ZIP"), TextData(1000));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {{"-U", "TEXT.ZIP"}, " Error! |Error opening ZIP File.  Not a ZIP file"},
      {{"-U", "MISSING.ZIP"}, " Error! |Error opening ZIP File.  File not found"},
      {{"-U", "NODIR/X.ZIP"}, " Error! |Attempt to change directories failed!"},
      {{"-Z", "OUT.ZIP", "MISSING.RIF"}, " Error! |Error compressing ZIP file.  File not found"},
  };
  for (const auto& c : kCases) {
    RecordingReporter reporter;
    EXPECT_EQ(RunTarvzip(Host(), &reporter, c.args), 1);
    EXPECT_EQ(reporter.messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(reporter.open);
    EXPECT_EQ(Host()->GetCurrentDirectory(), scratch.path().string());
  }
}

TEST(TarvzipTest, StreamReporterWritesOneLinePerMessage) {
  std::ostringstream out;
  bool stop = false;
  StreamReporter reporter(&out, [&] { return stop; });
  reporter.OpenProgress(" Compressing Image File ", kKindCompressing, "Version 1.14", "A.RIF", 9);
  EXPECT_TRUE(reporter.UpdateProgress(kKindCompressing, 1, 9));
  stop = true;
  EXPECT_FALSE(reporter.UpdateProgress(kKindCompressing, 2, 9));
  reporter.ShowMessage(" Error! ", "Could not erase the file \x84.ZIP.");
  reporter.CloseProgress();
  EXPECT_EQ(out.str(), "Error! Could not erase the file \xC3\xA4.ZIP.\n");
}

}  // namespace
}  // namespace compressor
