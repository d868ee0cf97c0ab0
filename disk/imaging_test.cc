// Reading diskettes into image files and writing them back, over the simulated drive.
#include "disk/imaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "disk/boot_sector.h"
#include "disk/disk_test_support.h"
#include "disk/drives/virtual_diskette.h"
#include "disk/format.h"

namespace disk {
namespace {

using test_support::ReadHostFile;
using test_support::WriteHostFile;

// Each class from 0 to 3 must fill both outputs with its geometry and record no UI event. A box
// shown here would also appear inside every read and write that calls it.
TEST(GeometryForClass, DefinedClassesShowNothing) {
  const struct {
    DiskClass disk_class;
    uint16_t cylinders, sectors;
  } cases[] = {{0, 40, 9}, {1, 80, 9}, {2, 80, 15}, {3, 80, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.disk_class});
    test_support::RecordingUi ui;
    uint16_t cylinders = 0, sectors = 0;
    EXPECT_TRUE(GeometryForClass(ui, c.disk_class, &cylinders, &sectors));
    EXPECT_EQ(cylinders, c.cylinders);
    EXPECT_EQ(sectors, c.sectors);
    EXPECT_TRUE(ui.events.empty());
  }
}

// The outputs start at 7 and 8, so the test can see that a refused class leaves them untouched.
// Class 4 is the first value past the defined ones.
TEST(GeometryForClass, UnsupportedClassShowsTwoBoxesAndLeavesOutputs) {
  test_support::RecordingUi ui;
  uint16_t cylinders = 7, sectors = 8;
  EXPECT_FALSE(GeometryForClass(ui, 4, &cylinders, &sectors));
  EXPECT_EQ(cylinders, 7);
  EXPECT_EQ(sectors, 8);
  EXPECT_EQ(ui.events, (std::vector<std::string>{"box| Error! |Unsupported disk drive!",
                                                 "box||DiskClass=4"}));
}

// A diskette of the class: a valid boot sector and empty FATs, and a pattern everywhere else.
std::vector<uint8_t> DosDiskette(DiskClass disk_class, uint32_t seed) {
  auto image = test_support::Pattern(ClassCapacity(disk_class), seed);
  const FormatParameters& t = *FormatParametersFor(BiosTypeForClass(disk_class));
  std::copy(BootSectorTemplate().begin(), BootSectorTemplate().end(), image.begin());
  std::memcpy(image.data() + 0x0D, t.bpb_fragment(), 14);
  for (int copy = 0; copy < 2; ++copy) {
    // The first FAT copy starts right after the 512-byte boot sector. The second starts
    // sectors_per_fat x 512 bytes after the first.
    auto fat = image.begin() + 512 + copy * t.sectors_per_fat() * 512;
    std::fill(fat, fat + t.sectors_per_fat() * 512, 0);
    // Each FAT copy begins with the media descriptor and two 0xFF bytes, and every other entry is
    // zero, so the diskette has no files.
    fat[0] = t.media_descriptor(), fat[1] = 0xFF, fat[2] = 0xFF;
  }
  return image;
}

// Fails reads of one file from the nth read on, or (refuse_open) every open of it.
class ReadFaultEnv : public platform::FaultEnv {
 public:
  // Test doubles that give ReadFaultEnv its faults: an open refused with kErrAccessDenied, and
  // reads that fail with kErrReadFault from the fail_at-th on. Only fail_path is affected; every
  // other file goes through FaultEnv unchanged.
  ReadFaultEnv() : FaultEnv(platform::Env::Default()) {}
  std::string fail_path;
  int fail_at = 0;
  int reads = 0;
  bool refuse_open = false;

  platform::Status OpenFile(const std::string& p, platform::OpenMode m,
                            std::unique_ptr<platform::File>* f) override {
    // An open of fail_path is refused before FaultEnv is consulted, so no file is opened at all.
    if (refuse_open && p == fail_path) {
      return platform::Status(platform::kErrAccessDenied, "injected: access denied");
    }
    platform::Status s = FaultEnv::OpenFile(p, m, f);
    // Only a successful open of fail_path is wrapped. Other paths, such as the simulated diskette,
    // keep the file FaultEnv returned.
    if (s.ok() && p == fail_path) *f = std::make_unique<Failing>(this, std::move(*f));
    return s;
  }

