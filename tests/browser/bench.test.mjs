// The bench's page in a real browser, against a real kw_ocr.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { hasTmux, launch, rawHandshake, root, runner, startBench, tempFolder, waitMs, freePort, program } from "./bench.mjs";

let browser;
before(async () => (browser = await launch()));
after(async () => browser && (await browser.close()));

const tablet = { viewport: { width: 768, height: 1024 } };

async function open(url, options = tablet) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

// Waits until the element's text holds the wanted part.
async function shows(page, selector, part) {
  await page.waitForFunction(
    ([s, p]) => document.querySelector(s) && document.querySelector(s).textContent.includes(p),
    [selector, part],
    { timeout: waitMs },
  ).catch(async () => {
    const now = await page.locator(selector).textContent().catch(() => "(missing)");
    assert.fail(`${selector} never showed "${part}"; it shows "${now}"`);
  });
}

const button = (page, label) => page.locator("#buttons button", { hasText: new RegExp("^" + label + "$") });

test("the page shows state 3 after start and fits a tablet held upright", async () => {
  const bench = await startBench();
  try {
    const page = await open(bench.url);
    await shows(page, "#plc-state", "i2:3");
    await shows(page, "#station", "status 1 (ready)");
    await shows(page, "#server", "up");
    await shows(page, "#block-1", "| KW 4711");
    await shows(page, "#link", "live");
    assert.equal(await page.locator("#indicator").getAttribute("data-colour"), "green");
    const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(scroll[0] <= scroll[1], `the page scrolls sideways: ${scroll[0]} > ${scroll[1]}`);
    const small = await page.evaluate(() =>
      [...document.querySelectorAll("#buttons button")].filter((b) => !b.hidden && b.getBoundingClientRect().height < 44).length);
    assert.equal(small, 0, "buttons lower than a finger");
    if (process.env.KW_UPDATE_SCREENSHOT === "1") {
      await shows(page, "#log", "START");
      await shows(page, "#komm", "Data");
      await page.screenshot({ path: path.join(root, "docs/browser.png"), fullPage: true });
    }
  } finally {
    await bench.stop();
  }
});

test("each kind of action changes the page, the view and the record as its key does", async () => {
  const cwd = tempFolder();
  const record = path.join(cwd, "session.kws");
  const bench = await startBench({ cwd, args: ["--record", record] });
  let page;
  try {
    page = await open(bench.url);
    await shows(page, "#plc-state", "i2:3");
    const steps = [
      ["Station status 2", "#station", "status 2 (fault)"],
      ["Station status 1", "#station", "status 1 (ready)"],
      ["Read request", "#text-1-1", "KW 4711"],
      ["Send texts", "#block-1", "| PLC 1 text 1.1"],
      ["Server fail", "#server", "DOWN"],
      ["Server heal", "#server", "up"],
      ["Language", "#language", "2 (English)"],
      ["Log level", "#surface-level", "1"],
      ["Reset", "#notice", "Reset clicked"],
      ["Log file", "#notice", "Log file clicked on a page"],
    ];
    for (const [label, selector, part] of steps) {
      await button(page, label).click();
      await shows(page, selector, part);
    }
    await page.fill("#edit", 'text 2.3 "from a page"');
    await page.click("#edit-apply");
    await shows(page, "#text-2-3", "from a page");
    await page.fill("#edit", "text 9.9 x");
    await page.click("#edit-apply");
    await shows(page, "#edit-result", "edit refused");
    assert.equal(await page.inputValue("#edit"), "text 9.9 x", "a refused edit stays for mending");
    // The server answers a second fail as refused and changes nothing.
    await button(page, "Server heal").click();
    await page.waitForFunction(() => window.kwBench.results.some((r) => r.status === 409));
  } finally {
    const end = await bench.stop();
    assert.equal(end.code, bench.stopCode, bench.stderr);
  }
  // The final view has what the page showed; the record has every action as its key writes it.
  assert.match(bench.stdout, /Language 2 \(English\)/);
  assert.match(bench.stdout, /text 2\.3\s+from a page/);
  // kw_ocr.exe writes the record with CR LF, as a Windows text file.
  const lines = fs.readFileSync(record, "utf8").split(/\r?\n/);
  const expected = [
    "station status 2",
    "station status 1",
    /^plc set ".*read1>" true$/,
    /plc set ".*" "PLC 1 text 1.1"/,
    "fail create-server",
    "heal create-server",
    "language 2",
    "click Level",
    "click Reset",
    "click LogFile",
    /plc set ".*" "from a page"/,
  ];
  let at = 0;
  for (const want of expected) {
    const found = lines.findIndex((l, i) => i >= at && (typeof want === "string" ? l.endsWith(want) : want.test(l)));
    assert.ok(found >= 0, `the record lacks ${want} after line ${at}:\n${lines.join("\n")}`);
    at = found + 1;
  }
  assert.ok(!lines.some((l) => l.includes("9.9")), "a refused edit is not recorded");
});

