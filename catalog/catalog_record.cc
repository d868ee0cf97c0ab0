// Encoding of the catalog record, its keys and day numbers.
#include "catalog/catalog_record.h"

#include <algorithm>

#include "catalog/isam/format.h"
#include "platform/cp437.h"
#include "platform/host_spelling.h"
#include "platform/path.h"

namespace catalog {
namespace {

// These are byte offsets in the record image: the reserved four bytes sit at 0, followed by
// counted strings, each a length byte and then its capacity in characters.
constexpr size_t kFilenameOffset = 4;
constexpr size_t kLocationOffset = 17;
constexpr size_t kDescriptionOffset = 146;
// Each description takes its length byte plus 50 characters, the capacity RecordLayoutProblem
// reports for it.
constexpr size_t kDescriptionSize = 51;
constexpr size_t kDiskTypeOffset = 656;
constexpr size_t kCompressedOffset = 657;
// The date added lies past the old 658-byte layout; it is the only field EncodeRecord writes that
// EncodeOldRecord does not.
constexpr size_t kDateAddedOffset = 658;

void PutCounted(const std::string& text, size_t capacity, uint8_t* out) {
  // Text longer than capacity is cut. Bytes after the n characters are left as they were, so
  // callers start from a zeroed field.
  size_t n = std::min(text.size(), capacity);
  out[0] = static_cast<uint8_t>(n);
  std::copy(text.begin(), text.begin() + n, out + 1);
}

std::string GetCounted(const uint8_t* in, size_t capacity) {
  // The length byte is clamped to capacity, so a damaged length such as 51 in a 50-character field
  // reads 50 characters and never runs into the next field.
  size_t n = std::min<size_t>(in[0], capacity);
  return std::string(reinterpret_cast<const char*>(in + 1), n);
}

void EncodeCommon(const CatalogRecord& r, uint8_t* out) {
  isam::Put32(out, r.reserved);
  PutCounted(r.filename, kFilenameCapacity, out + kFilenameOffset);
  PutCounted(r.location, kLocationCapacity, out + kLocationOffset);
  for (int n = 0; n < kDescriptionLines; ++n) {
    PutCounted(r.descriptions[n], kDescriptionCapacity,
               out + kDescriptionOffset + kDescriptionSize * n);
  }
  out[kDiskTypeOffset] = r.disk_type;
  out[kCompressedOffset] = r.compressed;
}

CatalogRecord DecodeCommon(const uint8_t* in) {
  CatalogRecord r;
  r.reserved = isam::Get32(in);
  r.filename = GetCounted(in + kFilenameOffset, kFilenameCapacity);
  r.location = GetCounted(in + kLocationOffset, kLocationCapacity);
  for (int n = 0; n < kDescriptionLines; ++n) {
    r.descriptions[n] =
        GetCounted(in + kDescriptionOffset + kDescriptionSize * n, kDescriptionCapacity);
  }
  r.disk_type = in[kDiskTypeOffset];
  r.compressed = in[kCompressedOffset];
  return r;
}

}  // namespace

// Only the length bytes of the counted fields are checked; the reserved field, disk type and date
// are not examined.
std::string RecordLayoutProblem(const isam::Record& image) {
  if (image.size() < static_cast<size_t>(kOldRecordLength)) return "record shorter than its layout";
  struct Field {
    const char* name;
    size_t offset;
    size_t capacity;
  };
  std::vector<Field> fields = {{"filename", kFilenameOffset, kFilenameCapacity},
                               {"location", kLocationOffset, kLocationCapacity}};
  for (int n = 0; n < kDescriptionLines; ++n) {
    fields.push_back({"description", kDescriptionOffset + kDescriptionSize * n,
                      kDescriptionCapacity});
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (image[f.offset] > f.capacity) {
      std::string name = f.name;
      // Descriptions are numbered from 1, so field i = 2 is description 1.
      if (i >= 2) name += " " + std::to_string(i - 1);
      return name + " length " + std::to_string(image[f.offset]) + " exceeds its capacity " +
             std::to_string(f.capacity);
    }
  }
  return std::string();
}

namespace {

// The counted field an index is built on, straight from the image.
std::string IndexField(const isam::Record& image, int index) {
  // An image shorter than the old layout, or an index number outside 1 to 7, gives an empty key.
  if (image.size() < static_cast<size_t>(kOldRecordLength)) return std::string();
  switch (index) {
    case 1: return GetCounted(image.data() + kFilenameOffset, kFilenameCapacity);
    case 2: return GetCounted(image.data() + kLocationOffset, kLocationCapacity);
    case 3: case 4: case 5: case 6: case 7:
      return GetCounted(image.data() + kDescriptionOffset + kDescriptionSize * (index - 3),
                        kDescriptionCapacity);
    default: return std::string();
  }
}

}  // namespace

isam::Record EncodeRecord(const CatalogRecord& record) {
  // Starting from a zeroed image makes every byte after a counted string's characters 0.
  isam::Record image(kRecordLength, 0);
  EncodeCommon(record, image.data());
  isam::Put32(image.data() + kDateAddedOffset, record.date_added);
  return image;
}

CatalogRecord DecodeRecord(const isam::Record& image) {
  // Padding lets a shorter image, such as one in the old layout, decode with a date of 0.
  isam::Record padded = image;
  padded.resize(kRecordLength, 0);
  CatalogRecord r = DecodeCommon(padded.data());
  r.date_added = isam::Get32(padded.data() + kDateAddedOffset);
  return r;
}

// Unlike EncodeRecord, this keeps the image's existing bytes and rewrites a counted field only
// when its text changes. Unused bytes past an unchanged field's characters therefore stay as they
// were.
void ApplyRecord(const CatalogRecord& record, isam::Record* image) {
  image->resize(kRecordLength, 0);
  uint8_t* out = image->data();
  auto apply_counted = [out](const std::string& text, size_t capacity, size_t offset) {
    std::string wanted = text.substr(0, capacity);
    if (GetCounted(out + offset, capacity) == wanted) return;
    // A changed field is zeroed across its length byte and whole capacity first, so a shorter new
    // text leaves no old characters behind.
    std::fill(out + offset, out + offset + capacity + 1, 0);
    PutCounted(wanted, capacity, out + offset);
  };
  if (isam::Get32(out) != record.reserved) isam::Put32(out, record.reserved);
  apply_counted(record.filename, kFilenameCapacity, kFilenameOffset);
  apply_counted(record.location, kLocationCapacity, kLocationOffset);
  for (int n = 0; n < kDescriptionLines; ++n) {
    apply_counted(record.descriptions[n], kDescriptionCapacity,
                  kDescriptionOffset + kDescriptionSize * n);
  }
  out[kDiskTypeOffset] = record.disk_type;
  out[kCompressedOffset] = record.compressed;
  isam::Put32(out + kDateAddedOffset, record.date_added);
}

isam::Record EncodeOldRecord(const CatalogRecord& record) {
  isam::Record image(kOldRecordLength, 0);
  EncodeCommon(record, image.data());
  return image;
}

CatalogRecord DecodeOldRecord(const isam::Record& image) {
  isam::Record padded = image;
  padded.resize(kOldRecordLength, 0);
  return DecodeCommon(padded.data());
}

isam::FileblockSpec CatalogSpec() {
  isam::FileblockSpec shape;
  shape.record_length = kRecordLength;
  // There is one index per kIndexes entry, in the same order, each with that entry's key length.
  for (const IndexDescriptor& d : kIndexes) shape.indexes.push_back({d.key_length, true});
  return shape;
}

std::string BuildKey(const isam::Record& image, int index) {
  // Keys are made from the stored field through the same upper-casing and cut as search text, so a
  // search for "disk" meets the key of "disk.rif".
  return SearchKeyFor(IndexField(image, index), index);
}

std::string SearchKeyFor(const std::string& text, int index) {
  // For example, "disk.rif" for index 1 becomes "DISK.RIF". Text past kMaxKeyLength characters is
  // dropped, so two texts alike in their first kMaxKeyLength characters share one key.
  if (index < 1 || index > kIndexCount) return std::string();
  std::string key = platform::UpCase(text);
  if (key.size() > kMaxKeyLength) key.resize(kMaxKeyLength);
  return key;
}

bool EqualRecords(const isam::Record& a, const isam::Record& b) {
  // Only the first kRecordLength bytes are compared. An image shorter than that never counts as
  // equal, even to itself.
  if (a.size() < static_cast<size_t>(kRecordLength) ||
      b.size() < static_cast<size_t>(kRecordLength)) {
    return false;
  }
  return std::equal(a.begin(), a.begin() + kRecordLength, b.begin());
}

bool ConvertRecord(const isam::Record& old_image, int32_t today, isam::Record* image) {
  if (old_image.size() < static_cast<size_t>(kOldRecordLength)) return false;
  // A slot whose reserved field is not 0 is not a live record. False is returned for it, just as
  // for an image too short for the old layout.
  if (isam::Get32(old_image.data()) != 0) return false;
  CatalogRecord r = DecodeOldRecord(old_image);
  r.reserved = 0;
  r.date_added = today;
  *image = EncodeRecord(r);
  return true;
}

namespace {

// Days from 1 March of year 0 of a proleptic Gregorian count to the given date (a March-based
// year puts the leap day last).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Months are counted from March, so January and February belong to the year before and the leap
  // day falls at the end of a year.
  y -= m <= 2 ? 1 : 0;
  // Years are grouped by floor division into 400-year eras of 146097 days each; the adjustment
  // puts negative years in the right era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // This gives the days before the month within the March-based year. For May, (153 * 2 + 2) / 5 =
  // 61: the 31 days of March and the 30 of April.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Leap days are added as one year in four, less one per century.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

}  // namespace

int32_t DayNumber(int year, int month, int day) {
  // Days are counted from 1 January 1600, which is day 0. 1 March 1600 is day 60, after January's
  // 31 days and February's 29.
  return static_cast<int32_t>(DaysFromCivil(year, month, day) - DaysFromCivil(1600, 1, 1));
}

void DateOfDayNumber(int32_t day_number, int* year, int* month, int* day) {
  // This is the inverse of DayNumber: 60 gives era 4 and day of era 0, and so 1 March 1600.
  int64_t z = day_number + DaysFromCivil(1600, 1, 1);
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The three quotients take the leap days out of the day of era before dividing by 365.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

std::string LocationToStore(platform::Env& env, const std::string& typed) {
  std::string spelled = platform::HostSpelling(env, typed);
  // When the host spelling carries host bytes or does not fit, the typed text is stored instead,
  // with a trailing separator added and cut to kLocationCapacity. Otherwise the host spelling is
  // stored as it is.
  if (platform::HasHostBytes(spelled) || spelled.size() > kLocationCapacity) {
    return platform::AddTrailingSeparator(typed).substr(0, kLocationCapacity);
  }
  return spelled;
}

}  // namespace catalog
