#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/sector_marks.h"
#include "info/merge_report.h"
#include "platform/files.h"
#include "report/catalogue.h"
#include "report/map_marks.h"
#include "report/merge_words.h"
#include "report/outside_bytes.h"
#include "report/printers.h"
#include "report/report_out.h"
#include "report/scan_lines.h"
#include "report/sector_words.h"
#include "report/source_words.h"
#include "report/verdict_words.h"
#include "report/words_room.h"

namespace quorlin {

namespace {

// The bytes a JSON string holds as they are: printable ASCII but the
// quote and the backslash.
struct ByteTable {
  bool plain[256];
};
constexpr ByteTable PlainBytes() {
  ByteTable table{};
  for (int c = 0x20; c < 0x7F; ++c) table.plain[c] = c != '"' && c != '\\';
  return table;
}
constexpr ByteTable kStandsForItself = PlainBytes();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10 to the power of each index: a number below kPowersOfTen[k] has at most
// k digits.
constexpr unsigned long long kPowersOfTen[20] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};

// A JSON document written as it goes: it puts the commas between members
// and elements, so the printers below say only what goes where.
class JsonWriter {
 public:
  /// Writes to `out`, or, for nullptr, only counts what it would write.
  explicit JsonWriter(std::FILE* out) : out_(out) {}
  /// Appends to `text`.
  explicit JsonWriter(TextBuffer* text) : out_(nullptr), text_(text) {}

  ~JsonWriter() { Flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  /// The bytes written (or counted) so far.
  int64_t Written() const { return written_ + static_cast<int64_t>(used_); }

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }

  /// The name of the next member of the object being written.
  JsonWriter& KeyText(const char* name) {
    Separate();
    String(name);
    Put(':');
    afterKey_ = true;
    return *this;
  }
  /// The same for a name written in the code, which is plain ASCII: copied
  /// as it is, its length known when compiled.
  template <size_t N>
  JsonWriter& Key(const char (&name)[N]) {
    Separate();
    char* at = Room(N + 2);
    at[0] = '"';
    std::memcpy(at + 1, name, N - 1);
    at[N] = '"';
    at[N + 1] = ':';
    used_ += N + 2;
    afterKey_ = true;
    return *this;
  }

  void Number(long long value) {
    Separate();
    PutNumber(value);
  }
  /// A member after the first of the object being written: the comma, the
  /// name `key` (plain ASCII, written in the code) and a number or a
  /// boolean, at once. The object holds a member already.
  template <size_t N>
  void NextMember(const char (&key)[N], long long value) {
    PutNextKey(key);
    PutNumber(value);
  }
  template <size_t N>
  void NextMember(const char (&key)[N], bool value) {
    PutNextKey(key);
    if (value) {
      Put("true", 4);
    } else {
      Put("false", 5);
    }
  }
  void Bool(bool value) {
    Separate();
    if (value) {
      Put("true", 4);
    } else {
      Put("false", 5);
    }
  }
  void Null() {
    Separate();
    Put("null", 4);
  }
  /// ASCII text: everything this model holds as text is ASCII.
  void Text(const char* text) {
    Separate();
    String(text);
  }

