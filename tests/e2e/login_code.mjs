// The login QR code as a phone camera sees it: the pixels the panel drew, decoded.
import { createRequire } from "node:module";
import path from "node:path";
import { checkout, waitFor } from "./harness.mjs";

// The QR reader is a test dependency of the panel.
const jsQR = createRequire(path.join(checkout, "ui", "package.json"))("jsqr");

// Signs in through the home page's gate and waits for the end of the sign-in: its button is disabled
// from the click until then and shows `idleLabel` again (the code shows before that end, and a phone
// that scanned it earlier would race the sign-in).
export async function signInAtGate(app, email, password, idleLabel) {
  await app.driver.execute(
    `document.getElementById("home-email").value = arguments[0];
     document.getElementById("home-password").value = arguments[1];
     document.getElementById("btn-home-login").click();`,
    [email, password],
  );
  await waitFor(
    () => app.driver.execute(`const b = document.getElementById("btn-home-login"); return !b.disabled && b.textContent === arguments[0];`, [idleLabel]),
    { what: "the end of the sign-in" },
  );
}

// The drawn code's size and the URL it holds; the URL is null while unreadable.
export async function scanLoginCode(app) {
  const { width, height, rgba } = await app.driver.execute(
    `const canvas = document.getElementById("qr-canvas");
     const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
     let binary = "";
     for (let i = 0; i < pixels.length; i += 8192) binary += String.fromCharCode(...pixels.subarray(i, i + 8192));
     return { width: canvas.width, height: canvas.height, rgba: btoa(binary) };`,
    [],
  );
  const data = new Uint8ClampedArray(Buffer.from(rgba, "base64"));
  return { width, height, url: jsQR(data, width, height)?.data ?? null };
}

// Waits for a visible code that decodes to a ticket other than `previous`; gives the URL.
export async function loginCodeShows(app, previous, what) {
  return waitFor(
    async () => {
      if (await app.driver.execute(`return document.getElementById("qr-box").hidden`, [])) return null;
      const { url } = await scanLoginCode(app);
      if (!url) return null;
      const ticket = new URL(url).searchParams.get("t");
      return ticket !== previous ? new URL(url) : null;
    },
    { timeout: 60000, interval: 250, what },
  );
}
