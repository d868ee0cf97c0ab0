// UFI commands for USB floppy drives.
#include "disk/drives/usb_floppy.h"

namespace disk {
namespace {

// Each builder below puts its opcode in byte 0 of a zeroed 12-byte command block; the other bytes
// stay zero unless that builder sets them.
constexpr uint8_t kFormatUnit = 0x04;
constexpr uint8_t kReadFormatCapacities = 0x23;

// FORMAT UNIT byte 1: FmtData (bit 4) and defect list format 7 (bits 2-0); LUN 0, CmpList 0.
constexpr uint8_t kFormatDataAndListFormat = 0x10 | 0x07;
// Defect list header byte 1: FOV (bit 7), DCRT (bit 5), SingleTrack (bit 4); Side is bit 0.
constexpr uint8_t kFormatOptions = 0x80 | 0x20 | 0x10;

// Sense keys and additional sense codes the drives report.
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kMediumError = 0x03;
constexpr uint8_t kHardwareError = 0x04;
constexpr uint8_t kIllegalRequest = 0x05;
constexpr uint8_t kUnitAttention = 0x06;
constexpr uint8_t kDataProtect = 0x07;

// Big-endian writers, each built on the narrower one. The casts drop bits above the field's width,
// so PutBig32 of 2880 writes 00 00 0B 40, the block count a 1.44 MB format descriptor carries.
void PutBig16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}
void PutBig24(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 16);
  PutBig16(p + 1, value);
}
void PutBig32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  PutBig24(p + 1, value);
}
// Big-endian readers that mirror the writers; each byte is widened to uint32_t before the shift,
// so Big32's top byte does not overflow an int.
uint32_t Big24(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }
uint32_t Big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | Big24(p + 1); }

// At 512 bytes a block, 1440 blocks make a 720 KB diskette and 2880 blocks a 1.44 MB one; 0 marks
// a type UFI does not format, which both callers treat as a refusal.
uint32_t MediaBlocks(BiosDriveType media) {
  switch (media) {
    case 3: return 1440;
    case 4: return 2880;
    default: return 0;
  }
}

}  // namespace

// Bytes 3 to 6 stay zero, which leaves the interleave at the drive's default. Bytes 7-8 give the
// length of the parameter list sent after the command: 12, as 00 0C.
UfiCommand UfiFormatUnitCommand(uint8_t track) {
  UfiCommand cdb{};
  cdb[0] = kFormatUnit;
  cdb[1] = kFormatDataAndListFormat;
  cdb[2] = track;
  PutBig16(&cdb[7], kUfiFormatParametersSize);
  return cdb;
}

std::optional<UfiFormatParameters> UfiFormatParameterList(BiosDriveType media, uint8_t head) {
  uint32_t blocks = MediaBlocks(media);
  // The side has only bit 0 of the options byte, so a head above 1 is refused rather than allowed
  // to change the option bits.
  if (blocks == 0 || head > 1) return std::nullopt;
  UfiFormatParameters list{};
  list[1] = static_cast<uint8_t>(kFormatOptions | head);
  PutBig16(&list[2], 8);  // one format descriptor follows
  PutBig32(&list[4], blocks);
  // Byte 8 stays a reserved zero, and the block length fills bytes 9-11, so 512 becomes 00 02 00.
  PutBig24(&list[9], kBytesPerSector);
  return list;
}

UfiCommand UfiReadFormatCapacitiesCommand(uint16_t allocation_length) {
  UfiCommand cdb{};
  cdb[0] = kReadFormatCapacities;
  PutBig16(&cdb[7], allocation_length);
  return cdb;
}

// The answer is a 4-byte header whose byte 3 is the list length, then 8-byte descriptors: the
// current capacity first, then the formattable ones. Each descriptor holds the block count in
// bytes 0-3, a code in the low two bits of byte 4, and the block length in bytes 5-7.
std::optional<UfiFormatCapacities> ParseUfiFormatCapacities(std::span<const uint8_t> answer) {
  if (answer.size() < 12) return std::nullopt;
  size_t list_length = answer[3];
  if (list_length < 8 || list_length % 8 != 0) return std::nullopt;
  // The list may claim more bytes than arrived, so the loop stops at the shorter of the two. A
  // truncated answer gives fewer descriptors instead of a read past the span.
  size_t end = std::min(answer.size(), 4 + list_length);
  UfiFormatCapacities result;
  const uint8_t* current = answer.data() + 4;
  result.current = {Big32(current), Big24(current + 5)};
  // Code 0 is reserved and rejects the whole answer, even if valid formattable descriptors follow.
  switch (current[4] & 0x03) {
    case 1: result.medium = UfiFormatCapacities::Medium::kUnformatted; break;
    case 2: result.medium = UfiFormatCapacities::Medium::kFormatted; break;
    case 3: result.medium = UfiFormatCapacities::Medium::kNone; break;
    default: return std::nullopt;
  }
  // Formattable descriptors start after the current one, at byte 12. With a list length of 32, end
  // is 36 and the loop reads at 12, 20 and 28, which gives three descriptors.
  for (size_t at = 12; at + 8 <= end; at += 8) {
    const uint8_t* descriptor = answer.data() + at;
    result.formattable.push_back({Big32(descriptor), Big24(descriptor + 5)});
  }
  return result;
}

