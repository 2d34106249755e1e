// The page API of the main window, `window.roamdesk`, run before the page's own
// scripts in the top frame. Calls travel as DOM events to the bridge script,
// which lives in its own script world and is the only holder of the message handler.
(() => {
  "use strict";
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;

  function send(kind, fields) {
    return new Promise((resolve, reject) => {
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      const detail = JSON.stringify(Object.assign({}, fields, { id, kind }));
      document.dispatchEvent(new CustomEvent("roamdesk:call", { detail }));
    });
  }

  document.addEventListener("roamdesk:reply", (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value);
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
  };
  Object.defineProperty(window, "roamdesk", { value: Object.freeze(api), enumerable: true });
})();
