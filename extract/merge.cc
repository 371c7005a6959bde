/*
 * Decides each sector of the planned outputs from the copies several dumps hold of it, and answers
 * questions about the dumps and about a finished merge. MergeDumps lays the outputs out in one
 * area, gathers the copies slot by slot and hands them to MergeSector, which writes the bytes and
 * returns a label and a source. CountLabels, TracksToReadAgain, MergeLacksSectors and
 * LastOfLabelRun read those labels, so the merge has to run before them. TakeDump and
 * EarlierWithSameSectors work on the dumps themselves, by file identity and by content.
 */
#include "extract/merge.h"

#include <cstring>

#include "extract/sector_notes.h"
#include "platform/files.h"

namespace quorlin {

namespace {

// Only full copies may go to Same or VoteBytes, which read bytes up to `size` without a test of
// their own.
bool Full(const SectorCopy& copy, int32_t size) {
  return copy.bytes != nullptr && copy.delivered >= size;
}

bool Good(const SectorCopy& copy, int32_t size) { return Full(copy, size) && !copy.flagged; }

bool Same(const SectorCopy& a, const SectorCopy& b, int32_t size) {
  return std::memcmp(a.bytes, b.bytes, static_cast<size_t>(size)) == 0;
}

// Of the copies `counted` allows, the dump whose whole value most of them
// hold; among values held equally often, the one an earlier dump holds.
template <typename Counted>
int32_t MostHeldValue(const SectorCopy* copies, int32_t dumpCount, int32_t size, Counted counted) {
  // -1 comes back only when `counted` allows no copy, since an allowed copy at least matches
  // itself and counts 1. MergeSector calls this with two or more good copies, so it can index with
  // the result.
  int32_t best = -1;
  int32_t bestCount = 0;
  for (int32_t d = 0; d < dumpCount; ++d) {
    if (!counted(copies[d])) continue;
    int32_t count = 0;
    for (int32_t e = 0; e < dumpCount; ++e) {
      if (counted(copies[e]) && Same(copies[d], copies[e], size)) ++count;
    }
    // Dumps in order and a strict test: the earliest holder wins a tie.
    if (count > bestCount) {
      best = d;
      bestCount = count;
    }
  }
  return best;
}

// Each byte the value most full copies hold there; a tie to the value an
// earlier dump holds.
void VoteBytes(const SectorCopy* copies, int32_t dumpCount, int32_t size, uint8_t* out) {
  for (int32_t i = 0; i < size; ++i) {
    int32_t counts[256] = {};
    int32_t most = 0;
    for (int32_t d = 0; d < dumpCount; ++d) {
      if (!Full(copies[d], size)) continue;
      const int32_t count = ++counts[copies[d].bytes[i]];
      if (count > most) most = count;
    }
    // With first bytes A, Q, Q, R, R the highest count is 2, for Q and R alike; this second pass
    // takes the dumps in order and stops at dump 1, so Q is written.
    for (int32_t d = 0; d < dumpCount; ++d) {
      if (Full(copies[d], size) && counts[copies[d].bytes[i]] == most) {
        out[i] = copies[d].bytes[i];
        break;
      }
    }
  }
}

}  // namespace

MergeChoice MergeSector(const SectorCopy* copies, int32_t dumpCount, int32_t size, uint8_t* out) {
  std::memset(out, 0, static_cast<size_t>(size));
  MergeChoice choice;
  auto take = [&](int32_t dump, int32_t bytes) {
    std::memcpy(out, copies[dump].bytes, static_cast<size_t>(bytes));
    choice.source = dump;
    choice.delivered = bytes;
  };

  int32_t firstGood = -1;
  // Comparing each good copy with the first good one is enough: if all equal it, they equal one
  // another.
  bool goodDiffer = false;
  for (int32_t d = 0; d < dumpCount; ++d) {
    if (!Good(copies[d], size)) continue;
    if (firstGood < 0) {
      firstGood = d;
    } else if (!goodDiffer && !Same(copies[d], copies[firstGood], size)) {
      goodDiffer = true;
    }
  }
  // The full copies matter only where no copy is good.
  int32_t firstFull = -1;
  int32_t fullCount = 0;
  bool fullSame = true;
  // The loop does not run when a good copy was found. Otherwise each full copy seen here is a
  // flagged one, because a full unflagged copy would have been good.
  for (int32_t d = 0; firstGood < 0 && d < dumpCount; ++d) {
    if (!Full(copies[d], size)) continue;
    if (firstFull < 0) {
      firstFull = d;
    } else if (fullSame && !Same(copies[d], copies[firstFull], size)) {
      fullSame = false;
    }
    ++fullCount;
  }

  if (firstGood >= 0 && goodDiffer) {
    choice.label = MergeLabel::kConflict;
    take(MostHeldValue(copies, dumpCount, size,
                       [size](const SectorCopy& copy) { return Good(copy, size); }),
         size);
  } else if (firstGood >= 0) {
    choice.label = firstGood == 0 ? MergeLabel::kGoodInFirst : MergeLabel::kTakenFrom;
    take(firstGood, size);
  } else if (fullCount >= 2 && fullSame) {
    choice.label = MergeLabel::kFlaggedSame;
    take(firstFull, size);
  } else if (fullCount >= 3) {
    choice.label = MergeLabel::kVoted;
    VoteBytes(copies, dumpCount, size, out);
    // Voted bytes may come from several dumps, but MergeDumps needs one slot to copy the record
    // from, so the earliest full copy is named.
    choice.source = firstFull;
    choice.delivered = size;
  } else if (fullCount >= 1) {
    // What is left is one full copy, or two that differ. A vote between two would give the earlier
    // dump's byte at each place anyway.
    choice.label = MergeLabel::kFlagged;
    take(firstFull, size);
  } else {
    // The earliest of the longest copies, as one file would give it.
    int32_t longest = -1;
    for (int32_t d = 0; d < dumpCount; ++d) {
      if (copies[d].bytes == nullptr) continue;
      // A strict test keeps the earlier of two equal lengths: 1, 3, 3 picks dump 1. No copy is
      // full here, so the length taken stays below `size` and within `out`.
      if (longest < 0 || copies[d].delivered > copies[longest].delivered) longest = d;
    }
    if (longest >= 0) {
      choice.label = MergeLabel::kShort;
      take(longest, copies[longest].delivered);
    } else {
      choice.label = MergeLabel::kMissing;
    }
  }
  return choice;
}

// `dumpCount` must be from 1 to kMaxDumps: the first dump's slots are read without a test, and
// `copies` has room for kMaxDumps.
void MergeDumps(const DumpRead* dumps, int32_t dumpCount, uint8_t* area, MergedPlan* merged) {
  PlanSalvage& salvage = merged->salvage;
  LayOutOutputs(area, &salvage);
  for (SalvagedOutput& output : salvage.outputs) {
    // Every slot's bytes are written below; past them, the run is zero.
    std::memset(output.run + output.cut->length, 0, static_cast<size_t>(output.cut->skip));
    // The output's offset in the merged area is used for each dump's area too, so all of them must
    // be laid out alike.
    const int32_t areaAt = static_cast<int32_t>(output.run - area);
    for (int32_t k = 0, slotIndex = output.firstSlot; k < output.slotCount; ++k, ++slotIndex) {
      SectorCopy copies[kMaxDumps];
      int32_t failedRead = 0;
      for (int32_t d = 0; d < dumpCount; ++d) {
        const SalvagedSlot& slot = dumps[d].slots[slotIndex];
        if (slot.readError != 0 && failedRead == 0) failedRead = slot.readError;
        // A failed read gives no copy, nor does an ID the walk never met.
        if (!slot.found || slot.readError != 0) continue;
        copies[d].bytes = dumps[d].area + areaAt + slot.at;
        copies[d].delivered = slot.delivered;
        copies[d].flagged = slot.flags != 0;
      }
      const SalvagedSlot& first = dumps[0].slots[slotIndex];
      const MergeChoice choice = MergeSector(copies, dumpCount, first.size, output.run + first.at);
      SalvagedSlot& slot = salvage.slots[slotIndex];
      // The whole slot is copied so that record and flags stay those of the dump named as source;
      // delivered, readError and problem are then set for the merge. With no source the first
      // dump's slot is used.
      slot = dumps[choice.source >= 0 ? choice.source : 0].slots[slotIndex];
      slot.delivered = choice.delivered;
      slot.readError = 0;
      // A sector another dump supplied is not reported as failed: the first read error counts only
      // when no copy was left.
      if (choice.label == MergeLabel::kMissing && failedRead != 0) {
        slot.problem = SlotProblem::kUnreadable;
        slot.readError = failedRead;
      } else if (slot.delivered >= slot.size) {
        slot.problem = SlotProblem::kNone;
      }
      merged->labels[slotIndex] = choice.label;
      merged->sources[slotIndex] = choice.source;
    }
  }
  SumUpOutputs(&salvage);
}

RunVerdict MergeAndDecide(const DumpRead* dumps, int32_t dumpCount, const ImageChoice& first,
                          bool anyReadFailed, uint8_t* area, MergedPlan* merged) {
  MergeDumps(dumps, dumpCount, area, merged);
  ImageChoice choice = first;
  choice.selected = true;
  choice.unreadHeader = -1;  // a dump's, counted as a failed read
  // Reads the labels MergeDumps has just filled in, so it cannot move above that call.
  choice.mergeLacksSectors = MergeLacksSectors(*merged);
  choice.mergeReadFailed = anyReadFailed;
  return DecideRun(choice, &merged->salvage);
}

DumpTaken TakeDump(quorlin::D88Image& reader, const char* path, const quorlin::FileId* ids,
                   int32_t count, int32_t* earlier) {
  *earlier = count > 0 ? EarlierDumpNamed(ids, count, path) : -1;
  if (*earlier >= 0) return DumpTaken::kSameFile;
  if (!reader.Open(path)) return DumpTaken::kNotOpened;
  *earlier = EarlierDump(ids, count, reader.Identity());
  return *earlier >= 0 ? DumpTaken::kSameFile : DumpTaken::kOpened;
}

int32_t EarlierDump(const quorlin::FileId* ids, int32_t count, const quorlin::FileId& id) {
  for (int32_t k = 0; k < count; ++k) {
    if (ids[k] == id) return k;
  }
  return -1;
}

int32_t EarlierDumpNamed(const quorlin::FileId* ids, int32_t count, const char* path) {
  quorlin::platform::FileIdentity identity;
  if (quorlin::platform::IdentifyFile(path, &identity) != 0) return -1;
  return EarlierDump(ids, count, quorlin::FileId{identity.volume, identity.index});
}

bool SameSectors(const DumpRead& a, const DumpRead& b) {
  // The records first, then their bytes: two dumps of a failing disk mostly
  // differ in a record already.
  bool anyFound = false;
  for (int32_t k = 0; k < kPlanSlotCount; ++k) {
    const SalvagedSlot& x = a.slots[k];
    const SalvagedSlot& y = b.slots[k];
    if (x.readError != 0 || y.readError != 0 || x.found != y.found) return false;
    if (!x.found) continue;
    anyFound = true;
    if (std::memcmp(x.record.bytes, y.record.bytes, sizeof x.record.bytes) != 0 ||
        x.delivered != y.delivered) {
      return false;
    }
  }
  for (const OutputPlace& place : kOutputPlaces) {
    for (int32_t k = place.firstSlot; k < place.firstSlot + place.slotCount; ++k) {
      const SalvagedSlot& x = a.slots[k];
      // x.found alone is enough here, and x.delivered serves both sides, as the first loop
      // returned unless the dumps agreed on them. x.at counts from the start of the output, hence
      // place.at.
      if (x.found && std::memcmp(a.area + place.at + x.at, b.area + place.at + x.at,
                                 static_cast<size_t>(x.delivered)) != 0) {
        return false;
      }
    }
  }
  // Two dumps without a single found slot agree everywhere, yet do not count as the same.
  return anyFound;
}

// dumps[count] is read as well, so the array needs count + 1 entries.
int32_t EarlierWithSameSectors(const DumpRead* dumps, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    if (SameSectors(dumps[j], dumps[count])) return j;
  }
  return -1;
}

