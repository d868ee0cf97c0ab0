// UFI commands byte for byte, their answers, and formatting through a fake SCSI channel.
#include "disk/drives/usb_floppy.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace disk {
namespace {

using platform::DeviceError;
using platform::ScsiDirection;
using platform::ScsiSense;

// Records every command with the data sent, and answers from a script (success once it is
// used up). An answer may carry data for the host.
class FakeScsiChannel : public platform::ScsiChannel {
 public:
  // One scripted reply: the transport result, the sense data copied back, and the bytes handed to
  // the host buffer for commands that read from the device.
  struct Answer {
    DeviceError error = DeviceError::kNone;
    ScsiSense sense;
    std::vector<uint8_t> data;
  };
  // One recorded call. data holds the bytes sent only for kToDevice commands, while length is kept
  // for both directions.
  struct Sent {
    std::vector<uint8_t> cdb;
    ScsiDirection direction;
    std::vector<uint8_t> data;
    size_t length;
  };
  std::deque<Answer> answers;
  std::vector<Sent> sent;

  DeviceError Execute(std::span<const uint8_t> cdb, ScsiDirection direction, uint8_t* data,
                      size_t length, ScsiSense* sense) override {
    // The call is recorded before the script is consulted, so sent counts every call, even after
    // the answers run out.
    Sent s{{cdb.begin(), cdb.end()}, direction, {}, length};
    if (direction == ScsiDirection::kToDevice) s.data.assign(data, data + length);
    sent.push_back(s);
    // With no scripted answer, the command succeeds and the caller's sense buffer is left
    // untouched.
    if (answers.empty()) return DeviceError::kNone;
    Answer a = answers.front();
    answers.pop_front();
    if (direction == ScsiDirection::kFromDevice) {
      // At most the caller's length is copied, so a scripted answer longer than the allocation
      // length is cut short.
      std::copy_n(a.data.begin(), std::min(a.data.size(), length), data);
    }
    *sense = a.sense;
    return a.error;
  }
};

TEST(UfiCommands, FormatUnitOfOneTrackByteForByte) {
  // Opcode 04h; FmtData, CmpList 0, defect list format 7; track; interleave 0; reserved;
  // parameter list length 12; reserved.
  EXPECT_EQ(UfiFormatUnitCommand(79),
            (UfiCommand{0x04, 0x17, 79, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00}));
  // Track 0 must still leave byte 2 zero.
  EXPECT_EQ(UfiFormatUnitCommand(0)[2], 0);

  struct Case {
    BiosDriveType media;
    uint8_t head;
    UfiFormatParameters list;
  } cases[] = {
      // Header: reserved; FOV, DCRT, SingleTrack and the side; defect list length 8. Format
      // descriptor: number of blocks, reserved, block length 512.
      {4, 0, {0x00, 0xB0, 0x00, 0x08, 0x00, 0x00, 0x0B, 0x40, 0x00, 0x00, 0x02, 0x00}},
      {4, 1, {0x00, 0xB1, 0x00, 0x08, 0x00, 0x00, 0x0B, 0x40, 0x00, 0x00, 0x02, 0x00}},
      {3, 1, {0x00, 0xB1, 0x00, 0x08, 0x00, 0x00, 0x05, 0xA0, 0x00, 0x00, 0x02, 0x00}},
  };
  // Each case compares all 12 bytes. 0B 40 is 2880 blocks and 05 A0 is 1440, and only the low bit
  // of byte 1 follows the side (B0 against B1).
  for (const auto& c : cases) {
    auto list = UfiFormatParameterList(c.media, c.head);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, c.list) << int{c.media} << "/" << int{c.head};
  }
  // Types 1 and 2 have no block count in MediaBlocks, and head 2 does not fit the one-bit side
  // field, so all three cases give nullopt.
  EXPECT_FALSE(UfiFormatParameterList(1, 0)) << "360K: no USB floppy drive formats it";
  EXPECT_FALSE(UfiFormatParameterList(2, 0)) << "1.2M";
  EXPECT_FALSE(UfiFormatParameterList(4, 2)) << "a third side";
}

