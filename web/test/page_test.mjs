// The browser page in headless Chromium, checked against the programs of a
// native build on the same images, on Node's test runner:
//   QUORLIN_PAGE=PAGE.html QUORLIN_NATIVE_BUILD=DIR node --test page_test.mjs
// or, with the same checks printed as they go:
//   node page_test.mjs PAGE.html NATIVE_BUILD_DIR [SCREENSHOT.png]
// Chromium is found on PATH (chromium, chromium-browser, google-chrome) or
// named by QUORLIN_CHROMIUM.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { test } from "node:test";
import puppeteer from "puppeteer-core";

import { chromiumArguments, findChromium } from "./chromium.mjs";

const [pagePath, nativeBuild, screenshotPath] = process.argv.length > 3
    ? process.argv.slice(2)
    : [process.env.QUORLIN_PAGE, process.env.QUORLIN_NATIVE_BUILD, process.env.QUORLIN_SCREENSHOT];
if (!pagePath || !nativeBuild) {
  console.error("usage: node page_test.mjs PAGE.html NATIVE_BUILD_DIR [SCREENSHOT.png]");
  process.exit(2);
}

// Every check is a test of the runner's, and a line as it goes.
let failures = 0;
const checks = [];
function check(condition, what) {
  checks.push({ passed: Boolean(condition), what });
  console.log(`${condition ? "ok  " : "FAIL"}  ${what}`);
  if (!condition) ++failures;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "quorlin-page-"));
const native = (program) => path.resolve(nativeBuild, program);

// The images: the sample, a damaged one, a file that is no D88 file, and
// one too large to take.
const sample = path.join(work, "sample.d88");
const damaged = path.join(work, "damaged.d88");
const notD88 = path.join(work, "photo.jpg");
const huge = path.join(work, "huge.d88");
execFileSync(native("make-sample-d88"), [sample]);
execFileSync(native("make-sample-d88"), ["--damaged", damaged]);
const another = path.join(work, "another.d88");
execFileSync(native("make-sample-d88"), ["--another-disk", another]);
const noise = Buffer.alloc(100000);
for (let i = 0; i < noise.length; ++i) noise[i] = (i * 131 + (i >> 7)) & 0xFF;
fs.writeFileSync(notD88, noise);
fs.closeSync(fs.openSync(huge, "w"));
fs.truncateSync(huge, 256 * 1024 * 1024 + 1);

// The sample with every sector's data 0xE5, as a freshly formatted disk
// holds; and a file of two images, the filler one first.
function fillerCopy(image) {
  const copy = Buffer.from(image);
  for (let track = 0; track < 164; ++track) {
    let at = copy.readUInt32LE(0x20 + 4 * track);
    if (at === 0) continue;
    const count = copy.readUInt16LE(at + 4);
    for (let i = 0; i < count; ++i) {
      const size = copy.readUInt16LE(at + 14);
      copy.fill(0xE5, at + 16, at + 16 + size);
      at += 16 + size;
    }
  }
  return copy;
}
const filler = path.join(work, "filler.d88");
const twoImages = path.join(work, "two.d88");
fs.writeFileSync(filler, fillerCopy(fs.readFileSync(sample)));
fs.writeFileSync(twoImages, Buffer.concat([fs.readFileSync(filler), fs.readFileSync(sample)]));

// What quorlin writes for an image, by name (with `options` before it).
function quorlinOutputs(image, options = []) {
  const dir = fs.mkdtempSync(path.join(work, "out-"));
  try {
    execFileSync(native("quorlin"), [...options, image], { cwd: dir, stdio: "ignore" });
  } catch (error) {
    // Exit status 2 on a damaged image: the outputs are written all the same.
  }
  return Object.fromEntries(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));
}

