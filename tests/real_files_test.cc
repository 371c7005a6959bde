// Dumps in other formats that another program wrote from D88 images
// (testing/formats/, its README says how): each decodes to a disk that
// quorlin cuts as it cuts the D88 it was made from.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "formats/decoded_disk.h"
#include "formats/hfe.h"
#include "formats/imd.h"
#include "formats/scp.h"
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

// What quorlin writes and says cutting `image`, run in a folder of its own,
// the image named `shown` in its lines.
struct Cut {
  int status;
  std::string err;
  std::map<std::string, Bytes> outputs;
};
Cut CutOf(const Bytes& image) {
  d88test::TempDir work;
  const std::string path = work.File("image.d88");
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
  return Cut{result.status, err, d88test::DirectoryContents(out.path())};
}

TEST(RealFilesTest, EachCutsAsTheD88ItWasMadeFrom) {
  QUORLIN_SKIP_ON_WINDOWS("gzip unpacks the files on the build machine");
  struct Case {
    const char* file;
    const char* d88;
  };
  for (const Case& c :
       {Case{"sample.imd", "sample.d88"}, Case{"holes.imd", "holes.d88"},
        Case{"another.imd", "another.d88"}, Case{"sample.hfe.gz", "sample.d88"},
        Case{"sample-v3.hfe.gz", "sample.d88"}, Case{"holes.hfe.gz", "holes.d88"},
        Case{"another.hfe.gz", "another.d88"}, Case{"sample.scp.gz", "sample.d88"},
        Case{"sample-step2.scp.gz", "sample.d88"}, Case{"sample-360rpm.scp.gz", "sample.d88"},
        Case{"holes.scp.gz", "holes.d88"}, Case{"another.scp.gz", "another.d88"}}) {
    SCOPED_TRACE(c.file);
    const Bytes file = FormatFile(c.file);
    ASSERT_FALSE(file.empty());
    const std::string name = c.file;
    formats::DecodedDisk disk;
    formats::DecodeEnd end;
    const int64_t size = static_cast<int64_t>(file.size());
    const bool decoded = name.find(".imd") != std::string::npos
                             ? formats::DecodeImd(file.data(), size, &disk, &end)
                         : name.find(".hfe") != std::string::npos
                             ? formats::DecodeHfe(file.data(), size, &disk, &end)
                             : formats::DecodeScp(file.data(), size, &disk, &end);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(end.why, nullptr);
    EXPECT_FALSE(end.checksumFails);
    quorlin::Growing<uint8_t> d88;
    disk.WriteD88(&d88);
    const Cut fromFormat = CutOf(Bytes(d88.begin(), d88.end()));
    const Cut fromD88 = CutOf(FormatFile(c.d88));
    EXPECT_EQ(fromFormat.status, fromD88.status);
    EXPECT_EQ(fromFormat.err, fromD88.err);
    EXPECT_EQ(fromFormat.outputs, fromD88.outputs);
  }
}

}  // namespace