  /// Bytes from the file or the command line, such as a name: {"hex": ...,
  /// "text": ...}, the hex keeping every byte, the text the plain report's
  /// quoted form by `rules`, with every byte of a path that is no valid
  /// UTF-8 escaped too, since a JSON document is UTF-8. Does not close the
  /// object, so that a member can follow.
  void OpenBytes(const char* bytes, Shown rules) {
    BeginObject();
    Key("hex");
    Separate();
    Put('"');
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes); *p; ++p) {
      Hex(*p, 2);
    }
    Put('"');
    Key("text");
    Separate();
    WriteShown(bytes, rules, true);
  }

  void Bytes(const char* bytes, Shown rules) {
    OpenBytes(bytes, rules);
    EndObject();
  }

  /// A disk name: its bytes, and `decoded`, the UTF-8 text it decodes to or
  /// null.
  void DiskName(const char* bytes, const char* decoded) {
    OpenBytes(bytes, Shown::kAscii);
    Key("decoded");
    if (decoded == nullptr) {
      // Null calls Separate itself, which is why only the other branch does so by hand.
      Null();
    } else {
      Separate();
      // The text itself, so that the parsed string is the decoded name.
      WriteShown(decoded, Shown::kUtf8, false);
    }
    // Closes the object that OpenBytes left open for the "decoded" member.
    EndObject();
  }

  /// Ends the document and hands everything on.
  void End() {
    Put('\n');
    Flush();
  }

 private:
  // `bytes` as a JSON string of their form by `rules`: with `quoted`, the
  // plain report's quoted form.
  void WriteShown(const char* bytes, Shown rules, bool quoted) {
    // Puts no comma and leaves afterKey_ alone: the caller must have called Separate.
    Put('"');
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t left = std::strlen(bytes);
    while (left > 0) {
      char form[kLongestShownUnit];
      size_t formLength = 0;
      // kTerminal may keep a lone byte such as 0xA5, which the branch below would take for the
      // start of a UTF-8 sequence; kUtf8 has it escaped instead.
      const size_t used = ShowUnit(p, left, rules == Shown::kTerminal ? Shown::kUtf8 : rules,
                                   quoted, form, &formLength);
      // The first byte decides for the whole form: an escape starts with an ASCII character, a
      // kept sequence with a byte from 0x80 up.
      const unsigned char lead = static_cast<unsigned char>(form[0]);
      if (lead >= 0x80) {
        // Valid UTF-8 the report keeps: as \uXXXX, so that the document
        // stays ASCII and the parsed string is the name.
        WriteCodePoint(form, formLength);
      } else {
        // Each backslash and quote of the form escaped (once more) for JSON.
        for (size_t i = 0; i < formLength; ++i) {
          // A backslash the form already contains goes out as two, so that parsing the JSON gives
          // the form back unchanged.
          if (form[i] == '\\' || form[i] == '"') Put('\\');
          Put(form[i]);
        }
      }
      p += used;
      left -= used;
    }
    Put('"');
  }

  // One UTF-8 sequence of 2 to 4 bytes as \uXXXX, a pair of them past
  // U+FFFF.
  void WriteCodePoint(const char* sequence, size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(sequence);
    uint32_t point = bytes[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < length; ++i) point = point << 6 | (bytes[i] & 0x3F);
    if (point >= 0x10000) {
      point -= 0x10000;
      Escape(0xD800 + (point >> 10));
      Escape(0xDC00 + (point & 0x3FF));
    } else {
      Escape(point);
    }
  }

 private:
  void Open(char bracket) {
    Separate();
    Put(bracket);
    first_[++depth_] = true;
  }
  void Close(char bracket) {
    --depth_;
    Put(bracket);
  }
  // The digits of `value`, counted first, then written straight into the
  // buffer; the magnitude as unsigned, so that the lowest value has one too.
  void PutNumber(long long value) {
    // Most numbers of a report are a byte of a header: one or two digits.
    if (value >= 0 && value < 100) {
      char* const at = Room(2);
      if (value < 10) {
        at[0] = static_cast<char>('0' + value);
        used_ += 1;
      } else {
        at[0] = kDigitPairs[2 * value];
        at[1] = kDigitPairs[2 * value + 1];
        used_ += 2;
      }
      return;
    }
    PutLongNumber(value);
  }
  // PutNumber for any other value, apart: the short path stays small.
  void PutLongNumber(long long value) {
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    size_t digits = 1;
    while (digits < 20 && magnitude >= kPowersOfTen[digits]) ++digits;
    const size_t length = digits + (value < 0 ? 1 : 0);
    char* const start = Room(24);
    if (value < 0) *start = '-';
    char* at = start + length;
    for (; magnitude >= 100; magnitude /= 100) {
      const char* pair = kDigitPairs + 2 * (magnitude % 100);
      *--at = pair[1];
      *--at = pair[0];
    }
    if (magnitude >= 10) {
      *--at = kDigitPairs[2 * magnitude + 1];
      *--at = kDigitPairs[2 * magnitude];
    } else {
      *--at = static_cast<char>('0' + magnitude);
    }
    used_ += length;
  }
  template <size_t N>
  void PutNextKey(const char (&key)[N]) {
    char* at = Room(N + 3);
    at[0] = ',';
    at[1] = '"';
    std::memcpy(at + 2, key, N - 1);
    at[N + 1] = '"';
    at[N + 2] = ':';
    used_ += N + 3;
  }
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ > 0 && !first_[depth_]) Put(',');
    if (depth_ > 0) first_[depth_] = false;
  }
  void String(const char* text) {
    Put('"');
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      // A run of characters that stand for themselves, at once.
      const unsigned char* run = p;
      while (StandsForItself(*run)) ++run;
      if (run != p) {
        Put(reinterpret_cast<const char*>(p), static_cast<size_t>(run - p));
        p = run;
        if (*p == 0) break;
      }
      if (*p == '"' || *p == '\\') {
        Put('\\');
        Put(static_cast<char>(*p));
      } else if (*p >= 0x80 && Utf8Length(p) > 0) {
        // A text in the language in use (the page's): as \uXXXX, so that
        // the document stays ASCII.
        const size_t length = Utf8Length(p);
        WriteCodePoint(reinterpret_cast<const char*>(p), length);
        p += length - 1;
      } else if (*p < 0x20 || *p >= 0x7F) {
        Escape(*p);  // never met: the words are printable or UTF-8
      } else {
        Put(static_cast<char>(*p));
      }
    }
    Put('"');
  }

  static bool StandsForItself(unsigned char c) { return kStandsForItself.plain[c]; }

  // The length of the valid UTF-8 sequence of 2 to 4 bytes at `p`, 0
  // where none starts there.
  static size_t Utf8Length(const unsigned char* p) {
    const size_t length = *p >= 0xF0 && *p <= 0xF4 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC2 ? 2 : 0;
    if (*p > 0xF4) return 0;
    for (size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return 0;
    }
    return length;
  }

  // At least `size` bytes free at the end of the buffer, for the caller to
  // fill and count in used_.
  char* Room(size_t size) {
    if (sizeof buffer_ - used_ < size) Flush();
    return buffer_ + used_;
  }
  // What is written gathers here and goes out in large blocks.
  void Put(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Put(const char* text) { Put(text, std::strlen(text)); }
  void Put(const char* text, size_t length) {
    if (length <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, text, length);
      used_ += length;
      return;
    }
    while (length > 0) {
      if (used_ == sizeof buffer_) Flush();
      const size_t room = sizeof buffer_ - used_;
      const size_t now = length < room ? length : room;
      std::memcpy(buffer_ + used_, text, now);
      used_ += now;
      text += now;
      length -= now;
    }
  }
  // `value`'s last `digits` hexadecimal digits, in lower case.
  void Hex(uint32_t value, int digits) {
    char text[8];
    for (int i = digits; i-- > 0; value >>= 4) text[i] = "0123456789abcdef"[value & 0xF];
    Put(text, static_cast<size_t>(digits));
  }
  // \uXXXX for a UTF-16 unit.
  void Escape(uint32_t unit) {
    Put("\\u", 2);
    Hex(unit, 4);
  }
  void Flush() {
    written_ += static_cast<int64_t>(used_);
    if (out_ != nullptr) std::fwrite(buffer_, 1, used_, out_);
    if (text_ != nullptr) text_->Append(buffer_, used_);
    used_ = 0;
  }

  std::FILE* out_;
  TextBuffer* text_ = nullptr;
  int64_t written_ = 0;  // not counting the buffer's
  char buffer_[16384];
  size_t used_ = 0;
  int depth_ = 0;
  // Indexed by depth_, with entry 0 unused, so 15 levels fit. The deepest nesting is 9, an ID in
  // the "ids" of a track note inside a merged dump; a document nested past 15 needs a larger
  // array.
  bool first_[16] = {};
  bool afterKey_ = false;
};