 private:
  class Failing : public platform::File {
   public:
    Failing(ReadFaultEnv* env, std::unique_ptr<File> target)
        : env_(env), target_(std::move(target)) {}
    platform::Status Read(uint64_t o, void* b, size_t n, size_t* got) override {
      // The counter rises on every read of a wrapped file, even while fail_at is 0, which turns
      // the fault off. With fail_at = 4, reads 1 to 3 pass and the fourth and all later reads
      // fail.
      if (++env_->reads >= env_->fail_at && env_->fail_at != 0) {
        return platform::Status(platform::kErrReadFault, "injected read fault");
      }
      return target_->Read(o, b, n, got);
    }
    // Every call other than Read is forwarded to the wrapped file untouched, so only reads ever
    // fail.
    platform::Status Write(uint64_t o, const void* b, size_t n) override {
      return target_->Write(o, b, n);
    }
    platform::Status Size(uint64_t* s) override { return target_->Size(s); }
    platform::Status Truncate(uint64_t s) override { return target_->Truncate(s); }
    platform::Status Sync() override { return target_->Sync(); }
    platform::Status Lock(uint64_t o, uint64_t l, platform::LockKind k) override {
      return target_->Lock(o, l, k);
    }
    platform::Status Unlock(uint64_t o, uint64_t l) override { return target_->Unlock(o, l); }
    platform::Status Close() override { return target_->Close(); }

   private:
    ReadFaultEnv* env_;
    std::unique_ptr<File> target_;
  };
};

// A drive that can never supply a track buffer. Both imaging paths allocate their buffer from the
// drive, so this reaches their "Could not allocate track buffer!" box.
class StarvedDrive : public VirtualDisketteDrive {
 public:
  using VirtualDisketteDrive::VirtualDisketteDrive;
  TrackBuffer AllocTrackBuffer(size_t) override { return nullptr; }
};

class ImagingTest : public ::testing::Test {
 protected:
  // Drive type 4 by default. The class-3 (1.44M) tests below read and write through it without
  // reinstalling.
  void SetUp() override { Install(4); }
  // Puts a fresh simulated drive 0 over the host file diskette_. Tests call it again to change the
  // drive type between cases.
  void Install(BiosDriveType type) {
    VirtualDisketteDrive::Options options;
    options.drive_type = type;
    drives_.Install(std::make_unique<VirtualDisketteDrive>(env_, 0, diskette_, options));
  }
  DiskContext& ctx() { return ctx_; }
  // An older image under the name about to be read, which a failed read must leave whole.
  void PlaceOlderImage() {
    // 737,280 bytes, a different length from any class-3 image. A read that wrongly replaced it
    // therefore shows up in the compare.
    older_ = test_support::Pattern(737280, 99);
    WriteHostFile(image_, older_);
  }
  // The older image stands whole, and the read left no other file beside it.
  void ExpectOlderImageAlone() {
    EXPECT_EQ(ReadHostFile(image_), older_);
    for (const auto& e : std::filesystem::directory_iterator(scratch_.path())) {
      std::string name = e.path().filename();
      // Only the image name and the simulated diskette's own files, those starting with DRIVEA.IMG
      // such as its .bad list, may remain. Any side file the image writer left behind fails here.
      EXPECT_TRUE(name == "DISK1.RIF" || name.rfind("DRIVEA.IMG", 0) == 0) << name;
    }
  }

