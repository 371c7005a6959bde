#include "extract/run.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quorlin {

namespace {

void ReleaseImageSalvages(RunRoom* room) {
  std::free(room->imageSalvages);
  std::free(room->imageWalks);
  room->imageSalvages = nullptr;
  room->imageWalks = nullptr;
  room->imageSalvageRoom = 0;
  room->imageSalvagesLaidOut = 0;
}

}  // namespace

void RunRoom::Release() {
  ReleaseImageSalvages(this);
  for (formats::DecodedDump*& dump : decodedDumps) {
    if (dump == nullptr) continue;
    dump->~DecodedDump();
    std::free(dump);
    dump = nullptr;
  }
}

namespace {

// The most bytes of a file of another format read whole to be decoded; a
// larger one is read as D88.
constexpr int64_t kMostDumpBytes = int64_t{256} << 20;

// Where the file open in the room's reader, name `k` of the request, is a
// dump of another format: decodes it into the room's next decoded dump and
// opens that in the reader in its place, the file's identity kept. A file
// whose start reads as D88, or that is too large, is left as it is, read as
// D88. One the system fails to read whole stands as a file whose first
// header cannot be read: no image, the failure said as for a D88 file's.
void DecodeOtherFormat(const RunRequest& request, int32_t k, RunRoom* room, GivenDump* given,
                       int32_t dump) {
  quorlin::D88Image& reader = room->reader;
  int64_t size = reader.FileSize();
  const uint8_t* bytes = request.bytes != nullptr ? request.bytes[k] : nullptr;
  uint8_t start[formats::kFormatMarkBytes] = {};
  int32_t startCount = 0;
  if (bytes != nullptr) {
    startCount =
        static_cast<int32_t>(size < formats::kFormatMarkBytes ? size : formats::kFormatMarkBytes);
    std::memcpy(start, bytes, static_cast<size_t>(startCount));
  } else {
    startCount = reader.ReadFileBytes(0, start, formats::kFormatMarkBytes);
    reader.ClearReadError();
    if (startCount <= 0) return;
  }
  const formats::DumpFormat format = formats::FormatOfDump(start, startCount, size, given->path);
  if (format == formats::DumpFormat::kD88 || reader.StartsAsD88() || size > kMostDumpBytes) return;
  if (bytes == nullptr) {
    // Read whole: every decoder goes back and forth in it.
    Growing<uint8_t>& file = room->fileBytes;
    file.Resize(static_cast<size_t>(size));
    constexpr int32_t kChunk = 1 << 20;
    int64_t at = 0;
    while (at < size) {
      const int32_t want = static_cast<int32_t>(size - at < kChunk ? size - at : kChunk);
      const int32_t got = reader.ReadFileBytes(at, file.Data() + at, want);
      if (got < 0) {
        const quorlin::FileId identity = reader.Identity();
        reader.OpenUnread(identity, reader.ReadError());
        return;
      }
      // A file that ends sooner than it did when opened is read as far as
      // it goes, as one cut short.
      if (got == 0) break;
      at += got;
    }
    size = at;
    bytes = file.Data();
  }
  formats::DecodedDump*& decoded = room->decodedDumps[dump];
  if (decoded == nullptr) {
    // From the C library's heap, as every other part of the room.
    void* storage = std::malloc(sizeof(formats::DecodedDump));
    if (storage == nullptr) return;
    decoded = new (storage) formats::DecodedDump;
  }
  formats::DecodeDump(format, bytes, size, decoded);
  const quorlin::FileId identity = reader.Identity();
  reader.OpenBytes(decoded->d88.Data(), static_cast<int64_t>(decoded->d88.Size()), identity);
  given->decoded = decoded;
}

// Opens name `k` of the request into the room's reader, unless it is a
// file an earlier name gave; false where the run stops.
bool TakeName(const RunRequest& request, int32_t k, RunRoom* room, RunResult* result) {
  GivenDump& given = result->given[result->givenCount++];
  given = GivenDump();
  given.path = request.paths[k];
  quorlin::D88Image& reader = room->reader;
  if (request.bytes != nullptr) {
    reader.OpenBytes(request.bytes[k], request.sizes[k]);
    given.taken = DumpTaken::kOpened;
  } else if (request.opener.open != nullptr) {
    quorlin::FileId identity;
    int64_t size = 0;
    const intptr_t file =
        request.opener.open(request.opener.context, k, &identity, &size, &given.openError);
    if (file == -1) {
      given.taken = DumpTaken::kNotOpened;
      result->stop = RunStop::kNotOpened;
      return false;
    }
    reader.OpenOpened(file, identity, size);
    given.taken = DumpTaken::kOpened;
  } else {
    // A file named again is not opened again.
    int32_t same = -1;
    given.taken = TakeDump(reader, given.path, result->ids, result->dumpCount, &same);
    if (given.taken == DumpTaken::kNotOpened) {
      given.openError = reader.OpenError();
      result->stop = RunStop::kNotOpened;
      return false;
    }
    if (given.taken == DumpTaken::kSameFile) {
      given.earlier = result->dumpGiven[same];
      return true;
    }
  }
  DecodeOtherFormat(request, k, room, &given, result->dumpCount);
  given.unreadHeader = reader.UnreadHeader();
  given.headerError = reader.HeaderError();
  return true;
}

// Takes dump `k` as the run's next: its name and file.
void AddDump(int32_t k, RunRoom* room, RunResult* result) {
  result->dumpGiven[result->dumpCount] = k;
  result->ids[result->dumpCount] = room->reader.Identity();
  ++result->dumpCount;
}

// The image of `request` chosen in the file open in `room`'s reader, made
// current where it can be; `*selectError` the read the system failed then.
ImageChoice ChooseImage(const RunRequest& request, const GivenDump& given, RunRoom* room,
                        SystemError* selectError) {
  quorlin::D88Image& reader = room->reader;
  ImageChoice choice;
  choice.imageCount = reader.ImageCount();
  choice.image = request.image;
  choice.force = request.force;
  choice.unreadHeader = given.unreadHeader;
  reader.ClearReadError();
  // Past a header the scan could not read, the images are unknown.
  choice.selected = (choice.unreadHeader < 0 || choice.image < choice.unreadHeader) &&
                    reader.Select(request.image);
  *selectError = reader.ReadError();
  reader.ClearReadError();
  return choice;
}

// quorlin: the outputs' bytes of each dump, merged where there are several.
void RunForBytes(const RunRequest& request, RunRoom* room, RunResult* result) {
  quorlin::D88Image& reader = room->reader;
  DumpRead dumps[kMaxDumps];
  bool everyHeaderRead = true;
  bool anyReadFailed = false;
  for (int32_t k = 0; k < request.dumpCount; ++k) {
    if (!TakeName(request, k, room, result)) return;
    GivenDump& given = result->given[k];
    if (given.taken == DumpTaken::kSameFile) continue;
    const ImageChoice choice = ChooseImage(request, given, room, &given.selectError);
    if (choice.unreadHeader >= 0 && choice.image >= choice.unreadHeader) {
      result->stop = RunStop::kHeaderUnread;
      return;
    }
    if (!choice.selected) {
      // A dump without the image asked for ends the run as a single file's.
      result->stop = RunStop::kNoImage;
      result->choice = choice;
      result->verdict = DecideRun(choice, nullptr);
      return;
    }
    everyHeaderRead &= choice.unreadHeader < 0;
    const int32_t count = result->dumpCount;
    RunRoom::DumpArea& storage = room->dumpAreas[count];
    // The plan is laid out once; each later dump is read straight into
    // its own area and slots.
    SalvagedSlot* slots = reinterpret_cast<SalvagedSlot*>(storage.slots);
    if (count == 0) {
      SalvagePlan(reader, storage.area, &room->salvage);
      if (request.dumpCount > 1)
        std::memcpy(storage.slots, room->salvage.slots, sizeof storage.slots);
      result->choice = choice;
    } else {
      SalvagePlanAgain(reader, storage.area, &room->salvage, slots);
    }
    given.readError = room->salvage.readError;
    anyReadFailed |= given.readError != 0;
    dumps[count].slots = slots;
    dumps[count].area = storage.area;
    if (request.dumpCount > 1) {
      // It still counts: two good reads of a healthy disk agree too.
      const int32_t alike = EarlierWithSameSectors(dumps, count);
      if (alike >= 0) given.sameSectorsAs = result->dumpGiven[alike];
    }
    AddDump(k, room, result);
  }
  if (result->dumpCount == 1) {
    // One file under every name: its run, from what was read of it (the
    // reader holds it still).
    result->verdict = DecideRun(result->choice, &room->salvage);
    if (result->verdict.nothing == NothingWritten::kNo) result->outputs = &room->salvage;
    const RunVerdict& verdict = result->verdict;
    if (verdict.imageCount >= 2 && SomeOutputLacksData(verdict)) {
      // Another image of the file may hold what this one lacks.
      result->countedImages = true;
      CountImages(reader, verdict.image, verdict.completeWithData, room->counting,
                  &result->imageCounts);
      result->imageWithMoreData =
          ImageWithMoreData(result->imageCounts.counts, verdict.imageCount, verdict.image);
    }
    return;
  }
  // A failed read in one dump costs only that dump's copies.
  MergedPlan& merged = *::new (static_cast<void*>(room->mergedStorage)) MergedPlan;
  result->merged = &merged;
  result->verdict = MergeAndDecide(dumps, result->dumpCount, result->choice,
                                   anyReadFailed || !everyHeaderRead, room->mergedArea, &merged);
  if (result->verdict.nothing == NothingWritten::kNo) result->outputs = &merged.salvage;
}

// d88info and the page: each dump's report, read beside the outputs by the
// request's maker, decided, and the merge's.
void RunForReports(const RunRequest& request, RunRoom* room, RunResult* result) {
  const ReportMaker& maker = request.reports;
  quorlin::D88Image& reader = room->reader;
  DumpRead dumps[kMaxDumps];
  bool anyReadFailed = false;
  for (int32_t k = 0; k < request.dumpCount; ++k) {
    if (!TakeName(request, k, room, result)) return;
    GivenDump& given = result->given[k];
    if (given.taken == DumpTaken::kSameFile) continue;
    const int32_t count = result->dumpCount;
    const ImageChoice choice = ChooseImage(request, given, room, &given.selectError);
    // Everything is known before anything is printed.
    const PlanSalvage* salvage = nullptr;
    if (!maker.read(maker.context, count, reader, given.path, given.decoded, choice,
                    given.selectError, &salvage)) {
      result->stop = RunStop::kNoRoom;
      reader.Close();
      return;
    }
    const RunVerdict verdict = DecideRun(choice, salvage);
    // Every image's count of outputs with data, for the report's images.
    ImageCounts counts;
    CountImages(reader, choice.selected ? choice.image : -1, verdict.completeWithData,
                room->counting, &counts);
    anyReadFailed |= maker.finish(maker.context, count, verdict, counts);
    if (!choice.selected) {
      // No image to merge: the run goes as this dump's own.
      result->stop = RunStop::kNoImage;
      result->choice = choice;
      result->verdict = verdict;
      reader.Close();
      return;
    }
    if (count == 0) {
      result->choice = choice;
      result->verdict = verdict;
    }
    // Each dump's outputs lie in its transfer area, the first output first.
    dumps[count] = DumpRead{salvage->slots, salvage->outputs[0].run};
    AddDump(k, room, result);
  }
  reader.Close();
  if (result->dumpCount < 2) return;
  // Any read the system failed, an image's header among them, as the single
  // run counts it.
  MergedPlan& merged = *::new (static_cast<void*>(room->mergedStorage)) MergedPlan;
  result->merged = &merged;
  result->verdict = MergeAndDecide(dumps, result->dumpCount, result->choice, anyReadFailed,
                                   room->mergedArea, &merged);
  maker.merge(maker.context, result->dumpCount, merged, result->verdict);
}

// Room for the salvages of `count` images, and their walks.
bool ImageSalvagesFor(int32_t count, RunRoom* room) {
  if (count <= room->imageSalvageRoom) return true;
  ReleaseImageSalvages(room);
  room->imageSalvages = static_cast<PlanSalvage*>(std::malloc(sizeof(PlanSalvage) * count));
  room->imageWalks = static_cast<quorlin::ChainWalk*>(
      std::malloc(sizeof(quorlin::ChainWalk) * kPlanTrackCount * count));
  if (room->imageSalvages == nullptr || room->imageWalks == nullptr) {
    ReleaseImageSalvages(room);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    ::new (static_cast<void*>(room->imageSalvages + i)) PlanSalvage;
    // A scan decides from what it reads: no byte of it is kept.
    room->imageSalvages[i].keepsBytes = false;
  }
  room->imageSalvageRoom = count;
  return true;
}

// A scan: every image of the one file, in one sweep of it.
void RunForDigests(const RunRequest& request, RunRoom* room, RunResult* result) {
  ScannedFile* file = result->scanned;
  // Only what this file's images use is reset: the room for 65 images is
  // not cleared for each of thousands of files.
  file->path = request.paths[0];
  file->opened = false;
  file->openError = 0;
  file->size = 0;
  file->decoded = nullptr;
  file->imageCount = 0;
  file->readFailed = false;
  file->tryImage = -1;
  quorlin::D88Image& reader = room->reader;
  if (!TakeName(request, 0, room, result)) {
    file->openError = result->given[0].openError;
    return;
  }
  AddDump(0, room, result);
  file->opened = true;
  file->size = reader.FileSize();
  file->decoded = result->given[0].decoded;
  const int32_t found = reader.ImageCount();
  if (found > 0 && !ImageSalvagesFor(found, room)) {
    result->stop = RunStop::kNoRoom;
    reader.Close();
    return;
  }
  // Each image laid out on its own salvage, and every walk in one sweep.
  ImageChoice choices[quorlin::D88Image::kMaxImages];
  int32_t walkCount = 0;
  for (int32_t index = 0; index < found; ++index) {
    ScannedImage& image = file->images[index];
    image = ScannedImage();
    reader.ClearReadError();
    ImageChoice& choice = choices[index];
    choice = ImageChoice();
    choice.imageCount = found;
    choice.image = index;
    choice.selected = reader.Select(index);
    if (!choice.selected) {
      // Read in full by the scan of the file, it cannot be read again.
      image.failed = ScannedImage::Failed::kHeader;
      image.error = reader.ReadError();
      file->readFailed = true;
      continue;
    }
    // The plan laid out once a room for each image, and aimed at this one.
    PlanSalvage& salvage = room->imageSalvages[index];
    if (index < room->imageSalvagesLaidOut) {
      AimSalvage(reader, nullptr, &salvage);
    } else {
      PrepareSalvage(reader, nullptr, &salvage);
      room->imageSalvagesLaidOut = index + 1;
    }
    for (int32_t w = 0; w < salvage.walkCount; ++w)
      room->imageWalks[walkCount++] = salvage.walks[w];
  }
  reader.ClearReadError();
  reader.Sweep(room->imageWalks, walkCount);
  int32_t counts[quorlin::D88Image::kMaxImages] = {};
  for (int32_t index = 0; index < found; ++index) {
    if (!choices[index].selected) continue;
    ScannedImage& image = file->images[index];
    PlanSalvage& salvage = room->imageSalvages[index];
    FinishSalvage(&salvage);
    image.verdict = DecideRun(choices[index], &salvage);
    image.showsOutputs = ShowsOutputs(image.verdict);
    counts[index] = image.verdict.completeWithData;
    if (salvage.readError != 0) {
      image.failed = ScannedImage::Failed::kSectors;
      image.error = salvage.readError;
      file->readFailed = true;
    }
  }
  file->imageCount = found;
  if (reader.UnreadHeader() >= 0) {
    // The images of the file end at a header the scan could not read.
    ScannedImage& image = file->images[found];
    image = ScannedImage();
    image.failed = ScannedImage::Failed::kHeader;
    image.error = reader.HeaderError();
    file->imageCount = found + 1;
    file->readFailed = true;
  }
  if (found > 1 && SomeOutputLacksData(file->images[0].verdict)) {
    file->tryImage = ImageWithMoreData(counts, found, 0);
  }
  if (found > 0) result->verdict = file->images[0].verdict;
  reader.Close();
}

}  // namespace

void RunPlan(const RunRequest& request, RunRoom* room, RunResult* result) {
  ScannedFile* scanned = result->scanned;
  *result = RunResult();
  result->scanned = scanned;
  switch (request.keeps) {
    case RunKeeps::kBytes: RunForBytes(request, room, result); break;
    case RunKeeps::kReports: RunForReports(request, room, result); break;
    case RunKeeps::kDigests: RunForDigests(request, room, result); break;
  }
}

}  // namespace quorlin