void WriteId(JsonWriter& json, const quorlin::SectorId& id) {
  json.Key("c").Number(id.c);
  json.NextMember("h", static_cast<long long>(id.h));
  json.NextMember("r", static_cast<long long>(id.r));
  json.NextMember("n", static_cast<long long>(id.n));
}

void WriteRecord(JsonWriter& json, const quorlin::SectorRecordHeader& record,
                 const RecordFacts& facts) {
  json.BeginObject();
  // The members after the first, each written at once: a file's records
  // are most of the document.
  WriteId(json, record.Id());
  json.NextMember("offset", static_cast<long long>(record.offset));
  json.NextMember("sectorCount", static_cast<long long>(record.SectorCount()));
  json.NextMember("dataSize", static_cast<long long>(record.DataSize()));
  json.NextMember("dataInFile", static_cast<long long>(record.dataInFile));
  json.NextMember("density", static_cast<long long>(record.Density()));
  json.NextMember("singleDensity", facts.singleDensity);
  json.NextMember("deletedMark", static_cast<long long>(record.DeletedMark()));
  json.NextMember("deleted", facts.deleted);
  json.NextMember("status", static_cast<long long>(record.Status()));
  json.Key("statusMeaning").Text(StatusWords(record.Status()));
  json.NextMember("flagged", facts.flags != 0);
  json.EndObject();
}