// The notes d88info prints under the outputs, in order; in Japanese with
// `japanese` (LANGUAGE=ja under C.UTF-8, gettext's way).
function d88infoOutputNotes(image, japanese = false) {
  const env = japanese ? { ...process.env, LC_ALL: "C.UTF-8", LANGUAGE: "ja" }
                       : { ...process.env, LC_ALL: "C", LANGUAGE: "" };
  let text;
  try {
    text = execFileSync(native("d88info"), [image], { env }).toString();
  } catch (error) {
    text = error.stdout.toString();
  }
  const heading = japanese ? "\nイメージ 0 からの quorlin の出力:" : "\nquorlin outputs from image 0:";
  const end = japanese ? "\nイメージ 0 のトラック:" : "\ntracks of image";
  const outputs = text.slice(text.indexOf(heading), text.indexOf(end));
  return outputs.split("\n").filter((line) => /^ {24}! /.test(line)).map((line) => line.slice(26));
}

const browser = await puppeteer.launch({
  executablePath: findChromium(),
  args: chromiumArguments(path.join(work, "profile")),
  headless: true,
});
try {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => {
    if (!/^(file|data|blob):/.test(request.url())) requests.push(request.url());
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.goto("file://" + path.resolve(pagePath), { waitUntil: "load" });

  async function pick(file) {
    await page.evaluate(() => { document.body.dataset.state = ""; });
    const input = await page.$("#file");
    await input.uploadFile(file);
    await page.waitForFunction(
        () => document.body.dataset.state === "drawn" ||
              document.getElementById("message").className === "bad",
        { timeout: 30000 });
  }

  // --- The sample: 24 downloads, and a ZIP of exactly quorlin's files.
  await pick(sample);
  const buttons = await page.$$eval("#outputs button[data-output]", (all) => all.map((b) => b.dataset.output));
  check(buttons.length === 24, `the sample offers 24 downloads (${buttons.length})`);
  check(await page.$eval("#verdict", (v) => v.textContent) === "all 24 outputs complete",
        "the sample: all 24 outputs complete, in d88info's words");
  check(await page.$eval("#images tbody td:last-child", (td) => td.textContent) === "QUORLIN SAMPLE",
        "the disk name is shown");
  await page.click("#zip");
  // Named after the picked file, its extension dropped.
  const zip = path.join(downloads, "sample-outputs.zip");
  for (let i = 0; i < 100 && !fs.existsSync(zip); ++i) await new Promise((r) => setTimeout(r, 100));
  check(fs.existsSync(zip), "the ZIP downloads");
  const unzipTest = execFileSync("unzip", ["-t", zip]).toString();
  check(/No errors detected/.test(unzipTest), "unzip -t finds no error in the ZIP");
  const unpacked = path.join(work, "unpacked");
  execFileSync("unzip", ["-q", zip, "-d", unpacked]);
  const expected = quorlinOutputs(sample);
  const members = fs.readdirSync(unpacked).sort();
  check(members.join() === Object.keys(expected).sort().join(), "the ZIP holds quorlin's 24 names");
  check(members.every((name) => fs.readFileSync(path.join(unpacked, name)).equals(expected[name])),
        "every member is byte for byte the file quorlin writes");
  await page.click('#outputs button[data-output="MUS07"]');
  const single = path.join(downloads, "MUS07");
  for (let i = 0; i < 100 && !fs.existsSync(single); ++i) await new Promise((r) => setTimeout(r, 100));
  if (!fs.existsSync(single)) console.log("downloads:", fs.readdirSync(downloads).join(" "));
  check(fs.existsSync(single) && fs.readFileSync(single).equals(expected.MUS07),
        "one output downloads on its own, as quorlin writes it");

  // --- A dump of another format: read as its D88, its format named.
  const imd = path.resolve(path.dirname(new URL(import.meta.url).pathname),
                           "../../testing/formats/sample.imd");
  await pick(imd);
  check(await page.$eval("#file-source", (p) => !p.hidden && p.textContent.startsWith("format: IMD, ")),
        "an ImageDisk file: its format is named");
  check((await page.$$eval("#outputs button[data-output]", (all) => all.length)) === 24 &&
        await page.$eval("#verdict", (v) => v.textContent) === "all 24 outputs complete",
        "an ImageDisk file: its 24 outputs, complete");
  const fromImd = quorlinOutputs(imd);
  check(Object.keys(fromImd).length === 24 && Object.keys(fromImd).every((name) => fromImd[name].equals(expected[name])),
        "quorlin cuts the ImageDisk file as the sample");
  await pick(sample);
  check(await page.$eval("#file-source", (p) => p.hidden), "a D88 file: no format line");

  // --- Disk names: decoded where d88info decodes them, else its escaped bytes.
  const names = [[0x83, 0x51, 0x81, 0x5B, 0x83, 0x80], [0x41, 0x5C, 0x42, 0x7E], [0x87, 0x40],
                 [0x1B, 0x5B, 0x32, 0x4A], [0x41, 0x42, 0x83], [0x22, 0x51, 0x22], []];
  for (const [index, name] of names.entries()) {
    const named = path.join(work, `named-${index}.d88`);
    const bytes = Buffer.from(fs.readFileSync(sample));
    bytes.fill(0, 0, 17);
    Buffer.from(name).copy(bytes, 0);
    fs.writeFileSync(named, bytes);
    const reported = JSON.parse(execFileSync(native("d88info"), ["--json", named]).toString()).images[0].name;
    const want = reported.decoded !== null ? reported.decoded : reported.text;
    await pick(named);
    const shown = await page.$eval("#images tbody td:last-child", (td) => td.textContent);
    check(shown === want, `the name ${reported.hex} is shown as d88info shows it (${shown})`);
  }

  // --- The damaged image: its cells marked, d88info's notes.
  await pick(damaged);
  const kinds = await page.$$eval("#map tbody tr", (rows) => Object.fromEntries(rows.map((row) => [
      row.cells[0].textContent, [...row.querySelectorAll("td.cell")].map((cell) => cell.dataset.kind)])));
  check(kinds["49"]?.slice(0, 15).every((kind) => kind === "missing"), "track 49's sectors are marked missing");
  check(kinds["49"]?.length === 16 && kinds["49"][15] === "absent", "every row has 16 cells");
  check(kinds["48"]?.[0] === "short", "the short sector of MUS00 is marked");
  check(kinds["14"]?.[9] === "flagged", "the data CRC error of DEMO is marked");
  const cellText = await page.$eval("#map tbody tr:nth-child(3) td.cell:nth-of-type(10)", (cell) => cell.textContent);
  check(cellText === "DE!", `the flagged cell reads DE! (${cellText})`);
  await page.mouse.move(1, 1);
  await page.focus("#map tbody tr:nth-child(3) td.cell:nth-of-type(10)");
  const details = await page.$eval("#details", (d) => d.textContent);
  check(/C 7 H 0 R 10 N 1, track 14/.test(details) && /0xB0/.test(details),
        "a cell reached by the keyboard shows its C H R N, track and status");
  // Track 0's R 1 feeds no output; R 16 of track 52 is absent from the image.
  await page.hover("#map tbody tr:nth-child(1) td.cell:nth-of-type(1)");
  const unused = await page.$eval("#details", (d) => d.textContent);
  check(unused === "C 0 H 0 R 1 N 1, track 0: no output uses it; status 0x00 (no error)",
        `a cell no output uses, under the pointer, shows its C H R N, track and status (${unused})`);
  await page.focus("#map tbody tr:nth-child(2) td.cell:nth-of-type(1)");
  const focused = await page.$eval("#details", (d) => d.textContent);
  check(/^C 1 H 1 R 1 N 1, track 3: no output uses it; status 0x00/.test(focused),
        `the details follow the keyboard as well as the pointer (${focused})`);
  const notes = await page.$$eval("#outputs .note div", (all) => all.map((n) => n.textContent));
  const expectedNotes = d88infoOutputNotes(damaged);
  check(notes.join("\n") === expectedNotes.join("\n"),
        `the notes are d88info's (${notes.length} of ${expectedNotes.length})`);
  if (screenshotPath) {
    const map = await page.$("#map-part");
    await map.screenshot({ path: screenshotPath });
  }

  // The ZIP the button `selector` gives, unpacked, is what quorlin writes
  // with `options` for `image`.
  async function zipIsQuorlins(selector, zipName, image, options) {
    const zipPath = path.join(downloads, zipName);
    if (fs.existsSync(zipPath)) fs.unlinkSync(zipPath);  // an earlier download of that name
    await page.click(selector);
    for (let i = 0; i < 100 && !fs.existsSync(zipPath); ++i) await new Promise((r) => setTimeout(r, 100));
    if (!fs.existsSync(zipPath)) return false;
    const into = fs.mkdtempSync(path.join(work, "zip-"));
    execFileSync("unzip", ["-q", zipPath, "-d", into]);
    const written = quorlinOutputs(image, options);
    const names = fs.readdirSync(into).sort();
    return names.length === 24 && names.join() === Object.keys(written).sort().join() &&
        names.every((name) => fs.readFileSync(path.join(into, name)).equals(written[name]));
  }

  // --- A disk of filler: its outputs shown and marked, only "Download anyway".
  await pick(filler);
  check(await page.$eval("#message", (m) => m.textContent) ===
        "quorlin: filler.d88: no output holds data in the image, only filler bytes; nothing written " +
        "(--force writes them)",
        "a disk of filler gets quorlin's message");
  check(await page.$eval("#verdict", (v) => v.textContent) ===
        "all 24 outputs complete, 24 of them only filler; quorlin would write nothing: no output " +
        "holds data in the image, only filler bytes", "the verdict counts the filler");
  const fillerKinds = await page.$$eval("#map td.cell", (cells) => cells.map((cell) => cell.dataset.kind));
  check(fillerKinds.filter((kind) => kind === "filler").length === 117, "every sector read is marked filler");
  check(await page.$$eval("#outputs li.filler-only", (rows) => rows.length) === 24,
        "every output is marked filler in the list");
  check(await page.$$eval("#outputs button[data-output]", (all) => all.length) === 0 &&
        await page.$eval("#zip", (zip) => zip.hidden), "and no output nor the ZIP downloads");
  check(await page.$eval("#legend", (legend) => /DE=filler/.test(legend.textContent)),
        "the legend shows the filler mark");
  check(!(await page.$eval("#zip-anyway", (button) => button.hidden)) &&
        await zipIsQuorlins("#zip-anyway", "filler-outputs.zip", filler, ["--force"]),
        "Download anyway gives what quorlin --force writes, on a disk of filler");

  // --- Another disk: its boot sectors hold data, no music block does.
  await pick(another);
  const anotherWhy = "none of the outputs on tracks 48 to 52 holds data, only filler: this looks like another disk";
  check(await page.$eval("#verdict", (v) => v.textContent) ===
        `all 24 outputs complete, 23 of them only filler; quorlin would write nothing: ${anotherWhy}`,
        "another disk: the headline says so in d88info's words");
  check(await page.$eval("#message", (m) => m.textContent) ===
        `quorlin: another.d88: ${anotherWhy}; nothing written (--force writes them)`,
        "another disk gets quorlin's line");
  check(!(await page.$eval("#map-part", (part) => part.hidden)) &&
        await page.$$eval("#outputs li", (rows) => rows.length) === 24,
        "another disk: the map and the outputs are shown");
  check(await page.$eval("#zip", (zip) => zip.hidden) &&
        await page.$$eval("#outputs button[data-output]", (all) => all.length) === 0,
        "another disk: no ZIP, no output downloads");
  check(!(await page.$eval("#zip-anyway", (button) => button.hidden)) &&
        await zipIsQuorlins("#zip-anyway", "another-outputs.zip", another, ["--force"]),
        "Download anyway gives what quorlin --force writes, on another disk");

  // --- Two images: the choice, each with its count, and the hint.
  await pick(twoImages);
  const choices = await page.$$eval("#image option", (all) => all.map((o) => o.textContent));
  check(!(await page.$eval("#image-choice", (p) => p.hidden)) && choices.length === 2 &&
        /\(0 of 24\)$/.test(choices[0]) && /\(24 of 24\)$/.test(choices[1]),
        `the images are offered with what they hold (${choices.join(" | ")})`);
  check(/Image 1 holds data for 24 of the 24 outputs: choose it above\.$/.test(
            await page.$eval("#message", (m) => m.textContent)), "the page points to image 1");
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await page.select("#image", "1");
  await page.waitForFunction(() => document.body.dataset.state === "drawn", { timeout: 30000 });
  check(await page.$eval("#verdict", (v) => v.textContent) === "all 24 outputs complete",
        "image 1 cut: all 24 outputs complete");
  check(await page.$$eval("#outputs button[data-output]", (all) => all.length) === 24,
        "image 1 offers its 24 downloads");

  // --- A pick while another is read: only the later one is drawn, once.
  const held = path.join(work, "held.d88");
  const gone = path.join(work, "gone.d88");
  fs.copyFileSync(damaged, held);
  fs.copyFileSync(sample, gone);
  await page.evaluate(() => {
    const original = File.prototype.arrayBuffer;
    File.prototype.arrayBuffer = function () {
      if (this.name === "held.d88") {
        return new Promise((resolve) => setTimeout(() => resolve(original.call(this)), 1500));
      }
      if (this.name === "gone.d88") {
        return Promise.reject(new DOMException("the file changed", "NotReadableError"));
      }
      return original.call(this);
    };
  });
  const drawsBefore = Number(await page.evaluate(() => document.body.dataset.draws ?? "0"));
  const input = await page.$("#file");
  await input.uploadFile(held);
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await input.uploadFile(sample);
  await page.waitForFunction(() => document.body.dataset.state === "drawn", { timeout: 30000 });
  await new Promise((resolve) => setTimeout(resolve, 2500));
  check(await page.$eval("#file-name", (n) => n.textContent) === "sample.d88" &&
        await page.$eval("#file-size", (n) => n.textContent) === String(fs.statSync(sample).size),
        "of two quick picks, the second file's report is drawn");
  check(Number(await page.evaluate(() => document.body.dataset.draws)) === drawsBefore + 1,
        "and drawn once");

  // --- A file the browser cannot read any more: said, and the page is ready.
  await pick(gone);
  check(/^gone\.d88 could not be read by the browser \(NotReadableError\)/.test(
            await page.$eval("#message", (m) => m.textContent)),
        "a file the browser cannot read is said");
  await pick(sample);
  check(await page.$eval("#verdict", (v) => v.textContent) === "all 24 outputs complete",
        "and the next pick is read");

  // --- Several files dropped at once: the first in name order, said.
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await page.evaluate(() => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(100)], "b.d88"));
    files.items.add(new File([new Uint8Array(100)], "a.d88"));
    document.getElementById("drop").dispatchEvent(
        new DragEvent("drop", { dataTransfer: files, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById("message").className === "bad",
                             { timeout: 30000 });
  const dropped = await page.$eval("#message", (m) => m.textContent);
  check(dropped === "2 files: merging a.d88, b.d88, in name order. " +
        "quorlin: a.d88: no disk image in the file", `the page says which dropped files it merges (${dropped})`);

  // --- A merge whose later dump lacks the image: the run ends there, with
  // that dump's line and no report, as quorlin --merge's does.
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await page.evaluate((bytes) => {
    const files = new DataTransfer();
    files.items.add(new File([new Uint8Array(bytes)], "a.d88"));
    files.items.add(new File([new Uint8Array(100)], "b.d88"));
    document.getElementById("drop").dispatchEvent(
        new DragEvent("drop", { dataTransfer: files, bubbles: true, cancelable: true }));
  }, [...fs.readFileSync(sample)]);
  await page.waitForFunction(() => document.body.dataset.state === "failed", { timeout: 30000 });
  const lacking = await page.$eval("#message", (m) => m.textContent);
  check(lacking === "2 files: merging a.d88, b.d88, in name order. " +
        "quorlin: b.d88: no disk image in the file", `a merge stops at the dump without the image (${lacking})`);
  check(await page.$eval("#result", (r) => r.hidden), "and shows no report of it");

  // --- Seventeen files: more than a merge takes, nothing read.
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await page.evaluate(() => {
    const files = new DataTransfer();
    for (let i = 0; i < 17; ++i) files.items.add(new File([new Uint8Array(10)], `d${i}.d88`));
    document.getElementById("drop").dispatchEvent(
        new DragEvent("drop", { dataTransfer: files, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.body.dataset.state === "failed", { timeout: 30000 });
  check(await page.$eval("#message", (m) => m.textContent) ===
        "17 files: a merge takes at most 16 dumps of one disk; nothing read.",
        "seventeen files are refused");

  // --- Three dumps picked at once, each lacking a track: the ZIP of the
  // merged outputs is quorlin --merge's, byte for byte.
  const dumps = [49, 14, 0].map((track, index) => {
    const copy = Buffer.from(fs.readFileSync(sample));
    copy.writeUInt32LE(0, 0x20 + 4 * track);
    const name = path.join(work, `read${index + 1}.d88`);
    fs.writeFileSync(name, copy);
    return name;
  });
  const mergedDir = fs.mkdtempSync(path.join(work, "merged-"));
  try {
    execFileSync(native("quorlin"), ["--merge", ...dumps], { cwd: mergedDir, stdio: "ignore" });
  } catch (error) {
    // Its status is checked by the native tests.
  }
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await (await page.$("#file")).uploadFile(...dumps);
  await page.waitForFunction(() => document.body.dataset.state === "drawn", { timeout: 30000 });
  check(/^3 files: merging read1\.d88, read2\.d88, read3\.d88, in name order\. All 24 outputs complete\./.test(
            await page.$eval("#message", (m) => m.textContent)), "three picked files are merged, said");
  check(/15 taken from a later dump/.test(await page.$eval("#merge-summary", (s) => s.textContent)),
        "the merge's summary is shown");
  await page.click("#zip");
  const mergedZip = path.join(downloads, "read1-outputs.zip");
  for (let i = 0; i < 100 && !fs.existsSync(mergedZip); ++i) await new Promise((r) => setTimeout(r, 100));
  const mergedUnpacked = path.join(work, "merged-unpacked");
  let same = false;
  if (fs.existsSync(mergedZip)) {
    execFileSync("unzip", ["-q", mergedZip, "-d", mergedUnpacked]);
    const names = fs.readdirSync(mergedDir).sort();
    same = fs.readdirSync(mergedUnpacked).sort().join() === names.join() && names.length === 24 &&
        names.every((name) => fs.readFileSync(path.join(mergedUnpacked, name))
            .equals(fs.readFileSync(path.join(mergedDir, name))));
  }
  check(same, "the ZIP of the merged outputs is quorlin --merge's, byte for byte");

  // --- Big picks in a row: each drawn, and the engine's memory no more
  // than the largest pick alone needs, plus 64 MiB.
  const padded = (size, name) => {
    const copy = Buffer.alloc(size);
    fs.readFileSync(sample).copy(copy);
    copy.writeUInt32LE(size, 0x1C);  // the image's size: the padding is its own
    const file = path.join(work, name);
    fs.writeFileSync(file, copy);
    return file;
  };
  const sixteen = Array.from({ length: 16 }, (_, k) => padded(32 << 20, `big${String(k).padStart(2, "0")}.d88`));
  const two = [padded(256 << 20, "huge-a.d88"), padded(256 << 20, "huge-b.d88")];
  async function pickOn(tab, files) {
    await tab.evaluate(() => { document.body.dataset.state = ""; });
    await (await tab.$("#file")).uploadFile(...files);
    await tab.waitForFunction(() => ["drawn", "failed"].includes(document.body.dataset.state),
                              { timeout: 120000 });
    return {
      drawn: await tab.evaluate(() => document.body.dataset.state === "drawn"),
      memory: Number(await tab.evaluate(() => document.body.dataset.engineMemory)),
      message: await tab.$eval("#message", (m) => m.textContent),
    };
  }
  const alone = [];
  for (const files of [sixteen, two]) {
    const tab = await browser.newPage();
    await tab.goto("file://" + path.resolve(pagePath), { waitUntil: "load" });
    alone.push((await pickOn(tab, files)).memory);
    await tab.close();
  }
  const inRow = [];
  for (const files of [sixteen, two, [sample]]) inRow.push(await pickOn(page, files));
  check(inRow.every((each) => each.drawn),
        `16 dumps of 32 MiB, then 2 of 256 MiB, then the sample: each drawn (${inRow.map((each) => each.message).join(" | ")})`);
  const largest = Math.max(...alone);
  check(inRow[2].memory <= largest + (64 << 20),
        `the engine's memory after them, ${inRow[2].memory} bytes, is at most the largest pick's alone (${largest}) plus 64 MiB`);
  check(await zipIsQuorlins("#zip", "sample-outputs.zip", sample, []),
        "and the sample's ZIP after them is quorlin's");
  for (const file of [...sixteen, ...two]) fs.unlinkSync(file);

  // --- A folder scanned: each image in d88info --scan's words, those
  // quorlin would cut first; a row opens its file's report.
  const scanned = path.join(work, "scan");
  fs.mkdirSync(scanned);
  fs.copyFileSync(sample, path.join(scanned, "b-good.d88"));
  fs.copyFileSync(filler, path.join(scanned, "a-blank.d88"));
  fs.copyFileSync(another, path.join(scanned, "c-other.D77"));
  fs.copyFileSync(twoImages, path.join(scanned, "d-two.d88"));
  fs.copyFileSync(damaged, path.join(scanned, "e-damaged.d88"));
  fs.writeFileSync(path.join(scanned, "notes.txt"), "not a dump");
  const folderFiles = fs.readdirSync(scanned).map((name) => path.join(scanned, name));
  await page.evaluate(() => { document.body.dataset.state = ""; });
  // The driver cannot pick a folder: the files of one, picked with the same
  // control (its folder picking set aside).
  await page.$eval("#folder", (input) => input.removeAttribute("webkitdirectory"));
  await (await page.$("#folder")).uploadFile(...folderFiles);
  await page.waitForFunction(() => document.body.dataset.state === "scanned", { timeout: 60000 });
  const scanRows = await page.$$eval("#scan-table tbody tr", (rows) => rows.map((row) =>
      [...row.children].map((cell) => cell.textContent).join(" | ")));
  let cliLines = "";
  try {
    cliLines = execFileSync(native("d88info"), ["--scan", scanned]).toString();
  } catch (error) {
    cliLines = error.stdout.toString();
  }
  const cliWords = cliLines.split("\n").filter((line) => line.includes(": image "))
      .map((line) => line.slice(line.indexOf(": image ") + 2));
  const pageWords = scanRows.map((row) => {
    const [, image, words] = row.split(" | ");
    return `image ${image}: ${words}`;
  });
  check(scanRows.length === 6 && scanRows[0].startsWith("b-good.d88 | 0 | quorlin would cut it: all 24 outputs complete") &&
        scanRows[1].startsWith("d-two.d88 | 1 |") && scanRows[2].startsWith("e-damaged.d88 | 0 |") &&
        scanRows[3].startsWith("a-blank.d88 | 0 |"),
        `the scan lists each image, those quorlin would cut first (${scanRows.join(" / ")})`);
  check(pageWords.slice().sort().join("\n") === cliWords.slice().sort().join("\n"),
        "the scan's words are d88info --scan's");
  check(/^Scanned 5 files: quorlin would cut 3 of their images\.$/.test(
            await page.$eval("#message", (m) => m.textContent)), "the scan's answer");
  await page.evaluate(() => { document.body.dataset.state = ""; });
  await page.click("#scan-table tbody tr:nth-child(2)");
  await page.waitForFunction(() => document.body.dataset.state === "drawn", { timeout: 30000 });
  check(await page.$eval("#file-name", (n) => n.textContent) === "d-two.d88" &&
        await page.$eval("#image", (select) => select.value) === "1",
        "a row opens its file's report, at its image");

  // --- Files that give nothing.
  await pick(notD88);
  const message = await page.$eval("#message", (m) => m.textContent);
  check(message === "quorlin: photo.jpg: no byte of the 24 outputs is in the image; nothing written",
        `a file that is no D88 file gets quorlin's message (${message})`);
  check(await page.$eval("#outputs-part", (part) => part.hidden), "and no download is offered");
  await pick(huge);
  check(/larger than the 256 MiB/.test(await page.$eval("#message", (m) => m.textContent)),
        "a file above 256 MiB is refused");

  // --- Any screen: the page itself never scrolls sideways; the map scrolls in
  // its own box where it must.
  for (const width of [1280, 360]) {
    await page.setViewport({ width, height: 800 });
    for (const [index, image] of [sample, damaged, twoImages].entries()) {
      const copy = path.join(work, `at-${width}-${index}.d88`);
      fs.copyFileSync(image, copy);
      await pick(copy);
      const sideways = await page.evaluate(
          () => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      check(sideways <= 0, `at ${width} pixels the page does not scroll sideways with ` +
            `${path.basename(image)} (${sideways} pixels over)`);
    }
  }
  await page.setViewport({ width: 800, height: 600 });

  // --- In Japanese: the browser's language chooses it, the switch changes
  // it at once and the page remembers it.
  const japanese = await browser.newPage();
  japanese.on("pageerror", (error) => errors.push(String(error)));
  await japanese.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, "languages", { get: () => ["ja-JP", "ja", "en"] });
  });
  await japanese.goto("file://" + path.resolve(pagePath), { waitUntil: "load" });
  const shownOn = (where, selector) => where.$eval(selector, (node) => node.textContent);
  check(await shownOn(japanese, "h1") === "ブラウザで quorlin" &&
        await japanese.evaluate(() => document.documentElement.lang) === "ja",
        "a browser asking for Japanese gets the page in Japanese");
  await pickOn(japanese, [damaged]);
  const japaneseNotes = await japanese.$$eval("#outputs .note div", (all) => all.map((note) => note.textContent));
  const cliJapaneseNotes = d88infoOutputNotes(damaged, true);
  check(japaneseNotes.length > 0 && japaneseNotes.join("\n") === cliJapaneseNotes.join("\n"),
        `the notes are d88info's in Japanese (${japaneseNotes[0]})`);
  await pickOn(japanese, [sample]);
  check(await shownOn(japanese, "#verdict") === "24 個の出力すべてが完全です",
        `the verdict is in Japanese (${await shownOn(japanese, "#verdict")})`);
  check(await shownOn(japanese, "#zip") === "24 個すべてを 1 つの ZIP でダウンロード",
        "so is the download of all 24");
  const drawsBeforeSwitch = Number(await japanese.evaluate(() => document.body.dataset.draws));
  await japanese.select("#language", "en");
  await japanese.waitForFunction((before) => Number(document.body.dataset.draws) > before &&
                                             document.body.dataset.state === "drawn",
                                 { timeout: 30000 }, drawsBeforeSwitch);
  check(await shownOn(japanese, "h1") === "quorlin in your browser" &&
        await shownOn(japanese, "#verdict") === "all 24 outputs complete" &&
        Number(await japanese.evaluate(() => document.body.dataset.draws)) === drawsBeforeSwitch + 1,
        "the switch turns the page and the report shown to English");
  await japanese.reload({ waitUntil: "load" });
  check(await shownOn(japanese, "h1") === "quorlin in your browser" &&
        await japanese.$eval("#language", (select) => select.value) === "en",
        "the page remembers the language chosen");
  await japanese.select("#language", "ja");
  await japanese.reload({ waitUntil: "load" });
  check(await shownOn(japanese, "h1") === "ブラウザで quorlin", "and the choice of Japanese again");
  await japanese.close();

  check(requests.length === 0, `no request to any other origin (${requests.join(" ")})`);
  check(errors.length === 0, `no error on the page (${errors.join(" | ")})`);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
for (const { passed, what } of checks) test(what, () => assert.ok(passed, what));
console.log(failures > 0 ? `${failures} check(s) failed` : "all checks passed");
