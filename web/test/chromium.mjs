// Where the system's Chromium is and how to start it here.
import fs from "node:fs";
import path from "node:path";

export function findChromium() {
  if (process.env.QUORLIN_CHROMIUM) return process.env.QUORLIN_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no Chromium on PATH; name one with QUORLIN_CHROMIUM");
}

export function chromiumArguments(profile) {
  // Closed networks refuse Chromium's own background connections; root
  // cannot start it sandboxed.
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}