// These words are what scripts compare with, as are those of ProblemName and OutputNoteName, so
// changing one changes the format.
const char* TrackNoteName(TrackNoteKind kind) {
  switch (kind) {
    case TrackNoteKind::kWrongPlace: return "wrong-place";
    case TrackNoteKind::kDuplicate: return "duplicate";
    case TrackNoteKind::kOutsideRange: return "outside-range";
    case TrackNoteKind::kOtherSize: return "other-size-code";
    case TrackNoteKind::kOtherDataSize: return "other-data-size";
    case TrackNoteKind::kCutOff: return "cut-off";
    case TrackNoteKind::kStatus: return "status";
    case TrackNoteKind::kDeleted: return "deleted";
    case TrackNoteKind::kSingleDensity: return "single-density";
    case TrackNoteKind::kListingStopped: return "listing-stopped";
  }
  // Reached only for a value no case names. Without a default in the switch, a compiler that warns
  // of unhandled enumerators can point out a newly added kind.
  return "";
}

const char* ProblemName(SlotProblem problem) {
  switch (problem) {
    case SlotProblem::kNone: return "none";
    case SlotProblem::kTrackAbsent: return "track-absent";
    case SlotProblem::kTrackPastEnd: return "track-past-end";
    case SlotProblem::kIdNotOnTrack: return "id-not-on-track";
    case SlotProblem::kShortData: return "short-data";
    case SlotProblem::kCutOff: return "cut-off";
    case SlotProblem::kUnreadable: return "unreadable";
  }
  return "";
}

const char* OutputNoteName(NoteKind kind) {
  switch (kind) {
    case NoteKind::kProblem: return "problem";
    case NoteKind::kFlags: return "flagged";
    case NoteKind::kFiller: return "filler";
    case NoteKind::kLabel: return "merge-label";
  }
  return "";
}

