// What the browser tests and the speed comparison share: the page's server on a free port of
// this machine, and Debian's Chromium, headless, driven by puppeteer-core (no browser download).
import { spawn } from "node:child_process";
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

// Chromium: CHROMIUM names it, else the first chromium on the PATH.
export function findChromium() {
  const candidates = process.env.CHROMIUM
    ? [process.env.CHROMIUM]
    : (process.env.PATH || "").split(delimiter).flatMap((d) => [join(d, "chromium"), join(d, "chromium-browser")]);
  for (const file of candidates) {
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  return null;
}

// Starts web/serve.mjs on a free port; resolves with { url, stop() }.
export function startServer(dir, { isolated }) {
  const args = [join(ROOT, "web", "serve.mjs"), "--port", "0", "--exit-with-input",
    ...(isolated ? [] : ["--no-isolation"]), dir];
  const child = spawn(process.execPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let text = "";
    child.once("exit", (code) => reject(new Error(`the page server ended (status ${code})`)));
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /on (http:\/\/\S+)/.exec(text);
      if (match) resolve({ url: match[1], stop: () => child.kill("SIGTERM") });
    });
  });
}

// Headless Chromium with a fresh profile; close() also removes the profile.
export async function launchChromium() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium on the PATH (apt-get install chromium, or set CHROMIUM)");
  const { default: puppeteer } = await import("puppeteer-core");
  const profile = mkdtempSync(join(tmpdir(), "quentar-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, headless: false, args, protocolTimeout: 120000 });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page that fails the run on any error it throws or logs.
export async function openPage(browser, url, errors) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  page.on("pageerror", (error) => errors.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(`console error: ${message.text()}`);
  });
  await page.goto(url, { waitUntil: "load" });
  return page;
}
