/*
 * Plays parsed scenario commands against a simulated world and host and turns the outcome into a
 * result code. A scenario file is read and parsed in full, then each command is dispatched by its
 * type to an act overload, which either changes the world, the host or the control, or compares a
 * value and records a failure. Only the first failure is kept, and it ends both the command loop
 * and a running tick loop. After each command and each tick the run is sampled for the optional
 * timeline picture. Commands can also run nested, from inside the control's message processing,
 * which is why a control's destruction may have to wait.
 */
#include "host/scenario_runner.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "control/ocr.h"
#include "host/scenario_files.h"
#include "host/timeline.h"
#include "host/world.h"
#include "sim/virtual_host.h"
#include "system/system.h"
#include "transfer/plc_names.h"

namespace kw::scenario {

namespace {

// A fresh folder under the system's temporary folder, removed with the run.
class TempFolder {
 public:
  // An empty path means no folder could be made; runCommands tests for that before it builds a
  // Run.
  TempFolder() : path_(os::makeTempFolder("kw_scenario_")) {}
  ~TempFolder() {
    if (path_.empty()) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor;
    // leftovers are simply left behind.
    std::error_code ec;
    std::filesystem::remove_all(os::fsPath(path_), ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The found value for a message, in bare form: a 16-bit 5 and a 32-bit 5 both print as 5, because
// sameByValue does not tell them apart either.
std::string bare(const Variant& v) {
  switch (v.type()) {
    case Variant::Type::I2: return std::to_string(v.rawI2());
    case Variant::Type::I4: return std::to_string(v.rawI4());
    case Variant::Type::Bool: return v.rawBool() ? "true" : "false";
    default: return formatValue(v);
  }
}

// The expected value for a message. A bare number is printed from the number field, so it reads as
// it was written, whatever its width.
std::string written(const Value& v) { return v.bare ? std::to_string(v.number) : formatValue(v.variant); }

// Gives false and leaves out untouched for types without a number, texts among them. A true
// Boolean becomes -1, not 1.
bool numeric(const Variant& v, double& out) {
  switch (v.type()) {
    case Variant::Type::I2: out = v.rawI2(); return true;
    case Variant::Type::I4: out = v.rawI4(); return true;
    case Variant::Type::R8: out = v.rawR8(); return true;
    case Variant::Type::Bool: out = v.rawBool() ? -1 : 0; return true;
    default: return false;
  }
}

// A field or a surface property against the value written: numbers by
// number, texts exactly, Booleans as themselves or as -1 and 0.
bool sameByValue(const Variant& actual, const Value& expected) {
  const Variant& e = expected.variant;
  // A text matches only a text: "5" never equals the number 5.
  if (actual.type() == Variant::Type::String || e.type() == Variant::Type::String)
    return actual.type() == e.type() && actual.rawString() == e.rawString();
  if (actual.type() == Variant::Type::Bool && e.type() == Variant::Type::Bool) return actual.rawBool() == e.rawBool();
  // What is left is compared as double, so the integer width does not matter and a field holding
  // -1 matches a written true. Two values without a number do not match, not even each other.
  double a = 0, b = 0;
  return numeric(actual, a) && numeric(e, b) && a == b;
}

// An error number as written in the files: whole numbers bare.
std::string number(double n) {
  // 7.0 prints as 7, while 7.5 goes through formatValue. The bound keeps the cast inside the
  // 64-bit range, and infinity and NaN fall through to formatValue too.
  if (std::floor(n) == n && std::fabs(n) < 1e15) return std::to_string(static_cast<std::int64_t>(n));
  return formatValue(Variant::r8(n));
}

bool contains(const String& text, const String& part) { return text.find(part) != String::npos; }

// The bytes of a file from an offset to its end; empty when it cannot be read.
std::string readFrom(const std::string& path, std::int64_t from) {
  // Binary mode keeps the offsets equal to bytes on disk and leaves the \r\n pairs in place that
  // followLog searches for.
  std::ifstream in(os::fsPath(path), std::ios::binary);
  if (!in || !in.seekg(from)) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The state of one scenario run: one world, one virtual host and at most one current control,
// which is made on demand by control() and given up by retire().
class Run {
 public:
  Run(std::string name, const ScenarioOptions& options, std::ostream& out, std::ostream& err,
      const std::string& folder)
      : name_(std::move(name)), out_(out), err_(err), host_(folder) {
    const bool trace = options.trace;
    // A null timeline_ is the switch for everything that concerns the picture. It must be settled
    // before the next test, which decides whether a trace callback is needed at all.
    if (!options.timeline.empty()) timeline_ = std::make_unique<Timeline>();
    if (trace || timeline_)
      world_.setTrace([this, trace](const std::string& line) {
        if (trace) out_ << line << '\n';
        // A template transfer is marked at the tick it belongs to, after that tick.
        if (timeline_ && line.compare(0, 17, "ValueWithTimeout-") == 0) transfers_.push_back(line);
      });
  }

  ~Run() {
    // The control's teardown still reaches the world, which outlives it here;
    // commands still waiting for message processing no longer run.
    finished_ = true;
    // Done here and not left to the members' own destruction: timeline_ and transfers_ are
    // declared after control_ and would already be gone when a trace line from the teardown
    // reached the callback.
    control_.reset();
    doomed_.clear();
  }

  int run(const std::vector<Command>& commands) {
    // Takes the starting values at tick 0, before any command has changed them.
    observe();
    for (const auto& c : commands) {
      execute(c);
      // No command is running at this point, so controls parked by retire() can be destroyed.
      doomed_.clear();
      if (failure_) break;
    }
    // A command that waits for message processing and never got it would
    // otherwise pass unnoticed, with its expectation never checked.
    for (const auto& p : pending_)
      if (!*p.ran) {
        // If a command has already failed, fail drops this message and the earlier cause stays the
        // one reported.
        fail(p.line, "on-messages never ran: the control did not process messages by the end of the file");
        break;
      }
    // Puts the trace lines out before the error line, in case both streams end in the same place.
    out_.flush();
    if (!failure_) return kPassed;
    err_ << name_ << ":" << failure_->line << ": " << failure_->message << '\n';
    return kExpectationFailed;
  }

  // The picture of the run so far; empty without --timeline.
  std::string timelineSvg() const {
    if (!timeline_) return {};
    // Meant to be asked for after run, since the verdict in the title comes from failure_.
    std::string title = name_ + ": " + std::to_string(ticks_) + " ticks, ";
    title += failure_ ? "failed at line " + std::to_string(failure_->line) : std::string("every expectation held");
    return timeline_->svg(title, ticks_);
  }

 private:
  struct Failure {
    int line;
    std::string message;
  };

  // The flag is shared with the callback held by the host. A pointer into pending_ would dangle as
  // soon as the vector grew.
  struct Pending {
    int line;
    std::shared_ptr<bool> ran;
  };

  Environment environment() { return Environment{host_, world_.server(), world_.kit(), world_.errors(), module_}; }

  // Records and returns; nothing is thrown. A caller that must not go on after a failure has to
  // return by itself.
  void fail(int line, std::string message) {
    if (!failure_) failure_ = Failure{line, std::move(message)};
  }

  // Copies the log's name out of the control, so that log expectations still work after the
  // control is destroyed. Without a control the last known name stands.
  void keepLogName() {
    if (control_) logName_ = control_->Daten.LogDatei;
  }

  // Before a control exists the name is built from the module's folder and base name, so INI
  // commands can come ahead of create.
  String iniName() {
    if (control_) return control_->iniFile();
    return host_.moduleFolder() + u"\\" + host_.moduleBaseName() + u".ini";
  }

  // A missing file reads as empty text, which lets the first INI entry start a new file.
  String readIni() {
    auto bytes = os::read(host_.realPath(iniName()));
    return bytes ? host_.fromCodePage(*bytes) : String();
  }

  void writeIni(const String& text) { os::write(host_.realPath(iniName()), host_.toCodePage(text)); }

  // Gives nothing both when no log name is known and when the file cannot be read; the callers
  // decide whether that counts as zero lines or as a failure.
  std::optional<String> readLog() {
    keepLogName();
    if (logName_.empty()) return std::nullopt;
    auto bytes = os::read(host_.realPath(logName_));
    if (!bytes) return std::nullopt;
    return host_.fromCodePage(*bytes);
  }

  // A control torn down from inside one of its own calls (on-messages
  // destroy) lives until that call has returned, as a COM object does while
  // its caller still holds it.
  void retire() {
    // Has to come first: once control_ is moved or reset, its log name can no longer be read.
    keepLogName();
    if (!control_) return;
    if (nested_ > 0)
      doomed_.push_back(std::move(control_));
    else
      control_.reset();
  }

  // Makes the control on first use, so init works without a create before it.
  OCR& control() {
    if (!control_) {
      control_ = std::make_unique<OCR>(environment());
      keepLogName();
    }
    return *control_;
  }

  // Runs one command. It is re-entered from the on-messages callback while an outer command is
  // still inside its own act.
  void execute(const Command& c) {
    // Overload resolution picks the act for the type held, so a type added to Action without an
    // act of its own does not compile.
    std::visit([&](const auto& a) { act(c.line, a); }, c.action);
    keepLogName();
    observe();
  }

  // --- the timeline: what changed since the last look

  void observe() {
    if (!timeline_) return;
    using L = Timeline::Line;
    // state stays unset while there is no control or its variable has no name. The two flags
    // depend on initName_ instead, so they are still sampled after the control is destroyed.
    std::optional<Variant> state, send, read;
    if (control_ && !control_->Daten.ZustandVariable.empty()) state = world_.plc(control_->Daten.ZustandVariable);
    if (initName_) {
      send = world_.plc(plcSendFlagName(*initName_, initNumber_));
      read = world_.plc(plcReadRequestName(*initName_, initNumber_));
    }
    timeline_->sample(ticks_, L::PlcState, state);
    timeline_->sample(ticks_, L::StationStatus, Variant::i4(world_.stationStatus()));
    timeline_->sample(ticks_, L::SendFlag, send);
    timeline_->sample(ticks_, L::ReadRequest, read);

    const std::int64_t reports = world_.reports();
    if (reports > reportsSeen_)
      for (const auto& r : world_.reportsSince(reportsSeen_))
        timeline_->mark(ticks_, Timeline::MarkerKind::Report, number(r.number),
                        "report " + number(r.number) + ": " + utf8(r.description) + "\n" + utf8(r.text));
    // Assigned even when the count has dropped, so later reports are measured against the new,
    // lower count.
    reportsSeen_ = reports;
    for (const auto& t : transfers_) {
      // Position 17 is the first character after "ValueWithTimeout-", the prefix the trace
      // callback selected on.
      const std::string what = t.compare(17, 3, "put") == 0 ? "send" : "read";
      timeline_->mark(ticks_, Timeline::MarkerKind::Transfer, what, what + ": " + t);
    }
    transfers_.clear();
    followLog();
  }

  // The log lines written since the last look. A reduction rewrites the log
  // shorter: then the lines after the last one seen are the new ones.
  void followLog() {
    keepLogName();
    // Another log name means another file, so reading starts again at its first byte.
    if (logName_ != followedLog_) {
      followedLog_ = logName_;
      logOffset_ = 0;
      lastLogLine_.clear();
    }
    if (logName_.empty()) return;
    const std::string path = host_.realPath(logName_);
    const std::int64_t length = os::length(path);
    // A missing or emptied file resets the offset, so whatever is written next is read from the
    // beginning.
    if (length <= 0) logOffset_ = 0;
    if (length <= 0 || length == logOffset_) return;
    std::int64_t start = logOffset_;
    std::string bytes;
    if (length > logOffset_) {
      bytes = readFrom(path, start);
    } else {
      bytes = readFrom(path, 0);
      start = 0;
      // Searches from the end for the last line seen. If it starts at byte 40 and is 3 long, 40 +
      // 3 + 2 = 45 bytes are skipped and start becomes 45. If it is not found, the whole file
      // counts as new.
      std::size_t at = lastLogLine_.empty() ? std::string::npos : bytes.rfind(lastLogLine_ + "\r\n");
      if (at != std::string::npos) {
        const std::size_t skip = at + lastLogLine_.size() + 2;
        bytes.erase(0, skip);
        start = static_cast<std::int64_t>(skip);
      }
    }
    logOffset_ = start;  // everything before it has been marked
    // Whole lines only; a line still being written is taken next time.
    const std::size_t end = bytes.rfind("\r\n");
    if (end == std::string::npos) return;
    bytes.resize(end + 2);
    // Only what was consumed is counted. With start 45 and the bytes "xy\r\nz", end is 2, four
    // bytes are kept and the offset becomes 49; the "z" is read again once its line is complete.
    logOffset_ = start + static_cast<std::int64_t>(bytes.size());
    // Looks for the break before the final one. In "a\r\nbc\r\n" end is 5 and previous is 1, so
    // the last line starts at 3 and is "bc". With end at 0, end - 1 would wrap around and find the
    // final break again.
    const std::size_t previous = end == 0 ? std::string::npos : bytes.rfind("\r\n", end - 1);
    const std::size_t lastStart = previous == std::string::npos ? 0 : previous + 2;
    lastLogLine_ = bytes.substr(lastStart, end - lastStart);
    for (const auto& l : parseLog(host_.fromCodePage(bytes)))
      timeline_->mark(ticks_, Timeline::MarkerKind::Log, l.wellFormed ? utf8(l.kind) : "?", utf8(l.raw));
  }

  // --- setting up and acting

  void act(int, const cmd::Ini& a) { writeIni(iniSet(readIni(), u"General", a.key, a.value)); }
  void act(int, const cmd::IniRemove& a) {
    // Without this test, removing a key from a missing file would create an empty one.
    if (os::exists(host_.realPath(iniName()))) writeIni(iniRemove(readIni(), u"General", a.key));
  }
  void act(int, const cmd::NoIni&) { os::remove(host_.realPath(iniName())); }
  void act(int, const cmd::Clock& a) {
    int y = 0, m = 0, d = 0;
    // Without a date only the time of day changes; the day stays the one the host's clock shows.
    if (a.hasDate) {
      y = a.year, m = a.month, d = a.day;
    } else {
      DateParts p = splitDate(host_.now());
      y = p.year, m = p.month, d = p.day;
    }
    host_.setNow(makeDate(y, m, d, a.hour, a.minute, a.second));
  }
  void act(int, const cmd::Text& a) { world_.setText(a.language, a.key, a.text); }
  void act(int, const cmd::Create&) {
    // A second creation replaces the control, as a host that rebuilds its screen would.
    retire();
    control();
  }
  void act(int, const cmd::Init& a) {
    std::int16_t nr = a.nummer, akt = a.aktuelleMaschine;
    String mb = a.name;
    // Kept before Init runs, because a command nested in its message processing already calls
    // observe, which builds the flag names from these two.
    initName_ = a.name;
    initNumber_ = a.nummer;
    control().Init(nr, akt, mb, false);
  }
  void act(int, const cmd::Tick& a) {
    // A failure inside a nested command ends the loop early: if it happens in the third of ten
    // ticks, ticks_ has gone up by 3, and the picture ends there.
    for (std::int64_t i = 0; i < a.count && !failure_; ++i) {
      host_.advance(1000);
      ++ticks_;
      observe();
      // A tick command may itself be nested. Then the parked control can still be on the call
      // stack and must not be destroyed yet.
      if (nested_ == 0) doomed_.clear();
    }
  }
  void act(int, const cmd::PlcSet& a) { world_.setPlc(a.name, a.value); }
  void act(int, const cmd::ServerSet& a) { world_.setServerVariable(a.name, a.value); }
  void act(int, const cmd::StationStatus& a) { world_.setStationStatus(a.status); }
  void act(int, const cmd::Fail& a) { world_.fail(a.op, a.variable, a.count); }
  void act(int, const cmd::Heal& a) { world_.heal(a.op, a.variable); }
  void act(int, const cmd::Click& a) {
    if (!control_) return;
    // This reference survives a nested destroy during the click, because retire then moves the
    // control to doomed_ instead of deleting it.
    OCR& c = *control_;
    // A click on a hidden or disabled button does nothing and is not a failure, just as a click
    // without a control.
    auto usable = [](const Button& b) { return b.visible() && b.enabled(); };
    switch (a.target) {
      case ClickTarget::Reset:
        if (usable(c.surface.CommandReset)) c.CommandReset_Click();
        break;
      case ClickTarget::Level:
        if (usable(c.surface.CommandLevel)) c.CommandLevel_Click();
        break;
      case ClickTarget::LogFile:
        if (usable(c.surface.CommandLogFile)) c.CommandLogFile_Click();
        break;
      case ClickTarget::Test:
        if (usable(c.surface.CommandTest)) c.CommandTest_Click();
        break;
    }
  }
  void act(int, const cmd::Language& a) { world_.switchLanguage(a.language); }
  void act(int, const cmd::Resize& a) {
    if (control_) control_->surface.setHeight(static_cast<float>(a.height));
  }
  void act(int, const cmd::Notify& a) { world_.notify(a.name); }
  void act(int, const cmd::Terminate&) {
    if (!control_) return;
    bool v = true;
    // The control is kept afterwards, so later expectations can still read its fields.
    control_->Terminate(v);
  }
  void act(int, const cmd::Destroy&) { retire(); }
  void act(int line, const cmd::OnMessages& a) {
    // The callback holds its own share of the inner command, so it does not depend on the outer
    // one staying alive.
    std::shared_ptr<const Command> inner = a.command;
    auto ran = std::make_shared<bool>(false);
    pending_.push_back(Pending{line, ran});
    host_.onMessages([this, inner, ran] {
      *ran = true;
      // The flag is already set here, so a command skipped after a failure is not also reported as
      // never run.
      if (failure_ || finished_) return;
      // While this is above zero, retire parks controls instead of deleting them. It is a count
      // and not a flag because nested commands can process messages again.
      ++nested_;
      execute(*inner);
      --nested_;
    });
  }
  void act(int, const cmd::ResetCounts&) { world_.resetCounts(); }

  // --- expectations

  void act(int line, const cmd::ExpectPlc& a) {
    Variant v = world_.plc(a.name);
    // Uses the Variant's own comparison and not sameByValue, so the message shows both sides in
    // full notation instead of the bare form.
    if (v != a.value)
      fail(line, "expected plc " + quote(a.name) + " " + formatValue(a.value) + ", found " + formatValue(v));
  }
  void act(int line, const cmd::ExpectServer& a) {
    Variant v = world_.serverVariable(a.name);
    if (v != a.value)
      fail(line, "expected server " + quote(a.name) + " " + formatValue(a.value) + ", found " + formatValue(v));
  }

  // The widths chosen here do not affect the result, since sameByValue compares numbers as double.
  // A new Field needs a case here, or it reads as an empty Variant.
  static Variant fieldValue(const OCR& c, Field f) {
    const SchnittstellenDaten& d = c.Daten;
    switch (f) {
      case Field::Zustand: return Variant::i2(d.Zustand);
      case Field::Schritt: return Variant::i2(d.Schritt);
      case Field::Zaehler: return Variant::i2(d.Zaehler);
      case Field::StationStatus: return Variant::i2(d.StationStatus);
      case Field::Verbunden: return Variant::i2(d.Verbunden);
      case Field::AlleSenden: return Variant::i2(d.AlleSenden);
      case Field::Beenden: return Variant::i2(d.Beenden);
      case Field::ZustandAlt: return Variant::i2(c.ZustandAlt);
      case Field::ZustandNeu: return Variant::i2(c.ZustandNeu);
      case Field::Initialisiert: return Variant::i2(c.Initialisiert);
      case Field::AnzahlVariablen: return Variant::i2(d.AnzahlVariablen);
      case Field::LogfileLevel: return Variant::i2(d.LogfileLevel);
      case Field::LogfileSize: return Variant::i4(d.LogfileSize);
      case Field::LogfilePath: return Variant::str(d.LogfilePath);
      case Field::LogDatei: return Variant::str(d.LogDatei);
      case Field::TimerNewConnection: return Variant::i2(d.TimerNewConnection);
      case Field::TimerTestConnection: return Variant::i2(d.TimerTestConnection);
      case Field::TimerTimeOut: return Variant::i2(d.TimerTimeOut);
      case Field::StationName: return Variant::str(d.StationName);
      case Field::ZustandVariable: return Variant::str(d.ZustandVariable);
      case Field::Hoehe: return Variant::i4(d.Hoehe);
    }
    return Variant();
  }

  // An expectation on what the control holds; read takes it from the control.
  template <class Read>
  void expectOfControl(int line, const std::string& what, const Value& expected, Read read) {
    // A missing control fails the expectation, whereas click, resize and terminate quietly ignore
    // it.
    if (!control_) return fail(line, what + ", found no control");
    Variant v = read(*control_);
    if (!sameByValue(v, expected)) fail(line, what + ", found " + bare(v));
  }

  void act(int line, const cmd::ExpectField& a) {
    expectOfControl(line, "expected field " + std::string(fieldName(a.field)) + " " + written(a.value), a.value,
                    [&](const OCR& c) { return fieldValue(c, a.field); });
  }

  static Variant surfaceValue(const OCR& c, SurfaceProperty p) {
    const Surface& s = c.surface;
    switch (p) {
      case SurfaceProperty::KommTextTextOff: return Variant::str(s.KommText.TextOff());
      case SurfaceProperty::FehlerTextTextOff: return Variant::str(s.FehlerText.TextOff());
      case SurfaceProperty::UeberschriftText: return Variant::str(s.Ueberschrift.headerText());
      case SurfaceProperty::ShapeKommFillColor: return Variant::i4(s.ShapeKomm.FillColor());
      case SurfaceProperty::CommandLogFileBackColor: return Variant::i4(s.CommandLogFile.BackColor());
      case SurfaceProperty::CommandResetEnabled: return Variant::boolean(s.CommandReset.enabled());
      case SurfaceProperty::CommandLevelCaption: return Variant::str(s.CommandLevel.Caption());
      case SurfaceProperty::CommandTestVisible: return Variant::boolean(s.CommandTest.visible());
      // A control without a timer reads as disabled instead of being dereferenced.
      case SurfaceProperty::TimerEnabled: return Variant::boolean(c.Timer && c.Timer->enabled());
    }
    return Variant();
  }

  void act(int line, const cmd::ExpectSurface& a) {
    expectOfControl(line,
                    "expected surface " + std::string(surfacePropertyName(a.property)) + " " + written(a.value),
                    a.value, [&](const OCR& c) { return surfaceValue(c, a.property); });
  }

  void act(int line, const cmd::ExpectLogCount& a) {
    auto log = readLog();
    std::vector<LogLine> lines = log ? parseLog(*log) : std::vector<LogLine>{};
    std::int64_t n = 0;
    // Without a kind every line counts, malformed ones too; with a kind only well-formed lines can
    // match. A missing log gives zero lines, so an expected count of 0 holds.
    for (const auto& l : lines)
      if (!a.kind || (l.wellFormed && l.kind == *a.kind)) ++n;
    if (n == a.count) return;
    std::string what = a.kind ? "expected log-count " + quote(*a.kind) + " " + std::to_string(a.count)
                              : "expected log-count " + std::to_string(a.count);
    fail(line, what + ", found " + std::to_string(n) + (log ? "" : " (no log file)"));
  }

  void act(int line, const cmd::ExpectLogLine& a) {
    std::string what = "expected log-line " + std::to_string(a.index) + " " + quote(a.kind) + " " + quote(a.text);
    auto log = readLog();
    if (!log) return fail(line, what + ", found no log file");
    std::vector<LogLine> lines = parseLog(*log);
    auto count = static_cast<std::int64_t>(lines.size());
    // Turns the written index into a position. With five lines, 1 gives 0, -1 gives 4 and -5 gives
    // 0; -6 gives -1 and 0 gives 5, and both are refused below.
    std::int64_t i = a.index > 0 ? a.index - 1 : count + a.index;
    if (i < 0 || i >= count) return fail(line, what + ", found " + std::to_string(count) + " lines");
    const LogLine& l = lines[static_cast<std::size_t>(i)];
    if (!l.wellFormed) return fail(line, what + ", found a line without kind, date and time: " + quote(l.raw));
    if (l.kind != a.kind || l.text != a.text) fail(line, what + ", found " + quote(l.kind) + " " + quote(l.text));
  }

  void act(int line, const cmd::ExpectLogHas& a) {
    auto log = readLog();
    std::vector<LogLine> lines = log ? parseLog(*log) : std::vector<LogLine>{};
    // One line with exactly this kind and text is enough, wherever it stands in the log.
    for (const auto& l : lines)
      if (l.wellFormed && l.kind == a.kind && l.text == a.text) return;
    std::string found = !log ? "no log file" : "none among " + std::to_string(lines.size()) + " lines";
    if (log && !lines.empty()) found += ", the newest " + quote(lines.back().raw);
    fail(line, "expected log-has " + quote(a.kind) + " " + quote(a.text) + ", found " + found);
  }

  void act(int line, const cmd::ExpectNoLog&) {
    keepLogName();
    if (logName_.empty()) return;
    // A negative length stands for no file, so a log file of 0 bytes still fails the expectation.
    std::int64_t n = os::length(host_.realPath(logName_));
    if (n >= 0) fail(line, "expected no-log, found a log file of " + std::to_string(n) + " bytes");
  }

  void act(int line, const cmd::ExpectLogSizeAtMost& a) {
    keepLogName();
    // No log counts as -1 bytes and therefore satisfies any limit from 0 up.
    std::int64_t n = logName_.empty() ? -1 : os::length(host_.realPath(logName_));
    if (n > a.bytes)
      fail(line, "expected log-size-at-most " + std::to_string(a.bytes) + ", found " + std::to_string(n) + " bytes");
  }

  void act(int line, const cmd::ExpectReports& a) {
    std::int64_t n = world_.reports();
    if (n == a.count) return;
    std::string found = std::to_string(n);
    if (auto r = world_.lastReport())
      found += ", the newest " + number(r->number) + " " + quote(r->description) + " " + quote(r->text);
    fail(line, "expected reports " + std::to_string(a.count) + ", found " + found);
  }

  void act(int line, const cmd::ExpectReportLast& a) {
    std::string what = "expected report-last " + number(a.number) + " " + quote(a.text);
    auto r = world_.lastReport();
    if (!r) return fail(line, what + ", found no report");
    // The number must be equal, but the text only has to occur somewhere in the report's text.
    if (r->number != a.number || !contains(r->text, a.text))
      fail(line, what + ", found " + number(r->number) + " " + quote(r->text));
  }

  void act(int line, const cmd::ExpectCalls& a) {
    std::int64_t n = world_.calls(a.op, a.variable);
    if (n == a.count) return;
    std::string what = "expected calls " + std::string(opName(a.op)) + (a.variable ? " " + quote(*a.variable) : "");
    fail(line, what + " " + std::to_string(a.count) + ", found " + std::to_string(n));
  }

  void act(int line, const cmd::ExpectIni& a) {
    std::string what = "expected ini " + utf8(a.key) + " " + quote(a.value);
    // Reads the file directly because readIni would turn a missing file into empty text, and the
    // message could not tell it from a missing key.
    auto bytes = os::read(host_.realPath(iniName()));
    if (!bytes) return fail(line, what + ", found no INI file");
    auto v = iniGet(host_.fromCodePage(*bytes), u"General", a.key);
    if (!v) return fail(line, what + ", found no such key in section General");
    if (*v != a.value) fail(line, what + ", found " + quote(*v));
  }

  void act(int line, const cmd::ExpectStarted& a) {
    std::string what = "expected started " + quote(a.text);
    const auto& started = host_.startedCommands();
    if (started.empty()) return fail(line, what + ", found no started program");
    // Only the program started last is looked at; earlier ones are ignored.
    const CommandLine& last = started.back();
    // The design's form (arguments as they are, after a blank) and the Windows form (arguments quoted).
    String plain = last.program;
    for (const auto& arg : last.arguments) plain += u" " + arg;
    // Either form may contain the text, but the message shows only the plain one.
    if (!contains(plain, a.text) && !contains(last.toWindowsCommandLine(), a.text))
      fail(line, what + ", found " + quote(plain));
  }

  // Holds by being reached: the control runs in this same process, so a crash would have ended the
  // run before this command.
  void act(int, const cmd::ExpectHostAlive&) {}

  std::string name_;
  std::ostream& out_;
  std::ostream& err_;
  // Members are destroyed in reverse order, so the world must stay declared ahead of the host and
  // the control that use it.
  World world_;
  VirtualHost host_;
  ModuleState module_;
  std::unique_ptr<OCR> control_;
  // Controls given up while one of their calls may still be running; emptied once no nested
  // command is active.
  std::vector<std::unique_ptr<OCR>> doomed_;
  int nested_ = 0;  // commands running inside the control's message processing
  // The last log name a control had, kept beyond its life.
  String logName_;
  std::optional<Failure> failure_;
  bool finished_ = false;
  std::vector<Pending> pending_;  // every on-messages, to find one that never ran

  std::unique_ptr<Timeline> timeline_;
  // Ticks over the whole run, not per command; it is the time axis of the timeline.
  std::int64_t ticks_ = 0;
  // Set by init and not cleared by destroy; until then no flags are sampled.
  std::optional<String> initName_;
  std::int16_t initNumber_ = 0;
  std::int64_t reportsSeen_ = 0;
  String followedLog_;
  // Everything before this byte of followedLog_ has been marked on the timeline.
  std::int64_t logOffset_ = 0;
  std::string lastLogLine_;  // in the log's bytes
  std::vector<std::string> transfers_;  // trace lines of transfers since the last look
};

}  // namespace

int runCommands(const std::string& name, const std::vector<Command>& commands, const ScenarioOptions& options,
                std::ostream& out, std::ostream& err) {
  // The picture's file is opened first, so a bad name is known before a long run.
  std::ofstream picture;
  if (!options.timeline.empty()) {
    // Cleared so that the reason printed below can only stem from this attempt to open the file.
    os::clearError();
    picture.open(os::fsPath(options.timeline), std::ios::binary | std::ios::trunc);
    if (!picture) {
      const std::string why = os::lastError();
      err << options.timeline << ": cannot be written" << (why.empty() ? std::string() : " (" + why + ")") << '\n';
      return kCannotRun;
    }
  }
  // Declared before the Run so that it is removed after it, once the control and host are done
  // with the files inside.
  TempFolder folder;
  if (folder.path().empty()) {
    err << name << ":0: cannot create a temporary folder\n";
    return kCannotRun;
  }
  int result;
  {
    Run run(name, options, out, err, folder.path());
    result = run.run(commands);
    // The picture is written for a failed run as well, with the failing line in its title.
    if (picture.is_open()) {
      picture << run.timelineSvg();
      // Closed before the test, because buffered data may only fail to reach the disk at this
      // point. Such a failure replaces the run's own result.
      picture.close();
      if (!picture) {
        err << options.timeline << ": cannot be written\n";
        return kCannotRun;
      }
    }
  }
  return result;
}

int runScenarioFile(const std::string& file, const ScenarioOptions& options, std::ostream& out, std::ostream& err) {
  auto text = readBoundedFile(file, kScenarioFileLimit);
  if (auto* refused = std::get_if<FileRefusal>(&text)) {
    err << file << ":0: " << refused->reason << '\n';
    return kCannotRun;
  }
  ParseResult parsed = parseScenario(std::get<std::string>(text));
  if (!parsed.ok()) {
    err << file << ":" << parsed.error->line << ": " << parsed.error->reason << '\n';
    return kCannotRun;
  }
  return runCommands(file, parsed.commands, options, out, err);
}

}  // namespace kw::scenario
