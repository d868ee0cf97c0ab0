#include "ops/image_names.h"

#include <gtest/gtest.h>

#include "ops/signal_done.h"
#include "platform/fault_env.h"

namespace ops {
namespace {

TEST(ImageNamesTest, NormalizeImageName) {
  struct Case {
    const char* typed;
    const char* want;
  } cases[] = {
      // A drive names this host's one tree; the directory stays as typed.
      {"C:\\IMAGES\\DISK1.IMG", "/IMAGES/DISK1.IMG"},
      {"c:\\images\\disk1.img", "/images/DISK1.IMG"},
      // Relative names are taken from the current directory; the name part is upper-cased.
      {"disk1", "/home/me/DISK1."},
      {"sub\\disk1.rif", "/home/me/sub/DISK1.RIF"},
      {"LONGFILENAME", "/home/me/LONGFILE."},
      // The name part ends at the first dot, the extension is the last one, cut to 3.
      {"/x/a.b.image", "/x/A.IMA"},
      {"../up/Name.Ext1", "/home/up/NAME.EXT"},
      {"C:DISK2.ZIP", "/home/me/DISK2.ZIP"},
      // No name part: the directory with its separator.
      {"/x/y/", "/x/y/"},
      {"/x/.hidden", "/x/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeImageName(c.typed, "/home/me"), c.want) << c.typed;
  }
}

TEST(ImageNamesTest, CandidateNamesDropTheTypedExtension) {
  ImageNames names = ImageNamesFor("/IMAGES/DISK1.IMG");
  EXPECT_EQ(names.directory, "/IMAGES/");
  EXPECT_EQ(names.base, "DISK1");
  EXPECT_EQ(names.rif, "/IMAGES/DISK1.RIF");
  EXPECT_EQ(names.zip, "/IMAGES/DISK1.ZIP");
  EXPECT_EQ(ImageNamesFor("/home/me/LONGFILE.").rif, "/home/me/LONGFILE.RIF");
  ImageNames none = ImageNamesFor("/x/y/");
  EXPECT_TRUE(none.base.empty());
  EXPECT_EQ(none.rif, "/x/y/.RIF");
}

TEST(ImageNamesTest, SizePicture) {
  struct Case {
    uint64_t size;
    const char* want;
  } cases[] = {
      {0, "              0"},
      {999, "            999"},
      {1000, "          1,000"},
      {1474560, "      1,474,560"},
      {999999999999ull, "999,999,999,999"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSizePicture(c.size), c.want) << c.size;
}

TEST(SignalDoneTest, ThreeTonesWithPausesOnlyWhenAsked) {
  platform::FaultEnv env(platform::Env::Default());
  SignalDone(env, false);
  EXPECT_TRUE(env.tones().empty());
  EXPECT_EQ(env.slept_ms(), 0u);

  SignalDone(env, true);
  ASSERT_EQ(env.tones().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(env.tones()[i].hertz, 1000u);
    EXPECT_EQ(env.tones()[i].ms, 100u);
  }
  // Each tone starts 150 ms after the one before: 100 ms of tone, 50 ms of silence.
  EXPECT_EQ(env.tones()[1].at_ms - env.tones()[0].at_ms, 150u);
  EXPECT_EQ(env.tones()[2].at_ms - env.tones()[1].at_ms, 150u);
  EXPECT_EQ(env.slept_ms() - env.tones()[0].at_ms, 450u);
}

}  // namespace
}  // namespace ops
