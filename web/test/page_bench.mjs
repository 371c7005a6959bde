// How fast and small the page is: the time from choosing the sample image
// to its map drawn (the page's own performance measure, median of 21
// choices, in headless Chromium), and the page's size. Not a test: run by
// hand, or by CI to print the figures.
//   node page_bench.mjs PAGE.html SAMPLE.d88
// Exits with 1 when a target is missed: 100 ms, 300 KB.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

import { chromiumArguments, findChromium } from "./chromium.mjs";

const [pagePath, samplePath] = process.argv.slice(2);
if (!pagePath || !samplePath) {
  console.error("usage: node page_bench.mjs PAGE.html SAMPLE.d88");
  process.exit(2);
}
const kRounds = 21;
const kTimeTarget = 100;
const kSizeTarget = 300 * 1000;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorlin-bench-"));
const browser = await puppeteer.launch({
  executablePath: findChromium(),
  args: chromiumArguments(profile),
  headless: true,
});
const times = [];
try {
  const page = await browser.newPage();
  await page.goto("file://" + path.resolve(pagePath), { waitUntil: "load" });
  for (let round = 0; round < kRounds; ++round) {
    await page.evaluate(() => {
      document.body.dataset.state = "";
      document.getElementById("file").value = "";  // the same file, chosen again
    });
    const input = await page.$("#file");
    await input.uploadFile(path.resolve(samplePath));
    await page.waitForFunction(() => document.body.dataset.state === "drawn", { timeout: 30000 });
    times.push(await page.evaluate(
        () => performance.getEntriesByName("file-to-map").pop().duration));
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const size = fs.statSync(pagePath).size;
const met = (ok) => (ok ? "met" : "MISSED");
console.log(`file chosen to map drawn, median of ${kRounds}: ${median.toFixed(1)} ms ` +
            `(first ${times[0].toFixed(1)}, worst ${times[times.length - 1].toFixed(1)}), ` +
            `target <= ${kTimeTarget} ms: ${met(median <= kTimeTarget)}`);
console.log(`page, all files: ${size} bytes, target <= ${kSizeTarget}: ${met(size <= kSizeTarget)}`);
process.exit(median <= kTimeTarget && size <= kSizeTarget ? 0 : 1);
