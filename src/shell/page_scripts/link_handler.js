// Hands link clicks that would open a new window (target "_blank", or Ctrl or
// Shift held) to the system's default handler instead, for http, https, mailto
// and tel links. Clicks with Cmd or Alt held, or already handled, stay with the page.
(() => {
  "use strict";
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link || !link.getAttribute("href")) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.roamdesk.openUrl(url.href).catch((error) => console.error(error));
  });
})();
