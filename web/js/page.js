// The page itself: the report and the outputs drawn, downloads, picking a
// file, and the Worker that reads it.
"use strict";

const kLargest = 256 * 1024 * 1024;
// A merge takes at most this many dumps, and this many bytes in all.
const kMostDumps = 16;
const kLargestMerge = 512 * 1024 * 1024;


// A Blob URL works from file:// as from any web server.
const workerUrl = URL.createObjectURL(new Blob(
    [document.getElementById("engine").textContent, "\n(", workerMain.toString(), ")();\n"],
    { type: "text/javascript" }));
// The Worker of the pick being read; one still busy with an older pick is
// ended and a fresh one started.
let worker = new Worker(workerUrl);
let workerBusy = false;
function freshWorker() {
  worker.terminate();
  worker = new Worker(workerUrl);
  workerBusy = false;
}


function download(blob, name) {
  const link = element("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}


// The outputs as a list: each one's name, size and state on a line that
// wraps when narrow, its download, and d88info's notes below.
function drawOutputs(zipBase, report, outputs) {
  document.getElementById("outputs-heading").textContent = words("kPageOutputsHeading", report.plan.outputs);
  document.getElementById("zip").textContent = words("kPageZipAll", report.plan.outputs);
  const list = document.getElementById("outputs");
  list.replaceChildren();
  const downloads = !report.quorlin.writesNothing;
  document.getElementById("zip").hidden = !downloads;
  // What quorlin refuses but --force writes: one ZIP, asked for as such.
  document.getElementById("zip-anyway").hidden = downloads || outputs.length !== report.outputs.length;
  report.outputs.forEach((output, index) => {
    const item = element("li", undefined, output.filler !== null ? "filler-only" : "");
    const line = element("div", undefined, "line");
    line.appendChild(element("span", output.name, "name mono"));
    line.appendChild(element("span", words("kPageFoundOf", output.found, output.length)));
    const lacking = output.length - output.found;
    line.appendChild(element("span", (output.complete ? words("kOutputComplete")
        : words(lacking === 1 ? "kLacksByte" : "kLacksBytes", lacking)) +
        (output.filler !== null ? words("kPageOnlyFiller", hex2(output.filler)) : ""), "state"));
    item.appendChild(line);
    if (downloads) {
      const button = element("button", words("kPageDownload"), "plain");
      button.type = "button";
      button.dataset.output = output.name;
      button.setAttribute("aria-label", words("kPageDownloadNamed", output.name));
      button.addEventListener("click", () => download(
          new Blob([outputs[index]], { type: "application/octet-stream" }), output.name));
      line.appendChild(button);
    }
    if (output.notes.length > 0) {
      const notes = element("div", undefined, "note");
      for (const note of output.notes) notes.appendChild(element("div", note.text));
      item.appendChild(notes);
    }
    list.appendChild(item);
  });
  const zipOfOutputs = () => download(
      storedZip(report.outputs.map((output, index) => ({ name: output.name, bytes: outputs[index] }))),
      zipNameFor(zipBase));
  document.getElementById("zip").onclick = zipOfOutputs;
  document.getElementById("zip-anyway").onclick = zipOfOutputs;
}

// `zipBase` names the ZIP: the picked file, or a merge's first dump.
function drawReport(fileName, fileSize, report, outputs, zipBase = fileName) {
  document.getElementById("file-name").textContent = fileName;
  document.getElementById("file-size").textContent = String(fileSize);
  // Of a merge, the dumps and how their sectors were decided; the images
  // shown are the first dump's.
  const merge = document.getElementById("merge");
  merge.hidden = !report.merge;
  if (report.merge) {
    document.getElementById("merge-dumps").textContent =
        report.dumps.map((dump) => `${dump.index}: ${dump.file.path.text}` +
            (dump.sameAs !== null ? words("kPageSameSectorsAs", dump.sameAs) : "")).join(words("kItemSeparator"));
    document.getElementById("merge-summary").textContent = report.merge.summary +
        (report.merge.readAgain.length > 0 ? words(report.merge.readAgain.length === 1 ? "kPageReadAgainOne" : "kPageReadAgain",
              trackRanges(report.merge.readAgain)) : "");
  }
  const own = report.merge ? report.dumps[0] : report;
  // A dump of another format: what it was, and how its decode went.
  const source = document.getElementById("file-source");
  source.hidden = !own.source;
  if (own.source) source.textContent = [own.source.text, ...own.source.notes].join(" ");
  // A dump's images and tracks may be left out of a merge's report.
  const ownImages = own.images ?? [];
  const images = document.querySelector("#images tbody");
  images.replaceChildren();
  for (const image of ownImages) {
    const row = element("tr");
    row.appendChild(element("td", String(image.index)));
    row.appendChild(element("td", String(image.offset)));
    if (!image.headerRead) {
      const cell = element("td", words("kHeaderCannotBeRead"), "note");
      cell.colSpan = 4;
      row.appendChild(cell);
      images.appendChild(row);
      continue;
    }
    row.appendChild(element("td", String(image.size)));
    row.appendChild(element("td", `${hex2(image.media.code)} ${image.media.name}`));
    row.appendChild(element("td", words(image.writeProtect.protected ? "kPageProtected" : "kPageNotProtected")));
    row.appendChild(element("td", diskName(image.name)));
    images.appendChild(row);
    for (const note of image.notes) {
      const noteRow = element("tr");
      const cell = element("td", note.text, "note");
      cell.colSpan = 6;
      noteRow.appendChild(cell);
      images.appendChild(noteRow);
    }
  }
  // A file of several images: the image to cut from, beside what each holds.
  const choice = document.getElementById("image");
  choice.replaceChildren();
  for (const image of ownImages) {
    const option = element("option", image.headerRead
        ? words("kPageImageOption", image.index, diskName(image.name), image.outputsWithData, report.plan.outputs)
        : words("kPageImageOptionUnread", image.index));
    option.value = String(image.index);
    option.selected = image.index === report.image;
    choice.appendChild(option);
  }
  document.getElementById("image-choice").hidden = ownImages.length < 2;

  // The verdict in d88info's words, and quorlin's own for a file it would
  // write nothing from.
  const verdict = report.quorlin;
  const shown = report.outputs.length > 0;
  document.getElementById("verdict").textContent = [
      verdict.summary, verdict.writesNothing ? words("kWouldWriteNothing", verdict.why) : null]
      .filter((text) => text !== null).join("; ");
  document.getElementById("map-part").hidden = !shown;
  document.getElementById("outputs-part").hidden = !shown;
  if (shown) {
    drawMap(report);
    drawOutputs(zipBase, report, outputs);
  }
  document.getElementById("result").hidden = false;
  const better = verdict.tryImage !== null ? ownImages[verdict.tryImage] : null;
  const hint = better !== null
      ? words("kPageTryImage", better.index, better.outputsWithData, report.plan.outputs)
      : "";
  if (verdict.writesNothing) {
    // The file it is about: of a merge, the dump that has nothing to give.
    const named = report.file ? report.file.path.text : fileName;
    setMessage(words("kPageNothingSays", named, verdict.says, hint), true);
  } else {
    setMessage(words("kPageSummarySentence", verdict.summary[0].toUpperCase() + verdict.summary.slice(1), hint),
               verdict.incomplete > 0 || verdict.fillerOnly > 0);
  }
}

// "14, 48-49": track indices in ranges.
function trackRanges(tracks) {
  const parts = [];
  for (let i = 0; i < tracks.length; ++i) {
    let last = i;
    while (last + 1 < tracks.length && tracks[last + 1] === tracks[last] + 1) ++last;
    parts.push(last === i ? String(tracks[i]) : `${tracks[i]}-${tracks[last]}`);
    i = last;
  }
  return parts.join(words("kItemSeparator"));
}

// --- Picking a file -------------------------------------------------------------

let picked = null;  // the files shown, to cut again from another image
let pickedImage = 0;
let scanned = null;  // the folder's files of the scan shown
let pickNumber = 0;  // each pick's; what comes back for an older one is dropped
let draws = 0;

// The page waits for the next pick.
function ready(state) {
  document.body.dataset.state = state;
}

// Reads one file, or merges several dumps of one disk (in the order given).
async function examine(files, image = 0, note = "") {
  const pick = ++pickNumber;
  picked = files;
  pickedImage = image;
  scanned = null;
  performance.clearMarks();
  performance.mark("file-chosen");
  document.body.dataset.state = "working";
  document.getElementById("result").hidden = true;
  if (workerBusy) freshWorker();
  const file = files[0];
  const total = files.reduce((sum, each) => sum + each.size, 0);
  if (files.length > kMostDumps) {
    setMessage(words("kPageTooManyDumps", files.length, kMostDumps), true);
    ready("failed");
    return;
  }
  if (files.length > 1 && total > kLargestMerge) {
    setMessage(words("kPageMergeTooLarge", note, files.length, total), true);
    ready("failed");
    return;
  }
  if (files.length === 1 && file.size > kLargest) {
    setMessage(words("kPageFileTooLarge", note, file.name, file.size), true);
    ready("failed");
    return;
  }
  setMessage(words("kPageReading", note, files.map((each) => each.name).join(words("kItemSeparator"))), false);
  const buffers = [];
  for (const each of files) {
    try {
      buffers.push(await each.arrayBuffer());
    } catch (error) {
      if (pick !== pickNumber) return;
      // It changed or vanished on disk since it was picked.
      setMessage(words("kPageBrowserCannotRead", note, each.name, error.name), true);
      ready("failed");
      return;
    }
  }
  const shownName = files.length === 1 ? file.name : files.map((each) => each.name).join(" + ");
  if (pick !== pickNumber) return;
  if (workerBusy) freshWorker();
  workerBusy = true;
  const failed = (text) => {
    if (pick !== pickNumber) return;
    freshWorker();
    setMessage(words("kPageCannotRead", note, file.name, text), true);
    ready("failed");
  };
  worker.onerror = (event) => { event.preventDefault(); failed(event.message || words("kPageReaderFailed")); };
  worker.onmessageerror = () => failed(words("kPageAnswerLost"));
  worker.onmessage = (event) => {
    if (pick !== pickNumber) return;
    workerBusy = false;
    if (event.data.tooLarge || event.data.failure) {
      // The engine may be left broken (a memory error, a trap): the next
      // pick gets a fresh one.
      freshWorker();
      setMessage(event.data.tooLarge
          ? words("kPageTooLargeTogether", note, files.map((each) => each.name).join(words("kItemSeparator")), total)
          : words("kPageCannotRead", note, file.name, event.data.failure), true);
      ready("failed");
      return;
    }
    document.body.dataset.engineMemory = String(event.data.memory);
    if (event.data.message !== undefined) {
      // A dump of the merge lacks the image asked for: the run ends there,
      // as the programs' does, with its line and no report.
      setMessage(note + words("kPageNothingSays", event.data.message.path, event.data.message.says, ""),
                 true);
      ready("failed");
      return;
    }
    drawReport(shownName, total, event.data.report, event.data.outputs, file.name);
    if (note !== "") {
      const message = document.getElementById("message");
      message.textContent = note + message.textContent;
    }
    document.body.dataset.draws = String(++draws);
    performance.mark("map-drawn");
    performance.measure("file-to-map", "file-chosen", "map-drawn");
    ready("drawn");
  };
  worker.postMessage({ names: files.map((each) => each.name), buffers, image, language }, buffers);
}

// Several files picked or dropped at once are dumps of one disk, merged in
// name order.
function examineAll(files) {
  const sorted = [...files].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const note = sorted.length > 1
      ? words("kPageMerging", sorted.length, sorted.map((each) => each.name).join(words("kItemSeparator"))) : "";
  examine(sorted, 0, note);
}

// --- Scanning a folder -----------------------------------------------------------

// The names a scan reads in a folder, as d88info --scan takes them.
function scansName(name) {
  return /\.(d88|d77|d68|d98|88d|d8u|1dd|imd|hfe|scp|2d|2dd)$/i.test(name);
}

// A file's path in the folder picked or dropped.
const pathOf = (file) => file.scanPath || file.webkitRelativePath || file.name;

// One answer of the Worker, or its failure.
function ask(message, transfer) {
  return new Promise((resolve) => {
    worker.onerror = (event) => { event.preventDefault(); resolve({ failure: event.message || words("kPageReaderFailed") }); };
    worker.onmessageerror = () => resolve({ failure: words("kPageAnswerLost") });
    worker.onmessage = (event) => resolve(event.data);
    worker.postMessage(message, transfer);
  });
}

// The words of one image of a scan, as d88info --scan gives them.
function scanWords(image) {
  // The answer first: whether quorlin would cut it, or why it would not.
  const verdict = image.quorlin;
  if (verdict.writesNothing) return words("kWouldWriteNothing", verdict.why);
  return image.cut ? words("kScanCutIt", verdict.summary) : verdict.summary;
}

// Reads every dump of `files` (a folder's), one at a time, and lists their
// images: those quorlin would cut first, complete ones before the others.
async function scanFolder(files) {
  const pick = ++pickNumber;
  picked = null;
  scanned = files;
  document.getElementById("result").hidden = true;
  const dumps = [...files].filter((file) => scansName(file.name))
      .sort((a, b) => (pathOf(a) < pathOf(b) ? -1 : pathOf(a) > pathOf(b) ? 1 : 0));
  freshWorker();
  document.body.dataset.state = "working";
  const rows = [];
  let unread = 0;
  for (const [index, file] of dumps.entries()) {
    setMessage(words(dumps.length === 1 ? "kPageScanningOne" : "kPageScanning", index + 1, dumps.length), false);
    if (file.size > kLargest) {
      rows.push({ file, order: 3, text: words("kPageScanTooLarge", file.size) });
      ++unread;
      continue;
    }
    let buffer;
    try {
      buffer = await file.arrayBuffer();
    } catch (error) {
      rows.push({ file, order: 3, text: words("kPageScanBrowserCannotRead", error.name) });
      ++unread;
      continue;
    }
    if (pick !== pickNumber) return;
    const answer = await ask({ names: [pathOf(file)], buffers: [buffer], image: 0, scan: true, language }, [buffer]);
    if (pick !== pickNumber) return;
    if (!answer.scanned) {
      freshWorker();
      rows.push({ file, order: 3, text: answer.failure || words("kPageTooLargeHere") });
      ++unread;
      continue;
    }
    const line = answer.scanned;
    if (line.readFailure !== null) ++unread;
    if (line.images.length === 0) rows.push({ file, order: 2, text: words("kNoDiskImage") });
    for (const image of line.images) {
      rows.push({ file, image: image.image, order: image.cut ? (image.quorlin.incomplete === 0 ? 0 : 1) : 2,
                  text: scanWords(image) });
    }
  }
  // Sorting is stable: each group keeps path order.
  rows.sort((a, b) => a.order - b.order);
  const body = document.querySelector("#scan-table tbody");
  body.replaceChildren();
  for (const row of rows) {
    const tr = element("tr");
    tr.appendChild(element("td", pathOf(row.file), "mono"));
    tr.appendChild(element("td", row.image !== undefined ? String(row.image) : ""));
    tr.appendChild(element("td", row.text));
    tr.tabIndex = 0;
    const open = () => examine([row.file], row.image !== undefined ? row.image : 0);
    tr.addEventListener("click", open);
    tr.addEventListener("keydown", (event) => { if (event.key === "Enter") open(); });
    body.appendChild(tr);
  }
  document.getElementById("scan").hidden = false;
  const cut = rows.filter((row) => row.order < 2).length;
  setMessage(words(dumps.length === 1 ? "kPageScannedOne" : "kPageScanned", dumps.length, cut === 0 ? words("kPageCutNone") : words("kPageCutSome", cut),
                   unread > 0 ? words("kPageUnread", unread) : words("kPageEnd")), cut === 0);
  ready("scanned");
}

// The files of a dropped folder, each with its path in it.
async function filesOfEntry(entry, path) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    file.scanPath = path;
    return [file];
  }
  const reader = entry.createReader();
  const files = [];
  for (;;) {
    const entries = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (entries.length === 0) break;
    for (const each of entries) {
      if (each.isDirectory || each.isFile) files.push(...await filesOfEntry(each, `${path}/${each.name}`));
    }
  }
  return files;
}

