// Dumps in other formats that another program wrote from D88 images
// (testing/formats/, its README says how): quorlin cuts each as it cuts
// the D88 it was made from.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/dump.h"
#include "testing/d88_builder.h"
#include "testing/in_process.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using d88test::Bytes;
namespace formats = quorlin::formats;

// The file `name` of testing/formats/, unpacked where it is gzip's.
Bytes FormatFile(const std::string& name) {
  const std::string path = std::string(QUORLIN_SOURCE_DIR) + "/testing/formats/" + name;
  if (name.size() < 3 || name.compare(name.size() - 3, 3, ".gz") != 0)
    return d88test::ReadFile(path);
  Bytes bytes;
  std::FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r");
  if (pipe == nullptr) return bytes;
  unsigned char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  pclose(pipe);
  return bytes;
}

// What quorlin writes and says cutting the file `image`, written as
// `name` and run in a folder of its own, the name shown as IMAGE.
struct Cut {
  int status;
  std::string out;
  std::string err;
  std::map<std::string, Bytes> outputs;
};
Cut CutOf(const Bytes& image, const std::string& name) {
  d88test::TempDir work;
  const std::string path = work.File(name);
  EXPECT_TRUE(d88test::WriteFile(path, image));
  const d88test::TempDir out;
  char previous[4096];
  EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(chdir(out.path().c_str()), 0);
  const d88test::ProgramResult result = d88test::RunQuorlinInProcess(path);
  EXPECT_EQ(chdir(previous), 0);
  std::string err = result.err;
  for (size_t at; (at = err.find(path)) != std::string::npos;)
    err.replace(at, path.size(), "IMAGE");
  return Cut{result.status, result.out, err, d88test::DirectoryContents(out.path())};
}

// The name a file of testing/formats/ is written under, unpacked.
std::string Unpacked(const std::string& name) {
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0
             ? name.substr(0, name.size() - 3)
             : name;
}

struct RealFile {
  const char* file;
  const char* d88;
};
constexpr RealFile kRealFiles[] = {
    {"sample.imd", "sample.d88"},          {"holes.imd", "holes.d88"},
    {"another.imd", "another.d88"},        {"sample.hfe.gz", "sample.d88"},
    {"sample-v3.hfe.gz", "sample.d88"},    {"holes.hfe.gz", "holes.d88"},
    {"another.hfe.gz", "another.d88"},     {"sample.scp.gz", "sample.d88"},
    {"sample-step2.scp.gz", "sample.d88"}, {"sample-360rpm.scp.gz", "sample.d88"},
    {"holes.scp.gz", "holes.d88"},         {"another.scp.gz", "another.d88"},
};

TEST(RealFilesTest, EachCutsAsTheD88ItWasMadeFrom) {
  QUORLIN_SKIP_ON_WINDOWS("gzip unpacks the files on the build machine");
  for (const RealFile& c : kRealFiles) {
    SCOPED_TRACE(c.file);
    const Bytes file = FormatFile(c.file);
    ASSERT_FALSE(file.empty());
    // Told by its marks, and whole: nothing said of its decode.
    const std::string name = Unpacked(c.file);
    const int64_t size = static_cast<int64_t>(file.size());
    const formats::DumpFormat format = formats::FormatOfDump(file.data(), 16, size, name.c_str());
    ASSERT_NE(format, formats::DumpFormat::kD88);
    formats::DecodedDump dump;
    formats::DecodeDump(format, file.data(), size, &dump);
    EXPECT_FALSE(dump.Damaged());
    // The program reads the file itself: the run tells its format.
    const Cut fromFormat = CutOf(file, Unpacked(c.file));
    const Cut fromD88 = CutOf(FormatFile(c.d88), c.d88);
    EXPECT_EQ(fromFormat.status, fromD88.status);
    EXPECT_EQ(fromFormat.out, fromD88.out);
    EXPECT_EQ(fromFormat.err, fromD88.err);
    EXPECT_EQ(fromFormat.outputs, fromD88.outputs);
  }
}

}  // namespace
