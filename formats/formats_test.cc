// The decoders of other formats: each gives the D88 file the disk it holds
// would have been dumped to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d88/d88_image.h"
#include "formats/bitstream.h"
#include "formats/crc16.h"
#include "formats/decoded_disk.h"
#include "formats/hfe.h"
#include "formats/imd.h"
#include "formats/plain_image.h"
#include "formats/scp.h"
#include "testing/d88_builder.h"
#include "testing/hfe_writer.h"
#include "testing/imd_writer.h"
#include "testing/scp_writer.h"
#include "testing/track_writer.h"

namespace {

using d88test::Bytes;
using d88test::ImageBuilder;
using d88test::SectorRecord;
namespace formats = quorlin::formats;

Bytes AsD88(const formats::DecodedDisk& disk) {
  quorlin::Growing<uint8_t> out;
  disk.WriteD88(&out);
  return Bytes(out.begin(), out.end());
}

// The sample's tracks as a D88 file with no name: what a decoded dump of
// the sample gives.
Bytes UnnamedSample() { return ImageBuilder().MediaType(0x00).StandardTracks(0, 79).Build(); }

TEST(Crc16Test, KnownAnswers) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint16_t crc;
  };
  for (const Case& c : {
           Case{{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x29B1},
           Case{{0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00, 0x01, 0x01}, 0xFA0C},  // an MFM ID field
           Case{{0xFE, 0x00, 0x00, 0x01, 0x01}, 0xC2E2},                    // the same in FM
       }) {
    EXPECT_EQ(formats::Crc16(c.bytes.data(), c.bytes.size()), c.crc);
  }
  // Going on from a CRC is the CRC of the whole.
  const uint8_t sync[] = {0xA1, 0xA1, 0xA1};
  const uint8_t id[] = {0xFE, 0x00, 0x00, 0x01, 0x01};
  EXPECT_EQ(formats::Crc16(id, sizeof id, formats::Crc16(sync, sizeof sync)), 0xFA0C);
}

TEST(PlainImageTest, TheSectorsInOrderAreTheSampleDisk) {
  Bytes plain;
  for (int track = 0; track < 80; ++track) {
    for (int r = 1; r <= 16; ++r)
      plain = d88test::Concat(plain, d88test::PatternData(track, r, 256));
  }
  ASSERT_EQ(plain.size(), 327680u);
  formats::DecodedDisk disk;
  ASSERT_TRUE(formats::DecodePlainImage(plain.data(), static_cast<int64_t>(plain.size()), &disk));
  EXPECT_EQ(AsD88(disk), UnnamedSample());
  // 2DD by its size; any other size is none.
  const Bytes twice = d88test::Concat(plain, plain);
  formats::DecodedDisk doubled;
  ASSERT_TRUE(
      formats::DecodePlainImage(twice.data(), static_cast<int64_t>(twice.size()), &doubled));
  EXPECT_EQ(doubled.media, quorlin::d88::kMedia2DD);
  EXPECT_EQ(doubled.SectorCount(159), 16);
  for (const int64_t size : {int64_t{0}, int64_t{327679}, int64_t{327681}, int64_t{348848}}) {
    EXPECT_EQ(formats::PlainGeometryOfSize(size), formats::PlainGeometry::kNone) << size;
  }
}

