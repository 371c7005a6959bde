// quorlin and d88info on dumps of other formats, written here from a disk
// that looks real (a boot track, a directory, the rest formatted), with
// what real files seldom show: a flagged and a deleted sector, a track of
// larger sectors, an FM track of 128-byte sectors, an unformatted track,
// a 96-tpi read, flux with jitter and drift, sectors across the index and
// sectors that differ between revolutions. Each is cut, reported and
// merged as the D88 of the same disk is.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testing/d88_builder.h"
#include "testing/hfe_writer.h"
#include "testing/imd_writer.h"
#include "testing/in_process.h"
#include "testing/run_program.h"
#include "testing/scp_writer.h"
#include "testing/temp_dir.h"
#include "tool/d88info.h"
#include "tool/quorlin.h"

namespace {

using d88test::Bytes;
using d88test::SectorRecord;

// The disk, track by track (80 of them, 2D): the tracks quorlin reads hold
// data; track 0 a boot track, the directory on track 37, an FM track of
// ten 128-byte sectors on track 5, eight 512-byte sectors on track 60,
// track 61 never formatted, the rest formatted and never written.
// MUS05's R 2 (track 49) fails its data CRC; track 50's R 5 is deleted.
// `count` records R 1 up of size code `n` and density byte `density` at
// track index `track`, their data a pattern.
std::vector<SectorRecord> TrackOfSize(int track, int count, uint8_t n, uint8_t density) {
  std::vector<SectorRecord> records;
  for (int r = 1; r <= count; ++r) {
    SectorRecord record;
    record.c = static_cast<uint8_t>(track / 2);
    record.h = static_cast<uint8_t>(track % 2);
    record.r = static_cast<uint8_t>(r);
    record.n = n;
    record.data = d88test::PatternData(track, r, 128 << n);
    record.density = density;
    records.push_back(record);
  }
  return records;
}

std::map<int, std::vector<SectorRecord>> RealLookingDisk() {
  std::map<int, std::vector<SectorRecord>> tracks;
  for (int track = 0; track < 80; ++track) {
    const bool planned = track == 0 || track == 3 || track == 14 || track == 15 ||
                         (track >= 48 && track <= 52) || track == 37;
    tracks[track] = planned ? d88test::StandardTrack(track) : d88test::FillerTrack(track, 0xE5);
  }
  tracks[5] = TrackOfSize(5, 10, 0, 0x40);
  tracks[60] = TrackOfSize(60, 8, 2, 0x00);
  tracks.erase(61);
  tracks[49][1].status = 0xB0;
  tracks[49][1].data[9] ^= 0x5A;
  tracks[50][4].deletedMark = 0x10;
  for (auto& [track, records] : tracks) {
    for (SectorRecord& record : records) {
      record.sectorCount = static_cast<uint16_t>(records.size());
    }
  }
  return tracks;
}

Bytes AsD88(const std::map<int, std::vector<SectorRecord>>& tracks) {
  d88test::ImageBuilder image;
  for (const auto& [track, records] : tracks) image.Track(track, records);
  return image.Build();
}

Bytes AsImd(const std::map<int, std::vector<SectorRecord>>& tracks, int step) {
  std::vector<d88test::ImdTrack> imd;
  for (const auto& [track, records] : tracks) {
    d88test::ImdTrack t;
    t.mode = records[0].density == 0x40 ? 2 : 5;
    t.cylinder = static_cast<uint8_t>(step * (track / 2));
    t.head = static_cast<uint8_t>(track % 2);
    t.records = records;
    imd.push_back(t);
  }
  return d88test::ImdFile(imd);
}

Bytes AsHfe(const std::map<int, std::vector<SectorRecord>>& tracks, bool v3) {
  std::vector<d88test::HfeCylinder> cylinders(40);
  for (const auto& [track, records] : tracks) cylinders[track / 2].sides[track % 2] = records;
  return d88test::HfeFile(cylinders, false, v3);
}

// Each track in `revolutions` revolutions, the first of track 51 reading
// its R 3 with other bytes and a failing CRC: the second reads it well.
Bytes AsScp(const std::map<int, std::vector<SectorRecord>>& tracks, int revolutions,
            const d88test::ScpFlux& flux) {
  std::vector<d88test::ScpTrack> scp;
  for (int track = 0; track < 80; ++track) {
    d88test::ScpTrack t;
    t.number = track;
    const auto found = tracks.find(track);
    const std::vector<SectorRecord> records =
        found != tracks.end() ? found->second : std::vector<SectorRecord>{};
    t.revolutions.assign(static_cast<size_t>(revolutions), records);
    if (track == 51) {
      t.revolutions[0][2].status = 0xB0;
      t.revolutions[0][2].data[3] ^= 0xFF;
    }
    scp.push_back(t);
  }
  return d88test::ScpFile(scp, flux);
}

struct Ran {
  int status;
  std::string out;
  std::string err;
  std::map<std::string, Bytes> outputs;
};

// A program run in a folder of its own on the files `files` (name and
// bytes), their paths shown as their names.
Ran RunOn(int (*entry)(int, char**), const std::vector<std::string>& options,
          const std::vector<std::pair<std::string, Bytes>>& files) {
  d88test::TempDir work;
  std::vector<std::string> arguments = options;
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& [name, bytes] : files) {
    const std::string path = work.File(name);
    EXPECT_TRUE(d88test::WriteFile(path, bytes));
    arguments.push_back(path);
    shown.emplace_back(path, name);
  }
  const d88test::TempDir out;
  char previous[4096];
  EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(chdir(out.path().c_str()), 0);
  d88test::ProgramResult result = d88test::RunInProcess(entry, arguments);
  EXPECT_EQ(chdir(previous), 0);
  for (std::string* text : {&result.out, &result.err}) {
    for (const auto& [path, name] : shown) {
      for (size_t at; (at = text->find(path)) != std::string::npos;)
        text->replace(at, path.size(), name);
    }
  }
  return Ran{result.status, result.out, result.err, d88test::DirectoryContents(out.path())};
}