  // scratch_ is declared first because diskette_ and image_ are built from it. ctx_ follows env_,
  // drives_ and ui_, so all three exist before it is made.
  test_support::ScratchDir scratch_;
  ReadFaultEnv env_;
  DiskDrives drives_;
  test_support::RecordingUi ui_;
  DiskContext ctx_{env_, drives_, ui_, nullptr};
  std::string diskette_ = scratch_.File("DRIVEA.IMG");
  std::string image_ = scratch_.File("DISK1.RIF");
  std::vector<uint8_t> older_;
};

TEST_F(ImagingTest, ReadsEachTypeWhole) {
  // copy_info capacity is DOS's usable space, clusters x sectors per cluster x bytes per sector.
  // It is smaller than the image: 362,496 against 368,640 for class 0. tracks is cylinders x 2.
  struct Case {
    DiskClass disk_class;
    std::string copy_info;
    int tracks;
  } cases[] = {
      {0, "copyinfo|DISK1.RIF|512|9|40|362496", 80},
      {1, "copyinfo|DISK1.RIF|512|9|80|730112", 160},
      {2, "copyinfo|DISK1.RIF|512|15|80|1213952", 160},
      {3, "copyinfo|DISK1.RIF|512|18|80|1457664", 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.disk_class});
    Install(BiosTypeForClass(c.disk_class));
    auto diskette = DosDiskette(c.disk_class, c.disk_class + 10);
    WriteHostFile(diskette_, diskette);
    // A fresh recorder per case, so events[0] is this read's window opening.
    ui_ = test_support::RecordingUi();
    ASSERT_TRUE(ReadDiskToImage(ctx(), 'A', c.disk_class, image_));
    EXPECT_EQ(ReadHostFile(image_), diskette);
    ASSERT_GE(ui_.events.size(), 4u);
    EXPECT_EQ(ui_.events[0], "open| Reading From Disk ");
    EXPECT_EQ(ui_.events[1], c.copy_info);
    // Progress is reported once per track with the cylinder number. Cylinder 0 therefore gives two
    // equal updates, one for each head, and the total matches tracks, e.g. 80 for 40 cylinders.
    EXPECT_EQ(ui_.events[2], "update|0|" + std::to_string(c.tracks / 2));
    EXPECT_EQ(ui_.events[3], "update|0|" + std::to_string(c.tracks / 2));
    EXPECT_EQ(ui_.updates, c.tracks);
    EXPECT_EQ(ui_.events.back(), "close");
    EXPECT_TRUE(ui_.Boxes().empty());
  }
}

TEST_F(ImagingTest, ReadFailuresNameTheirCauseAndLeaveNoFile) {
  struct Case {
    const char* name;
    // Each diskette is read as class 3. A 1,474,560-byte file of 0xF6 has the right size and a
    // readable first sector, but DOS does not take it.
    int64_t diskette_size;  // -1: none in the drive; -2: a 1.44M DOS diskette
    BiosDriveType drive_type;
    char letter;
    std::string image;
    std::vector<std::string> events;
  } cases[] = {
      {"no diskette", -1, 4, 'A', "X.RIF", {"box| Error! |Disk timed out"}},
      {"blank diskette", 0, 4, 'A', "X.RIF", {"box| Error! |Address mark not found"}},
      {"a type the drive cannot read", -2, 3, 'A', "X.RIF",
       {"box| Error! |Address mark not found"}},
      {"not a DOS diskette", 1474560, 4, 'A', "X.RIF",
       {"box| Error! |The diskette in drive A: is not a DOS diskette!"}},
      {"phantom B:", -2, 4, 'B', "X.RIF", {"box| Error! |Invalid command"}},
      {"a letter no diskette drive has", -2, 4, 'Z', "X.RIF", {"box| Error! |Invalid command"}},
      {"empty file name", -2, 4, 'A', "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.drive_type);
    // B: is made a phantom of A:, so reading B: gives "Invalid command", as does 'Z', which maps
    // to BIOS drive 25.
    drives_.MakeBPhantomOfA();
    // The diskette file is removed each time, so the "no diskette" case finds an empty drive.
    std::filesystem::remove(diskette_);
    if (c.diskette_size == -2) WriteHostFile(diskette_, DosDiskette(3, 1));
    if (c.diskette_size >= 0) WriteHostFile(diskette_, std::vector<uint8_t>(c.diskette_size, 0xF6));
    ui_ = test_support::RecordingUi();
    std::string path = c.image.empty() ? "" : scratch_.File(c.image);
    EXPECT_FALSE(ReadDiskToImage(ctx(), c.letter, 3, path));
    // Every failure here happens before the progress window, so the events hold only the one box,
    // or nothing at all for the empty name.
    EXPECT_EQ(ui_.events, c.events);
    if (!path.empty()) {
      EXPECT_FALSE(test_support::HostFileExists(path));
    }
  }
}

TEST_F(ImagingTest, WrongClassFailsOnTheFirstTrackAndKeepsTheOlderImage) {
  // A 720K diskette that DOS reads without trouble. Only the 18-sector read of the first track
  // fails, after the window is open, so there are no updates and "close" comes last.
  WriteHostFile(diskette_, DosDiskette(1, 2));
  PlaceOlderImage();
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Error! |Sector not found"});
  ExpectOlderImageAlone();
  EXPECT_EQ(ui_.updates, 0);
  EXPECT_EQ(ui_.events.back(), "close");
}

TEST_F(ImagingTest, BadSectorEndsTheReadWithItsText) {
  // The diskette's .bad list marks a sector the simulated drive cannot read. The read ends with
  // its status text, and the uncommitted image is discarded.
  WriteHostFile(diskette_, DosDiskette(3, 3));
  WriteHostFile(diskette_ + ".bad", {'9', '9', '9'});  // track 55
  PlaceOlderImage();
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Error! |Uncorrectable CRC error"});
  ExpectOlderImageAlone();
}

TEST_F(ImagingTest, EscapeStopsAfterTheTrackInProgress) {
  WriteHostFile(diskette_, DosDiskette(3, 4));
  // The seventh UpdateProgress answers cancel. Seven tracks were read and written, yet none of
  // them reaches DISK1.RIF, because Commit is never called.
  ui_.escape_at_update = 7;
  PlaceOlderImage();
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  EXPECT_EQ(ui_.Boxes(),
            std::vector<std::string>{"box| Information |Reading the diskette was cancelled."});
  EXPECT_EQ(ui_.updates, 7);
  ExpectOlderImageAlone();
  EXPECT_EQ(ui_.open_windows, 0);
}

TEST_F(ImagingTest, UnsupportedClassShowsItsBoxesAndMakesNoFile) {
  WriteHostFile(diskette_, DosDiskette(3, 5));
  // The class is checked before any window opens. The two boxes are the only events, and no image
  // file is created.
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 4, image_));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"box| Error! |Unsupported disk drive!",
                                                  "box||DiskClass=4"}));
  EXPECT_FALSE(test_support::HostFileExists(image_));
}

