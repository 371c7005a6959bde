// What an image decides about a run, from salvages made by hand: every
// reason quorlin writes nothing for, --force, and each program's status.
#include "extract/verdict.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorlin::DecideRun;
using quorlin::ImageChoice;
using quorlin::kPlanBytes;
using quorlin::kPlanOutputCount;
using quorlin::NothingWritten;
using quorlin::PlanSalvage;
using quorlin::RunVerdict;
using quorlin::SalvagedOutput;

// What an output holds in a case.
enum class Holds { kData, kFiller, kNothing, kPart, kFlaggedFiller, kOneByte };

// A salvage of the plan whose outputs hold what `holds` says, output by
// output (DEMO, VOICE, MUS00 to MUS19, MUS20, MUS21): data (two values),
// filler (one value), no byte, data found in part, filler in a sector the
// dump flagged, one byte alone.
struct MadeSalvage {
  // LayOutOutputs is handed this buffer, and the constructor then writes through each output's
  // run, so the bytes are kept beside the salvage for as long as the case lives.
  std::vector<uint8_t> area = std::vector<uint8_t>(static_cast<size_t>(kPlanBytes), 0);
  // Held by pointer, so a test can still change the salvage of a const MadeSalvage, as the failed
  // read case does with readError.
  std::unique_ptr<PlanSalvage> salvage = std::make_unique<PlanSalvage>();

  // `holds` needs kPlanOutputCount entries in plan order, because it is indexed without a check.
  // The order of steps matters: lay out, fill the slots and bytes, then sum up.
  explicit MadeSalvage(const std::vector<Holds>& holds) {
    // Comes first because the loop below reads slotCount, firstSlot and run, which nothing else
    // here sets.
    quorlin::LayOutOutputs(area.data(), salvage.get());
    for (int32_t index = 0; index < kPlanOutputCount; ++index) {
      SalvagedOutput& output = salvage->outputs[index];
      const Holds what = holds[static_cast<size_t>(index)];
      for (int32_t k = 0; k < output.slotCount; ++k) {
        quorlin::SalvagedSlot& slot = salvage->slots[output.firstSlot + k];
        // Slots lie end to end in the output's run, so the third one starts at byte 512.
        slot.at = k * 256;
        slot.size = 256;
        // For kPart the first slot alone is found, which leaves an output of several slots
        // incomplete yet holding data.
        const bool found = what != Holds::kNothing && (what != Holds::kPart || k == 0);
        slot.found = found;
        // kOneByte gives one byte in the first slot and none in the rest; a found slot of another
        // kind gets its full 256.
        slot.delivered = !found ? 0 : what == Holds::kOneByte ? (k == 0 ? 1 : 0) : 256;
        // Set again from the bytes delivered: under kOneByte the later slots passed the test above
        // but hold nothing, so they must not count as found.
        slot.found = slot.delivered > 0;
        // One flagged slot is enough, since DecideRun looks for a flag in any found slot of the
        // music blocks.
        if (what == Holds::kFlaggedFiller && k == 0) slot.flags = quorlin::kFlagStatus;
        uint8_t* bytes = output.run + slot.at;
        // A slot with nothing delivered has length 0 here and leaves the zeroed area untouched.
        std::memset(bytes, what == Holds::kData || what == Holds::kPart ? 0x41 : 0xE5,
                    static_cast<size_t>(slot.delivered));
        // A second value among the 0x41 bytes makes this data; without it the output would have
        // one value and count as filler.
        if ((what == Holds::kData || what == Holds::kPart) && slot.delivered > 0) bytes[7] = 0x42;
      }
    }
    // Must follow the filling: DecideRun reads each output's found, filler and holdsData, and the
    // loop above sets none of them.
    quorlin::SumUpOutputs(salvage.get());
  }
};

// Every output `all`, but those of `tracks` `other`.
std::vector<Holds> Outputs(Holds all, std::vector<int32_t> tracks = {},
                           Holds other = Holds::kData) {
  // Gives one entry per cut of the plan, in its order, so the result can be indexed by output.
  // With no tracks listed, every entry is `all`.
  std::vector<Holds> holds;
  for (const quorlin::PlannedCut& cut : quorlin::ExtractionPlan) {
    bool listed = false;
    for (int32_t track : tracks) listed |= cut.track == track;
    holds.push_back(listed ? other : all);
  }
  return holds;
}

// The image asked for stays 0 and no header is unread, so DecideRun passes its checks of the
// choice and the result rests on the salvage and on what the test sets.
ImageChoice OneImage() {
  ImageChoice choice;
  choice.imageCount = 1;
  choice.selected = true;
  return choice;
}

