#include "ops/working_params.h"

#include <gtest/gtest.h>

namespace ops {
namespace {

TEST(WorkingParamsTest, SeededFromTheSettingsWithTheRecordEmpty) {
  config::Settings settings;
  settings.DefaultDrive = 'B';
  settings.DefaultDiskSize = config::kFloppy720;
  settings.DefaultCompression = false;
  settings.DefaultPath = "/IMAGES/";
  WorkingParams params;
  params.record.descriptions[3] = "left over";
  params.record.filename = "OLD.RIF";

  SeedWorkingParams(settings, &params);

  EXPECT_EQ(params.drive_letter, 'B');
  EXPECT_EQ(params.disk_class, disk::kFloppy720);
  EXPECT_FALSE(params.compress);
  EXPECT_EQ(params.image_path, "/IMAGES/");
  EXPECT_EQ(params.record, catalog::CatalogRecord());
}

}  // namespace
}  // namespace ops