TEST_F(ImagingTest, ResourceFailuresWhileReading) {
  WriteHostFile(diskette_, DosDiskette(3, 6));
  // A class-3 track is 512 x 18 = 9,216 bytes. One byte short is refused before the image file is
  // created, and the window is still closed.
  ctx_.largest_free_block = [] { return uint64_t{9215}; };
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  EXPECT_EQ(ui_.Boxes(),
            std::vector<std::string>{"box| Error! |Not enough memory to complete operation!"});
  EXPECT_FALSE(test_support::HostFileExists(image_));
  EXPECT_EQ(ui_.open_windows, 0);

  // Exactly 9,216 passes the memory check. The missing NODIR directory then makes Create fail.
  ctx_.largest_free_block = [] { return uint64_t{9216}; };
  ui_ = test_support::RecordingUi();
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, scratch_.File("NODIR/DISK1.RIF")));
  EXPECT_EQ(ui_.Boxes(),
            std::vector<std::string>{"box| Error! |Could not create the image file DISK1.RIF!"});
  EXPECT_EQ(ui_.open_windows, 0);

  ui_ = test_support::RecordingUi();
  PlaceOlderImage();
  env_.Arm(platform::FaultEnv::Fault::kDiskFull, 4);  // a track or two in, the disk is full
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  env_.Disarm();
  // The disk-full status is turned into the "Not enough room" text instead of the general write
  // error.
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{
                             "box| Error! |Not enough room on the disk for the image file "
                             "DISK1.RIF!"});
  ExpectOlderImageAlone();

  ui_ = test_support::RecordingUi();
  VirtualDisketteDrive::Options options;
  // A starved drive fails after the image was created. The abandoned writer must still leave the
  // older image alone.
  drives_.Install(std::make_unique<StarvedDrive>(env_, 0, diskette_, options));
  EXPECT_FALSE(ReadDiskToImage(ctx(), 'A', 3, image_));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Error! |Could not allocate track buffer!"});
  ExpectOlderImageAlone();
}

