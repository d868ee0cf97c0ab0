// libFuzzer target for the archive reader: each input is an archive file, opened and extracted in
// a scratch directory; every third input is also updated with a new member, which reads its
// directory again and copies its members into a rewritten archive. Besides crashes, hangs and
// sanitizer reports it catches any write outside that directory: every write-side call must name a
// bare file in the current directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "compressor/zip_archive.h"
#include "platform/env.h"

namespace {

constexpr char kArchiveName[] = "FUZZ.ZIP";
// Output beyond this per member is cut short by cancelling, to keep each run fast.
constexpr uint32_t kOutputLimit = 16u << 20;

class ConfinedEnv : public platform::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;

  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    if (m != platform::OpenMode::kRead) Check(p);
    return EnvWrapper::OpenFile(p, m, f);
  }
  platform::Status DeleteFile(const std::string& p) override {
    Check(p);
    return EnvWrapper::DeleteFile(p);
  }
  platform::Status RenameFile(const std::string& from, const std::string& to) override {
    Check(from);
    Check(to);
    return EnvWrapper::RenameFile(from, to);
  }
  platform::Status SetFileTime(const std::string& p, const platform::DateTime& t) override {
    Check(p);
    return EnvWrapper::SetFileTime(p, t);
  }
  platform::Status SetAttributes(const std::string& p, uint8_t a) override {
    Check(p);
    return EnvWrapper::SetAttributes(p, a);
  }
  platform::Status CreateDirectory(const std::string& p) override {
    Fatal("created a directory", p);
  }
  platform::Status SetCurrentDirectory(const std::string& p) override {
    Fatal("changed directory", p);
  }

 private:
  [[noreturn]] static void Fatal(const char* what, const std::string& path) {
    std::fprintf(stderr, "archive reader %s: '%s'\n", what, path.c_str());
    std::abort();
  }
  static void Check(const std::string& path) {
    if (path.empty() || path == "." || path == ".." ||
        path.find_first_of("/\\") != std::string::npos) {
      Fatal("wrote outside its directory", path);
    }
  }
};

std::filesystem::path ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::random_device random;
    std::filesystem::path made = base / ("tarvzip-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(made);
    if (!platform::Env::Default()->SetCurrentDirectory(made.string()).ok()) std::abort();
    return made;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path dir = ScratchDirectory();
  {
    std::ofstream out(dir / kArchiveName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  static ConfinedEnv env(platform::Env::Default());
  compressor::ZipArchive archive(&env);
  archive.SetProgressCallback([](uint32_t done, uint32_t) { return done < kOutputLimit; });
  // Odd-sized inputs take the streaming deflate decoder, even-sized ones the whole-member one.
  if (size % 2 == 1) archive.SetWholeFileLimit(0);
  if (archive.OpenZipArchive(kArchiveName) == compressor::kZipOk) {
    (void)archive.ExtractMembers(compressor::MaskList());
    if (size % 3 == 0) {
      std::ofstream(dir / "ADDED.RIF") << "an added member";
      compressor::MaskList masks;
      compressor::ZipStatus status;
      if (compressor::AddMask(&masks, "ADDED.RIF", &status)) {
        (void)archive.AddFilesToArchive(masks);
      }
    }
  }
  archive.CloseZipArchive();
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove_all(entry.path());
  }
  return 0;
}