test("a key on the terminal reaches every page, a page's action the terminal view", { skip: !hasTmux() && "needs tmux and a Linux program" }, async () => {
  const port = await freePort();
  const sock = "kw_browser_" + process.pid;
  const cwd = tempFolder();
  const t = (...a) => execFileSync("tmux", ["-L", sock, ...a], { encoding: "utf8" });
  t("new-session", "-d", "-s", "kw", "-x", "200", "-y", "60", "-c", cwd, program, "run", "--web", "127.0.0.1:" + port);
  const screen = () => t("capture-pane", "-p", "-t", "kw");
  const screenShows = async (part) => {
    const deadline = Date.now() + waitMs;
    while (!screen().includes(part)) {
      if (Date.now() > deadline) assert.fail(`the terminal never showed "${part}":\n${screen()}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  try {
    await screenShows("web      http://127.0.0.1:" + port);
    const url = "http://127.0.0.1:" + port + "/";
    const pages = [await open(url), await open(url, { viewport: { width: 1280, height: 800 } })];
    for (const p of pages) await shows(p, "#plc-state", "i2:3");
    t("send-keys", "-t", "kw", "4");
    for (const p of pages) await shows(p, "#station", "status 4 (fault)");
    await button(pages[0], "Language").click();
    await screenShows("Language 2 (English)");
    await shows(pages[1], "#language", "2 (English)");
    t("send-keys", "-t", "kw", "q");
    for (const p of pages) await shows(p, "#banner", "The bench has stopped");
  } finally {
    try { t("kill-server"); } catch {}
  }
});

test("without the token a page is read-only and its actions are refused with 403", async () => {
  const token = "0123456789abcdef0123";
  const bench = await startBench({ args: ["--web-token", token] });
  try {
    assert.match(bench.url, new RegExp("\\?token=" + token + "$"));
    const bare = await open(bench.url.replace(/\?.*/, ""));
    await shows(bare, "#link", "read-only");
    await shows(bare, "#plc-state", "i2:3");
    assert.ok(await button(bare, "Station status 3").isDisabled());
    // A page that sends anyway, past its disabled buttons.
    const answer = await bare.evaluate(() => new Promise((resolve) => {
      const ws = new WebSocket("ws://" + location.host + "/ws");
      ws.onopen = () => ws.send(JSON.stringify({ type: "action", id: 7, do: "station-status", status: 3, token: "wrong" }));
      ws.onmessage = (e) => { const m = JSON.parse(e.data); if (m.type === "result") resolve(m); };
    }));
    assert.equal(answer.status, 403);
    assert.ok(!(await bare.locator("#health").textContent()).includes(token), "the token is shown to a page without it");
    const page = await open(bench.url);
    await shows(page, "#link", "live");
    await button(page, "Station status 3").click();
    await shows(page, "#station", "status 3 (fault)");
    await shows(bare, "#station", "status 3 (fault)");
  } finally {
    await bench.stop();
  }
});

test("a foreign Origin or Host is refused, and the 17th page is told there are too many viewers", async () => {
  const bench = await startBench();
  const sockets = [];
  try {
    assert.equal((await rawHandshake(bench.port, { origin: "http://evil.example" })).status, 403);
    assert.equal((await rawHandshake(bench.port, { host: "evil.example:" + bench.port })).status, 403);
    for (let i = 0; i < 16; i++) {
      const h = await rawHandshake(bench.port);
      assert.equal(h.status, 101, h.head);
      sockets.push(h.socket);
    }
    const page = await open(bench.url);
    await shows(page, "body", "too many viewers");
    sockets.pop().destroy();
    // The server sees the socket go at its next read: the page is reloaded until then.
    const deadline = Date.now() + waitMs;
    do await page.reload(); while (!(await page.locator("#link").count()) && Date.now() < deadline);
    await shows(page, "#link", "live");
  } finally {
    for (const s of sockets) s.destroy();
    await bench.stop();
  }
});

test("the page sees the bench stop, reconnects to the next, and says when its token no longer holds", async () => {
  const first = await startBench({ args: ["--web-token", "first-token-0123456789"] });
  const page = await open(first.url);
  let second, third;
  try {
    await shows(page, "#link", "live");
    await first.stop();
    await shows(page, "#banner", "The bench has stopped");
    second = await startBench({ port: first.port, args: ["--web-token", "first-token-0123456789"] });
    await shows(page, "#link", "live");
    await shows(page, "#plc-state", "i2:3");
    await second.stop();
    third = await startBench({ port: first.port, args: ["--web-token", "other-token-0123456789"] });
    await shows(page, "#banner", "no longer holds");
  } finally {
    if (third) await third.stop();
  }
});

test("the chart's rows move as the world changes", async () => {
  const bench = await startBench();
  try {
    const page = await open(bench.url);
    await shows(page, "#plc-state", "i2:3");
    const path = (row) => page.locator(`#chart path[data-row="${row}"]`).getAttribute("d");
    const before = await path("PLC state");
    await button(page, "Station status 0").click();
    await page.waitForFunction(() => {
      const p = document.querySelector('#chart path[data-row="station status"]');
      return p && Number(p.dataset.changes) >= 2;
    }, null, { timeout: waitMs });
    await page.waitForFunction((b) => document.querySelector('#chart path[data-row="PLC state"]').getAttribute("d") !== b, before, { timeout: waitMs });
    assert.match(await page.locator("#chart").textContent(), /station status0/);
  } finally {
    await bench.stop();
  }
});

test("with a real PLC the page shows the Modbus link, its chart row and the retry button", async () => {
  const cwd = tempFolder();
  const map = path.join(cwd, "m1.map");
  const command = [...runner, program, "plc-map", "--name", "M1", "--machine", "1", "--base", "100"];
  fs.writeFileSync(map, execFileSync(command[0], command.slice(1), { encoding: "utf8" }).replace(/\r\n/g, "\n"));
  const plc = spawn("/usr/bin/python3", [path.join(root, "tests/modbus/plc_server.py"), "--mode", "modbus", "--limit", "60"], { stdio: ["ignore", "pipe", "pipe"] });
  let bench;
  try {
    const port = await new Promise((resolve, reject) => {
      let out = "";
      plc.stdout.on("data", (d) => { out += d; const m = out.match(/PORT (\d+)/); if (m) resolve(Number(m[1])); });
      plc.on("exit", () => reject(new Error("the Modbus test server did not start")));
    });
    bench = await startBench({ cwd, args: ["--plc", "modbus://127.0.0.1:" + port, "--plc-map", map] });
    const page = await open(bench.url);
    await shows(page, "#plc-link", "127.0.0.1:" + port);
    await shows(page, "#world-title", "a real PLC");
    assert.ok(await button(page, "PLC retry").isVisible());
    await page.waitForFunction(() => document.querySelector('#chart path[data-row="Modbus link"]'), null, { timeout: waitMs });
    await button(page, "PLC retry").click();
    await shows(page, "#notice", "the PLC link tries again");
  } finally {
    if (bench) await bench.stop();
    plc.kill("SIGTERM");
  }
});