// Each class goes round trip: the class is formatted and data is put in the second half. The
// diskette is read into an image, and the image is written through a freshly formatted blank
// diskette with verify.
TEST_F(ImagingTest, RoundTripEveryTypeThroughBlankDiskettes) {
  for (DiskClass c = 0; c <= 3; ++c) {
    SCOPED_TRACE(int{c});
    Install(BiosTypeForClass(c));
    // Format a diskette, put data on it, read it into an image.
    WriteHostFile(diskette_, {});
    ASSERT_TRUE(FormatDiskette(ctx(), 'A', c, false, "SOURCE"));
    auto source = ReadHostFile(diskette_);
    auto data = test_support::Pattern(source.size() / 2, c);
    std::copy(data.begin(), data.end(), source.begin() + source.size() / 2);
    WriteHostFile(diskette_, source);
    ASSERT_TRUE(ReadDiskToImage(ctx(), 'A', c, image_));
    ASSERT_EQ(ReadHostFile(image_), source);

    // A blank diskette: agree to format it, then the write and the verify pass.
    WriteHostFile(diskette_, {});
    ui_ = test_support::RecordingUi();
    // The one format question is answered Yes.
    ui_.answers_no = {false};
    WriteImageToDisk(ctx(), 'A', c, image_, true);
    // The write puts back every byte, including the boot sector and FATs read from the labelled
    // source. The formatted blank diskette therefore ends up byte for byte equal to the source.
    EXPECT_EQ(ReadHostFile(diskette_), source);
    EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(ui_.events[0],
              "ask| Warning! |This disk is not formatted.  Do you wish to format it now?");
    EXPECT_EQ(ui_.Opened(), (std::vector<std::string>{" Formatting Diskette ",
                                                      " Writing To Disk ", " Verifying Disk "}));
    EXPECT_EQ(ui_.open_windows, 0);
  }
}

TEST_F(ImagingTest, BlankDisketteAndNoLeavesItUntouched) {
  WriteHostFile(image_, DosDiskette(3, 7));
  WriteHostFile(diskette_, {});
  // The format question is answered No. Nothing else is shown, and the blank diskette stays empty.
  ui_.answers_no = {true};
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ui_.events, std::vector<std::string>{
                            "ask| Warning! |This disk is not formatted.  Do you wish to format "
                            "it now?"});
  EXPECT_EQ(ReadHostFile(diskette_).size(), 0u);
}

TEST_F(ImagingTest, DiskettesThatCannotBeWrittenEndInAMessageThatNamesThem) {
  const std::string ask =
      "ask| Warning! |This disk is not formatted.  Do you wish to format it now?";
  struct Case {
    const char* name;
    int64_t diskette_size;  // -1: none in the drive; -2: a 1.44M DOS diskette
    bool write_protected;
    // The .bad list is for the simulated diskette. "1" makes the case's boot sector unreadable.
    const char* bad_sectors;  // the sidecar list, or null
    BiosDriveType drive_type;
    bool verify;
    std::vector<std::string> events;  // the questions and boxes, in order
    std::vector<std::string> opened;
  } cases[] = {
      {"no diskette", -1, false, nullptr, 4, true, {"box| Write Error! |Disk timed out"}, {}},
      {"write-protected blank diskette", 0, true, nullptr, 4, true,
       {ask, "box| Format Failed! |Disk write protected"}, {" Formatting Diskette "}},
      {"blank diskette of a type the drive cannot take", 0, false, nullptr, 3, true,
       {ask, "box| Format Failed! |Invalid drive or type"}, {" Formatting Diskette "}},
      {"unreadable boot sector, formatted with verify", -2, false, "1", 4, true,
       {ask, "box| Format Failed! |Disk bad"}, {" Formatting Diskette "}},
      {"unreadable boot sector, formatted without verify", -2, false, "1", 4, false,
       {ask, "box| Write Error! |Uncorrectable CRC error"}, {" Formatting Diskette "}},
  };
  WriteHostFile(image_, DosDiskette(3, 8));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.drive_type);
    // The diskette file and its .bad list are removed between cases, so no fault carries over into
    // the next case.
    std::filesystem::remove(diskette_);
    std::filesystem::remove(diskette_ + ".bad");
    if (c.diskette_size == -2) WriteHostFile(diskette_, DosDiskette(3, 1));
    if (c.diskette_size >= 0) WriteHostFile(diskette_, std::vector<uint8_t>(c.diskette_size, 0));
    // A read-only diskette file makes the simulated drive report write protection.
    if (c.write_protected) test_support::MakeReadOnly(diskette_);
    if (c.bad_sectors != nullptr) {
      WriteHostFile(diskette_ + ".bad", std::vector<uint8_t>(c.bad_sectors,
                                                             c.bad_sectors + strlen(c.bad_sectors)));
    }
    ui_ = test_support::RecordingUi();
    ui_.answers_no = {false, false};  // Yes to formatting, also if it were asked again
    WriteImageToDisk(ctx(), 'A', 3, image_, c.verify);
    std::vector<std::string> asked_and_shown;
    // Only questions and boxes are compared; windows are checked through Opened. With two Yes
    // answers ready, a second question would show up as an extra "ask".
    for (const std::string& e : ui_.events) {
      if (e.rfind("ask|", 0) == 0 || e.rfind("box|", 0) == 0) asked_and_shown.push_back(e);
    }
    // Without verify, the format succeeds on the bad boot sector, but DOS still cannot read it.
    // The second check then names the probe's CRC error under " Write Error! ".
    EXPECT_EQ(asked_and_shown, c.events);
    EXPECT_EQ(ui_.Opened(), c.opened);
    EXPECT_EQ(ui_.open_windows, 0);
  }
}

