// The page's ZIP writer on Node's own test runner: node --test web/test/zip.test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import vm from "node:vm";

const here = path.dirname(fileURLToPath(import.meta.url));
const source = fs.readFileSync(path.join(here, "..", "js", "zip.js"), "utf8");

// zip.js as the page loads it: a plain script; what it defines is read back.
function loadZipWriter() {
  const context = vm.createContext({ Blob, TextEncoder, Uint8Array, Uint32Array, DataView });
  vm.runInContext(`${source}\nglobalThis.exported = { crc32, storedZip, zipNameFor };`, context);
  return context.exported;
}

test("the archive is named after the picked file", () => {
  const { zipNameFor } = loadZipWriter();
  const cases = [
    ["game.d88", "game-outputs.zip"],
    ["game.D88", "game-outputs.zip"],
    ["game", "game-outputs.zip"],
    ["disk 1.backup.d88", "disk 1.backup-outputs.zip"],
    ["\u30B2\u30FC\u30E0.d88", "\u30B2\u30FC\u30E0-outputs.zip"],
    [".d88", ".d88-outputs.zip"],
    ["game.", "game-outputs.zip"],
    ["", "quorlin-outputs.zip"],
  ];
  for (const [picked, archive] of cases) assert.equal(zipNameFor(picked), archive, picked);
});

test("CRC-32 of the standard check string", () => {
  const { crc32 } = loadZipWriter();
  assert.equal(crc32(new TextEncoder().encode("123456789")), 0xCBF43926);
  assert.equal(crc32(new Uint8Array(0)), 0);
});

test("a stored archive holds every file whole, named and checked", async () => {
  const { storedZip, crc32 } = loadZipWriter();
  const files = [
    { name: "DEMO", bytes: Uint8Array.from({ length: 300 }, (_, i) => i & 0xFF) },
    { name: "MUS00", bytes: new Uint8Array(0) },
    { name: "VOICE", bytes: new Uint8Array([0xE5, 0xE5]) },
  ];
  const zip = new Uint8Array(await storedZip(files).arrayBuffer());
  const view = new DataView(zip.buffer);
  // The end record: every entry, and where the central directory is.
  const end = zip.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50);
  assert.equal(view.getUint16(end + 8, true), files.length);
  assert.equal(view.getUint16(end + 10, true), files.length);
  let central = view.getUint32(end + 16, true);
  assert.equal(central + view.getUint32(end + 12, true), end);
  for (const file of files) {
    assert.equal(view.getUint32(central, true), 0x02014b50);
    assert.equal(view.getUint16(central + 10, true), 0, "stored, not compressed");
    assert.equal(view.getUint32(central + 16, true), crc32(file.bytes));
    assert.equal(view.getUint32(central + 20, true), file.bytes.length);
    assert.equal(view.getUint32(central + 24, true), file.bytes.length);
    const nameLength = view.getUint16(central + 28, true);
    const name = new TextDecoder().decode(zip.subarray(central + 46, central + 46 + nameLength));
    assert.equal(name, file.name);
    // The local header it points to, and the bytes after it.
    const local = view.getUint32(central + 42, true);
    assert.equal(view.getUint32(local, true), 0x04034b50);
    assert.equal(view.getUint32(local + 14, true), crc32(file.bytes));
    const dataAt = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    assert.deepEqual(zip.subarray(dataAt, dataAt + file.bytes.length), file.bytes);
    central += 46 + nameLength;
  }
});

test("the same files make the same archive", async () => {
  const { storedZip } = loadZipWriter();
  const files = [{ name: "DEMO", bytes: new Uint8Array([1, 2, 3]) }];
  const first = new Uint8Array(await storedZip(files).arrayBuffer());
  const second = new Uint8Array(await storedZip(files).arrayBuffer());
  assert.deepEqual(first, second);
});
