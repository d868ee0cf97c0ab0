// Building the drive set from the environment.
#include "disk/drive_factory.h"

#include "disk/drives/host_device.h"
#include "disk/drives/virtual_diskette.h"
#include "platform/floppy_device.h"
#include "platform/path.h"

namespace disk {
namespace {

// Builds drive A: (0) or B: (1) from the environment. Variables that cannot be used add one
// sentence each to problems and fall back to 0.
std::unique_ptr<DiskDrive> MakeDrive(platform::Env& env, uint8_t bios_drive,
                                     const std::string& path, std::vector<std::string>* problems) {
  // bios_drive 0 gives the prefix TARVOLIN_DRIVE_A and 1 gives TARVOLIN_DRIVE_B.
  std::string prefix = std::string("TARVOLIN_DRIVE_") + static_cast<char>('A' + bios_drive);
  // If the type stays 0, a host device drive asks the device for its own type.
  BiosDriveType type = 0;  // none named
  std::string type_text = env.GetEnvironment(prefix + "_TYPE");
  if (!type_text.empty()) {
    if (auto disk_class = ParseClassName(type_text)) {
      type = BiosTypeForClass(*disk_class);
    } else {
      problems->push_back(prefix + "_TYPE=" + type_text +
                          " is not 360K, 720K, 1.2M or 1.44M; the drive's own type is used"
                          " (1.44M for a virtual diskette).");
    }
  }
  uint32_t delay = 0;
  std::string delay_text = env.GetEnvironment(prefix + "_DELAY");
  if (!delay_text.empty()) {
    // At most six digits keeps the value under 1,000,000 and lets std::stoul neither throw nor
    // overflow. Signs, spaces and units are rejected.
    bool valid = delay_text.size() <= 6;
    for (char c : delay_text) valid = valid && c >= '0' && c <= '9';
    if (valid) {
      delay = static_cast<uint32_t>(std::stoul(delay_text));
    } else {
      problems->push_back(prefix + "_DELAY=" + delay_text +
                          " is not a number of milliseconds; the drive is not slowed.");
    }
  }
  // The device test runs on the host form of the path, while a virtual diskette gets path as
  // given. The delay is passed only to a virtual diskette.
  std::string host_path = env.HostPath(path);
  if (platform::IsDevicePath(host_path)) {
    // A real drive says what it is unless a setting names its type.
    return std::make_unique<HostDeviceDrive>(bios_drive, host_path, type);
  }
  VirtualDisketteDrive::Options options;
  options.drive_type = type != 0 ? type : 4;
  options.delay_ms = delay;
  return std::make_unique<VirtualDisketteDrive>(env, bios_drive, path, options);
}

}  // namespace

// A: is always installed first. B: becomes a phantom of A: only when TARVOLIN_DRIVE_B is unset or
// empty.
void MakeDrivesFromEnvironment(platform::Env& env, const std::string& home_directory,
                               DiskDrives* drives, std::vector<std::string>* problems) {
  std::string a = env.GetEnvironment("TARVOLIN_DRIVE_A");
  if (a.empty()) a = platform::AddTrailingSeparator(home_directory) + "DRIVEA.IMG";
  drives->Install(MakeDrive(env, 0, a, problems));
  std::string b = env.GetEnvironment("TARVOLIN_DRIVE_B");
  if (b.empty()) {
    drives->MakeBPhantomOfA();
  } else {
    drives->Install(MakeDrive(env, 1, b, problems));
  }
}

}  // namespace disk