TEST_F(ImagingTest, WriteErrors) {
  auto image = DosDiskette(3, 9);
  WriteHostFile(image_, image);

  // A read-only DOS diskette passes every check before the write. The first track write fails
  // inside the " Writing To Disk " window.
  WriteHostFile(diskette_, DosDiskette(3, 10));
  test_support::MakeReadOnly(diskette_);
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Write Error! |Disk write protected"});
  EXPECT_EQ(ui_.Opened(), std::vector<std::string>{" Writing To Disk "});
  EXPECT_EQ(ui_.open_windows, 0);

  // A 720K diskette written as 1.44M is not reformatted: the first track fails.
  std::filesystem::remove(diskette_);
  auto small = DosDiskette(1, 11);
  WriteHostFile(diskette_, small);
  ui_ = test_support::RecordingUi();
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Write Error! |Sector not found"});
  // DOS reads the 720K diskette, so no format is offered. The first 18-sector track fails, and the
  // diskette is left exactly as it was.
  EXPECT_EQ(ReadHostFile(diskette_), small);
}

TEST_F(ImagingTest, VerifyErrorAfterTheWholeImageIsWritten) {
  auto image = DosDiskette(3, 12);
  WriteHostFile(image_, image);
  WriteHostFile(diskette_, DosDiskette(3, 13));
  // The .bad list affects only the verify pass here. The whole image is still written, and
  // afterwards the verify reports the CRC error.
  WriteHostFile(diskette_ + ".bad", {'2', '0', '0', '0'});
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Verify Error! |Uncorrectable CRC error"});
  EXPECT_EQ(ReadHostFile(diskette_), image);
  EXPECT_EQ(ui_.Opened(), (std::vector<std::string>{" Writing To Disk ", " Verifying Disk "}));
}

