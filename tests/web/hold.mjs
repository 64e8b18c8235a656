// An input that waits: in the page's worker, a Blob or File of type
// holdType gives the first half of its bytes, then holds until the worker
// is told to go on, so that a test can act on a run that is certainly
// midway, however fast or slow the machine. A hold is released by the next
// `cancel` message the worker gets (after the worker's own handler has
// seen it, on the same port, so the run is cancelled before it reads on)
// or by 'go' on the BroadcastChannel holdChannel; a release that comes
// before the hold lets the next hold pass.
export const holdType = 'application/x-zef-test-hold';
export const holdChannel = 'zef-test-hold';

// Runs in the worker; does nothing elsewhere. Its source goes in front of
// the worker's script.
export function holdInputs(type, channel) {
  if (typeof WorkerGlobalScope === 'undefined') return;
  const stream = Blob.prototype.stream;
  const waiting = [];
  let credit = 0;
  const release = () => (waiting.length ? waiting.shift()() : credit++);
  let listening = false;
  // Listens only once the worker has set its own handler.
  const listen = () => {
    if (listening) return;
    listening = true;
    self.addEventListener('message', (e) => e.data?.type === 'cancel' && release());
    new BroadcastChannel(channel).onmessage = release;
  };
  const held = () => {
    listen();
    if (credit > 0) {
      credit--;
      return Promise.resolve();
    }
    return new Promise((go) => waiting.push(go));
  };
  Blob.prototype.stream = function () {
    if (this.type !== type) return stream.call(this);
    const halves = [this.slice(0, Math.floor(this.size / 2)), this.slice(Math.floor(this.size / 2))];
    let reader = stream.call(halves.shift()).getReader();
    return new ReadableStream({
      async pull(controller) {
        for (;;) {
          const piece = await reader.read();
          if (!piece.done) return controller.enqueue(piece.value);
          if (!halves.length) return controller.close();
          await held();
          reader = stream.call(halves.shift()).getReader();
        }
      },
      cancel: (why) => reader.cancel(why),
    });
  };
}

// The script to put in front of the worker's source.
export const holdScript = `(${holdInputs})(${JSON.stringify(holdType)}, ${JSON.stringify(holdChannel)});\n`;

// For page.addInitScript: the page's worker, started from a script Blob,
// gets holdScript in front of its source.
export function holdInPageWorker(script) {
  const PageBlob = Blob;
  globalThis.Blob = class extends PageBlob {
    constructor(parts, options) {
      super(options?.type === 'text/javascript' ? [script, ...parts] : parts, options);
    }
  };
}
