// Writes the fuzzers' seed inputs into a directory.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "testing/hfe_writer.h"
#include "testing/imd_writer.h"
#include "testing/scp_writer.h"

namespace {

// One cylinder of `records` on its first side.
d88test::HfeCylinder HfeOf(const std::vector<d88test::SectorRecord>& records) {
  d88test::HfeCylinder cylinder;
  cylinder.sides[0] = records;
  for (auto& record : cylinder.sides[0]) {
    record.n = 0;
    record.data.resize(128);
  }
  return cylinder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-fuzz-corpus DIRECTORY\n", stderr);
    return 1;
  }
  for (const auto& [name, bytes] : fuzzcheck::SeedInputs()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".d88";
    if (!d88test::WriteFile(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  // The ImageDisk, HFE and SCP decoders': the sample, and a track of
  // every kind of record (in FM, but SCP's).
  std::vector<d88test::SectorRecord> records = d88test::StandardTrack(0, 5);
  records[1].status = 0xB0;
  records[2].deletedMark = 0x10;
  records[3].status = 0xF0;
  records[4].data.assign(256, 0xE5);
  const std::pair<const char*, d88test::Bytes> imd[] = {
      {"imd-sample.imd", d88test::ImdFile(d88test::SampleImdTracks(1))},
      {"imd-records.imd", d88test::ImdFile({d88test::ImdTrack{2, 0, 0, records}})},
      {"hfe-records.hfe", d88test::HfeFile({HfeOf(records)}, true, true)},
      {"scp-records.scp", d88test::ScpFile({{0, {records, records, records}}})},
  };
  for (const auto& [name, bytes] : imd) {
    const std::string path = std::string(argv[1]) + "/" + name;
    if (!d88test::WriteFile(path, bytes)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
