// Console pages get no service workers: ones registered earlier are removed and
// new registrations are refused, so a stale worker never serves an old workbench.
(() => {
  try {
    const container = navigator.serviceWorker;
    if (!container) return;
    container.getRegistrations().then(
      (registrations) => registrations.forEach((r) => r.unregister().catch(() => {})),
      () => {},
    );
    const register = () => Promise.reject(new Error("Roamdesk shell: service worker disabled"));
    try {
      Object.defineProperty(container, "register", { value: register, writable: false, configurable: false });
    } catch {
      try {
        container.register = register;
      } catch {}
    }
  } catch {}
})();