document.getElementById("folder").addEventListener("change", (event) => {
  if (event.target.files.length > 0) scanFolder(event.target.files);
});

document.getElementById("image").addEventListener("change", (event) => {
  if (picked !== null) examine(picked, Number(event.target.value));
});
document.getElementById("file").addEventListener("change", (event) => {
  if (event.target.files.length > 0) examineAll(event.target.files);
});
const drop = document.getElementById("drop");
drop.addEventListener("dragover", (event) => { event.preventDefault(); drop.classList.add("over"); });
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  // A folder dropped is scanned; files dropped are read, several merged.
  const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
  const folder = entries.find((entry) => entry && entry.isDirectory);
  if (folder) {
    filesOfEntry(folder, folder.name).then(scanFolder, () => setMessage(words("kPageFolderUnread"), true));
    return;
  }
  if (event.dataTransfer.files.length > 0) examineAll(event.dataTransfer.files);
});

// The language switch: the page's texts at once, and what is shown read
// again in the new language.
applyPageTexts();
document.getElementById("language").addEventListener("change", (event) => {
  rememberLanguage(event.target.value);
  applyPageTexts();
  if (picked !== null && document.body.dataset.state === "drawn") {
    examine(picked, pickedImage);
  } else if (scanned !== null && document.body.dataset.state === "scanned") {
    scanFolder(scanned);
  }
});
