// Helpers of the browser tests: a bench (kw_ocr run --web) on 127.0.0.1 on a
// free port, stopped by its process id; the system's chromium, headless.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
// KW_OCR: the program; KW_OCR_RUNNER: what runs it ("wine" for kw_ocr.exe).
export const program = process.env.KW_OCR || path.join(root, "build/default/host/kw_ocr");
export const runner = process.env.KW_OCR_RUNNER ? process.env.KW_OCR_RUNNER.split(" ") : [];
// Under Wine a start takes about a second; every wait is bounded by this.
export const waitMs = Number(process.env.KW_BROWSER_WAIT_MS || (runner.length ? 20000 : 8000));

export async function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const folders = [];
process.on("exit", () => {
  for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
});

// A folder of the run's own, removed when the tests end.
export function tempFolder() {
  const f = fs.mkdtempSync(path.join(os.tmpdir(), "kw-browser-"));
  folders.push(f);
  return f;
}

// Starts kw_ocr run --web 127.0.0.1:PORT --no-view with the extra arguments;
// resolves once it printed its page's address.
export async function startBench({ port, args = [], cwd = tempFolder() } = {}) {
  port = port || (await freePort());
  const all = [...runner, program, "run", "--web", "127.0.0.1:" + port, "--no-view", ...args];
  const proc = spawn(all[0], all.slice(1), { cwd, stdio: ["ignore", "pipe", "pipe"] });
  const bench = { proc, port, cwd, stdout: "", stderr: "", url: null };
  bench.exited = new Promise((resolve) => proc.on("exit", (code, signal) => resolve({ code, signal })));
  proc.stdout.on("data", (d) => (bench.stdout += d));
  proc.stderr.on("data", (d) => (bench.stderr += d));
  const deadline = Date.now() + waitMs;
  while (!bench.url) {
    const m = bench.stdout.match(/the bench's page: (http:\/\/\S+)/);
    if (m) bench.url = m[1];
    else if (proc.exitCode !== null || Date.now() > deadline)
      throw new Error("the bench did not start: " + bench.stderr + bench.stdout);
    else await new Promise((r) => setTimeout(r, 20));
  }
  // Under Wine SIGTERM ends the loader at once; SIGINT to the Windows process is its Ctrl-C.
  bench.stopCode = runner.length ? 130 : 143;
  bench.stop = async () => {
    if (proc.exitCode === null) {
      if (!runner.length) proc.kill("SIGTERM");
      else {
        try {
          process.kill(windowsPid(port), "SIGINT");
        } catch (e) {
          proc.kill("SIGKILL");
          throw e;
        }
      }
    }
    const end = await Promise.race([bench.exited, new Promise((r) => setTimeout(() => r(null), waitMs))]);
    if (!end) {
      proc.kill("SIGKILL");
      throw new Error("the bench did not end on SIGTERM");
    }
    return end;
  };
  return bench;
}

// The process of kw_ocr.exe itself (Wine names it Z:\... or by its Linux path), by its unique port.
export function windowsPid(port) {
  const ps = execFileSync("ps", ["-eo", "pid=,args="], { encoding: "utf8" });
  for (const line of ps.split("\n")) {
    const m = line.match(/^\s*(\d+) \S*kw_ocr\.exe run --web 127\.0\.0\.1:(\d+)(\s|$)/);
    if (m && Number(m[2]) === port) return Number(m[1]);
  }
  throw new Error("no kw_ocr.exe on port " + port);
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.KW_CHROMIUM || "/usr/bin/chromium",
    args: ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

// A WebSocket handshake by hand (Node 20 has no WebSocket client): the
// answer's status line, and the socket, left open when it was accepted.
export function rawHandshake(port, { host = "127.0.0.1:" + port, origin = "http://" + host, path: p = "/ws" } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1");
    let data = "";
    socket.once("error", reject);
    socket.on("data", (d) => {
      data += d.toString("latin1");
      const end = data.indexOf("\r\n\r\n");
      if (end >= 0 && !socket.answered) {
        socket.answered = true;
        resolve({ status: Number(data.split(" ")[1]), head: data.slice(0, end), socket });
      }
    });
    socket.write(
      `GET ${p} HTTP/1.1\r\nHost: ${host}\r\nOrigin: ${origin}\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n` +
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
    );
  });
}

export function hasTmux() {
  try {
    execFileSync("tmux", ["-V"], { stdio: "ignore" });
    return !runner.length;
  } catch {
    return false;
  }
}
