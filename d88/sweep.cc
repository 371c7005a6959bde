// The sweep: every walk along a chain of records, lookups and listings, in
// one forward pass over the file. The walk rules are written here once, in
// `Step` and `ChangesNothing`; the per-call reads are sweeps of one walk.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "d88/d88_image.h"
#include "d88/little_endian.h"
#include "platform/files.h"

namespace quorlin {

namespace {

// Walks and listings stop where a record would start beyond the offsets
// the reader uses, so no file can make one run on for gigabytes.
constexpr int64_t kLastOffset = INT32_MAX;

// Whether the stored ID bytes `bytes` are `id`: a value outside 0..255
// matches no byte.
bool IdIs(const uint8_t* bytes, const SectorId& id) {
  return id.c == bytes[0] && id.h == bytes[1] && id.r == bytes[2] && id.n == bytes[3];
}

// An ID's four bytes as one number that rises with the ID (C, then H, R,
// N); false for an ID with a value outside 0..255, which no record has.
bool KeyOf(const SectorId& id, uint32_t* key) {
  const uint32_t c = static_cast<uint32_t>(id.c), h = static_cast<uint32_t>(id.h),
                 r = static_cast<uint32_t>(id.r), n = static_cast<uint32_t>(id.n);
  // As unsigned, a negative value is past 255 too.
  if ((c | h | r | n) > 255) return false;
  *key = c << 24 | h << 16 | r << 8 | n;
  return true;
}

// The bits of the number of slots of the table of IDs sought for
// `lookups` lookups: a power of two at least twice their number, and 16.
int32_t TableBits(int64_t lookups) {
  int32_t bits = 4;
  while ((int64_t{1} << bits) < 2 * lookups) ++bits;
  return bits;
}

// The same number of the ID stored at `header`.
uint32_t KeyAt(const uint8_t* header) {
  return uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 |
         header[3];
}

}  // namespace

// What the sweep keeps of each walk. Walks of one kind at the same record
// and position step alike from then on: they form a group, named by its
// first walk, which keeps the group's part.
struct D88Image::WalkState {
  // Of a group.
  int64_t next = -1;     // the offset of the record it waits at
  int32_t position = 0;  // the records its walks have passed
  int32_t lastMember = -1;
  int32_t members = 0;
  int32_t live = 0;        // its walks that have not ended
  int32_t heap = -1;       // the heap's element kept here
  int32_t batch = -1;      // the next group at the same record
  bool foundHere = false;  // its last step found a lookup
  // Of each walk.
  int32_t group = -1;      // the group's first walk; -1 for a walk that never steps
  int32_t member = -1;     // the next walk of its group
  int32_t unresolved = 0;  // lookups not found yet
  bool done = true;
  bool waits = false;  // its lookups count among the IDs waited for
  // Its lookups' IDs rise, each once (a track's sectors, as the salvage
  // orders them): a record's ID is one lookup's at most.
  bool rising = false;
  int32_t firstUnfound = 0;  // its lookups before it are all found
};

// An ID some lookup of the sweep looks for, and how many of its lookups
// have not been found yet and still walk: a record whose ID none looks for
// is told by one probe, mostly, however many walks stand on it.
struct D88Image::SoughtId {
  uint32_t key = 0;
  int32_t waiting = 0;
};

bool D88Image::SweepRoomFor(int32_t count, int64_t slots) {
  // From the C library: the reader needs nothing of the C++ runtime.
  if (count > walkStateRoom) {
    void* room = std::realloc(walkStates, sizeof(WalkState) * static_cast<size_t>(count));
    if (room == nullptr) return false;
    walkStates = static_cast<WalkState*>(room);
    walkStateRoom = count;
  }
  if (slots > soughtIdRoom) {
    void* room = std::realloc(soughtIds, sizeof(SoughtId) * static_cast<size_t>(slots));
    if (room == nullptr) return false;
    soughtIds = static_cast<SoughtId*>(room);
    soughtIdRoom = slots;
  }
  return true;
}

class D88Image::Sweeper {
 public:
  Sweeper(D88Image& reader, ChainWalk* walks, WalkState* states, SoughtId* sought, int32_t count)
      : reader_(reader), walks_(walks), states_(states), sought_(sought), count_(count) {}