TEST_F(ImagingTest, EscapeWhileWritingAndWhileVerifying) {
  auto image = DosDiskette(3, 14);
  WriteHostFile(image_, image);
  auto old = DosDiskette(3, 15);
  WriteHostFile(diskette_, old);
  // Cancelling at the third update leaves three 9,216-byte tracks from the image and the rest of
  // the old diskette.
  ui_.escape_at_update = 3;
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  auto after = ReadHostFile(diskette_);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 3 * 9216, after.begin()));
  EXPECT_TRUE(std::equal(old.begin() + 3 * 9216, old.end(), after.begin() + 3 * 9216));
  EXPECT_EQ(ui_.Opened(), std::vector<std::string>{" Writing To Disk "});
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Information |Writing the diskette was "
                                                  "cancelled.  It holds only part of the image."});

  ui_ = test_support::RecordingUi();
  // The write pass makes 160 updates, one for each of 80 cylinders x 2 heads. Update 165 is
  // therefore the fifth of the verify pass, after the whole image is on the diskette.
  ui_.escape_at_update = 165;
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ReadHostFile(diskette_), image);
  EXPECT_EQ(ui_.Opened(), (std::vector<std::string>{" Writing To Disk ", " Verifying Disk "}));
  EXPECT_EQ(ui_.Boxes(), std::vector<std::string>{"box| Information |Verifying the diskette was "
                                                  "cancelled.  The whole image was written."});
  EXPECT_EQ(ui_.open_windows, 0);
}

TEST_F(ImagingTest, RefusesAnImageOfTheWrongLengthBeforeTouchingTheDiskette) {
  auto diskette = std::vector<uint8_t>{};
  WriteHostFile(diskette_, diskette);
  // A 720K image for a 1.44M class is refused by its length. No question is asked, and the empty
  // diskette stays empty.
  WriteHostFile(image_, DosDiskette(1, 16));
  WriteImageToDisk(ctx(), 'A', 3, image_, true);
  EXPECT_EQ(ui_.events, std::vector<std::string>{
                            "box| Error! |The image file DISK1.RIF holds 737280 bytes, but a "
                            "1.44M diskette takes 1474560 bytes!"});
  EXPECT_EQ(ReadHostFile(diskette_).size(), 0u);

  ui_ = test_support::RecordingUi();
  // A missing file fails the size check, which gives the same "Could not open" box as an open that
  // fails.
  WriteImageToDisk(ctx(), 'A', 3, scratch_.File("MISSING.RIF"), true);
  EXPECT_EQ(ui_.events,
            std::vector<std::string>{"box| Error! |Could not open the image file MISSING.RIF!"});
}

// An image that cannot be opened is found before a blank diskette is formatted for it.
TEST_F(ImagingTest, AnImageThatCannotBeOpenedIsRefusedBeforeAFormat) {
  // The image has the right size, so only the refused open stops it. That happens before the
  // format question, even though a Yes answer is waiting.
  WriteHostFile(image_, DosDiskette(3, 21));
  WriteHostFile(diskette_, {});
  env_.fail_path = image_;
  env_.refuse_open = true;
  ui_.answers_no = {false};
  WriteImageToDisk(ctx(), 'A', 3, image_, false);
  EXPECT_EQ(ui_.events,
            std::vector<std::string>{"box| Error! |Could not open the image file DISK1.RIF!"});
  EXPECT_EQ(ReadHostFile(diskette_).size(), 0u);
}

TEST_F(ImagingTest, UnreadableImageStopsTheWrite) {
  WriteHostFile(image_, DosDiskette(3, 17));
  auto old = DosDiskette(3, 18);
  WriteHostFile(diskette_, old);
  env_.fail_path = image_;
  // Reads 1 to 3 of the image succeed and the fourth fails. The three earlier tracks were written
  // and each counted one update.
  env_.fail_at = 4;
  WriteImageToDisk(ctx(), 'A', 3, image_, false);
  EXPECT_EQ(ui_.Boxes(),
            std::vector<std::string>{"box| Error! |Could not read the image file DISK1.RIF!"});
  EXPECT_EQ(ui_.updates, 3);
  EXPECT_EQ(ui_.open_windows, 0);
}

TEST_F(ImagingTest, NoTrackBufferForWriting) {
  WriteHostFile(image_, DosDiskette(3, 19));
  WriteHostFile(diskette_, DosDiskette(3, 20));
  // The diskette is already DOS, so no probe is made. The buffer is allocated before the write
  // window, so the box is the only event.
  drives_.Install(std::make_unique<StarvedDrive>(env_, 0, diskette_,
                                                 VirtualDisketteDrive::Options{}));
  WriteImageToDisk(ctx(), 'A', 3, image_, false);
  EXPECT_EQ(ui_.events,
            std::vector<std::string>{"box| Error! |Could not allocate track buffer!"});
}

}  // namespace
}  // namespace disk
