// The page's texts in the language chosen: the catalogue's entries for
// the page, English and Japanese, built in when the page is put together.
"use strict";

const kTexts = /*@TEXTS@*/{};
const kLanguageKey = "quorlin-language";

// The language the user chose on the page before, else the first of the
// browser's languages that the page speaks, else English.
function chosenLanguage() {
  try {
    const stored = localStorage.getItem(kLanguageKey);
    if (stored !== null && stored in kTexts) return stored;
  } catch (error) {
    // Storage may be refused (a private window, a file:// policy).
  }
  for (const tag of navigator.languages || [navigator.language || "en"]) {
    const primary = String(tag).toLowerCase().split("-")[0];
    if (primary in kTexts) return primary;
  }
  return "en";
}

let language = chosenLanguage();

function rememberLanguage(chosen) {
  language = chosen in kTexts ? chosen : "en";
  try {
    localStorage.setItem(kLanguageKey, language);
  } catch (error) {
    // Not remembered, still used.
  }
}

// The text of `id` with `args` put in, as the programs put them in: %s and
// %d in order, %N$s and %N$d by number, %% a percent sign.
function words(id, ...args) {
  const text = (kTexts[language] && kTexts[language][id]) ?? kTexts.en[id] ?? id;
  let next = 0;
  return text.replace(/%(?:(\d+)\$)?(0?\d*)([sdX%])/g, (mark, number, width, conversion) => {
    if (conversion === "%") return "%";
    const index = number !== undefined ? Number(number) - 1 : next++;
    const value = args[index];
    if (value === undefined) return "";
    if (conversion === "X") return Number(value).toString(16).toUpperCase().padStart(width.length > 0 ? Number(width) : 0, "0");
    return String(value);
  });
}

// The page's own fixed texts: each element that names an entry gets its
// text, label or title in the language chosen.
function applyPageTexts() {
  document.documentElement.lang = language;
  document.title = words("kPageTitle");
  for (const node of document.querySelectorAll("[data-text]")) {
    node.textContent = words(node.dataset.text, ...(node.dataset.arg !== undefined ? [node.dataset.arg] : []));
  }
  for (const node of document.querySelectorAll("[data-label]")) {
    node.setAttribute("aria-label", words(node.dataset.label));
  }
  for (const node of document.querySelectorAll("[data-title]")) {
    node.title = words(node.dataset.title, node.dataset.count);
  }
  const switcher = document.getElementById("language");
  if (switcher) switcher.value = language;
}