TEST(UfiCommands, ReadFormatCapacitiesAndTheDriveType) {
  // The allocation length 252 lands in bytes 7-8 as 00 FC.
  EXPECT_EQ(UfiReadFormatCapacitiesCommand(252),
            (UfiCommand{0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x00}));

  // A 1.44 MB drive holding a formatted 720K diskette: current capacity 1440 x 512 (code 2),
  // formattable 2880 x 512, 1440 x 512 and the 1.2 MB "3-mode" 1232 x 1024.
  std::vector<uint8_t> answer = {0, 0, 0, 32,
                                 0x00, 0x00, 0x05, 0xA0, 0x02, 0x00, 0x02, 0x00,
                                 0x00, 0x00, 0x0B, 0x40, 0x00, 0x00, 0x02, 0x00,
                                 0x00, 0x00, 0x05, 0xA0, 0x00, 0x00, 0x02, 0x00,
                                 0x00, 0x00, 0x04, 0xD0, 0x00, 0x00, 0x04, 0x00};
  // A list length of 32 covers four descriptors; the first is the current capacity, so three are
  // formattable.
  auto parsed = ParseUfiFormatCapacities(answer);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->medium, UfiFormatCapacities::Medium::kFormatted);
  EXPECT_EQ(parsed->current.blocks, 1440u);
  EXPECT_EQ(parsed->current.block_length, 512u);
  ASSERT_EQ(parsed->formattable.size(), 3u);
  EXPECT_EQ(parsed->formattable[2].blocks, 1232u);
  EXPECT_EQ(parsed->formattable[2].block_length, 1024u);
  // 2880 × 512 is among the formattable capacities, so the drive is type 4 even though its
  // diskette holds 720K.
  EXPECT_EQ(UfiDriveType(*parsed), 4);

  // Only 720K formats: a 720K drive. Only the 1024-byte one: none of the four types.
  UfiFormatCapacities only720{UfiFormatCapacities::Medium::kNone, {1440, 512}, {{1440, 512}}};
  EXPECT_EQ(UfiDriveType(only720), 3);
  UfiFormatCapacities other{UfiFormatCapacities::Medium::kUnformatted, {1232, 1024},
                            {{1232, 1024}}};
  // 1232 blocks of 1024 bytes match neither type, because the block length must be 512.
  EXPECT_EQ(UfiDriveType(other), 0);

  // An empty drive (code 3) still lists what it formats.
  std::vector<uint8_t> empty = {0, 0, 0, 16, 0x00, 0x00, 0x0B, 0x40, 0x03, 0x00, 0x02, 0x00,
                                0x00, 0x00, 0x0B, 0x40, 0x00, 0x00, 0x02, 0x00};
  // A list length of 16 covers the current descriptor, with code 3, and one formattable 2880 ×
  // 512.
  parsed = ParseUfiFormatCapacities(empty);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->medium, UfiFormatCapacities::Medium::kNone);
  EXPECT_EQ(UfiDriveType(*parsed), 4);

  // Malformed: too short, a list length that is no multiple of 8, a reserved descriptor code.
  EXPECT_FALSE(ParseUfiFormatCapacities(std::vector<uint8_t>{0, 0, 0, 8}));
  std::vector<uint8_t> odd = answer;
  // 12 is at least 8 but not a multiple of 8, so the whole answer is rejected.
  odd[3] = 12;
  EXPECT_FALSE(ParseUfiFormatCapacities(odd));
  std::vector<uint8_t> reserved = answer;
  // Byte 8 is the current descriptor's code byte, and 0 is the reserved code.
  reserved[8] = 0;
  EXPECT_FALSE(ParseUfiFormatCapacities(reserved));
}

TEST(UfiCommands, QueryAsksForTheCapacitiesOnce) {
  FakeScsiChannel channel;
  channel.answers.push_back({DeviceError::kNone, {},
                             {0, 0, 0, 16, 0x00, 0x00, 0x0B, 0x40, 0x02, 0x00, 0x02, 0x00,
                              0x00, 0x00, 0x05, 0xA0, 0x00, 0x00, 0x02, 0x00}});
  // The answer lists only 1440 × 512 as formattable, so one command yields type 3.
  EXPECT_EQ(QueryUfiDriveType(channel), 3);
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0].cdb[0], 0x23);
  EXPECT_EQ(channel.sent[0].direction, ScsiDirection::kFromDevice);
  // The whole 252-byte buffer is offered as the allocation length.
  EXPECT_EQ(channel.sent[0].length, 252u);

  FakeScsiChannel refusing;
  // A check condition gives type 0 whatever the sense says, because the query never reads it.
  refusing.answers.push_back({DeviceError::kIo, {0x05, 0x20, 0x00}, {}});
  EXPECT_EQ(QueryUfiDriveType(refusing), 0);
}

