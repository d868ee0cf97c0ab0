/*
 * Tests Env::Default() on a POSIX host against a fresh temporary directory per test. They cover
 * case-insensitive path resolution with either separator, open modes and their error codes,
 * refusal to create through symbolic links, link following by owner and directory mode, byte-range
 * locks, file identity, attributes, process launching, memory limits, and the FaultEnv wrapper.
 * The fixture makes the directory in SetUp and removes it in TearDown, so every test starts from
 * an empty tree.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/env.h"
#include "platform/fault_env.h"

namespace platform {
namespace {

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the X's in place, so the template must be a writable array; dir_ copies the
    // result before tmpl goes out of scope.
    char tmpl[] = "/tmp/tvenvXXXXXX";
    dir_ = mkdtemp(tmpl);
    env_ = Env::Default();
  }
  // Removes the whole tree, including links and directories whose mode a test changed.
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  // Writes through the host filesystem and not through Env, so Env sees the file as made by
  // another program; the name is used exactly as given.
  void WriteHostFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
  }

  std::string dir_;
  Env* env_;
};

TEST_F(PosixEnvTest, ResolvesExistingComponentsIgnoringCase) {
  ASSERT_EQ(mkdir((dir_ + "/images").c_str(), 0777), 0);
  WriteHostFile("images/disk1.rif", "abc");
  // Backslashes and upper case; HostPath maps each existing component to its on-disk spelling.
  std::string upper = dir_ + "\\IMAGES\\DISK1.RIF";
  EXPECT_TRUE(env_->FileExists(upper));
  EXPECT_EQ(env_->HostPath(upper), dir_ + "/images/disk1.rif");
  // A new file keeps the name the program gave it, inside the resolved directory.
  EXPECT_EQ(env_->HostPath(dir_ + "/IMAGES/NEW.RIF"), dir_ + "/images/NEW.RIF");
  uint64_t size = 0;
  ASSERT_TRUE(env_->GetFileSize(upper, &size).ok());
  EXPECT_EQ(size, 3u);
}

// The case-insensitive search keeps each directory's listing; it must follow the program's own
// creates, renames and deletions, and see the directory's other changes.
TEST_F(PosixEnvTest, CaseInsensitiveLookupFollowsEveryChangeToTheDirectory) {
  const std::string d = dir_ + "/";
  // Strips the directory prefix so only the resolved spelling of the last component is compared.
  auto host_name = [&](const std::string& name) { return env_->HostPath(d + name).substr(d.size()); };
  EXPECT_EQ(host_name("MIXED.RIF"), "MIXED.RIF");  // nothing there yet; the listing is read

  std::unique_ptr<File> f;
  ASSERT_TRUE(env_->OpenFile(d + "Mixed.Rif", OpenMode::kCreate, &f).ok());
  f.reset();
  // The create made through Env is visible at once, without any external sign that the directory
  // changed.
  EXPECT_EQ(host_name("MIXED.RIF"), "Mixed.Rif");
  ASSERT_TRUE(env_->CreateDirectory(d + "Sub").ok());
  EXPECT_EQ(host_name("SUB"), "Sub");
  ASSERT_TRUE(env_->RenameFile(d + "MIXED.RIF", d + "other.rif").ok());
  // Once the old name is gone, a name that matches nothing comes back unchanged.
  EXPECT_EQ(host_name("MIXED.RIF"), "MIXED.RIF");
  EXPECT_EQ(host_name("OTHER.RIF"), "other.rif");
  ASSERT_TRUE(env_->DeleteFile(d + "OTHER.RIF").ok());
  EXPECT_EQ(host_name("OTHER.RIF"), "OTHER.RIF");

  // A file made by another program. Its directory's time is set apart explicitly, as a later
  // clock tick would set it, so the test does not depend on the clock's resolution.
  WriteHostFile("outside.rif", "x");
  // times[0] leaves the access time alone; times[1] sets the modification time to a fixed value
  // unlike the one the earlier changes left, so the directory looks changed.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), times, 0), 0);
  EXPECT_EQ(host_name("OUTSIDE.RIF"), "outside.rif");

  // A relative name after a change of directory is looked up in the new one.
  ASSERT_EQ(mkdir((d + "two").c_str(), 0777), 0);
  WriteHostFile("two/inner.rif", "y");
  // The working directory belongs to the whole process, so it is restored for the tests that
  // follow.
  const std::string previous = env_->GetCurrentDirectory();
  ASSERT_TRUE(env_->SetCurrentDirectory(dir_).ok());
  // dir_ itself holds no INNER.RIF, so the name passes through as given.
  EXPECT_EQ(env_->HostPath("INNER.RIF"), "INNER.RIF");
  ASSERT_TRUE(env_->SetCurrentDirectory(d + "two").ok());
  EXPECT_EQ(env_->HostPath("INNER.RIF"), "inner.rif");
  ASSERT_TRUE(env_->SetCurrentDirectory(previous).ok());
}

TEST_F(PosixEnvTest, FileExistsIsFalseForDirectories) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0777), 0);
  // FileExists accepts only regular files, while DirectoryExists also resolves letter case.
  EXPECT_FALSE(env_->FileExists(dir_ + "/sub"));
  EXPECT_TRUE(env_->DirectoryExists(dir_ + "/SUB"));
  EXPECT_FALSE(env_->FileExists(dir_ + "/missing"));
}

TEST_F(PosixEnvTest, ReadWriteAndErrors) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(env_->OpenFile(dir_ + "/A.DAT", OpenMode::kCreate, &f).ok());
  // Writing at offset 4 into an empty file extends it to 4 + 3 = 7 bytes.
  ASSERT_TRUE(f->Write(4, "xyz", 3).ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 7u);
  char buf[10];
  size_t got = 0;
  // Asking for 10 bytes at offset 4 stops at the end (7), so got is 3 and the short read still
  // succeeds.
  ASSERT_TRUE(f->Read(4, buf, 10, &got).ok());
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buf, 3), "xyz");
  std::unique_ptr<File> g;
  EXPECT_EQ(env_->OpenFile(dir_ + "/A.DAT", OpenMode::kCreateNew, &g).code(), kErrFileExists);
  EXPECT_EQ(env_->OpenFile(dir_ + "/NONE.DAT", OpenMode::kRead, &g).code(), kErrFileNotFound);
}

TEST_F(PosixEnvTest, CreatingANewFileNeverFollowsALink) {
  // The link dangles: elsewhere does not exist.
  ASSERT_EQ(symlink((dir_ + "/elsewhere").c_str(), (dir_ + "/LINK").c_str()), 0);
  std::unique_ptr<File> f;
  // The dangling link counts as an existing name, and lstat confirms that its target was never
  // created.
  EXPECT_EQ(env_->OpenFile(dir_ + "/LINK", OpenMode::kCreateNew, &f).code(), kErrFileExists);
  struct stat st;
  EXPECT_NE(lstat((dir_ + "/elsewhere").c_str(), &st), 0);
}

// Whether a link is followed depends on who may write its directory and who made the link. Giving
// a link to another user needs root; elsewhere only the cases of our own links run.
TEST_F(PosixEnvTest, LinksPlantedByAnotherUserInASharedDirectoryAreNotFollowed) {
  constexpr uid_t kOther = 54321;
  // dir_mode is applied with chmod after mkdir because chmod, unlike mkdir, is not masked by the
  // umask. Going by the table, a link is refused only when its directory is writable by others and
  // the link belongs to another user; the sticky bit does not change that.
  struct Case {
    const char* name;
    mode_t dir_mode;
    bool other_owns_link;
    bool followed;
  } cases[] = {
      {"our link in a private directory", 0755, false, true},
      {"our link in a shared directory", 0777, false, true},
      {"another user's link in a private directory", 0755, true, true},
      {"another user's link in a shared directory", 0777, true, false},
      {"another user's link in a sticky shared directory", 01777, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // lchown to a different uid needs root.
    if (c.other_owns_link && geteuid() != 0) continue;
    std::string dir = dir_ + "/d";
    // Each case makes a link with the same name, so the directory is rebuilt every time.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    ASSERT_EQ(symlink((dir_ + "/target").c_str(), (dir + "/S.INI").c_str()), 0);
    if (c.other_owns_link) {
      ASSERT_EQ(lchown((dir + "/S.INI").c_str(), kOther, kOther), 0);
    }
    std::string resolved;
    ASSERT_TRUE(env_->ResolveSymbolicLink(dir + "/S.INI", &resolved).ok());
    // A refused link still returns ok, with the link's own path as the result.
    EXPECT_EQ(resolved, c.followed ? dir_ + "/target" : dir + "/S.INI");
  }
}

TEST_F(PosixEnvTest, SyncDirectoryNeedsAnExistingDirectory) {
  EXPECT_TRUE(env_->SyncDirectory(dir_).ok());
  EXPECT_EQ(env_->SyncDirectory(dir_ + "/none").code(), kErrFileNotFound);
}

// Creating over a name never writes through a symbolic link there, wherever it leads.
TEST_F(PosixEnvTest, CreatingRefusesALinkAtTheName) {
  WriteHostFile("victim", "keep");
  ASSERT_EQ(symlink((dir_ + "/victim").c_str(), (dir_ + "/TO.DAT").c_str()), 0);
  ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), (dir_ + "/NEW.DAT").c_str()), 0);
  // Both modes must refuse a link whose target exists (TO.DAT) and a dangling one (NEW.DAT).
  for (const char* name : {"/TO.DAT", "/NEW.DAT"}) {
    for (OpenMode mode : {OpenMode::kCreate, OpenMode::kCreateNew}) {
      std::unique_ptr<File> f;
      EXPECT_FALSE(env_->OpenFile(dir_ + name, mode, &f).ok()) << name;
    }
  }
  std::unique_ptr<File> f;
  // The case of a link with an existing target reports kErrAccessDenied.
  EXPECT_EQ(env_->OpenFile(dir_ + "/TO.DAT", OpenMode::kCreate, &f).code(), kErrAccessDenied);
  std::ifstream victim(dir_ + "/victim");
  // The target keeps its bytes, and the dangling link's target is never created.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
  EXPECT_FALSE(env_->FileExists(dir_ + "/nowhere"));
}

TEST_F(PosixEnvTest, LocksConflictBetweenTwoOpensOfOneFile) {
  std::unique_ptr<File> a, b;
  // Two separate opens of one file; locks conflict across them.
  ASSERT_TRUE(env_->OpenFile(dir_ + "/L.DAT", OpenMode::kCreate, &a).ok());
  ASSERT_TRUE(env_->OpenFile(dir_ + "/L.DAT", OpenMode::kReadWrite, &b).ok());
  ASSERT_TRUE(a->Lock(10, 5, LockKind::kExclusive).ok());
  // a holds [10, 15), which covers 12; offset 15 lies just past it.
  EXPECT_EQ(b->Lock(12, 1, LockKind::kExclusive).code(), kErrLockViolation);
  EXPECT_TRUE(b->Lock(15, 1, LockKind::kExclusive).ok());
  ASSERT_TRUE(a->Unlock(10, 5).ok());
  // After a's unlock, b's lock at 15 does not overlap 12.
  EXPECT_TRUE(b->Lock(12, 1, LockKind::kShared).ok());
}

TEST_F(PosixEnvTest, IdentityFollowsTheFileNotItsName) {
  std::unique_ptr<File> a;
  ASSERT_TRUE(env_->OpenFile(dir_ + "/ID.DAT", OpenMode::kCreate, &a).ok());
  FileIdentity open_id, named, other;
  ASSERT_TRUE(a->Identity(&open_id).ok());
  ASSERT_TRUE(env_->GetFileIdentity(dir_ + "/id.dat", true, &named).ok());  // any letter case
  EXPECT_EQ(open_id, named);
  // Renamed away and replaced: the open still reaches the old file, the name a new one.
  ASSERT_TRUE(env_->RenameFile(dir_ + "/ID.DAT", dir_ + "/ID.SAV").ok());
  std::unique_ptr<File> b;
  ASSERT_TRUE(env_->OpenFile(dir_ + "/ID.DAT", OpenMode::kCreate, &b).ok());
  ASSERT_TRUE(env_->GetFileIdentity(dir_ + "/ID.DAT", true, &other).ok());
  // A new file at the old name gets another identity, while ID.SAV keeps the identity the open
  // handle reports.
  EXPECT_FALSE(open_id == other);
  ASSERT_TRUE(env_->GetFileIdentity(dir_ + "/ID.SAV", true, &named).ok());
  EXPECT_EQ(open_id, named);
  EXPECT_EQ(env_->GetFileIdentity(dir_ + "/NONE.DAT", true, &named).code(), kErrFileNotFound);
}

TEST_F(PosixEnvTest, AttributesFollowWritePermission) {
  WriteHostFile("RO.TXT", "x");
  uint8_t attributes = 0;
  ASSERT_TRUE(env_->SetAttributes(dir_ + "/RO.TXT", kAttrReadOnly).ok());
  ASSERT_TRUE(env_->GetAttributes(dir_ + "/RO.TXT", &attributes).ok());
  // Read-only is set and cleared through write permission; kAttrArchive is reported alongside it
  // in both checks.
  EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);
  ASSERT_TRUE(env_->SetAttributes(dir_ + "/RO.TXT", 0).ok());
  ASSERT_TRUE(env_->GetAttributes(dir_ + "/RO.TXT", &attributes).ok());
  EXPECT_EQ(attributes, kAttrArchive);
}

TEST_F(PosixEnvTest, RunProcessPassesArgumentsWithoutAShell) {
  std::string out = dir_ + "/args.txt";
  int status = -1;
  // With -c, the first word after the script becomes $0 (the output path) and the rest become $@.
  // printf writes each argument followed by '|'. Without a shell, "two words" stays one argument
  // and "$(echo no)" is not expanded.
  int err = env_->RunProcess("/bin/sh", {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"; exit 3", out,
                                         "two words", "$(echo no)"},
                             &status);
  // The return value reports whether the launch worked; status carries the child's exit code, 3
  // here.
  ASSERT_EQ(err, 0);
  EXPECT_EQ(status, 3);
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "two words|$(echo no)|");
  EXPECT_EQ(env_->RunProcess(dir_ + "/missing", {"missing"}, &status), kErrFileNotFound);
}

// A limit on the address space or on the data segment bounds the memory said to be available to
// what the process has left under it (tried in a child, which the limit does not outlive).
TEST_F(PosixEnvTest, AvailableMemoryStaysWithinTheProcessLimits) {
  uint64_t host = 0;
  ASSERT_TRUE(env_->AvailableMemory(&host).ok());
  EXPECT_GT(host, 0u);
  // 20 << 20 = 20,971,520 bytes, i.e. 20 MiB left under the limit.
  constexpr uint64_t kLeft = 20u << 20;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    // The lowered limit is set in a forked child, so the test process keeps its own limits.
    const pid_t child = fork();
    if (child == 0) {
      // statm gives page counts: the first field is the total size, which counts against
      // RLIMIT_AS, and the sixth is data plus stack, which counts against RLIMIT_DATA.
      uint64_t size_pages = 0, resident = 0, shared = 0, text = 0, lib = 0, data_pages = 0;
      FILE* statm = std::fopen("/proc/self/statm", "r");
      if (statm == nullptr || std::fscanf(statm, "%" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64, &size_pages, &resident,
                                          &shared, &text, &lib, &data_pages) != 6) {
        // Exit codes 2 to 6 tell the parent which step failed.
        _exit(2);
      }
      std::fclose(statm);
      const uint64_t used = (resource == RLIMIT_AS ? size_pages : data_pages) *
                            static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
      struct rlimit rl;
      if (getrlimit(resource, &rl) != 0) _exit(3);
      // Only the soft limit moves, to current use plus 20 MiB; the hard limit stays as it was.
      rl.rlim_cur = used + kLeft;
      if (setrlimit(resource, &rl) != 0) _exit(4);
      uint64_t available = 0;
      if (!env_->AvailableMemory(&available).ok()) _exit(5);
      // The check accepts more than 10 MiB and at most 20 MiB, which leaves room for what the
      // child allocated after reading statm. _exit skips the test framework's exit handlers in the
      // child.
      _exit(available <= kLeft && available > kLeft / 2 ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here and not on its exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (resource == RLIMIT_AS ? "address space" : "data");
  }
}

TEST_F(PosixEnvTest, FaultEnvCrashFailsEveryLaterWrite) {
  FaultEnv fault(env_);
  std::unique_ptr<File> f;
  ASSERT_TRUE(fault.OpenFile(dir_ + "/F.DAT", OpenMode::kCreate, &f).ok());
  // With a count of 2 the first write goes through and the second fails; after that Sync and
  // DeleteFile fail as well.
  fault.Arm(FaultEnv::Fault::kCrash, 2);
  EXPECT_TRUE(f->Write(0, "a", 1).ok());
  EXPECT_FALSE(f->Write(1, "b", 1).ok());
  EXPECT_FALSE(f->Sync().ok());
  EXPECT_FALSE(fault.DeleteFile(dir_ + "/F.DAT").ok());
  EXPECT_TRUE(fault.fired());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  // The failed write left nothing, and the earlier one stays.
  EXPECT_EQ(size, 1u);  // what was written before the crash stays
  fault.SleepMillis(250);
  fault.Tone(1000, 100);
  // 350 = 250 + 100, so the tone's duration adds to the recorded time, and the tone starts at 250,
  // after the sleep.
  EXPECT_EQ(fault.slept_ms(), 350u);
  ASSERT_EQ(fault.tones().size(), 1u);
  EXPECT_EQ(fault.tones()[0].at_ms, 250u);
}

}  // namespace
}  // namespace platform