  void Run();

 private:
  // --- The walk rules --------------------------------------------------------
  //
  // A walk starts at its track's first record, at position 0, and steps
  // from a record to the one right after its data. It ends, in this order:
  // where the next record would start past kLastOffset; where no whole
  // header is left in the file (a failed read ends it too); for lookups, at
  // a sector count of 0, before the ID is compared; for lookups, once every
  // ID is found (the first record of an ID is the one found); for a
  // listing, once `maxRecords` are listed; and at the record whose position
  // equals its sector count minus 1.

  /// The rules at one record for the walks of `group`, standing at the
  /// record at `offset` (`got` header bytes of it read into `record`, none
  /// where the offset is past the bound): true when the group goes on to
  /// the next record.
  bool Step(int32_t group, int64_t offset, int32_t got, const SectorRecordHeader& record,
            int32_t firstWalk, int32_t firstIndex);

  /// Where the groups of a batch of lookups stand: the lowest and the
  /// highest of their positions, and how many records they have passed
  /// together since.
  struct Span {
    uint32_t lowest = UINT32_MAX;
    uint32_t highest = 0;
    uint32_t passed = 0;
  };
  Span SpanOf(int32_t batch) const;

  /// Whether the record whose header is `header`, met by the groups of
  /// lookups of the batch that starts at `batch`, standing as `span` says,
  /// changes nothing for them but their position: its count neither is 0
  /// nor ends a walk of theirs there, and none of them looks for its ID
  /// still.
  bool ChangesNothing(int32_t batch, const Span& span, const uint8_t* header) const;

  /// Of copies of a record of sector count `sectorCount` following one
  /// another, met by the batch that starts at `batch` standing as `span`
  /// says, how many it passes before one would end a walk; at most `most`.
  int64_t CopiesBeforeAnEnd(int32_t batch, const Span& span, uint32_t sectorCount,
                            int64_t most) const;

  /// Whether a walk of `group` still looks for the ID stored at `header`.
  bool LooksFor(int32_t group, const uint8_t* header) const;

  // --- The IDs sought ----------------------------------------------------------

  /// Every lookup's ID, each once, none waited for yet.
  void GatherSoughtIds();
  /// The walks of `group`, at the record it starts at, begin to wait for
  /// their IDs: a walk waits only from its start on, so that the walks of
  /// images further on cost the records before them nothing.
  void StartWaiting(int32_t group);
  /// The entry of `key`, or nullptr when no lookup has that ID.
  SoughtId* Sought(uint32_t key) const;
  /// The slot of `key` in the table, or the empty one where it would go.
  SoughtId* Slot(uint32_t key) const;
  /// The entry of the ID stored at `header` where some walk still waits
  /// for it, or nullptr.
  SoughtId* Waited(const uint8_t* header) const {
    SoughtId* sought = Sought(KeyAt(header));
    return sought != nullptr && sought->waiting > 0 ? sought : nullptr;
  }
  /// A lookup of `id` is found, or its walk ended: one fewer waits.
  void NoLongerSought(const SectorId& id);

  /// Ends every walk of `group` not ended yet; its lookups not found get
  /// `ending`.
  void EndGroup(int32_t group, SectorLookupResult ending);

  // --- The pass --------------------------------------------------------------

  /// Steps the groups of the batch that starts at `batch`, all standing at
  /// the record at `at`, together over the records in the window that
  /// change nothing for any of them, runs of copies at once, up to
  /// `meeting` at most: the offset of the first record they did not pass.
  int64_t PassRecords(int32_t batch, int64_t at, int64_t meeting);

  /// How many of the `most` records after `record`, each `stride` bytes
  /// from the one before and all in memory, are copies of it in a row.
  static int64_t CopiesAfter(const uint8_t* record, int64_t stride, int64_t most);

  // --- Groups and the heap ---------------------------------------------------

  int32_t JoinGroups(int32_t a, int32_t b);
  bool Less(int32_t a, int32_t b) const;
  void Push(int32_t group);
  int32_t Pop();
  int32_t Top() const { return states_[0].heap; }

