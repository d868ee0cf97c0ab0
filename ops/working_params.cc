// Seeding the remembered dialog values from the settings.
#include "ops/working_params.h"

namespace ops {

void SeedWorkingParams(const config::Settings& settings, WorkingParams* params) {
  *params = WorkingParams();
  params->drive_letter = settings.DefaultDrive;
  params->disk_class = settings.DefaultDiskSize;
  params->compress = settings.DefaultCompression;
  params->image_path = settings.DefaultPath.substr(0, kImagePathCapacity);
}

}  // namespace ops
