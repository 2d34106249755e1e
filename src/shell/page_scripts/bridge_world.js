// The bridge's side in the page, run in the script world "roamdesk-bridge" of
// the top frame only: no page script and no subframe can reach the message
// handler. It passes calls from the page API to the native side and back, and
// hands events from the native side to the page API.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.roamdesk;

  function answer(text) {
    document.dispatchEvent(new CustomEvent("roamdesk:reply", { detail: text }));
  }

  document.addEventListener("roamdesk:call", (event) => {
    if (typeof event.detail !== "string") return;
    let id;
    try {
      id = JSON.parse(event.detail).id;
    } catch {
      return;
    }
    handler.postMessage(event.detail).then(answer, (error) =>
      answer(JSON.stringify({ id, ok: false, error: String((error && error.message) || error) })),
    );
  });

  // Called by the native side with an event name and its payload.
  window.roamdeskEmit = (event, payload) => {
    document.dispatchEvent(new CustomEvent("roamdesk:event", { detail: JSON.stringify({ event, payload }) }));
  };
})();
