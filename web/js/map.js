// Drawing the disk map from the report.
"use strict";

// How a cell looks: the report's own marks (the JSON's legend), by name.
function marksOf(report) {
  return Object.fromEntries(report.legend.map((look) => [look.mark, look]));
}

function hex2(value) { return "0x" + value.toString(16).toUpperCase().padStart(2, "0"); }

// A slot's problem in words, from its name in the JSON.
const kProblemWords = {
  "track-absent": "kPageProblemTrackAbsent", "track-past-end": "kPageProblemTrackPastEnd",
  "id-not-on-track": "kPageProblemIdNotOnTrack", "short-data": "kPageProblemShortData",
  "cut-off": "kPageProblemCutOff", "unreadable": "kPageProblemUnreadable",
};

function recordFlags(record) {
  return (record.deleted ? words("kPageDeleted") : "") + (record.singleDensity ? words("kPageSingleDensity") : "");
}

function slotDetails(output, slot) {
  let text = words("kPageSlot", slot.c, slot.h, slot.r, slot.n, slot.track, slot.from, slot.to - 1,
                   output.name, slot.found, slot.size);
  if (slot.record) {
    text += words("kPageStatus", hex2(slot.record.status), slot.record.statusMeaning) + recordFlags(slot.record);
  }
  if (slot.problem !== "none") {
    text += words("kPageProblem", kProblemWords[slot.problem] ? words(kProblemWords[slot.problem])
                                                             : slot.problem.replace(/-/g, " "));
  }
  return text;
}

// What a cell no output uses says: the ID and status of the first record
// of the track that carries its R, or that none of the track's does.
function unusedDetails(track, trackIndex, c, h, r, look) {
  const records = track?.records ?? [];
  const record = records.find((candidate) => candidate.r === r);
  if (record === undefined && look.mark === "unused") {
    return words("kPageUnusedShared", c, h, r, trackIndex);
  }
  if (record === undefined) {
    return words("kPageNoRecord", c, h, r, trackIndex, look.text);
  }
  return words("kPageUnusedRecord", record.c, record.h, record.r, record.n, trackIndex,
               hex2(record.status), record.statusMeaning) + recordFlags(record);
}

function drawMap(report) {
  const head = document.querySelector("#map thead");
  const body = document.querySelector("#map tbody");
  head.replaceChildren();
  body.replaceChildren();
  const marks = marksOf(report);
  const { firstR, lastR } = report.plan;
  const top = element("tr");
  for (const title of [words("kPageColumnTrack"), "C", "H"]) top.appendChild(element("th", title));
  for (let r = firstR; r <= lastR; ++r) top.appendChild(element("th", String(r)));
  head.appendChild(top);

  // The rows: every track a slot of an output reads from, in order.
  // The C and H of each row's track are those the plan's slots carry.
  const rows = new Map();
  const geometry = new Map();
  for (const output of report.outputs) {
    for (const slot of output.slots) {
      if (!rows.has(slot.track)) {
        rows.set(slot.track, new Map());
        geometry.set(slot.track, [slot.c, slot.h]);
      }
      if (slot.r >= firstR && slot.r <= lastR) rows.get(slot.track).set(slot.r, { output, slot });
    }
  }
  // Of a merge, the first dump's tracks: which R the disk carries.
  const ownTracks = (report.merge ? report.dumps[0].tracks : report.tracks) ?? [];
  const tracks = new Map(ownTracks.map((track) => [track.track, track]));
  const details = document.getElementById("details");
  const show = (text) => () => { details.textContent = text; };
  for (const trackIndex of report.planTracks) {
    const row = element("tr");
    row.appendChild(element("th", String(trackIndex)));
    row.appendChild(element("th", String(geometry.get(trackIndex)[0])));
    row.appendChild(element("th", String(geometry.get(trackIndex)[1])));
    const present = new Set(tracks.get(trackIndex)?.presentR ?? []);
    for (let r = firstR; r <= lastR; ++r) {
      const used = rows.get(trackIndex).get(r);
      let kind, code, text;
      if (used) {
        kind = used.slot.mark;
        code = used.output.code + marks[kind].sign;
        text = slotDetails(used.output, used.slot);
      } else {
        kind = present.has(r) ? "unused" : "absent";
        code = marks[kind].sample;
        const [c, h] = geometry.get(trackIndex);
        text = unusedDetails(tracks.get(trackIndex), trackIndex, c, h, r, marks[kind]);
      }
      const cell = element("td", code, "cell " + kind);
      cell.tabIndex = 0;
      cell.title = text;
      cell.setAttribute("aria-label", text);
      cell.dataset.kind = kind;
      cell.addEventListener("mouseenter", show(text));
      cell.addEventListener("focus", show(text));
      cell.addEventListener("click", show(text));
      row.appendChild(cell);
    }
    body.appendChild(row);
  }

  const legend = document.getElementById("legend");
  legend.replaceChildren();
  for (const look of report.legend) {
    const item = element("li");
    item.tabIndex = 0;
    // A cell's code with the mark's sign, as the cells look.
    const shown = look.mark === "unused" || look.mark === "absent" ? look.sample
        : ("DE" + look.sign).trimEnd();
    item.appendChild(element("span", shown, look.mark));
    item.appendChild(document.createTextNode(look.text));
    legend.appendChild(item);
  }
}