// Each slot is a sector of its own: a count of slots counts each sector once.
static_assert(PlanReadsEachSectorOnce(), "two cuts of the plan read one sector");

void CountLabels(const MergedPlan& merged, int32_t* counts) {
  for (int32_t i = 0; i < kMergeLabelCount; ++i) counts[i] = 0;
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    ++counts[static_cast<int32_t>(merged.labels[i])];
  }
}

void TracksToReadAgain(const MergedPlan& merged, bool* reread) {
  for (int32_t t = 0; t < quorlin::D88Image::kTrackCount; ++t) reread[t] = false;
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    const MergeLabel label = merged.labels[i];
    const int32_t track = merged.salvage.slots[i].track;
    const bool again = label == MergeLabel::kFlagged || label == MergeLabel::kShort ||
                       label == MergeLabel::kMissing;
    if (again && track >= 0 && track < quorlin::D88Image::kTrackCount) reread[track] = true;
  }
}

bool MergeLacksSectors(const MergedPlan& merged) {
  for (int32_t i = 0; i < kPlanSlotCount; ++i) {
    const MergeLabel label = merged.labels[i];
    // Not the same set as in TracksToReadAgain: a conflict counts here, while a sector labelled
    // kFlagged does not.
    if (label == MergeLabel::kConflict || label == MergeLabel::kShort ||
        label == MergeLabel::kMissing) {
      return true;
    }
  }
  return false;
}

int32_t LastOfLabelRun(const MergedPlan& merged, const SalvagedOutput& output, int32_t first) {
  const int32_t base = output.firstSlot;
  int32_t last = first;
  // Each slot is compared with its neighbour, and the bound keeps the run inside the output. With
  // sources 1, 1, 2 under kTakenFrom and `first` at the first of them, the run ends at the second,
  // since the third has another source.
  while (last + 1 < output.slotCount) {
    const SalvagedSlot& a = merged.salvage.slots[base + last];
    const SalvagedSlot& b = merged.salvage.slots[base + last + 1];
    const MergeLabel label = merged.labels[base + last];
    const bool same = NextInRun(a, b) && merged.labels[base + last + 1] == label &&
                      (label != MergeLabel::kTakenFrom ||
                       merged.sources[base + last + 1] == merged.sources[base + last]);
    if (!same) break;
    ++last;
  }
  return last;
}

}  // namespace quorlin