  D88Image& reader_;
  ChainWalk* walks_;
  WalkState* states_;
  SoughtId* sought_;  // a table of 1 << slotBits_ slots; an empty one waits -1
  int32_t slotBits_ = 4;
  int32_t count_;
  int32_t heapSize_ = 0;
};

bool D88Image::Sweeper::Step(int32_t group, int64_t offset, int32_t got,
                             const SectorRecordHeader& record, int32_t firstWalk,
                             int32_t firstIndex) {
  WalkState& state = states_[group];
  state.foundHere = false;
  const bool listing = walks_[group].listing;
  if (offset > kLastOffset) {
    EndGroup(group, offset + kSectorHeaderSize > reader_.fileSize
                        ? SectorLookupResult::kEndedByTheFile
                        : SectorLookupResult::kNotOnTrack);
    return false;
  }
  if (got != kSectorHeaderSize) {
    for (int32_t w = group; listing && w >= 0; w = states_[w].member) {
      if (states_[w].done) continue;
      walks_[w].readFailed = got < 0;
      walks_[w].error = got < 0 ? reader_.lastReadError : 0;
    }
    EndGroup(group, got < 0               ? SectorLookupResult::kReadFailed
                    : state.position == 0 ? SectorLookupResult::kTrackPastEnd
                                          : SectorLookupResult::kEndedByTheFile);
    return false;
  }
  const int32_t sectorCount = record.SectorCount();
  if (listing) {
    for (int32_t w = group; w >= 0; w = states_[w].member) {
      ChainWalk& walk = walks_[w];
      if (states_[w].done) continue;
      if (walk.visit != nullptr) {
        walk.visit(walk.context, w, walk.listed, record, firstWalk, firstIndex);
      }
      if (++walk.listed >= walk.maxRecords) {
        states_[w].done = true;
        --state.live;
      }
    }
  } else if (SoughtId* sought = sectorCount != 0 ? Waited(record.bytes) : nullptr) {
    for (int32_t w = group; w >= 0; w = states_[w].member) {
      ChainWalk& walk = walks_[w];
      if (states_[w].done) continue;
      bool found = false;
      // The lookups before the first not found yet are all found.
      for (int32_t k = states_[w].firstUnfound; k < walk.lookupCount; ++k) {
        SectorLookup& lookup = walk.lookups[k];
        if (lookup.result != SectorLookupResult::kNotOnTrack || !IdIs(record.bytes, lookup.id)) {
          continue;
        }
        lookup.result = SectorLookupResult::kFound;
        lookup.record = record;
        found = true;
        --sought->waiting;
        --states_[w].unresolved;
        reader_.DeliverData(lookup, record);
        // Of rising IDs, each once, no other lookup has it.
        if (states_[w].rising) break;
      }
      while (states_[w].firstUnfound < walk.lookupCount &&
             walk.lookups[states_[w].firstUnfound].result != SectorLookupResult::kNotOnTrack) {
        ++states_[w].firstUnfound;
      }
      state.foundHere |= found;
      if (found && states_[w].unresolved == 0) {
        states_[w].done = true;
        --state.live;
      }
    }
  }
  if ((listing || sectorCount != 0) && state.live > 0 && state.position != sectorCount - 1) {
    return true;
  }
  EndGroup(group, SectorLookupResult::kNotOnTrack);
  return false;
}

void D88Image::Sweeper::EndGroup(int32_t group, SectorLookupResult ending) {
  for (int32_t w = group; w >= 0; w = states_[w].member) {
    ChainWalk& walk = walks_[w];
    if (states_[w].done) continue;
    states_[w].done = true;
    for (int32_t k = 0; !walk.listing && k < walk.lookupCount; ++k) {
      SectorLookup& lookup = walk.lookups[k];
      if (lookup.result != SectorLookupResult::kNotOnTrack) continue;
      if (ending == SectorLookupResult::kReadFailed) lookup.error = reader_.lastReadError;
      lookup.result = ending;
      NoLongerSought(lookup.id);
    }
  }
  states_[group].live = 0;
}

bool D88Image::Sweeper::LooksFor(int32_t group, const uint8_t* header) const {
  for (int32_t w = group; w >= 0; w = states_[w].member) {
    if (states_[w].done) continue;
    const ChainWalk& walk = walks_[w];
    // The lookups before the first not found yet are all found.
    for (int32_t k = states_[w].firstUnfound; k < walk.lookupCount; ++k) {
      if (walk.lookups[k].result == SectorLookupResult::kNotOnTrack &&
          IdIs(header, walk.lookups[k].id)) {
        return true;
      }
    }
  }
  return false;
}

D88Image::Sweeper::Span D88Image::Sweeper::SpanOf(int32_t batch) const {
  Span span;
  for (int32_t g = batch; g >= 0; g = states_[g].batch) {
    const uint32_t position = static_cast<uint32_t>(states_[g].position);
    if (position < span.lowest) span.lowest = position;
    if (position > span.highest) span.highest = position;
  }
  return span;
}

bool D88Image::Sweeper::ChangesNothing(int32_t batch, const Span& span,
                                       const uint8_t* header) const {
  const uint32_t sectorCount = d88::ReadLE16(header + 4);
  if (sectorCount == 0) return false;
  // A count whose last position lies outside the span ends no walk here.
  const uint32_t last = sectorCount - 1;
  if (last >= span.lowest + span.passed && last <= span.highest + span.passed) {
    for (int32_t g = batch; g >= 0; g = states_[g].batch) {
      if (static_cast<uint32_t>(states_[g].position) + span.passed == last) return false;
    }
  }
  // Most records: an ID no lookup waits for, told once for the batch.
  if (Waited(header) == nullptr) return true;
  for (int32_t g = batch; g >= 0; g = states_[g].batch) {
    if (LooksFor(g, header)) return false;
  }
  return true;
}

void D88Image::Sweeper::GatherSoughtIds() {
  // Every lookup's key once, in a table of a power of two slots at least
  // twice their number, found by the top bits of a multiplicative hash.
  int64_t count = 0;
  for (int32_t w = 0; w < count_; ++w) {
    if (!walks_[w].listing && !states_[w].done) count += walks_[w].lookupCount;
  }
  slotBits_ = TableBits(count);
  const int64_t slots = int64_t{1} << slotBits_;
  for (int64_t i = 0; i < slots; ++i) sought_[i] = SoughtId{0, -1};
  for (int32_t w = 0; w < count_; ++w) {
    const ChainWalk& walk = walks_[w];
    if (walk.listing || states_[w].done) continue;
    for (int32_t k = 0; k < walk.lookupCount; ++k) {
      uint32_t key = 0;
      if (!KeyOf(walk.lookups[k].id, &key)) continue;
      SoughtId* slot = Slot(key);
      if (slot->waiting < 0) *slot = SoughtId{key, 0};
    }
  }
}

D88Image::SoughtId* D88Image::Sweeper::Slot(uint32_t key) const {
  const uint32_t mask = (uint32_t{1} << slotBits_) - 1;
  uint32_t at = (key * 0x9E3779B1u) >> (32 - slotBits_);
  while (sought_[at].waiting >= 0 && sought_[at].key != key) at = (at + 1) & mask;
  return &sought_[at];
}

D88Image::SoughtId* D88Image::Sweeper::Sought(uint32_t key) const {
  SoughtId* slot = Slot(key);
  return slot->waiting >= 0 ? slot : nullptr;
}

void D88Image::Sweeper::StartWaiting(int32_t group) {
  for (int32_t w = group; w >= 0; w = states_[w].member) {
    if (states_[w].waits || states_[w].done) continue;
    states_[w].waits = true;
    const ChainWalk& walk = walks_[w];
    for (int32_t k = 0; !walk.listing && k < walk.lookupCount; ++k) {
      uint32_t key = 0;
      if (walk.lookups[k].result != SectorLookupResult::kNotOnTrack) continue;
      if (!KeyOf(walk.lookups[k].id, &key)) continue;
      if (SoughtId* sought = Sought(key)) ++sought->waiting;
    }
  }
}

void D88Image::Sweeper::NoLongerSought(const SectorId& id) {
  uint32_t key = 0;
  if (!KeyOf(id, &key)) return;
  SoughtId* sought = Sought(key);
  if (sought != nullptr && sought->waiting > 0) --sought->waiting;
}

int64_t D88Image::Sweeper::CopiesBeforeAnEnd(int32_t batch, const Span& span, uint32_t sectorCount,
                                             int64_t most) const {
  // The copy at `last - position` records on ends a walk at `position`.
  const uint32_t last = sectorCount - 1;
  if (last <= span.lowest + span.passed) return most;
  for (int32_t g = batch; g >= 0; g = states_[g].batch) {
    const uint32_t position = static_cast<uint32_t>(states_[g].position) + span.passed;
    if (position < last && static_cast<int64_t>(last - position) - 1 < most) {
      most = static_cast<int64_t>(last - position) - 1;
    }
  }
  return most;
}

int64_t D88Image::Sweeper::PassRecords(int32_t batch, int64_t at, int64_t meeting) {
  const D88Image& r = reader_;
  if (at < r.windowStart) return at;
  // Where the last whole header in the window starts, + 1; never past the
  // meeting or the offset bound.
  int64_t end = r.windowLength - kSectorHeaderSize + 1;
  if (meeting - r.windowStart < end) end = meeting - r.windowStart;
  if (kLastOffset + 1 - r.windowStart < end) end = kLastOffset + 1 - r.windowStart;
  int64_t inWindow = at - r.windowStart;
  Span span = SpanOf(batch);
  while (inWindow < end) {
    const uint8_t* header = r.windowData + inWindow;
    if (!ChangesNothing(batch, span, header)) break;
    // The records after it that are copies of it, byte for byte, pass
    // alike, up to the one that would end a walk.
    const int64_t stride = kSectorHeaderSize + d88::ReadLE16(header + 14);
    int64_t most = (end - 1 - inWindow) / stride;
    const int64_t whole = (r.windowLength - inWindow) / stride - 1;
    if (whole < most) most = whole;
    int64_t copies = CopiesAfter(header, stride, most);
    if (copies > 0) {
      copies = CopiesBeforeAnEnd(batch, span, d88::ReadLE16(header + 4), copies);
    }
    inWindow += stride * (1 + copies);
    span.passed += static_cast<uint32_t>(1 + copies);
  }
  for (int32_t g = batch; g >= 0; g = states_[g].batch) {
    states_[g].position += static_cast<int32_t>(span.passed);
  }
  return r.windowStart + inWindow;
}

int64_t D88Image::Sweeper::CopiesAfter(const uint8_t* record, int64_t stride, int64_t most) {
  // A chain of copies (a file made to be slow) is compared in bulk: the
  // bytes with themselves one record on. A record like no other costs one
  // compare of its header.
  if (most <= 0 || std::memcmp(record + stride, record, kSectorHeaderSize) != 0) return 0;
  int64_t copies = 0;
  for (int64_t chunk = 1; copies < most; chunk *= 2) {
    if (chunk > most - copies) chunk = most - copies;
    const uint8_t* from = record + copies * stride;
    if (std::memcmp(from + stride, from, static_cast<size_t>(chunk * stride)) != 0) break;
    copies += chunk;
  }
  return copies;
}

int32_t D88Image::Sweeper::JoinGroups(int32_t a, int32_t b) {
  // The larger keeps its name.
  if (states_[a].members < states_[b].members) std::swap(a, b);
  WalkState& kept = states_[a];
  for (int32_t w = b; w >= 0; w = states_[w].member) states_[w].group = a;
  states_[kept.lastMember].member = b;
  kept.lastMember = states_[b].lastMember;
  kept.members += states_[b].members;
  kept.live += states_[b].live;
  return a;
}

// The heap of groups, ordered by the offset they wait at, then listings
// first, then by position, so that the groups that can become one come out
// one after the other; element k is kept in states_[k].heap.
bool D88Image::Sweeper::Less(int32_t a, int32_t b) const {
  const WalkState& x = states_[a];
  const WalkState& y = states_[b];
  if (x.next != y.next) return x.next < y.next;
  if (walks_[a].listing != walks_[b].listing) return walks_[a].listing;
  return x.position < y.position;
}

void D88Image::Sweeper::Push(int32_t group) {
  int32_t at = heapSize_++;
  while (at > 0) {
    const int32_t parent = (at - 1) / 2;
    if (!Less(group, states_[parent].heap)) break;
    states_[at].heap = states_[parent].heap;
    at = parent;
  }
  states_[at].heap = group;
}

int32_t D88Image::Sweeper::Pop() {
  const int32_t top = states_[0].heap;
  const int32_t last = states_[--heapSize_].heap;
  int32_t at = 0;
  for (;;) {
    int32_t child = 2 * at + 1;
    if (child >= heapSize_) break;
    if (child + 1 < heapSize_ && Less(states_[child + 1].heap, states_[child].heap)) ++child;
    if (!Less(states_[child].heap, last)) break;
    states_[at].heap = states_[child].heap;
    at = child;
  }
  if (heapSize_ > 0) states_[at].heap = last;
  return top;
}

void D88Image::Sweeper::Run() {
  for (int32_t i = 0; i < count_; ++i) {
    ChainWalk& walk = walks_[i];
    WalkState& state = states_[i];
    walk.listed = 0;
    walk.readFailed = false;
    walk.error = 0;
    state = WalkState();
    state.unresolved = walk.lookupCount;
    state.rising = !walk.listing;
    uint32_t before = 0;
    for (int32_t k = 0; state.rising && k < walk.lookupCount; ++k) {
      uint32_t key = 0;
      state.rising = KeyOf(walk.lookups[k].id, &key) && (k == 0 || key > before);
      before = key;
    }
    for (int32_t k = 0; walk.lookups != nullptr && k < walk.lookupCount; ++k) {
      SectorLookup& lookup = walk.lookups[k];
      lookup.result =
          walk.start < 0 ? SectorLookupResult::kTrackAbsent : SectorLookupResult::kNotOnTrack;
      lookup.dataGot = 0;
      lookup.error = 0;
    }
    const bool steps = walk.listing ? walk.maxRecords > 0 : walk.lookupCount > 0;
    if (!reader_.IsOpen() || walk.start < 0 || !steps) continue;
    // A group of its own, until it meets others.
    state.group = i;
    state.lastMember = i;
    state.members = 1;
    state.live = 1;
    state.done = false;
    state.next = walk.start;
  }
  GatherSoughtIds();
  for (int32_t i = 0; i < count_; ++i) {
    if (states_[i].group == i) Push(i);
  }
  while (heapSize_ > 0) {
    // Every group waiting at the lowest offset, those that step alike
    // joined into one.
    const int64_t offset = states_[Top()].next;
    int32_t batch = -1;
    int32_t tail = -1;
    int32_t beforeTail = -1;
    while (heapSize_ > 0 && states_[Top()].next == offset) {
      const int32_t group = Pop();
      states_[group].batch = -1;
      // Only a group at its start can hold walks that have not stepped.
      if (states_[group].position == 0) StartWaiting(group);
      if (tail >= 0 && walks_[tail].listing == walks_[group].listing &&
          states_[tail].position == states_[group].position) {
        const int32_t kept = JoinGroups(tail, group);
        if (kept != tail) {
          (beforeTail >= 0 ? states_[beforeTail].batch : batch) = kept;
          tail = kept;
        }
        continue;
      }
      (tail >= 0 ? states_[tail].batch : batch) = group;
      beforeTail = tail;
      tail = group;
    }

    // The batch steps on by itself, off the heap, until it reaches the
    // record the next group waits at.
    const int64_t meeting = heapSize_ == 0 ? INT64_MAX : states_[Top()].next;
    for (int64_t at = offset;;) {
      // Worth trying where the last record held nothing any group of the
      // batch looks for, and the batch is of lookups alone.
      bool passing = true;
      for (int32_t g = batch; g >= 0 && passing; g = states_[g].batch) {
        passing = !walks_[g].listing && !states_[g].foundHere;
      }
      if (passing) {
        at = PassRecords(batch, at, meeting);
        if (at >= meeting) {
          for (int32_t g = batch; g >= 0;) {
            const int32_t following = states_[g].batch;
            states_[g].next = at;
            Push(g);
            g = following;
          }
          break;
        }
      }
      // The record they all wait at, read once.
      SectorRecordHeader record;
      const int32_t got = at > kLastOffset ? 0 : reader_.ReadRecordHeader(at, &record);
      // For the listings: the lowest walk of the batch that lists this
      // record, and where in its listing.
      int32_t firstWalk = -1;
      for (int32_t g = batch; g >= 0 && walks_[g].listing; g = states_[g].batch) {
        for (int32_t w = g; w >= 0; w = states_[w].member) {
          if (!states_[w].done && (firstWalk < 0 || w < firstWalk)) firstWalk = w;
        }
      }
      const int32_t firstIndex = firstWalk >= 0 ? walks_[firstWalk].listed : 0;

      // The groups that go on all wait at the next record: they stay one
      // batch, in their order.
      const int64_t next = got == kSectorHeaderSize ? RecordEnd(record) : -1;
      // A batch of lookups the record changes nothing for steps on whole.
      const bool passes = got == kSectorHeaderSize && at <= kLastOffset && !walks_[batch].listing &&
                          ChangesNothing(batch, SpanOf(batch), record.bytes);
      int32_t going = -1;
      int32_t goingTail = -1;
      for (int32_t g = batch; g >= 0;) {
        WalkState& state = states_[g];
        const int32_t following = state.batch;
        if (passes) state.foundHere = false;
        if (passes || Step(g, at, got, record, firstWalk, firstIndex)) {
          ++state.position;
          state.next = next;
          state.batch = -1;
          (goingTail >= 0 ? states_[goingTail].batch : going) = g;
          goingTail = g;
        }
        g = following;
      }
      if (going < 0) break;
      if (next >= meeting) {
        for (int32_t g = going; g >= 0;) {
          const int32_t following = states_[g].batch;
          Push(g);
          g = following;
        }
        break;
      }
      batch = going;
      at = next;
    }
  }
}

void D88Image::Sweep(ChainWalk* walks, int32_t count) {
  if (count <= 0) return;
  int64_t lookups = 0;
  for (int32_t i = 0; i < count; ++i) lookups += walks[i].listing ? 0 : walks[i].lookupCount;
  // No room for a few bytes a walk and a lookup: nothing to go on with.
  if (!SweepRoomFor(count, int64_t{1} << TableBits(lookups))) std::abort();
  Sweeper(*this, walks, walkStates, soughtIds, count).Run();
}

void D88Image::FindSectors(int32_t track, SectorLookup* lookups, int32_t count) {
  ChainWalk walk;
  walk.start = TrackStart(track);
  walk.lookups = lookups;
  walk.lookupCount = count;
  for (int32_t i = 0; i < count; ++i) lookups[i].data = nullptr;
  Sweep(&walk, 1);
}

namespace {

// Where a listing by one walk puts its records: as IDs or as whole headers.
struct ListedInto {
  uint8_t* ids = nullptr;  // 4 bytes each
  SectorRecordHeader* records = nullptr;
};

void KeepListed(void* context, int32_t, int32_t index, const SectorRecordHeader& record, int32_t,
                int32_t) {
  const ListedInto& into = *static_cast<const ListedInto*>(context);
  if (into.ids != nullptr) std::memcpy(into.ids + 4 * index, record.bytes, 4);
  if (into.records != nullptr) into.records[index] = record;
}

}  // namespace

int32_t D88Image::ListTrack(int32_t track, int32_t maxRecords, uint8_t* ids,
                            SectorRecordHeader* records) {
  ListedInto into{ids, records};
  ChainWalk walk;
  walk.start = TrackStart(track);
  walk.listing = true;
  walk.maxRecords = maxRecords;
  walk.visit = KeepListed;
  walk.context = &into;
  Sweep(&walk, 1);
  return walk.listed;
}

int32_t D88Image::ReadTrackIds(int32_t track, uint8_t* dest, int32_t maxBytes) {
  if (maxBytes < 4) return 0;
  return 4 * ListTrack(track, maxBytes / 4, dest, nullptr);
}

int32_t D88Image::ReadTrackRecords(int32_t track, SectorRecordHeader* dest, int32_t maxRecords) {
  return ListTrack(track, maxRecords, nullptr, dest);
}

}  // namespace quorlin