TEST(VerdictTest, EachReasonToWriteNothingAndEachStatus) {
  // Tracks outside the music blocks: data here with filler on the music tracks is what DecideRun
  // takes for another disk.
  const std::vector<int32_t> systemArea = {0, 3, 14};
  std::vector<Holds> oneMusicBlock = Outputs(Holds::kFiller, systemArea);
  oneMusicBlock[2] = Holds::kData;  // MUS00
  std::vector<Holds> flaggedMusic = Outputs(Holds::kFiller, systemArea);
  // The flag alone keeps this from looking like another disk, since the music blocks still hold no
  // data.
  flaggedMusic[10] = Holds::kFlaggedFiller;  // MUS08
  std::vector<Holds> shortMusic = Outputs(Holds::kNothing, systemArea);
  shortMusic[2] = Holds::kPart;  // MUS00, one sector of three
  struct Case {
    const char* what;
    std::vector<Holds> holds;
    NothingWritten nothing;
    int quorlin;
    int d88info;
    // Compared just where ForceWrites accepts the reason. Full outputs of filler give 0 once
    // forced; the one byte case gives 2, as its outputs are still incomplete.
    int forced = 0;  // quorlin's status with --force, where it overrides
  };
  // With no music byte found, the system area's data is still written, because another disk is
  // suspected only when music bytes were found. The missing outputs then make both statuses 2.
  for (const Case& c : std::vector<Case>{
           {"data everywhere", Outputs(Holds::kData), NothingWritten::kNo, 0, 0},
           {"no byte found", Outputs(Holds::kNothing), NothingWritten::kNoByteFound, 1, 1},
           {"one byte found", Outputs(Holds::kNothing, {48}, Holds::kOneByte),
            NothingWritten::kOnlyFiller, 1, 1, 2},
           {"filler everywhere", Outputs(Holds::kFiller), NothingWritten::kOnlyFiller, 1, 1},
           {"data only in the system area", Outputs(Holds::kFiller, systemArea),
            NothingWritten::kLooksLikeAnotherDisk, 1, 1},
           {"and in one music block", oneMusicBlock, NothingWritten::kNo, 0, 0},
           {"a music sector of filler flagged", flaggedMusic, NothingWritten::kNo, 0, 0},
           {"no byte of the music blocks found", Outputs(Holds::kNothing, systemArea),
            NothingWritten::kNo, 2, 2},
           {"data of one music block found in part", shortMusic, NothingWritten::kNo, 2, 2},
           {"music blocks of data, the rest filler",
            Outputs(Holds::kData, systemArea, Holds::kFiller), NothingWritten::kNo, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    const MadeSalvage made(c.holds);
    const RunVerdict verdict = DecideRun(OneImage(), made.salvage.get());
    EXPECT_EQ(verdict.nothing, c.nothing);
    EXPECT_EQ(verdict.quorlinStatus, c.quorlin);
    EXPECT_EQ(verdict.d88infoStatus, c.d88info);
    EXPECT_EQ(verdict.forcedPast, NothingWritten::kNo);

    // --force writes what quorlin refuses for filler or another disk, as an
    // image of data is written, and changes nothing else.
    ImageChoice forced = OneImage();
    forced.force = true;
    const RunVerdict written = DecideRun(forced, made.salvage.get());
    const bool overridden = quorlin::ForceWrites(c.nothing);
    EXPECT_EQ(written.nothing, overridden ? NothingWritten::kNo : c.nothing);
    EXPECT_EQ(written.forcedPast, overridden ? c.nothing : NothingWritten::kNo);
    EXPECT_EQ(written.quorlinStatus, overridden ? c.forced : c.quorlin);
  }
}

TEST(VerdictTest, AFailedReadIsNeverTakenForFillerOrAnotherDisk) {
  // Without the failed read these three would give kOnlyFiller, kLooksLikeAnotherDisk and
  // kNoByteFound in turn.
  for (const auto& holds :
       {Outputs(Holds::kFiller), Outputs(Holds::kFiller, {0, 3, 14}), Outputs(Holds::kNothing)}) {
    const MadeSalvage made(holds);
    // Any value but 0 would do: DecideRun tests for 0 before each of those reasons, so none is
    // chosen and the run counts as failed.
    made.salvage->readError = 5;
    const RunVerdict verdict = DecideRun(OneImage(), made.salvage.get());
    EXPECT_EQ(verdict.nothing, NothingWritten::kNo);
    EXPECT_EQ(verdict.quorlinStatus, 2);
    EXPECT_EQ(verdict.d88infoStatus, 1);  // its report may be wrong
  }
}

TEST(VerdictTest, TheFileAndTheImageAskedFor) {
  const MadeSalvage made(Outputs(Holds::kData));
  struct Case {
    const char* what;
    int32_t images;
    int32_t image;
    bool selected;
    int32_t unreadHeader;
    NothingWritten nothing;
    int quorlin;
  };
  // An unread header is checked before the image's range. With header 1 unread, asking for image 2
  // of 3 gives kUnreadHeader, while image 0 is still written, but with status 2 because the scan
  // failed further on.
  for (const Case& c : std::vector<Case>{
           {"no image", 0, 0, false, -1, NothingWritten::kNoImage, 1},
           {"past the last image", 2, 2, false, -1, NothingWritten::kNoSuchImage, 1},
           {"its header unread again", 2, 1, false, -1, NothingWritten::kUnreadHeader, 1},
           {"a header before it unread", 3, 2, false, 1, NothingWritten::kUnreadHeader, 1},
           {"the header asked for unread", 3, 1, false, 1, NothingWritten::kUnreadHeader, 1},
           {"a header after it unread", 3, 0, true, 1, NothingWritten::kNo, 2},
       }) {
    SCOPED_TRACE(c.what);
    ImageChoice choice;
    choice.imageCount = c.images;
    choice.image = c.image;
    choice.selected = c.selected;
    choice.unreadHeader = c.unreadHeader;
    const RunVerdict verdict = DecideRun(choice, c.selected ? made.salvage.get() : nullptr);
    EXPECT_EQ(verdict.nothing, c.nothing);
    EXPECT_EQ(verdict.quorlinStatus, c.quorlin);
    // When the scan met no unread header but the image could not be selected, DecideRun names the
    // image asked for, here 1. Otherwise the choice's own value is passed through.
    EXPECT_EQ(verdict.unreadHeader, c.nothing == NothingWritten::kUnreadHeader && c.unreadHeader < 0
                                        ? c.image
                                        : c.unreadHeader);
  }
  // An image not made current is unread whatever salvage there is, and a
  // current one with none is too.
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    ImageChoice choice;
    choice.imageCount = 2;
    choice.image = 1;
    choice.selected = selected;
    // Each pass breaks one half of the condition: a salvage without a selected image, then a
    // selected image without a salvage.
    const RunVerdict verdict = DecideRun(choice, selected ? nullptr : made.salvage.get());
    EXPECT_EQ(verdict.nothing, NothingWritten::kUnreadHeader);
    EXPECT_EQ(verdict.unreadHeader, 1);
  }
}

TEST(VerdictTest, AMergeThatIsNotWholeRaisesTheStatus) {
  const MadeSalvage made(Outputs(Holds::kData));
  struct Case {
    bool lacks;
    bool failed;
    int quorlin;
    int d88info;
  };
  // Lacking sectors gives 2 for both programs. A failed read gives d88info 1 instead, and that
  // wins when both are set.
  for (const Case& c : {Case{false, false, 0, 0}, Case{true, false, 2, 2}, Case{false, true, 2, 1},
                        Case{true, true, 2, 1}}) {
    ImageChoice choice = OneImage();
    choice.mergeLacksSectors = c.lacks;
    choice.mergeReadFailed = c.failed;
    const RunVerdict verdict = DecideRun(choice, made.salvage.get());
    EXPECT_EQ(verdict.quorlinStatus, c.quorlin);
    EXPECT_EQ(verdict.d88infoStatus, c.d88info);
  }
}

TEST(VerdictTest, TheCountsAndTheImageToPointTo) {
  // Of 24 outputs, one is filler, one partly found and one empty. The partial one still holds
  // data, so 22 hold data, but it is incomplete, so 21 are complete with data.
  std::vector<Holds> holds = Outputs(Holds::kData);
  holds[0] = Holds::kFiller;
  holds[1] = Holds::kPart;
  holds[2] = Holds::kNothing;
  const MadeSalvage made(holds);
  const RunVerdict verdict = DecideRun(OneImage(), made.salvage.get());
  EXPECT_EQ(verdict.fillerOnly, 1);
  EXPECT_EQ(verdict.incomplete, 2);
  EXPECT_EQ(verdict.holdingData, 22);
  EXPECT_EQ(verdict.completeWithData, 21);
  EXPECT_EQ(quorlin::CountCompleteWithData(*made.salvage), 21);
  EXPECT_TRUE(quorlin::SomeOutputLacksData(verdict));

  struct Case {
    std::vector<int32_t> counts;
    int32_t used;
    int32_t better;
  };
  // Equal counts keep the lowest index, so {3, 5, 5} points to image 1. A tie with the used image
  // gives -1, as in {0, 24, 24} with image 1 used, and so does a file with no other image.
  for (const Case& c : std::vector<Case>{{{3, 5, 5}, 0, 1},
                                         {{5, 3}, 0, -1},
                                         {{5, 5}, 0, -1},
                                         {{0, 24, 24}, 1, -1},
                                         {{0, 2, 24}, 0, 2},
                                         {{9, 1, 4}, 1, 0},
                                         {{7}, 0, -1}}) {
    EXPECT_EQ(
        quorlin::ImageWithMoreData(c.counts.data(), static_cast<int32_t>(c.counts.size()), c.used),
        c.better);
  }
}

}  // namespace