void WriteImages(JsonWriter& json, const DiskReport& report) {
  json.Key("images").BeginArray();
  for (int32_t index = 0; index < report.imageCount; ++index) {
    const ImageEntry& image = report.images[index];
    json.BeginObject();
    json.Key("index").Number(index);
    json.Key("offset").Number(image.offset);
    json.Key("headerRead").Bool(!image.headerUnread);
    if (image.headerUnread) {
      // Nothing of it but where it starts is known.
      json.EndObject();
      continue;
    }
    json.Key("size").Number(image.size);
    json.Key("media").BeginObject();
    json.Key("code").Number(image.mediaType);
    json.Key("name").Text(quorlin::d88::MediaName(image.mediaType));
    json.EndObject();
    json.Key("writeProtect").BeginObject();
    json.Key("code").Number(image.writeProtect);
    json.Key("protected").Bool(image.writeProtected);
    json.EndObject();
    json.Key("name");
    json.DiskName(image.name, image.nameDecoded ? image.decodedName : nullptr);
    json.Key("outputsWithData").Number(image.outputsWithData);
    json.Key("notes").BeginArray();
    if (image.note != ImageNoteKind::kNone) {
      json.BeginObject();
      json.Key("kind").Text("size-field");
      char text[kWordsRoom];
      ImageNoteText(index, image, text, sizeof text);
      json.Key("text").Text(text);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void WriteTracks(JsonWriter& json, const DiskReport& report) {
  json.Key("tracks").BeginArray();
  for (int32_t i = 0; i < report.trackCount; ++i) {
    const TrackEntry& track = report.tracks[i];
    json.BeginObject();
    json.Key("track").Number(track.track);
    json.Key("c").Number(track.c);
    json.Key("h").Number(track.h);
    json.Key("start").Number(track.start);
    json.Key("pastEnd").Bool(track.pastEnd);
    json.Key("planTrack").Bool(track.planTrack);
    json.Key("recordCount").Number(track.recordCount);
    json.Key("presentR").BeginArray();
    for (int32_t r = kPlanFirstSector; r <= kPlanLastSector; ++r) {
      if (track.presentR & 1u << (r - kPlanFirstSector)) json.Number(r);
    }
    json.EndArray();
    // Each record once: under the lowest track whose walk reaches it.
    json.Key("records").BeginArray();
    for (int32_t r = 0; r < track.recordCount; ++r) {
      if (!track.Shared(r)) WriteRecord(json, track.Record(r), track.Facts(r));
    }
    json.EndArray();
    json.Key("firstShared");
    if (track.sharedCount > 0) {
      json.BeginObject();
      json.Key("track").Number(track.sharedTrack);
      json.Key("index").Number(track.sharedIndex);
      json.EndObject();
    } else {
      json.Null();
    }
    json.Key("notes").BeginArray();
    for (int32_t n = 0; n < track.noteCount; ++n) {
      const TrackNote& note = track.notes[n];
      json.BeginObject();
      json.Key("kind").Text(TrackNoteName(note.kind));
      json.Key("count").Number(note.count);
      json.Key("ids").BeginArray();
      for (int32_t k = 0; k < note.count && k < kIdsPerNote; ++k) {
        if (note.kind == TrackNoteKind::kListingStopped) break;
        json.BeginObject();
        WriteId(json, note.shown[k]);
        json.EndObject();
      }
      json.EndArray();
      char text[kWordsRoom];
      TrackNoteText(note, text, sizeof text);
      json.Key("text").Text(text);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

// A slot; of a merge (`merge`), with its label and the dump it came from.
void WriteSlot(JsonWriter& json, const SalvagedSlot& slot, bool filler, const MergeReport* merge,
               int32_t at) {
  json.BeginObject();
  if (merge != nullptr) {
    const MergeLabel label = merge->merged.labels[at];
    json.Key("mark").Text(LookOf(MergedMarkOf(slot, filler, label)).name);
    json.Key("label").Text(MergeLabelName(label));
    json.Key("source");
    if (merge->merged.sources[at] >= 0) {
      json.Number(merge->merged.sources[at]);
    } else {
      json.Null();
    }
  } else {
    json.Key("mark").Text(LookOf(MarkOf(slot, filler)).name);
  }
  json.NextMember("track", static_cast<long long>(slot.track));
  WriteId(json, slot.id);
  json.NextMember("from", static_cast<long long>(slot.at));
  json.NextMember("to", static_cast<long long>(slot.at + slot.size));
  json.NextMember("size", static_cast<long long>(slot.size));
  json.NextMember("found", static_cast<long long>(slot.delivered));
  json.Key("problem").Text(ProblemName(slot.problem));
  json.Key("record");
  if (slot.found) {
    WriteRecord(json, slot.record, slot.facts);
  } else {
    json.Null();
  }
  json.Key("flags").BeginArray();
  if (slot.flags & kFlagStatus) json.Text("status");
  if (slot.flags & kFlagDeleted) json.Text("deleted");
  if (slot.flags & kFlagSingleDensity) json.Text("single-density");
  json.EndArray();
  json.EndObject();
}

void WriteOutputs(JsonWriter& json, const DiskReport& report) {
  json.Key("outputs").BeginArray();
  for (const OutputEntry& entry : report.outputs) {
    const SalvagedOutput& output = *entry.output;
    json.BeginObject();
    json.Key("name").Text(output.cut->name);
    json.Key("length").Number(output.cut->length);
    json.Key("found").Number(output.found);
    json.Key("complete").Bool(entry.complete);
    json.Key("holdsData").Bool(output.holdsData);
    json.Key("filler");
    if (output.filler) {
      json.Number(output.fillerValue);
    } else {
      json.Null();
    }
    char code[3];
    OutputCode(output.cut->name, code);
    json.Key("code").Text(code);
    json.Key("notes").BeginArray();
    for (int32_t n = 0; n < entry.noteCount; ++n) {
      const OutputNote& note = entry.notes[n];
      json.BeginObject();
      json.Key("kind").Text(OutputNoteName(note.kind));
      json.Key("firstSlot").Number(note.firstSlot);
      json.Key("lastSlot").Number(note.lastSlot);
      char text[kWordsRoom];
      OutputNoteText(report, entry, note, text, sizeof text);
      json.Key("text").Text(text);
      json.EndObject();
    }
    json.EndArray();
    json.Key("slots").BeginArray();
    const SalvagedSlot* slots = report.salvage.SlotsOf(output);
    for (int32_t i = 0; i < output.slotCount; ++i) {
      WriteSlot(json, slots[i], output.filler, report.merge, output.firstSlot + i);
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void WriteSource(JsonWriter& json, const formats::DecodedDump& dump);

void WriteFile(JsonWriter& json, const DiskReport& report) {
  json.Key("file").BeginObject();
  json.Key("path");
  json.Bytes(report.path, Shown::kTerminal);
  // Of a dump of another format, the file's own size; the offsets are in
  // the D88 image it decodes to, whose size its source gives.
  json.Key("size").Number(report.decoded != nullptr ? report.decoded->fileSize : report.fileSize);
  json.EndObject();
  // A D88 file's document has no member more than before.
  if (report.decoded != nullptr) WriteSource(json, *report.decoded);
}

// Of a dump of another format: what it was and how it was decoded. Its
// offsets and sizes elsewhere are those of the D88 image it decodes to.
void WriteSource(JsonWriter& json, const formats::DecodedDump& dump) {
  json.Key("source").BeginObject();
  json.Key("format").Text(formats::FormatName(dump.format, dump.geometry));
  json.Key("decodedSize").Number(static_cast<int64_t>(dump.d88.Size()));
  char line[kWordsRoom];
  FormatLineText(dump, line, sizeof line);
  json.Key("text").Text(line);
  json.Key("geometry");
  if (dump.format == formats::DumpFormat::kPlain) {
    json.BeginObject();
    json.Key("cylinders").Number(dump.geometry == formats::PlainGeometry::k2DD ? 80 : 40);
    json.Key("heads").Number(2);
    json.Key("sectors").Number(16);
    json.Key("sectorSize").Number(256);
    json.EndObject();
  } else {
    json.Null();
  }
  const formats::DecodeEnd& end = dump.end;
  json.Key("end");
  if (end.why != formats::DecodeDamage::kNone) {
    json.BeginObject();
    json.Key("offset").Number(end.offset);
    json.Key("why").Text(DecodeDamageName(end.why));
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("checksumFails").Bool(end.checksumFails);
  json.Key("tracksLeftOut").Number(end.tracksLeftOut);
  json.Key("tracksCut").Number(end.tracksCut);
  json.Key("notes").BeginArray();
  ForEachDecodeNote(
      dump, [](void* context, const char* note) { static_cast<JsonWriter*>(context)->Text(note); },
      &json);
  json.EndArray();
  const formats::DecodedDisk& disk = dump.disk;
  const bool flux = dump.format == formats::DumpFormat::kScp;
  json.Key("tracks").BeginArray();
  for (int32_t track = 0; track < formats::kTrackCount; ++track) {
    const formats::TrackSource source = disk.Source(track);
    if (!source.read) continue;
    const TrackTally tally = TallyTrack(disk, track);
    json.BeginObject();
    json.Key("track").Number(track);
    json.Key("encoding").Text(source.encoding == formats::Encoding::kFm ? "FM" : "MFM");
    json.Key("kbitRate").Number(source.kbitRate);
    json.Key("sectors").Number(tally.sectors);
    json.Key("crcFailures").Number(tally.crcFailures);
    if (flux) {
      json.Key("revolutions").Number(source.revolutions);
      json.Key("agreeing").Number(source.agreeing);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("uncleanSectors").BeginArray();
  char text[kWordsRoom];
  for (int32_t i = 0; i < disk.RecordCount(); ++i) {
    const formats::DecodedSector& sector = disk.RecordSector(i);
    if (sector.copies == 0) continue;
    json.BeginObject();
    json.Key("track").Number(disk.RecordTrack(i));
    WriteId(json, quorlin::SectorId{sector.c, sector.h, sector.r, sector.n});
    json.Key("copies").Number(sector.copies);
    json.Key("voted").Bool(sector.copies >= 3);
    FlaggedSectorText(disk, i, text, sizeof text);
    json.Key("text").Text(text);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void WriteFileNotes(JsonWriter& json, const DiskReport& report) {
  json.Key("notes").BeginArray();
  if (report.pastSizeTrack >= 0) {
    json.BeginObject();
    json.Key("kind").Text("past-size-field");
    char text[kWordsRoom];
    FileNoteText(report, text, sizeof text);
    json.Key("text").Text(text);
    json.EndObject();
  }
  json.EndArray();
}

void WriteReadFailure(JsonWriter& json, const ReadFailure& failure) {
  json.Key("readFailure");
  // The member is written even without a failure, as null, so that a reader can test its value and
  // need not test for its presence.
  if (failure.where == ReadFailureWhere::kNone) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("where").Text(failure.where == ReadFailureWhere::kImageHeader ? "image-header"
                                                                         : "sectors");
  json.Key("image").Number(failure.image);
  json.Key("reason").Text(quorlin::platform::ErrorText(failure.error));
  json.EndObject();
}

// Dump `k` of a merge as its own report describes it, or, `leftOut`, its
// file alone.
void WriteDump(JsonWriter& json, const MergeReport& merge, int32_t k, bool leftOut) {
  const DiskReport& dump = *merge.dumps[k];
  json.BeginObject();
  json.Key("index").Number(k);
  WriteFile(json, dump);
  json.Key("sameAs");
  // As with a slot's source, 0 names the first dump and a negative number means none.
  if (merge.sameAs[k] >= 0) {
    json.Number(merge.sameAs[k]);
  } else {
    json.Null();
  }
  // "leftOut" stands in for the images, tracks and notes together. What remains, the file,
  // "sameAs" and "readFailure", is written for every dump, however tight the limit.
  if (leftOut) {
    json.Key("leftOut").Text("tracks");
  } else {
    WriteImages(json, dump);
    WriteTracks(json, dump);
    WriteFileNotes(json, dump);
  }
  WriteReadFailure(json, dump.readFailure);
  json.EndObject();
}

// Of a merge: how its sectors were decided, and each dump as its own
// report describes it, but those `leftOut` says.
void WriteMerge(JsonWriter& json, const DiskReport& report, const bool* leftOut) {
  const MergeReport& merge = *report.merge;
  json.Key("merge").BeginObject();
  json.Key("dumps").Number(merge.dumpCount);
  json.Key("labels").BeginObject();
  for (int32_t i = 0; i < kMergeLabelCount; ++i) {
    json.KeyText(MergeLabelName(static_cast<MergeLabel>(i))).Number(merge.labelCounts[i]);
  }
  json.EndObject();
  json.Key("readAgain").BeginArray();
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (merge.reread[track]) json.Number(track);
  }
  json.EndArray();
  char text[kMergeSummaryRoom];
  MergeSummaryText(merge.labelCounts, merge.dumpCount, text, sizeof text);
  json.Key("summary").Text(text);
  json.EndObject();
  json.Key("dumps").BeginArray();
  for (int32_t k = 0; k < merge.dumpCount; ++k) WriteDump(json, merge, k, leftOut[k]);
  json.EndArray();
}

// What quorlin would do with an image, as its verdict says: the quorlin
// object of the report and of each image of a scan.
void WriteQuorlin(JsonWriter& json, const RunVerdict& verdict, bool showsOutputs,
                  int32_t tryImage) {
  // Decides on "why" and "says" together: both are texts when nothing would be written and both
  // are null otherwise.
  const bool nothing = verdict.nothing != NothingWritten::kNo;
  json.BeginObject();
  json.Key("exitStatus").Number(verdict.quorlinStatus);
  json.Key("writesNothing").Bool(nothing);
  json.Key("why");
  if (nothing) {
    char why[kVerdictTextSize];
    WhyNothingText(verdict, why, sizeof why);
    json.Text(why);
  } else {
    json.Null();
  }
  json.Key("says");
  if (nothing) {
    char says[kVerdictTextSize];
    QuorlinNothingText(verdict, says, sizeof says);
    json.Text(says);
  } else {
    json.Null();
  }
  // When the outputs are not shown, the count is given as 0, in step with the empty "outputs"
  // array and the null "summary".
  json.Key("incomplete").Number(showsOutputs ? verdict.incomplete : 0);
  json.Key("fillerOnly").Number(verdict.fillerOnly);
  json.Key("holdingData").Number(verdict.holdingData);
  json.Key("tryImage");
  if (tryImage >= 0) {
    json.Number(tryImage);
  } else {
    json.Null();
  }
  json.Key("summary");
  if (showsOutputs) {
    char summary[kVerdictTextSize];
    SummaryText(verdict, summary, sizeof summary);
    json.Text(summary);
  } else {
    json.Null();
  }
  json.EndObject();
}

// The document, of a merge without the dumps' parts `leftOut` says.
void WriteDocument(JsonWriter& json, const DiskReport& report, const bool* leftOut) {
  json.BeginObject();
  json.Key("format").Number(2);
  if (report.merge == nullptr) WriteFile(json, report);
  json.Key("image").Number(report.image);
  // What the page draws with: the plan's range of R and count of outputs,
  // and the map's marks.
  json.Key("plan").BeginObject();
  json.Key("firstR").Number(kPlanFirstSector);
  json.Key("lastR").Number(kPlanLastSector);
  json.Key("outputs").Number(kPlanOutputCount);
  json.EndObject();
  json.Key("legend").BeginArray();
  const int32_t looks = report.merge != nullptr ? kAllMarks : kSingleFileMarks;
  for (int32_t m = 0; m < looks; ++m) {
    const MarkLook& look = kMarkLooks[m];
    json.BeginObject();
    json.Key("mark").Text(look.name);
    const char sign[2] = {look.sign, '\0'};
    json.Key("sign").Text(sign);
    json.Key("sample").Text(look.sample);
    json.Key("text").Text(Words(look.legend));
    json.EndObject();
  }
  json.EndArray();
  json.Key("planTracks").BeginArray();
  for (int32_t track = 0; track < quorlin::D88Image::kTrackCount; ++track) {
    if (report.planTrack[track]) json.Number(track);
  }
  json.EndArray();
  if (report.merge != nullptr) {
    WriteMerge(json, report, leftOut);
  } else {
    WriteImages(json, report);
    WriteTracks(json, report);
    WriteFileNotes(json, report);
  }
  const RunVerdict& verdict = report.verdict;
  if (report.showsOutputs) {
    WriteOutputs(json, report);
  } else {
    json.Key("outputs").BeginArray();
    json.EndArray();
  }
  if (report.merge == nullptr) WriteReadFailure(json, report.readFailure);
  json.Key("quorlin");
  WriteQuorlin(json, verdict, report.showsOutputs, report.imageWithMoreData);
  json.EndObject();
  json.End();
}

}  // namespace

void PrintJsonReport(const DiskReport& report, std::FILE* out, bool inLanguageInUse) {
  // Scripts read the JSON: its texts stay English whatever the language.
  const EnglishOnly english(!inLanguageInUse);
  bool leftOut[kMaxDumps] = {};
  if (report.merge != nullptr) {
    // Each dump's part, as long as the whole stays within the limit its
    // dumps' sizes give it.
    const MergeReport& merge = *report.merge;
    for (int32_t k = 0; k < kMaxDumps; ++k) leftOut[k] = true;
    JsonWriter whole(static_cast<std::FILE*>(nullptr));
    WriteDocument(whole, report, leftOut);
    int64_t extra[kMaxDumps] = {};
    for (int32_t k = 0; k < merge.dumpCount; ++k) {
      JsonWriter shown(static_cast<std::FILE*>(nullptr));
      JsonWriter short_(static_cast<std::FILE*>(nullptr));
      WriteDump(shown, merge, k, false);
      WriteDump(short_, merge, k, true);
      extra[k] = shown.Written() - short_.Written();
    }
    FitParts(kJsonBytesPerInputByte * merge.InputSize() + kJsonSlack, whole.Written(), extra,
             merge.dumpCount, leftOut);
  }
  JsonWriter json(out);
  WriteDocument(json, report, leftOut);
}

void UnlistedFolderJsonText(const char* path, quorlin::SystemError error, TextBuffer* text) {
  JsonWriter json(text);
  json.BeginObject();
  json.Key("format").Number(2);
  json.Key("folder").BeginObject();
  json.Key("path");
  json.Bytes(path, Shown::kTerminal);
  json.EndObject();
  json.Key("openFailure").BeginObject();
  json.Key("reason").Text(quorlin::platform::ErrorText(error));
  json.EndObject();
  json.EndObject();
  json.End();
}

void ScanJsonText(const ScannedFile& file, TextBuffer* text, bool inLanguageInUse) {
  const EnglishOnly english(!inLanguageInUse);
  JsonWriter json(text);
  json.BeginObject();
  json.Key("format").Number(2);
  json.Key("file").BeginObject();
  json.Key("path");
  json.Bytes(file.path, Shown::kTerminal);
  json.Key("size").Number(file.decoded != nullptr ? file.decoded->fileSize : file.size);
  json.EndObject();
  if (file.decoded != nullptr) WriteSource(json, *file.decoded);
  if (!file.opened) {
    json.Key("openFailure").BeginObject();
    json.Key("reason").Text(quorlin::platform::ErrorText(file.openError));
    json.EndObject();
  } else {
    json.Key("images").BeginArray();
    ReadFailure failure;
    for (int32_t index = 0; index < file.imageCount; ++index) {
      const ScannedImage& image = file.images[index];
      if (image.failed != ScannedImage::Failed::kNo) {
        // Said once, as the file's first failed read.
        if (failure.where == ReadFailureWhere::kNone) {
          failure = ReadFailure{image.failed == ScannedImage::Failed::kHeader
                                    ? ReadFailureWhere::kImageHeader
                                    : ReadFailureWhere::kSectors,
                                index, image.error};
        }
        continue;
      }
      json.BeginObject();
      json.Key("image").Number(index);
      json.Key("quorlin");
      WriteQuorlin(json, image.verdict, image.showsOutputs, index == 0 ? file.tryImage : -1);
      json.Key("cut").Bool(file.Cut(index));
      json.EndObject();
    }
    json.EndArray();
    WriteReadFailure(json, failure);
  }
  json.EndObject();
  json.End();
}

}  // namespace quorlin