TEST(ImdTest, ASampleReadAsImageDiskIsTheSampleDisk) {
  // At 48 tpi, and the same disk read at 96 tpi: its tracks on the even
  // cylinders, each odd one the track before read again.
  std::vector<d88test::ImdTrack> doubled;
  for (const d88test::ImdTrack& track : d88test::SampleImdTracks(2)) {
    doubled.push_back(track);
    d88test::ImdTrack between = track;
    between.cylinder = static_cast<uint8_t>(track.cylinder + 1);
    doubled.push_back(between);
  }
  for (const auto& tracks : {d88test::SampleImdTracks(1), doubled}) {
    const Bytes file = d88test::ImdFile(tracks);
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    ASSERT_TRUE(formats::DecodeImd(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
    EXPECT_EQ(end.offset, -1);
    EXPECT_EQ(AsD88(disk), UnnamedSample());
  }
}

TEST(ImdTest, EachRecordTypeAndModeIsWhatAController) {
  // One track of each kind of record, FM at 250 kbit/s; a track whose IDs
  // carry another C and H than where it was read.
  std::vector<SectorRecord> records = d88test::StandardTrack(0, 5);
  records[1].status = 0xB0;
  records[2].deletedMark = 0x10;
  records[3].status = 0xF0;
  records[4].data.assign(256, 0xE5);  // compressed
  d88test::ImdTrack fm{2, 0, 0, records};
  std::vector<SectorRecord> elsewhere = d88test::StandardTrack(1, 2);
  for (auto& record : elsewhere) record.c = 9;
  d88test::ImdTrack moved{5, 0, 1, elsewhere};
  const Bytes file = d88test::ImdFile({fm, moved});
  formats::DecodedDisk disk;
  formats::DecodeEnd end;
  ASSERT_TRUE(formats::DecodeImd(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
  auto expected = d88test::StandardTrack(0, 5);
  for (auto& record : expected) record.density = 0x40;
  expected[1].status = 0xB0;
  expected[2].deletedMark = 0x10;
  expected[3].status = 0xF0;
  expected[3].data.clear();
  expected[4].data.assign(256, 0xE5);
  EXPECT_EQ(AsD88(disk),
            ImageBuilder().MediaType(0x00).Track(0, expected).Track(1, elsewhere).Build());
}

TEST(ImdTest, ADamagedFileKeepsWhatDecodesAndSaysWhereItEnds) {
  const Bytes whole = d88test::ImdFile(d88test::SampleImdTracks(1));
  for (size_t length = 0; length < whole.size(); length += 997) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    const bool imd = formats::DecodeImd(cut.data(), static_cast<int64_t>(cut.size()), &disk, &end);
    if (!imd) {
      EXPECT_LT(length, 64u);  // not even its first line
      continue;
    }
    EXPECT_NE(end.why, formats::DecodeDamage::kNone) << length;
    EXPECT_LE(end.offset, static_cast<int64_t>(length));
    // Every track before the one cut is whole.
    for (int track = 0; track < 80; ++track) {
      const int32_t count = disk.SectorCount(track);
      EXPECT_TRUE(count == 0 || count == 16) << length << " " << track;
    }
  }
  // A record of an unknown type ends it there.
  Bytes strange = whole;
  const size_t first = std::string(whole.begin(), whole.end()).find('\x1A') + 1 + 5 + 16;
  strange[first] = 9;
  formats::DecodedDisk disk;
  formats::DecodeEnd end;
  ASSERT_TRUE(
      formats::DecodeImd(strange.data(), static_cast<int64_t>(strange.size()), &disk, &end));
  EXPECT_EQ(end.why, formats::DecodeDamage::kUnknownRecord);
  EXPECT_EQ(disk.SectorCount(0), 0);
  // Not an ImageDisk file at all.
  const Bytes d88 = d88test::SampleImage().Build();
  EXPECT_FALSE(formats::DecodeImd(d88.data(), static_cast<int64_t>(d88.size()), &disk, &end));
}

TEST(BitstreamTest, EachSectorAsAControllerReadsIt) {
  // In MFM and in FM (128-byte sectors), each kind of record: good, a data
  // CRC error, deleted, an ID CRC error, an ID with no data field.
  for (const bool fm : {false, true}) {
    SCOPED_TRACE(fm ? "FM" : "MFM");
    std::vector<SectorRecord> records = d88test::StandardTrack(3, 6);
    if (fm) {
      for (auto& record : records) {
        record.n = 0;
        record.data.resize(128);
      }
    }
    records[1].status = 0xB0;
    records[2].deletedMark = 0x10;
    records[3].status = 0xA0;
    records[4].status = 0xF0;
    size_t count = 0;
    const Bytes cells = d88test::TrackCells(records, fm, &count);
    formats::DecodedDisk disk;
    const formats::TrackDecode decode = formats::DecodeTrack(
        {cells.data(), count}, fm ? formats::Encoding::kFm : formats::Encoding::kMfm, 3, &disk);
    EXPECT_EQ(decode.ids, 6);
    EXPECT_EQ(decode.idCrcErrors, 1);
    EXPECT_EQ(decode.dataCrcErrors, 1);
    std::vector<SectorRecord> expected = records;
    for (auto& record : expected) {
      record.sectorCount = 6;
      record.density = fm ? 0x40 : 0x00;
    }
    expected[3].data.clear();
    expected[4].data.clear();
    EXPECT_EQ(AsD88(disk), ImageBuilder().MediaType(0x00).Track(3, expected).Build());
  }
}

TEST(BitstreamTest, ATrackCutShortKeepsTheSectorsBeforeTheCut) {
  const std::vector<SectorRecord> records = d88test::StandardTrack(0, 16);
  size_t count = 0;
  const Bytes cells = d88test::TrackCells(records, false, &count);
  // Cut inside sector 9's data: 8 sectors whole, the 9th flagged.
  const size_t perSector = 16 * (12 + 10 + 22 + 12 + 4 + 256 + 2 + 54);
  const size_t cut = 16 * 80 + 8 * perSector + 16 * (12 + 10 + 22 + 12 + 4 + 100);
  formats::DecodedDisk disk;
  formats::DecodeTrack({cells.data(), cut}, formats::Encoding::kMfm, 0, &disk);
  EXPECT_EQ(disk.SectorCount(0), 9);
  std::vector<SectorRecord> expected(records.begin(), records.begin() + 9);
  for (auto& record : expected) record.sectorCount = 9;
  expected[8].status = 0xB0;
  expected[8].data.clear();
  EXPECT_EQ(AsD88(disk), ImageBuilder().MediaType(0x00).Track(0, expected).Build());
  // No cells, or too few for a mark: nothing.
  formats::DecodedDisk none;
  formats::DecodeTrack({cells.data(), 0}, formats::Encoding::kMfm, 0, &none);
  formats::DecodeTrack({cells.data(), 31}, formats::Encoding::kFm, 1, &none);
  EXPECT_EQ(none.SectorCount(0) + none.SectorCount(1), 0);
}

TEST(HfeTest, ASampleReadAsHfeIsTheSampleDisk) {
  // Version 1 and version 3 (opcodes in every side's stream), at 48 tpi
  // and read at 96 tpi (each odd cylinder the one before again).
  const std::vector<d88test::HfeCylinder> single = d88test::SampleHfeCylinders();
  std::vector<d88test::HfeCylinder> doubled;
  for (const auto& cylinder : single) {
    doubled.push_back(cylinder);
    doubled.push_back(cylinder);
  }
  const std::vector<d88test::HfeCylinder>* shapes[] = {&single, &doubled};
  for (const bool v3 : {false, true}) {
    for (const std::vector<d88test::HfeCylinder>* cylinders : shapes) {
      SCOPED_TRACE(std::string(v3 ? "v3 " : "v1 ") + (cylinders == &single ? "48 tpi" : "96 tpi"));
      const Bytes file = d88test::HfeFile(*cylinders, false, v3);
      formats::DecodedDisk disk;
      formats::DecodeEnd end;
      ASSERT_TRUE(formats::DecodeHfe(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
      EXPECT_EQ(end.offset, -1);
      EXPECT_EQ(AsD88(disk), UnnamedSample());
    }
  }
}

TEST(HfeTest, AnFmTrackIsFoundWhateverTheHeaderSays) {
  std::vector<SectorRecord> records = d88test::StandardTrack(0, 16);
  for (auto& record : records) {
    record.n = 0;
    record.data.resize(128);
  }
  d88test::HfeCylinder cylinder;
  cylinder.sides[0] = records;
  Bytes file = d88test::HfeFile({cylinder}, true, false);
  file[11] = 0;  // the header says MFM
  formats::DecodedDisk disk;
  formats::DecodeEnd end;
  ASSERT_TRUE(formats::DecodeHfe(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
  for (auto& record : records) record.density = 0x40;
  EXPECT_EQ(AsD88(disk), ImageBuilder().MediaType(0x00).Track(0, records).Build());
  // Cut inside its track: said, nothing decoded past it.
  const Bytes cut(file.begin(), file.begin() + 2000);
  formats::DecodedDisk none;
  ASSERT_TRUE(formats::DecodeHfe(cut.data(), static_cast<int64_t>(cut.size()), &none, &end));
  EXPECT_EQ(end.why, formats::DecodeDamage::kTrackPastEnd);
  EXPECT_EQ(none.SectorCount(0), 0);
  const Bytes d88 = d88test::SampleImage().Build();
  EXPECT_FALSE(formats::DecodeHfe(d88.data(), static_cast<int64_t>(d88.size()), &none, &end));
}

// Every sector of the sample's `tracks`, read from `d88` by its ID, holds
// the sample's bytes.
void ExpectSampleSectors(const Bytes& d88, const std::vector<int>& tracks) {
  quorlin::D88Image reader;
  reader.OpenBytes(d88.data(), static_cast<int64_t>(d88.size()));
  ASSERT_TRUE(reader.Select(0));
  for (const int track : tracks) {
    for (int r = 1; r <= 16; ++r) {
      uint8_t sector[256] = {};
      EXPECT_EQ(reader.ReadSector(track, track / 2, track % 2, r, 1, sector, 256), 256)
          << track << " " << r;
      EXPECT_EQ(Bytes(sector, sector + 256), d88test::PatternData(track, r, 256))
          << track << " " << r;
    }
  }
}

std::vector<d88test::ScpTrack> SampleScpTracks(int revolutions) {
  std::vector<d88test::ScpTrack> tracks;
  for (int track = 0; track < 80; ++track) {
    tracks.push_back({track, std::vector<std::vector<SectorRecord>>(
                                 static_cast<size_t>(revolutions), d88test::StandardTrack(track))});
  }
  return tracks;
}

TEST(ScpTest, ASampleReadAsFluxIsTheSampleDisk) {
  // Exactly, with jitter, and on a disk turning 2% slow.
  for (const d88test::ScpFlux& flux :
       {d88test::ScpFlux{}, d88test::ScpFlux{1.0, 200, 0}, d88test::ScpFlux{0.98, 150, 0}}) {
    SCOPED_TRACE(flux.speed);
    const Bytes file = d88test::ScpFile(SampleScpTracks(2), flux);
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    ASSERT_TRUE(formats::DecodeScp(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
    EXPECT_FALSE(end.checksumFails);
    EXPECT_EQ(AsD88(disk), UnnamedSample());
  }
}

TEST(ScpTest, EachSectorFromTheFirstRevolutionThatReadsItWell) {
  // Track 14 in three revolutions: R 2 bad in the first and good in the
  // second; R 3 bad in all three, one byte different in the first.
  std::vector<std::vector<SectorRecord>> revolutions(3, d88test::StandardTrack(14));
  revolutions[0][1].status = 0xB0;
  revolutions[0][1].data[5] ^= 0xFF;
  for (auto& revolution : revolutions) revolution[2].status = 0xB0;
  revolutions[0][2].data[7] ^= 0x55;
  const Bytes file = d88test::ScpFile({{14, revolutions}});
  formats::DecodedDisk disk;
  formats::DecodeEnd end;
  ASSERT_TRUE(formats::DecodeScp(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
  std::vector<SectorRecord> expected = d88test::StandardTrack(14);
  expected[2].status = 0xB0;  // voted: the bytes most copies hold, still flagged
  EXPECT_EQ(AsD88(disk), ImageBuilder().MediaType(0x00).Track(14, expected).Build());
  // With two bad copies, the first revolution's.
  revolutions.resize(2);
  const Bytes two = d88test::ScpFile({{14, revolutions}});
  formats::DecodedDisk twice;
  ASSERT_TRUE(formats::DecodeScp(two.data(), static_cast<int64_t>(two.size()), &twice, &end));
  expected[2] = revolutions[0][2];
  EXPECT_EQ(AsD88(twice), ImageBuilder().MediaType(0x00).Track(14, expected).Build());
}

TEST(ScpTest, ASectorAcrossTheIndexIsRead) {
  // The revolutions start inside a sector: read on into the next.
  size_t count = 0;
  d88test::TrackCells(d88test::StandardTrack(0), false, &count);
  for (const size_t start : {count / 3, count - 2000}) {
    SCOPED_TRACE(start);
    std::vector<d88test::ScpTrack> tracks = {
        {0, {d88test::StandardTrack(0), d88test::StandardTrack(0)}}};
    const Bytes file = d88test::ScpFile(tracks, d88test::ScpFlux{1.0, 0, start});
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    ASSERT_TRUE(formats::DecodeScp(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
    EXPECT_EQ(disk.SectorCount(0), 16);
    ExpectSampleSectors(AsD88(disk), {0});
  }
  // A checksum that fails is said, and the file read all the same.
  Bytes file = d88test::ScpFile(SampleScpTracks(1));
  file[0x0C] ^= 1;
  formats::DecodedDisk disk;
  formats::DecodeEnd end;
  ASSERT_TRUE(formats::DecodeScp(file.data(), static_cast<int64_t>(file.size()), &disk, &end));
  EXPECT_TRUE(end.checksumFails);
  EXPECT_EQ(AsD88(disk), UnnamedSample());
}

TEST(HostileDumpTest, EveryDecoderEndsAndStaysWithinItsBounds) {
  // Files made to make a decoder loop, read far or keep much: each ends,
  // and keeps no more than a track's room.
  struct Case {
    const char* what;
    Bytes file;
  };
  std::vector<Case> cases;
  {
    // HFE version 3 whose every byte is a NOP, or a SKIPBITS.
    d88test::HfeCylinder cylinder;
    cylinder.sides[0] = d88test::StandardTrack(0, 1);
    for (const uint8_t op : {uint8_t{0x0F}, uint8_t{0xCF}}) {
      Bytes file = d88test::HfeFile({cylinder}, false, true);
      std::fill(file.begin() + 1024, file.end(), op);
      cases.push_back({op == 0x0F ? "endless NOPs" : "endless SKIPBITS", file});
    }
    // A track list whose tracks point at the header and the list itself.
    Bytes file = d88test::HfeFile({cylinder, cylinder}, false, false);
    file[512] = 0;
    file[513] = 0;
    file[516] = 1;
    file[517] = 0;
    cases.push_back({"tracks at the header and the track list", file});
  }
  {
    // SCP flux of zeros only (each adds 65,536 to a time that never
    // comes), and of one value.
    const std::vector<d88test::ScpTrack> tracks = {{0, {d88test::StandardTrack(0)}}};
    Bytes zeros = d88test::ScpFile(tracks);
    Bytes same = zeros;
    const size_t data = 0x2B0 + 4 + 12;
    std::fill(zeros.begin() + static_cast<long>(data), zeros.end(), 0);
    for (size_t i = data; i + 1 < same.size(); i += 2) {
      same[i] = 0;
      same[i + 1] = 160;
    }
    cases.push_back({"flux of zeros", zeros});
    cases.push_back({"flux of one value", same});
    // A revolution that says it holds more flux than the file.
    Bytes more = d88test::ScpFile(tracks);
    more[0x2B0 + 4 + 4 + 3] = 0x7F;
    cases.push_back({"a revolution longer than the file", more});
  }
  {
    // ImageDisk: a track of 255 compressed sectors of 8 KiB each.
    Bytes file = d88test::ImdFile({});
    for (const uint8_t byte : {uint8_t{5}, uint8_t{0}, uint8_t{0}, uint8_t{255}, uint8_t{6}}) {
      file.push_back(byte);
    }
    for (int i = 0; i < 255; ++i) file.push_back(static_cast<uint8_t>(i + 1));
    for (int i = 0; i < 255; ++i) {
      file.push_back(2);
      file.push_back(0xAA);
    }
    cases.push_back({"255 sectors of 8 KiB in one track", file});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    const int64_t size = static_cast<int64_t>(c.file.size());
    ASSERT_TRUE(formats::DecodeHfe(c.file.data(), size, &disk, &end) ||
                formats::DecodeScp(c.file.data(), size, &disk, &end) ||
                formats::DecodeImd(c.file.data(), size, &disk, &end));
    EXPECT_LE(end.offset, size);
    const Bytes d88 = AsD88(disk);
    EXPECT_LE(d88.size(), 688 + static_cast<size_t>(formats::kTrackCount) *
                                    (formats::kMostTrackData + 255 * 16));
    for (int32_t track = 0; track < formats::kTrackCount; ++track) {
      EXPECT_LE(disk.SectorCount(track), 255);
    }
    // The track of more than its room is cut there, and said.
    if (std::string(c.what).rfind("255 ", 0) == 0) {
      EXPECT_EQ(end.tracksCut, 1);
      EXPECT_EQ(disk.SectorCount(0), static_cast<int32_t>(formats::kMostTrackData / 8192));
    }
  }
}

}  // namespace
