/*
 * Checks the whole-file chores against the host's real file system, in a fresh directory for each
 * test, and reads the results back with the standard library rather than through the code under
 * test. The failure and crash tests wrap the default Env in a FaultEnv armed at a chosen
 * write-side call, so each step of a replacement can be made to fail in turn. Most tests end by
 * listing the directory, so a leftover temporary file makes them fail.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_env.h"
#include "platform/path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in tmpl in place, so each test gets its own directory, which
    // TearDown removes whole.
    char tmpl[] = "/tmp/tvfilesXXXXXX";
    dir_ = mkdtemp(tmpl);
    env_ = Env::Default();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteHost(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // Read with the standard library, not with the code under test.
  std::string ReadHost(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // "<missing>" is returned when the file could not be opened, so a deleted target is told apart
    // from an empty one.
    return in ? text.str() : "<missing>";
  }
  // The sorted names in the test directory, without "." and "..", compared whole so that any
  // temporary file left behind shows up.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  Env* env_;
};

TEST_F(FilesTest, ReadsAWholeFileLongerThanOneChunk) {
  // 204807 bytes make three full 64 KiB chunks (196608) and a short fourth chunk of 8199 that ends
  // the read loop; the i / 251 term keeps the pattern from repeating every 256 bytes, so a chunk
  // appended at a wrong offset would show.
  std::string big(200 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  WriteHost("BIG.BIN", big);
  // text and step start with wrong values, to show that a successful read clears text and resets
  // step to kNone.
  std::string text = "stale";
  FileStep step = FileStep::kRead;
  ASSERT_TRUE(ReadFileToString(*env_, Path("BIG.BIN"), &text, &step).ok());
  EXPECT_TRUE(text == big);
  EXPECT_EQ(step, FileStep::kNone);
  // The first read of an empty file returns 0 bytes, less than a chunk, so the loop ends at once
  // and text is "".
  WriteHost("EMPTY", "");
  ASSERT_TRUE(ReadFileToString(*env_, Path("EMPTY"), &text).ok());
  EXPECT_EQ(text, "");
  Status s = ReadFileToString(*env_, Path("MISSING"), &text, &step);
  EXPECT_EQ(s.code(), kErrFileNotFound);
  EXPECT_EQ(step, FileStep::kOpen);
}

TEST_F(FilesTest, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("A.INI"), "first").ok());
  EXPECT_EQ(ReadHost("A.INI"), "first");
  // The NUL inside the data checks that data is written by its length, not up to its first zero
  // byte.
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("A.INI"), std::string("sec\0ond", 7)).ok());
  EXPECT_EQ(ReadHost("A.INI"), std::string("sec\0ond", 7));
  EXPECT_EQ(Names(), std::vector<std::string>{"A.INI"});
}

TEST_F(FilesTest, UpperCaseTargetReplacesTheFileOfAnyCase) {
  WriteHost("tarvolin.ini", "old");
  // The test expects the existing lower-case name to stay and no second file to appear.
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("TARVOLIN.INI"), "new").ok());
  EXPECT_EQ(ReadHost("tarvolin.ini"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"tarvolin.ini"});
}

// Every write-side step of a replacement, in order: create the temporary file, give it the old
// file's permissions, write, sync, rename, sync the directory.
TEST_F(FilesTest, AFailureAtEachStepLeavesTheOldFileWhole) {
  struct Case {
    uint64_t nth;
    FileStep step;
    bool replaced;
  };
  // Write-side calls 1 and 2 are the create and the CopyPermissions in Begin, so both report
  // kOpen; 3 and 4 are the Write and the Sync in Commit (kWrite); 5 is the rename; 6 is the
  // directory sync, which comes after the rename, so the new content is already in place.
  const Case cases[] = {
      {1, FileStep::kOpen, false},  {2, FileStep::kOpen, false},   {3, FileStep::kWrite, false},
      {4, FileStep::kWrite, false}, {5, FileStep::kRename, false}, {6, FileStep::kWrite, true},
  };
  const std::string old_content("old\r\n\0bytes", 12);
  for (const Case& c : cases) {
    SCOPED_TRACE("failing write-side call " + std::to_string(c.nth));
    WriteHost("S.INI", old_content);
    FaultEnv fault(env_);
    // kFailOnce lets the later DeleteFile in the destructor go through, so Names() must hold only
    // the target.
    fault.Arm(FaultEnv::Fault::kFailOnce, c.nth);
    FileStep step = FileStep::kNone;
    EXPECT_FALSE(WriteFileAtomically(fault, Path("S.INI"), "new content", &step).ok());
    EXPECT_TRUE(fault.fired());
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(ReadHost("S.INI"), c.replaced ? "new content" : old_content);
    EXPECT_EQ(Names(), std::vector<std::string>{"S.INI"});
  }
  FaultEnv fault(env_);
  // Armed past the six calls of a full replacement, the fault never fires, which pins the number
  // of write-side calls at six.
  fault.Arm(FaultEnv::Fault::kFailOnce, 7);
  EXPECT_TRUE(WriteFileAtomically(fault, Path("S.INI"), "last", nullptr).ok());
  EXPECT_FALSE(fault.fired());
  EXPECT_EQ(fault.write_calls(), 6u);
}

TEST_F(FilesTest, ACrashAtAnyStepBeforeTheRenameLeavesTheOldFileWhole) {
  // Calls 1 to 5 run up to and including the rename. Names() is not checked here: under kCrash the
  // destructor's DeleteFile fails too, so a temporary file can stay behind, as it would after a
  // killed process.
  for (uint64_t nth = 1; nth <= 5; ++nth) {
    SCOPED_TRACE("crash at write-side call " + std::to_string(nth));
    WriteHost("C.INI", "old");
    FaultEnv fault(env_);
    fault.Arm(FaultEnv::Fault::kCrash, nth);
    EXPECT_FALSE(WriteFileAtomically(fault, Path("C.INI"), "new").ok());
    EXPECT_EQ(ReadHost("C.INI"), "old");
  }
}

TEST_F(FilesTest, ALinkAtTheTargetKeepsLinkingToTheReplacedFile) {
  ASSERT_EQ(mkdir(Path("real").c_str(), 0700), 0);
  WriteHost("real/settings", "old");
  // 0640 is an unusual mode, so finding it on the new file shows that the bits were copied from
  // the old one.
  ASSERT_EQ(chmod(Path("real/settings").c_str(), 0640), 0);
  // The relative link target is resolved against the link's own directory.
  ASSERT_EQ(symlink("real/settings", Path("LINK.INI").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("LINK.INI"), "new").ok());
  EXPECT_TRUE(fs::is_symlink(Path("LINK.INI")));
  EXPECT_EQ(ReadHost("real/settings"), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("real/settings").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LINK.INI", "real"}));
  // The temporary file was made beside the resolved file, inside real, so real holding one entry
  // shows it was renamed away.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
  // A link whose end does not exist yet creates that end.
  ASSERT_EQ(symlink(Path("real/fresh").c_str(), Path("DANGLING").c_str()), 0);
  // Nothing exists at real/fresh, so Begin finds no file to take permissions from and only creates
  // one.
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("DANGLING"), "made").ok());
  EXPECT_TRUE(fs::is_symlink(Path("DANGLING")));
  EXPECT_EQ(ReadHost("real/fresh"), "made");
}

TEST_F(FilesTest, AReadOnlyFileIsReplacedAndStaysReadOnly) {
  WriteHost("RO.INI", "old");
  // Renaming over a file needs write permission on the directory, not on the file, so a read-only
  // target is still replaced; CopyPermissions passes its 0444 on to the new file.
  ASSERT_EQ(chmod(Path("RO.INI").c_str(), 0444), 0);
  ASSERT_TRUE(WriteFileAtomically(*env_, Path("RO.INI"), "new").ok());
  EXPECT_EQ(ReadHost("RO.INI"), "new");
  struct stat st;
  ASSERT_EQ(stat(Path("RO.INI").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(FilesTest, AnUnfinishedReplacementRemovesItsTemporaryFile) {
  WriteHost("Z.ZIP", "old");
  {
    std::unique_ptr<FileReplacement> replacement;
    ASSERT_TRUE(FileReplacement::Begin(*env_, Path("Z.ZIP"), &replacement).ok());
    ASSERT_TRUE(replacement->file()->Write(0, "partial", 7).ok());
    // While the replacement lives, both the target and its temporary file exist.
    EXPECT_EQ(Names().size(), 2u);
    // DirectoryPart keeps the trailing separator, hence dir_ + "/".
    EXPECT_EQ(DirectoryPart(replacement->temp_path()), dir_ + "/");
  }
  // Leaving the block destroys the uncommitted replacement, which deletes the temporary file and
  // leaves the target untouched.
  EXPECT_EQ(Names(), std::vector<std::string>{"Z.ZIP"});
  EXPECT_EQ(ReadHost("Z.ZIP"), "old");
}

TEST_F(FilesTest, TemporaryNamesDifferEachTime) {
  std::unique_ptr<FileReplacement> a, b;
  ASSERT_TRUE(FileReplacement::Begin(*env_, Path("T.DAT"), &a).ok());
  // Both replacements are alive at once, each holding its own temporary file; both files are
  // deleted when a and b go out of scope uncommitted.
  ASSERT_TRUE(FileReplacement::Begin(*env_, Path("T.DAT"), &b).ok());
  EXPECT_NE(a->temp_path(), b->temp_path());
}

// An Env whose running program lives in a chosen directory.
class ProgramIn : public EnvWrapper {
 public:
  // Wraps another Env and overrides only ExecutablePath.
  ProgramIn(Env* target, std::string program) : EnvWrapper(target), program_(std::move(program)) {}
  std::string ExecutablePath() override { return program_; }

 private:
  std::string program_;
};

TEST_F(FilesTest, ProgramFilesAreFoundInTheHomeDirectoryFirstThenBesideTheProgram) {
  ASSERT_EQ(mkdir(Path("home").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("bin").c_str(), 0700), 0);
  WriteHost("home/BOTH", "");
  WriteHost("bin/BOTH", "");
  WriteHost("bin/BESIDE", "");
  // The directory part of this path, bin/, is where FindProgramFile looks second.
  ProgramIn env(env_, Path("bin/tarvolin"));
  struct Case {
    const char* name;
    std::string found;
  };
  const Case cases[] = {
      {"BOTH", Path("home/BOTH")}, {"BESIDE", Path("bin/BESIDE")}, {"NOWHERE", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindProgramFile(env, Path("home"), c.name), c.found) << c.name;
  }
  // An empty program path skips the second look, so BESIDE is not found even though bin holds it.
  ProgramIn unknown(env_, "");
  EXPECT_EQ(FindProgramFile(unknown, Path("home"), "BESIDE"), "");
}

}  // namespace
}  // namespace platform
