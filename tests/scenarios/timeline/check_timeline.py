"""Runs timeline.scn with --timeline and reads the picture back as XML: the
step lines hold the values that the scenario's expectations checked at the
same ticks, and every template transfer, log line and report of the run is
one marker with its text as the title. Usage: check_timeline.py KW_OCR SCENARIO OUT.svg"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

kw_ocr, scenario, out = sys.argv[1:4]
run = subprocess.run([kw_ocr, "scenario", "--timeline", out, scenario], capture_output=True, text=True, timeout=60)
if run.returncode != 0:
    sys.exit(f"the scenario failed ({run.returncode}): {run.stderr}")

NS = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(out).getroot()  # raises on anything that is not well-formed XML
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: expected {expected!r}, found {got!r}")


check("root", root.tag, "{http://www.w3.org/2000/svg}svg")
check("ticks", root.get("data-ticks"), "20")


def value_at(series, tick):
    for step in root.findall(f"./s:g[@id='{series}']/s:rect[@class='step']", NS):
        if int(step.get("data-from")) <= tick < int(step.get("data-to")):
            return step.get("data-value")
    return None


# Each step line covers the run without a gap, in order.
for series in ("plc-state", "station-status", "send-flag", "read-request"):
    steps = root.findall(f"./s:g[@id='{series}']/s:rect[@class='step']", NS)
    check(f"{series} starts", steps[0].get("data-from") if steps else None, "0")
    check(f"{series} ends", steps[-1].get("data-to") if steps else None, "20")
    for a, b in zip(steps, steps[1:]):
        check(f"{series} continues", b.get("data-from"), a.get("data-to"))
    if not root.findall(f"./s:g[@id='{series}']/s:path[@class='line']", NS):
        failures.append(f"{series} has no line")

cases = [
    ("plc-state", 3, "i2:3"), ("plc-state", 6, "i2:50"), ("plc-state", 7, "i2:50"), ("plc-state", 11, "i2:0"),
    ("station-status", 4, "i4:1"), ("station-status", 5, "i4:0"), ("station-status", 7, "i4:1"),
    ("send-flag", 4, "false"), ("send-flag", 7, "true"), ("send-flag", 9, "i2:0"),
    ("read-request", 3, "true"), ("read-request", 4, "i2:0"), ("read-request", 10, "true"),
]
for series, tick, value in cases:
    check(f"{series} at tick {tick}", value_at(series, tick), value)

# Before Init there is no state variable ("none"); the failed read's state 5 at tick 10
# lasts until the reset in the same tick: a step of no width.
states = [s.get("data-value") for s in root.findall("./s:g[@id='plc-state']/s:rect[@class='step']", NS)]
check("plc-state values", states, ["none", "empty", "i2:2", "i2:3", "i2:50", "i2:3", "i2:5", "i2:0", "i2:2", "i2:3"])

# One marker for each of the 14 reads and the one send that the scenario counted.
transfers = root.findall("./s:g[@id='transfers']/s:path[@class='marker']", NS)
check("transfer markers", len(transfers), 15)
check("the send", [(m.get("data-tick"), m.find("s:title", NS).text.split(" ")[:2])
                   for m in transfers if m.get("data-label") == "send"],
      [("8", ["send:", "ValueWithTimeout-put"])])
failed = [m for m in transfers if m.find("s:title", NS).text.endswith("-> FAIL")]
check("the failed read", [(m.get("data-tick"), m.get("data-label"), m.get("fill")) for m in failed],
      [("10", "read", "#c0392b")])

logs = root.findall("./s:g[@id='log']/s:circle[@class='marker']", NS)
check("log markers", len(logs), 13)
line = re.compile(r"^[A-Z]; \d\d.\d\d.\d{4}; \d\d:\d\d:\d\d; ")
for m in logs:
    title = m.find("s:title", NS).text or ""
    if not line.match(title):
        failures.append(f"log marker title is no log line: {title!r}")
    check("log marker kind", m.get("data-label"), title[:1])
error = [m for m in logs if "DataVSXtoPLC read 'B'" in (m.find("s:title", NS).text or "")]
check("the failed read's marker", [(m.get("data-tick"), m.get("data-label")) for m in error], [("10", "E")])
if error:
    # Markup in the text comes back as written, so it was escaped.
    check("escaped text", error[0].find("s:title", NS).text.split("; ", 3)[3],
          "#5: Lese<fehler> & \"Co\" DataVSXtoPLC read 'B' Data M1_OCR_1\\OcrCodeTemplate 1")

reports = root.findall("./s:g[@id='reports']/s:rect[@class='marker']", NS)
check("report markers", len(reports), 10)
if reports:
    check("first report", (reports[0].get("data-tick"), reports[0].get("data-label")), ("13", "1"))
    check("first report's text", "wrong dimension" in reports[0].find("s:title", NS).text, True)
    check("newest report", reports[-1].find("s:title", NS).text.startswith("report 9: Subscript out of range"), True)

if failures:
    sys.exit("\n".join(failures))
print("timeline holds the run:", len(transfers), "transfers,", len(logs), "log lines,", len(reports), "reports")
