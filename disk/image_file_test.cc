// Image file layout and the sequential track reader and writer.
#include "disk/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "disk/disk_test_support.h"

namespace disk {
namespace {

TEST(ImageLayout, OffsetsAndSizes) {
  struct Case {
    uint16_t cylinder;
    uint8_t head, sector;
    uint16_t spt;
    uint64_t offset;
  } cases[] = {
      {0, 0, 1, 9, 0},        // 360K: cylinder 0 head 0 first
      {0, 1, 1, 9, 4608},     // then cylinder 0 head 1
      {1, 0, 1, 9, 9216},
      {1, 0, 1, 18, 18432},   // 1.44M: cylinder 1 head 0 sector 1
      {2, 0, 1, 18, 36864},
      {79, 1, 18, 18, 1474560 - 512},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageOffset(c.cylinder, c.head, c.sector, c.spt, 512), c.offset)
        << c.cylinder << "/" << int{c.head} << "/" << int{c.sector};
  }
  EXPECT_EQ(ImageSize(40, 9, 512), 368640u);
  EXPECT_EQ(ImageSize(80, 9, 512), 737280u);
  EXPECT_EQ(ImageSize(80, 15, 512), 1228800u);
  EXPECT_EQ(ImageSize(80, 18, 512), 1474560u);
}

TEST(ImageFile, TracksInOrderAndShortFilesRefused) {
  test_support::ScratchDir scratch;
  platform::FaultEnv env(platform::Env::Default());
  std::string path = scratch.File("X.RIF");
  auto first = test_support::Pattern(4608, 1);
  auto second = test_support::Pattern(4608, 2);
  ImageWriter writer;
  ASSERT_TRUE(writer.Create(env, path).ok());
  ASSERT_TRUE(writer.WriteTrack(first.data(), first.size()).ok());
  ASSERT_TRUE(writer.WriteTrack(second.data(), second.size()).ok());
  ASSERT_TRUE(writer.Commit().ok());
  auto both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(test_support::ReadHostFile(path), both);

  ImageReader reader;
  ASSERT_TRUE(reader.Open(env, path).ok());
  std::vector<uint8_t> track(4608);
  ASSERT_TRUE(reader.ReadTrack(track.data(), track.size()).ok());
  EXPECT_EQ(track, first);
  ASSERT_TRUE(reader.ReadTrack(track.data(), track.size()).ok());
  EXPECT_EQ(track, second);
  EXPECT_EQ(reader.ReadTrack(track.data(), track.size()).code(), platform::kErrReadFault);
}

// A new image replaces an older one of its name only when committed; abandoned half way it
// leaves the older image whole and nothing else behind.
TEST(ImageFile, OlderImageStaysUntilTheNewOneIsCommitted) {
  for (bool commit : {false, true}) {
    test_support::ScratchDir scratch;
    platform::FaultEnv env(platform::Env::Default());
    std::string path = scratch.File("DISK1.RIF");
    auto old_image = test_support::Pattern(9216, 3);
    test_support::WriteHostFile(path, old_image);
    auto track = test_support::Pattern(4608, 4);
    {
      ImageWriter writer;
      ASSERT_TRUE(writer.Create(env, path).ok());
      ASSERT_TRUE(writer.WriteTrack(track.data(), track.size()).ok());
      EXPECT_EQ(test_support::ReadHostFile(path), old_image) << "before the end, commit " << commit;
      if (commit) {
        ASSERT_TRUE(writer.Commit().ok());
      }
    }
    EXPECT_EQ(test_support::ReadHostFile(path), commit ? track : old_image) << "commit " << commit;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch.path())) {
      names.push_back(e.path().filename());
    }
    EXPECT_EQ(names, std::vector<std::string>{"DISK1.RIF"}) << "commit " << commit;
  }
}

}  // namespace
}  // namespace disk