// The part of d88info's report on quorlin's outputs: from its heading to
// the blank line after the table.
std::string OutputsPart(const std::string& report) {
  const size_t start = report.find("quorlin outputs");
  if (start == std::string::npos) return "";
  const size_t end = report.find("\n\n", start);
  return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct Dump {
  const char* name;
  Bytes bytes;
  const char* format;  // as the report names it
};

std::vector<Dump> Dumps(const std::map<int, std::vector<SectorRecord>>& disk) {
  return {
      {"disk.imd", AsImd(disk, 1), "IMD"},
      {"wide.imd", AsImd(disk, 2), "IMD"},
      {"disk.hfe", AsHfe(disk, false), "HFE"},
      {"disk3.hfe", AsHfe(disk, true), "HFE v3"},
      {"disk.scp", AsScp(disk, 2, d88test::ScpFlux{}), "SCP"},
      {"drift.scp", AsScp(disk, 3, d88test::ScpFlux{0.985, 150, 2000}), "SCP"},
  };
}

TEST(DumpFormatsTest, EachFormatIsCutReportedAndMergedAsItsD88) {
  const auto disk = RealLookingDisk();
  const Bytes d88 = AsD88(disk);
  const Ran cutD88 = RunOn(quorlin::RunQuorlin, {}, {{"disk.d88", d88}});
  ASSERT_EQ(cutD88.status, 0);  // a flagged sector is said, not short
  ASSERT_NE(cutD88.err.find("MUS05: C 24 H 1 R 2 N 1, track 49"), std::string::npos) << cutD88.err;
  const Ran reportD88 = RunOn(quorlin::RunD88Info, {}, {{"disk.d88", d88}});
  const Ran mergeD88 =
      RunOn(quorlin::RunQuorlin, {"--merge"}, {{"first.d88", d88}, {"disk.d88", d88}});
  for (const Dump& dump : Dumps(disk)) {
    SCOPED_TRACE(dump.name);
    // Cut: the same outputs, lines and status, the file's name for the D88's.
    const Ran cut = RunOn(quorlin::RunQuorlin, {}, {{dump.name, dump.bytes}});
    std::string expectedErr = cutD88.err;
    for (size_t at; (at = expectedErr.find("disk.d88")) != std::string::npos;)
      expectedErr.replace(at, 8, dump.name);
    EXPECT_EQ(cut.status, cutD88.status);
    EXPECT_EQ(cut.out, cutD88.out);
    EXPECT_EQ(cut.err, expectedErr);
    EXPECT_EQ(cut.outputs, cutD88.outputs);
    // Report: the format said, the outputs as the D88's.
    const Ran report = RunOn(quorlin::RunD88Info, {}, {{dump.name, dump.bytes}});
    EXPECT_EQ(report.status, reportD88.status);
    EXPECT_NE(report.out.find(std::string("\nformat: ") + dump.format + ", read as the D88 image"),
              std::string::npos)
        << report.out;
    EXPECT_EQ(OutputsPart(report.out), OutputsPart(reportD88.out));
    EXPECT_EQ(reportD88.out.find("format:"), std::string::npos);
    // Merge with the D88: as two reads of the disk that agree.
    const Ran merge =
        RunOn(quorlin::RunQuorlin, {"--merge"}, {{"first.d88", d88}, {dump.name, dump.bytes}});
    std::string expectedMerge = mergeD88.err;
    for (size_t at; (at = expectedMerge.find("disk.d88")) != std::string::npos;)
      expectedMerge.replace(at, 8, dump.name);
    EXPECT_EQ(merge.status, mergeD88.status);
    EXPECT_EQ(merge.err, expectedMerge);
    EXPECT_EQ(merge.outputs, mergeD88.outputs);
  }
}

TEST(DumpFormatsTest, FluxFilesMergeAsD88sDo) {
  // Two flux reads of a disk whose MUS05 R 2 fails in each, with other
  // bytes in each, beside two D88 reads of the same: merged alike.
  auto disk = RealLookingDisk();
  auto again = disk;
  again[49][1].data[9] ^= 0x33;
  const Ran fromD88s = RunOn(quorlin::RunQuorlin, {"--merge"},
                             {{"one.d88", AsD88(disk)}, {"two.d88", AsD88(again)}});
  const Ran fromFlux = RunOn(quorlin::RunQuorlin, {"--merge"},
                             {{"one.scp", AsScp(disk, 2, d88test::ScpFlux{})},
                              {"two.scp", AsScp(again, 2, d88test::ScpFlux{0.99, 100, 0})}});
  std::string expected = fromD88s.err;
  for (const char* name : {"one", "two"}) {
    const std::string from = std::string(name) + ".d88";
    for (size_t at; (at = expected.find(from)) != std::string::npos;)
      expected.replace(at, from.size(), std::string(name) + ".scp");
  }
  EXPECT_EQ(fromFlux.status, fromD88s.status);
  EXPECT_EQ(fromFlux.err, expected);
  EXPECT_NE(fromFlux.err.find("quorlin: 117 sectors from 2 dumps: "), std::string::npos)
      << fromFlux.err;
  EXPECT_EQ(fromFlux.outputs, fromD88s.outputs);
  // The map names the format too.
  const Ran map = RunOn(quorlin::RunD88Info, {"--map"}, {{"one.scp", AsScp(disk, 2, {})}});
  EXPECT_NE(map.out.find("\nformat: SCP, read as the D88 image"), std::string::npos) << map.out;
}

TEST(DumpFormatsTest, TheTracksOfAFluxFileAreSaidAsRead) {
  const auto disk = RealLookingDisk();
  const Bytes scp = AsScp(disk, 2, d88test::ScpFlux{});
  const Ran report = RunOn(quorlin::RunD88Info, {}, {{"disk.scp", scp}});
  // Track 51: two revolutions, one of which agrees; track 5 FM.
  EXPECT_NE(
      report.out.find("\n    51  MFM          250       16             0            2         1\n"),
      std::string::npos)
      << report.out;
  EXPECT_NE(
      report.out.find("\n     5  FM           250       10             0            2         2\n"),
      std::string::npos)
      << report.out.substr(report.out.find("tracks as the file"), 600);
  // Track 49's flagged sector fails in every revolution: two copies, the
  // first kept.
  EXPECT_NE(
      report.out.find("\n    49  MFM          250       16             1            2         0\n"),
      std::string::npos);
  EXPECT_NE(report.out.find("track 49: C 24 H 1 R 2 N 1: no revolution read it with its CRC "
                            "holding; the first of its 2 copies is kept\n"),
            std::string::npos);
  // Never formatted: read, nothing on it.
  EXPECT_NE(
      report.out.find("\n    61  MFM          250        0             0            2         2\n"),
      std::string::npos);
  // HFE: the encoding each side is read in, whatever the header says.
  const Ran hfe = RunOn(quorlin::RunD88Info, {}, {{"disk.hfe", AsHfe(disk, false)}});
  EXPECT_NE(hfe.out.find("\n track  encoding  kbit/s  sectors  CRC failures\n"), std::string::npos)
      << hfe.out;
  EXPECT_NE(hfe.out.find("\n     5  FM           250       10             0\n"), std::string::npos);
  EXPECT_NE(hfe.out.find("\n    60  MFM          250        8             0\n"), std::string::npos);
  const Ran json = RunOn(quorlin::RunD88Info, {"--json"}, {{"disk.scp", scp}});
  EXPECT_NE(json.out.find("\"text\":\"disk.scp\"},"
                          "\"size\":" +
                          std::to_string(scp.size()) + "},\"source\":{\"format\":\"SCP\""),
            std::string::npos)
      << json.out.substr(0, 400);
  EXPECT_NE(json.out.find("{\"track\":51,\"encoding\":\"MFM\",\"kbitRate\":250,\"sectors\":16,"
                          "\"crcFailures\":0,\"revolutions\":2,\"agreeing\":1}"),
            std::string::npos);
  EXPECT_NE(json.out.find("\"uncleanSectors\":[{\"track\":49,\"c\":24,\"h\":1,\"r\":2,\"n\":1,"
                          "\"copies\":2,\"voted\":false,"),
            std::string::npos);
  // Three revolutions, each with other bytes: voted, and said so.
  std::vector<d88test::ScpTrack> voted;
  for (int track = 48; track <= 49; ++track) {
    d88test::ScpTrack t;
    t.number = track;
    t.revolutions.assign(3, disk.at(track));
    voted.push_back(t);
  }
  for (int k = 0; k < 3; ++k) voted[1].revolutions[k][1].data[k] ^= 0x0F;
  const Ran three = RunOn(quorlin::RunD88Info, {}, {{"voted.scp", d88test::ScpFile(voted)}});
  EXPECT_NE(three.out.find("track 49: C 24 H 1 R 2 N 1: no revolution read it with its CRC "
                           "holding; 3 copies voted byte by byte\n"),
            std::string::npos)
      << three.out;
}

TEST(DumpFormatsTest, ADamagedDumpKeepsWhatDecodesAndSaysWhereItEnds) {
  const auto disk = RealLookingDisk();
  const Bytes imd = AsImd(disk, 1);
  // Cut inside track 49's records: what comes before it is cut.
  const Bytes cut(imd.begin(), imd.begin() + static_cast<long>(imd.size() * 6 / 10));
  const Ran run = RunOn(quorlin::RunQuorlin, {}, {{"cut.imd", cut}});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("quorlin: cut.imd: IMD file: decoding ended at byte ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("; the tracks before it are read\n"), std::string::npos);
  EXPECT_EQ(run.outputs.at("DEMO"),
            RunOn(quorlin::RunQuorlin, {}, {{"disk.imd", imd}}).outputs.at("DEMO"));
  const Ran report = RunOn(quorlin::RunD88Info, {"--json"}, {{"cut.imd", cut}});
  EXPECT_NE(report.out.find("\"end\":{\"offset\":"), std::string::npos);
  // A flux file cut short: its checksum fails too, and both are said.
  const Bytes scp = AsScp(disk, 2, d88test::ScpFlux{});
  const Ran flux =
      RunOn(quorlin::RunQuorlin, {}, {{"cut.scp", Bytes(scp.begin(), scp.begin() + 400000)}});
  EXPECT_NE(flux.err.find("quorlin: cut.scp: the SCP file's checksum does not hold; its tracks are "
                          "read all the same\n"),
            std::string::npos)
      << flux.err;
}

TEST(DumpFormatsTest, WhatIsReadAsAnotherFormatAndWhatStaysD88) {
  const auto disk = RealLookingDisk();
  // A plain image: the 16 sectors of each side in order.
  Bytes plain;
  const Bytes sample = d88test::SampleImage().Build();
  for (int track = 0; track < 80; ++track) {
    for (int r = 1; r <= 16; ++r) {
      const Bytes data = d88test::StandardRunData(track, r, 256);
      plain.insert(plain.end(), data.begin(), data.end());
    }
  }
  ASSERT_EQ(plain.size(), 327680u);
  const Ran fromSample = RunOn(quorlin::RunQuorlin, {}, {{"sample.d88", sample}});
  Bytes namedD88 = AsD88(disk);
  std::memcpy(namedD88.data(), "IMD 1.18: disk", 14);  // its name field spells a mark
  struct Case {
    const char* name;
    Bytes bytes;
    const char* formatLine;  // of d88info's report, or null for D88
  };
  for (const Case& c : {
           Case{"plain.2d", plain,
                "format: plain sector image, taken by its size for 40 cylinders"},
           Case{"PLAIN.2D", plain, "format: plain sector image"},
           Case{"plain.img", plain, "format: plain sector image"},
           Case{"plain.bin", plain, nullptr},
           Case{"plain.2dd", plain, nullptr},  // not the size of a .2dd
           Case{"named.d88", namedD88, nullptr},
           Case{"named.imd", namedD88, nullptr},
       }) {
    SCOPED_TRACE(c.name);
    const Ran report = RunOn(quorlin::RunD88Info, {}, {{c.name, c.bytes}});
    if (c.formatLine != nullptr) {
      EXPECT_NE(report.out.find(std::string("\n") + c.formatLine), std::string::npos) << report.out;
    } else {
      EXPECT_EQ(report.out.find("format:"), std::string::npos) << report.out;
    }
  }
  // A plain image cuts as the D88 of its sectors.
  const Ran cut = RunOn(quorlin::RunQuorlin, {}, {{"plain.2d", plain}});
  EXPECT_EQ(cut.status, fromSample.status);
  EXPECT_EQ(cut.outputs, fromSample.outputs);
  // A file named .scp without the mark is read as D88, with today's words.
  const Ran none = RunOn(quorlin::RunQuorlin, {}, {{"tiny.scp", Bytes(100, 0)}});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "quorlin: tiny.scp: no disk image in the file\n");
  // A scan reads .2d, not .img, in a folder.
  d88test::TempDir folder;
  ASSERT_TRUE(d88test::WriteFile(folder.File("a.2d"), plain));
  ASSERT_TRUE(d88test::WriteFile(folder.File("b.img"), plain));
  ASSERT_TRUE(d88test::WriteFile(folder.File("c.scp"), AsScp(disk, 2, d88test::ScpFlux{})));
  const d88test::ProgramResult scan =
      d88test::RunInProcess(quorlin::RunD88Info, std::vector<std::string>{"--scan", folder.path()});
  EXPECT_NE(scan.out.find("/a.2d: image 0: quorlin would cut it"), std::string::npos) << scan.out;
  EXPECT_EQ(scan.out.find("b.img"), std::string::npos);
  EXPECT_NE(scan.out.find("/c.scp: image 0: quorlin would cut it"), std::string::npos);
  EXPECT_NE(scan.out.find("scanned 2 files"), std::string::npos);
}

}  // namespace