BiosDriveType UfiDriveType(const UfiFormatCapacities& capacities) {
  auto formats = [&](BiosDriveType media) {
    for (const UfiCapacity& c : capacities.formattable) {
      if (c.blocks == MediaBlocks(media) && c.block_length == kBytesPerSector) return true;
    }
    return false;
  };
  // 1.44 MB is tested first, so a drive that lists both 2880 and 1440 blocks is type 4. A
  // 1024-byte block length never matches either type.
  if (formats(4)) return 4;
  if (formats(3)) return 3;
  return 0;
}

DiskStatus StatusForUfiSense(const platform::ScsiSense& sense) {
  switch (sense.key) {
    // Key 0 maps to success, so a caller that already knows the command failed must handle this
    // case itself, as UfiFormatTrack does.
    case 0x00: return kStatusOk;
    case kNotReady:
      return sense.asc == 0x3A ? kTimeout : kDiskRemoved;  // 3Ah: medium not present
    case kMediumError:
      switch (sense.asc) {
        case 0x02: case 0x06: case 0x15: return kSeekFailed;  // no seek complete, no track 0
        case 0x10: case 0x11: return kCrcError;               // ID CRC, unrecovered read
        case 0x14: return kSectorNotFound;                    // record not found
        case 0x30: case 0x31: return kMediaTypeNotFound;      // unknown format, format failed
        default: return kAddressMarkNotFound;
      }
    case kHardwareError: return kControllerFailed;
    case kIllegalRequest: return kInvalidCommand;  // an unknown command or field
    case kUnitAttention: return kDiskRemoved;      // the diskette was changed
    case kDataProtect: return kWriteProtected;
    default: return kControllerFailed;
  }
}

BiosDriveType QueryUfiDriveType(platform::ScsiChannel& channel) {
  // Room for the header, the current capacity and up to 30 formattable capacities.
  constexpr uint16_t kAnswerBytes = 252;
  // The answer takes 4 header bytes, 8 for the current capacity and 30 × 8 for formattable ones,
  // 252 in all. The buffer starts zeroed, so bytes the drive does not send read as zero to the
  // parser.
  std::array<uint8_t, kAnswerBytes> answer{};
  UfiCommand cdb = UfiReadFormatCapacitiesCommand(kAnswerBytes);
  platform::ScsiSense sense;
  if (channel.Execute(cdb, platform::ScsiDirection::kFromDevice, answer.data(), answer.size(),
                      &sense) != platform::DeviceError::kNone) {
    // Any transport failure, a check condition included, gives type 0 without looking at the sense
    // data.
    return 0;
  }
  auto capacities = ParseUfiFormatCapacities(answer);
  // A malformed answer also gives 0.
  return capacities ? UfiDriveType(*capacities) : 0;
}

DiskStatus UfiFormatTrack(platform::ScsiChannel& channel, BiosDriveType media, uint8_t cylinder,
                          uint8_t head) {
  auto list = UfiFormatParameterList(media, head);
  // This check comes before anything is sent, so media of types 1 and 2 never reach the drive.
  if (!list) return kMediaTypeNotFound;
  UfiCommand cdb = UfiFormatUnitCommand(cylinder);
  platform::ScsiSense sense;
  switch (channel.Execute(cdb, platform::ScsiDirection::kToDevice, list->data(), list->size(),
                          &sense)) {
    case platform::DeviceError::kNone: return kStatusOk;
    case platform::DeviceError::kIo: {
      DiskStatus status = StatusForUfiSense(sense);
      // The command failed even when the sense key is 0 (no sense data), so that case becomes
      // kControllerFailed rather than success.
      return status == kStatusOk ? kControllerFailed : status;
    }
    case platform::DeviceError::kNotSupported: return kInvalidCommand;
    case platform::DeviceError::kNoMedium: return kTimeout;
    case platform::DeviceError::kWriteProtected: return kWriteProtected;
    default: return kControllerFailed;
  }
}

}  // namespace disk
