// What quorlin is expected to write, as the tests see it.
#ifndef QUORLIN_TESTING_EXPECTED_OUTPUTS_H_
#define QUORLIN_TESTING_EXPECTED_OUTPUTS_H_

#include <map>
#include <string>

#include "testing/d88_builder.h"

namespace d88test {

/// One output and where its data lies: a run of 256-byte sectors from
/// (track, first R), stepping to R 1 of the next track index after R 16.
struct ExpectedOutput {
  const char* name;
  int track;
  int firstR;
  int bytes;
};

inline constexpr ExpectedOutput kExpectedOutputs[] = {
    {"DEMO", 14, 1, 8192},  {"VOICE", 0, 7, 1280},  {"MUS00", 48, 1, 768},  {"MUS01", 48, 4, 768},
    {"MUS02", 48, 7, 768},  {"MUS03", 48, 10, 768}, {"MUS04", 48, 13, 768}, {"MUS05", 49, 1, 768},
    {"MUS06", 49, 4, 768},  {"MUS07", 49, 7, 768},  {"MUS08", 49, 10, 768}, {"MUS09", 49, 13, 768},
    {"MUS10", 50, 1, 768},  {"MUS11", 50, 4, 768},  {"MUS12", 50, 7, 768},  {"MUS13", 50, 10, 768},
    {"MUS14", 50, 13, 768}, {"MUS15", 51, 1, 768},  {"MUS16", 51, 4, 768},  {"MUS17", 51, 7, 768},
    {"MUS18", 51, 10, 768}, {"MUS19", 51, 13, 768}, {"MUS20", 3, 5, 2304},  {"MUS21", 52, 1, 2816},
};

/// The track indexes the outputs are read from, in file order.
inline constexpr int kPlanTracks[] = {0, 3, 14, 15, 48, 49, 50, 51, 52};

/// "cutting ... NAME" for every output, in order.
inline std::string AllProgressLines() {
  std::string lines;
  for (const ExpectedOutput& output : kExpectedOutputs) {
    lines += std::string("cutting ... ") + output.name + "\n";
  }
  return lines;
}

/// The line quorlin prints when an output lacks bytes.
/// quorlin's last line for a disk it refused: where to look, the d88info
/// command `arguments` (as the line writes them) of the same run.
inline std::string LookLine(const std::string& path, const std::string& arguments) {
  return "quorlin: " + path + ": d88info " + arguments + " shows what the image holds\n";
}

inline std::string ShortfallLine(const std::string& name, int found, int bytes) {
  return "quorlin: " + name + ": only " + std::to_string(found) + " of " + std::to_string(bytes) +
         " bytes found in the image; the rest is zero-filled\n";
}

/// The outputs of a complete standard image, by name.
inline std::map<std::string, Bytes> CompleteOutputs() {
  std::map<std::string, Bytes> outputs;
  for (const ExpectedOutput& output : kExpectedOutputs) {
    outputs[output.name] = StandardRunData(output.track, output.firstR, output.bytes);
  }
  return outputs;
}

}  // namespace d88test

#endif  // QUORLIN_TESTING_EXPECTED_OUTPUTS_H_
