// The page API of the main window, `window.roamdesk`, run before the page's own
// scripts in the top frame. Calls travel as DOM events to the bridge script,
// which lives in its own script world and is the only holder of the message handler.
(() => {
  "use strict";
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;

  // A call travels as "{tag}:{message}" and its reply comes back as "{tag}:{reply}",
  // so a reply that cannot be read still settles the call it belongs to.
  function send(kind, fields) {
    return new Promise((resolve, reject) => {
      const message = JSON.stringify(Object.assign({}, fields, { kind }));
      const tag = String(nextCall++);
      pending.set(tag, { resolve, reject });
      document.dispatchEvent(new CustomEvent("roamdesk:call", { detail: `${tag}:${message}` }));
    });
  }

  document.addEventListener("roamdesk:reply", (event) => {
    const detail = typeof event.detail === "string" ? event.detail : "";
    const colon = detail.indexOf(":");
    const tag = detail.slice(0, Math.max(colon, 0));
    const call = pending.get(tag);
    if (!call) return;
    pending.delete(tag);
    let reply;
    try {
      reply = JSON.parse(detail.slice(colon + 1));
    } catch (error) {
      call.reject(`unreadable bridge reply: ${error.message}`);
      return;
    }
    if (reply === null || typeof reply !== "object") call.reject("unreadable bridge reply: not a JSON object");
    else if (reply.ok === true) call.resolve(reply.value);
    else call.reject(String(reply.error));
  });

  document.addEventListener("roamdesk:event", (event) => {
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    for (const listener of listeners.values()) {
      if (listener.event !== message.event) continue;
      try {
        listener.handler(message.payload);
      } catch (error) {
        console.error(error);
      }
    }
  });

  const api = {
    invoke(command, args) {
      return send("invoke", { command: String(command), args: args === undefined ? {} : args });
    },
    async listen(event, handler) {
      if (typeof handler !== "function") throw "listen: the handler must be a function";
      const id = await send("listen", { event: String(event) });
      listeners.set(id, { event: String(event), handler });
      return id;
    },
    async unlisten(event, id) {
      listeners.delete(id);
      await send("unlisten", { event: String(event), listener: id });
    },
    version() {
      return send("version", {});
    },
    async openUrl(url) {
      await send("openUrl", { url: String(url) });
    },
    // A warning for the app's log ("warning" or "error").
    async log(level, message) {
      await send("log", { level: String(level), message: String(message) });
    },
  };
  Object.defineProperty(window, "roamdesk", { value: Object.freeze(api), enumerable: true });
})();
