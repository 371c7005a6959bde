// Small helpers and the page's message line.
"use strict";

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;  // text only, never HTML
  if (className) node.className = className;
  return node;
}

function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

// Disk names are Shift_JIS more often than not.
function diskName(bytes) {
  try {
    return new TextDecoder("shift_jis", { fatal: true }).decode(hexBytes(bytes.hex));
  } catch (error) {
    return bytes.text;
  }
}

function setMessage(text, bad) {
  const message = document.getElementById("message");
  message.textContent = text;
  message.className = bad ? "bad" : "";
}
