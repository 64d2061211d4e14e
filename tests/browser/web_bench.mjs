// Benchmarks of the bench's page (not tests: nothing here passes or fails).
//   node web_bench.mjs latency [SECONDS] [PAGES]   loop's frame to the page's DOM, in ms
//   node web_bench.mjs idle [SECONDS]              CPU of an idle bench in tmux with one page open
//   node web_bench.mjs memory [SECONDS] [PAGES]    the program's memory with PAGES pages open
// KW_OCR and KW_OCR_RUNNER as for the tests. Under Wine the process measured is kw_ocr.exe's.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { freePort, launch, program, startBench, tempFolder, windowsPid } from "./bench.mjs";

const [mode = "latency", secondsText, pagesText] = process.argv.slice(2);
const seconds = Number(secondsText || (mode === "memory" ? 600 : 60));
const pages = Number(pagesText || (mode === "latency" ? 1 : 16));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Nanoseconds on a CPU of every thread of the process (the server has one of its own).
function cpuNs(pid) {
  let sum = 0;
  for (const t of fs.readdirSync(`/proc/${pid}/task`))
    sum += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, "utf8").split(" ")[0]);
  return sum;
}
const rssKb = (pid) => Number(fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+)/)[1]);
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const pidOf = (bench) => (process.env.KW_OCR_RUNNER ? windowsPid(bench.port) : bench.proc.pid);

async function openPages(browser, url, n) {
  const list = [];
  for (let i = 0; i < n; i++) {
    const page = await (await browser.newContext({ viewport: { width: 768, height: 1024 } })).newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.kwBench && window.kwBench.frames > 0, null, { timeout: 30000 });
    list.push(page);
  }
  return list;
}

const latencies = async (page) => page.evaluate(() => window.kwBench.latencies.splice(0));

const browser = await launch();
try {
  if (mode === "latency" || mode === "memory") {
    const bench = await startBench();
    const list = await openPages(browser, bench.url, pages);
    const pid = pidOf(bench);
    for (const p of list) await latencies(p);
    const samples = [];
    const memory = [];
    const start = Date.now();
    let next = 0;
    while (Date.now() - start < seconds * 1000) {
      // A world change from the first page every 250 ms besides the passes, each a new frame for all.
      if (mode === "latency")
        await list[0].evaluate((s) => document.querySelectorAll("#buttons button")[s].click(), (next++ % 2) + 1);
      await sleep(mode === "latency" ? 250 : 10000);
      if (mode === "memory") memory.push([Math.round((Date.now() - start) / 1000), rssKb(pid)]);
    }
    for (const p of list) samples.push(...(await latencies(p)));
    console.log(`${mode}: ${pages} page(s), ${seconds} s, ${samples.length} frames seen: median ${quantile(samples, 0.5)} ms, ` +
                `95th percentile ${quantile(samples, 0.95)} ms, max ${Math.max(...samples)} ms`);
    if (mode === "memory") {
      const after = memory.filter(([t]) => t >= 60).map(([, kb]) => kb);
      console.log("rss kB by second: " + memory.map(([t, kb]) => `${t}:${kb}`).join(" "));
      console.log(`after the first minute: min ${Math.min(...after)} kB, max ${Math.max(...after)} kB, spread ${Math.max(...after) - Math.min(...after)} kB`);
    }
    await bench.stop();
  } else if (mode === "idle") {
    // The view in a real terminal (tmux 130x64), as the idle view is measured, and one page.
    const port = await freePort();
    const sock = "kw_webidle_" + process.pid;
    const t = (...a) => execFileSync("tmux", ["-L", sock, ...a], { encoding: "utf8" });
    const runner = process.env.KW_OCR_RUNNER ? process.env.KW_OCR_RUNNER + " " : "";
    t("-f", "/dev/null", "new-session", "-d", "-s", "idle", "-x", "130", "-y", "64", "-c", tempFolder(),
      `${runner}${program} run --web 127.0.0.1:${port}`);
    try {
      const url = `http://127.0.0.1:${port}/`;
      let list;
      for (let i = 0; !list; i++) {
        try { list = await openPages(browser, url, 1); } catch (e) { if (i > 100) throw e; await sleep(200); }
      }
      const pid = process.env.KW_OCR_RUNNER ? windowsPid(port) : Number(t("display-message", "-p", "-t", "idle", "#{pane_pid}").trim());
      await sleep(5000);
      const before = cpuNs(pid), t0 = process.hrtime.bigint();
      await sleep(seconds * 1000);
      const cpu = (cpuNs(pid) - before) / 1e9, wall = Number(process.hrtime.bigint() - t0) / 1e9;
      const frames = (await latencies(list[0])).length;
      console.log(`idle with one page: cpu ${cpu.toFixed(4)} s in ${wall.toFixed(1)} s wall: ${(100 * cpu / wall).toFixed(3)} % of one core; ${frames} frames to the page`);
    } finally {
      try { t("kill-server"); } catch {}
    }
  }
} finally {
  await browser.close();
}
