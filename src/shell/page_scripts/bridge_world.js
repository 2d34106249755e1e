// The bridge's side in the page, run in the script world "roamdesk-bridge" of
// the top frame only: no page script and no subframe can reach the message
// handler. It passes calls from the page API to the native side and back, and
// hands events from the native side to the page API.
//
// A call's detail is "{tag}:{message}", a reply's "{tag}:{reply}": the tag is
// the caller's own and travels outside the JSON, so every call is answered under
// its tag even when its message or the native reply cannot be read.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.roamdesk;

  function answer(tag, text) {
    document.dispatchEvent(new CustomEvent("roamdesk:reply", { detail: `${tag}:${text}` }));
  }

  document.addEventListener("roamdesk:call", (event) => {
    const detail = typeof event.detail === "string" ? event.detail : "";
    const colon = detail.indexOf(":");
    const tag = colon < 0 ? "" : detail.slice(0, colon);
    handler.postMessage(detail.slice(colon + 1)).then(
      (text) => answer(tag, typeof text === "string" ? text : ""),
      (error) => answer(tag, JSON.stringify({ ok: false, error: String((error && error.message) || error) })),
    );
  });

  // Called by the native side with an event name and its payload.
  window.roamdeskEmit = (event, payload) => {
    document.dispatchEvent(new CustomEvent("roamdesk:event", { detail: JSON.stringify({ event, payload }) }));
  };
})();
