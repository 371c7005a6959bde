// Small helpers and the page's message line.
"use strict";

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;  // text only, never HTML
  if (className) node.className = className;
  return node;
}

// A disk name as the reports show it: decoded where the report could
// decode all of it to text without controls, else its escaped bytes.
function diskName(name) {
  return name.decoded !== null ? name.decoded : name.text;
}

function setMessage(text, bad) {
  const message = document.getElementById("message");
  message.textContent = text;
  message.className = bad ? "bad" : "";
}
