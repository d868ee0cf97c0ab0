// The conversion of an old catalog at start-up, cut at every write-side call of the whole run (the
// conversion, the settings file naming the new version, the open, the exit) by a kill, a power cut
// and power cuts keeping a random part of what was not synced: the next start ends with every
// record in the new layout and the settings file of this version, whatever the cut left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "catalog/catalog_file.h"
#include "catalog/catalog_record.h"
#include "platform/fault_env.h"
#include "shell/tarvolin_app.h"
#include "ui/term/headless_terminal.h"
#include "ui/toolkit/toolkit.h"

namespace shell {
namespace {

// Thrown where the cut program would next wait for a key: after the cut every write-side call
// failed, so the files are as the cut left them, and the process ends here.
struct Killed {};

bool ScreenShows(const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (ui::Tk().screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Answers whatever the program asks on the way from start to exit: Yes to finishing an
// interrupted rebuild, Enter to the conversion's report, Escape to the About box, then Exit
// Tarvolin and Yes. With killed_when, throws Killed once it says the cut came.
void Answer(ui::HeadlessTerminal* term, const std::function<bool()>& killed_when) {
  auto about_closed = std::make_shared<bool>(false);
  for (int i = 0; i < 12; ++i) {
    term->OnIdle([term, killed_when, about_closed] {
      if (killed_when && killed_when()) throw Killed();
      ui::Key key = ui::KeyForChar('x');
      if (ScreenShows("Finish it now?") || ScreenShows("sure you want to exit")) {
        key = ui::KeyForChar('y');
      } else if (ScreenShows("successfully!")) {
        key = ui::kKeyEnter;
      } else if (!*about_closed) {
        *about_closed = true;
        key = ui::kKeyEscape;
      }
      term->PushKey(key);
    });
  }
}

class ConversionCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tvcutXXXXXX";
    home_ = mkdtemp(tmpl);
    base_ = home_ + "/base";
    std::filesystem::create_directory(base_);
    // An old catalog of 658-byte records, with free slots among them.
    std::unique_ptr<isam::Store> store;
    ASSERT_TRUE(isam::Store::Init(platform::Env::Default(), 0, 1 << 20, &store).ok());
    isam::FileblockSpec shape = catalog::CatalogSpec();
    shape.record_length = catalog::kOldRecordLength;
    const std::string name = catalog::CatalogFile::BaseName(base_ + "/");
    ASSERT_TRUE(store->CreateFileblock(name, shape).ok());
    isam::OpenOptions options;
    options.build_key = [](const isam::Record& r, int k) { return catalog::BuildKey(r, k); };
    std::unique_ptr<isam::Fileblock> fb;
    ASSERT_TRUE(store->OpenFileblock(name, options, &fb).ok());
    for (int i = 0; i < 80; ++i) {
      catalog::CatalogRecord record;
      record.filename = "IMG" + std::to_string(1000 + i * 37 % 80) + ".RIF";
      record.location = "/IMAGES/SET" + std::to_string(i % 7) + "/";
      record.descriptions[0] = "Disk " + std::to_string(i);
      int32_t ref = 0;
      ASSERT_TRUE(fb->AddRecord(catalog::EncodeOldRecord(record), &ref).ok());
      if (i % 9 == 4) {
        isam::Record image;
        ASSERT_TRUE(fb->ReadRecord(ref, &image).ok());
        ASSERT_TRUE(fb->DeleteRecord(ref, image).ok());
      } else {
        expected_.push_back(record.filename);
      }
    }
    ASSERT_TRUE(fb->Close().ok());
    std::sort(expected_.begin(), expected_.end());
    std::ofstream(base_ + "/TARVOLIN.INI") << "[Tarvolin]\r\nINIVersion=1.01\r\n";
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  // A fresh home holding the base files.
  std::string Restore() {
    const std::string home = home_ + "/run";
    std::filesystem::remove_all(home);
    std::filesystem::copy(base_, home);
    return home;
  }

  std::string home_;
  std::string base_;
  std::vector<std::string> expected_;
};

TEST_F(ConversionCutTest, EveryCutEndsInTheConvertedCatalogAtTheNextStart) {
  struct Cut {
    bool power;
    std::optional<uint32_t> keep;
  };
  std::vector<Cut> cuts = {{false, std::nullopt}, {true, std::nullopt}, {true, 1}, {true, 2}};
  int points = 0;
  // How the next starts went: converting again, finishing an interrupted run.
  int converted = 0;
  int finished = 0;
  for (const Cut& cut : cuts) {
    bool completed = false;
    for (uint64_t n = 1; !completed; ++n) {
      const std::string where = "power " + std::to_string(cut.power) + ", keep " +
                                std::to_string(cut.keep.value_or(0)) + ", cut at " +
                                std::to_string(n);
      ASSERT_LT(n, 500u) << where;
      const std::string home = Restore();
      {
        platform::FaultEnv env(platform::Env::Default());
        env.SetEnvironment("TARVOLIN", home);
        env.SetEnvironment("TARVOLIN_DRIVE_A", home + "/DRIVEA.IMG");
        env.SetEnvironment("TARVOLIN_DRIVE_B", "");
        if (cut.power) env.TrackPowerCut();
        env.Arm(platform::FaultEnv::Fault::kCrash, n);
        ui::HeadlessTerminal term;
        Answer(&term, [&env] { return env.fired(); });
        try {
          RunTarvolin(&env, &term);
        } catch (const Killed&) {
        }
        completed = !env.fired();
        if (!completed) ++points;
        ASSERT_TRUE(env.PowerCut(cut.keep ? std::optional<uint32_t>(*cut.keep * 7919u +
                                                                    static_cast<uint32_t>(n))
                                          : std::nullopt)
                        .ok())
            << where;
      }
      // The next start, as the user makes it.
      platform::FaultEnv env(platform::Env::Default());
      env.SetEnvironment("TARVOLIN", home);
      env.SetEnvironment("TARVOLIN_DRIVE_A", home + "/DRIVEA.IMG");
      env.SetEnvironment("TARVOLIN_DRIVE_B", "");
      ui::HeadlessTerminal term;
      Answer(&term, nullptr);
      ASSERT_EQ(RunTarvolin(&env, &term), 0) << where;
      for (const ui::BoxRecord& b : ui::Tk().box_log) {
        if (b.text.find("Database has been converted") != std::string::npos) ++converted;
        if (b.text.find("Finish it now?") != std::string::npos) ++finished;
      }
      std::ifstream ini(home + "/TARVOLIN.INI", std::ios::binary);
      std::stringstream text;
      text << ini.rdbuf();
      EXPECT_EQ(text.str().rfind("INIVersion=1.14\r\n", 0), 0u) << where;
      EXPECT_FALSE(std::filesystem::exists(home + "/TARVOLIN.SAV")) << where;

      std::unique_ptr<isam::Store> store;
      ASSERT_TRUE(isam::Store::Init(&env, 0, 1 << 20, &store).ok());
      std::unique_ptr<catalog::CatalogFile> cat;
      isam::IsamStatus s = catalog::CatalogFile::Open(store.get(), home + "/", {}, &cat);
      ASSERT_TRUE(s.ok()) << where << ": open " << s.code();
      isam::VerifyReport report;
      ASSERT_TRUE(cat->Verify(&report).ok());
      EXPECT_TRUE(report.sound) << where << ": " << report.problems[0];
      std::vector<std::string> names;
      std::string key;
      int32_t ref = 0;
      for (auto st = cat->Search(1, "", &key, &ref); st.ok(); st = cat->Next(1, &key, &ref)) {
        catalog::CatalogRecord r;
        EXPECT_TRUE(cat->Read(ref, &r).ok());
        EXPECT_GT(r.date_added, 0) << where;
        names.push_back(r.filename);
      }
      ASSERT_TRUE(cat->Close().ok());
      std::sort(names.begin(), names.end());
      ASSERT_EQ(names, expected_) << where;
    }
  }
  std::printf("%d cut points; the next start converted %d times, finished a run %d times\n",
              points, converted, finished);
  EXPECT_GT(points, 100);
  EXPECT_GT(converted, 0);
  EXPECT_GT(finished, 0);
}

}  // namespace
}  // namespace shell