TEST(UfiFormat, SendsTheCommandAndItsParameterList) {
  FakeScsiChannel channel;
  // The script is empty, so the command succeeds.
  EXPECT_EQ(UfiFormatTrack(channel, 4, 40, 1), kStatusOk);
  ASSERT_EQ(channel.sent.size(), 1u);
  UfiCommand cdb = UfiFormatUnitCommand(40);
  EXPECT_EQ(channel.sent[0].cdb, std::vector<uint8_t>(cdb.begin(), cdb.end()));
  EXPECT_EQ(channel.sent[0].direction, ScsiDirection::kToDevice);
  auto list = *UfiFormatParameterList(4, 1);
  // The parameter list must equal the builder's list for type 4, head 1: the cylinder travels in
  // the command block and the side in the list.
  EXPECT_EQ(channel.sent[0].data, std::vector<uint8_t>(list.begin(), list.end()));
}

TEST(UfiFormat, FailuresBecomeBiosStatuses) {
  struct Case {
    FakeScsiChannel::Answer answer;
    DiskStatus status;
    const char* what;
  } cases[] = {
      {{DeviceError::kIo, {0x05, 0x20, 0x00}, {}}, kInvalidCommand, "drive refuses FORMAT UNIT"},
      {{DeviceError::kIo, {0x05, 0x26, 0x00}, {}}, kInvalidCommand, "refuses the parameters"},
      {{DeviceError::kNotSupported, {}, {}}, kInvalidCommand, "no SCSI commands at all"},
      {{DeviceError::kIo, {0x07, 0x27, 0x00}, {}}, kWriteProtected, "write-protected"},
      {{DeviceError::kIo, {0x02, 0x3A, 0x00}, {}}, kTimeout, "no diskette"},
      {{DeviceError::kIo, {0x06, 0x28, 0x00}, {}}, kDiskRemoved, "diskette changed"},
      {{DeviceError::kIo, {0x03, 0x31, 0x01}, {}}, kMediaTypeNotFound, "format failed"},
      {{DeviceError::kIo, {0x03, 0x02, 0x00}, {}}, kSeekFailed, "no seek complete"},
      {{DeviceError::kIo, {0x04, 0x00, 0x00}, {}}, kControllerFailed, "hardware error"},
      {{DeviceError::kIo, {}, {}}, kControllerFailed, "check condition without sense"},
  };
  // Each case gets a fresh channel, so its script holds exactly one answer. The last case shows
  // that a failed command with sense key 0 still counts as a failure.
  for (const auto& c : cases) {
    FakeScsiChannel channel;
    channel.answers.push_back(c.answer);
    EXPECT_EQ(UfiFormatTrack(channel, 3, 0, 0), c.status) << c.what;
  }
  // Media no USB drive formats are refused before anything is sent.
  FakeScsiChannel channel;
  // Type 2 fails in UfiFormatParameterList before Execute is reached, so the channel records
  // nothing.
  EXPECT_EQ(UfiFormatTrack(channel, 2, 0, 0), kMediaTypeNotFound);
  EXPECT_TRUE(channel.sent.empty());
}

TEST(UfiSense, ReadAndWriteErrorsOfTheMedium) {
  struct Case {
    ScsiSense sense;
    DiskStatus status;
  } cases[] = {{{0x03, 0x11, 0x00}, kCrcError},     {{0x03, 0x10, 0x00}, kCrcError},
               {{0x03, 0x14, 0x00}, kSectorNotFound}, {{0x03, 0x30, 0x01}, kMediaTypeNotFound},
               {{0x03, 0x0C, 0x00}, kAddressMarkNotFound}, {{0x02, 0x04, 0x01}, kDiskRemoved},
               {{0x00, 0x00, 0x00}, kStatusOk}};
  // A medium-error code missing from the table, such as ASC 0Ch, falls to kAddressMarkNotFound. A
  // not-ready sense other than 3Ah reads as a removed diskette.
  for (const auto& c : cases) {
    EXPECT_EQ(StatusForUfiSense(c.sense), c.status)
        << int{c.sense.key} << "/" << int{c.sense.asc};
  }
}

}  // namespace
}  // namespace disk
