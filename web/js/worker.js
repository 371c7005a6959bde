// The Worker: the C++ engine, off the page's thread. Its source is put
// into a Blob with the engine's, so it must stand on its own.
"use strict";

function workerMain() {
  let engine = null;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // What the engine answers when it has not the memory for a pick: it read
  // nothing, and nothing is copied into it.
  class TooLarge extends Error {}
  function withString(module, text, use) {
    const bytes = encoder.encode(text);
    const at = module._malloc(bytes.length + 1);
    if (at === 0) throw new TooLarge();
    module.HEAPU8.set(bytes, at);
    module.HEAPU8[at + bytes.length] = 0;
    try { return use(at); } finally { module._free(at); }
  }
  self.onmessage = async (event) => {
    try {
      if (engine === null) {
        engine = createQuorlin({ print: () => {}, printErr: () => {} });
      }
      const module = await engine;
      module._quorlin_use_language(event.data.language === "ja" ? 1 : 0);
      // One file, or several dumps of one disk to merge: the same call.
      const buffers = event.data.buffers;
      buffers.forEach((buffer, index) => {
        const bytes = new Uint8Array(buffer);
        const at = withString(module, event.data.names[index],
                              (name) => module._quorlin_dump_buffer(index, bytes.length, name));
        if (at === 0) throw new TooLarge();
        module.HEAPU8.set(bytes, at);
      });
      if (event.data.scan) {
        // One file of a folder: its images, as d88info --scan says them.
        if (module._quorlin_scan() < 0) throw new TooLarge();
        const at = module._quorlin_document();
        const line = JSON.parse(decoder.decode(module.HEAPU8.subarray(
            at, at + module._quorlin_document_length())));
        self.postMessage({ scanned: line, memory: module.HEAPU8.buffer.byteLength });
        return;
      }
      const status = module._quorlin_examine(buffers.length, event.data.image);
      if (status < 0) throw new TooLarge();
      // The document, handed back from the engine's memory.
      const documentAt = module._quorlin_document();
      const report = JSON.parse(decoder.decode(module.HEAPU8.subarray(
          documentAt, documentAt + module._quorlin_document_length())));
      if (report.message !== undefined) {
        // A merge that ended at a dump without the image asked for: its
        // line, and no report.
        self.postMessage({ message: report.message, status, memory: module.HEAPU8.buffer.byteLength });
        return;
      }
      // What quorlin writes, or (where it writes nothing) what --force
      // would write: none where the engine kept none.
      const outputs = [];
      for (const output of report.outputs) {
        withString(module, output.name, (name) => {
          const from = module._quorlin_output(name);
          const length = module._quorlin_output_length(name);
          if (from !== 0) outputs.push(module.HEAPU8.slice(from, from + length));
        });
      }
      if (outputs.length !== report.outputs.length) outputs.length = 0;
      // The engine's memory, which never shrinks: what the pick needed.
      const memory = module.HEAPU8.buffer.byteLength;
      self.postMessage({ report, status, outputs, memory }, outputs.map((output) => output.buffer));
    } catch (error) {
      if (error instanceof TooLarge) {
        self.postMessage({ tooLarge: true });
      } else {
        self.postMessage({ failure: String(error) });
      }
    }
  };
}
