#include "host/live_run.h"

#include <array>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "control/names.h"
#include "control/ocr.h"
#include "host/health.h"
#include "host/help.h"
#include "host/keys.h"
#include "host/pane.h"
#include "host/plc_panel.h"
#include "host/plc_setup.h"
#include "host/prompt.h"
#include "host/record_lines.h"
#include "host/run_checks.h"
#include "host/run_settings.h"
#include "host/session_record.h"
#include "system/terminal.h"
#include "host/view.h"
#include "host/watched_host.h"
#include "host/world.h"
#include "system/system.h"
#include "transfer/plc_names.h"

namespace kw::live {

namespace {

using scenario::Op;

// The rows the pane takes at least, below the view: three sections of two lines.
constexpr int kPaneRows = 9;

// The template that the embedded station holds at start: two blocks of three lines.
Variant embeddedTemplate() {
  return Variant::array({Variant::str(u"KW 4711\r\nCharge 0815\r\nLinie 1"), Variant::str(u"OCR\r\nSim\r\nStation")});
}

// The names the control builds for this machine.
EditNames machineNames(const String& name, std::int16_t machine) {
  EditNames n;
  n.sendFlag = plcSendFlagName(name, machine);
  n.readRequest = plcReadRequestName(name, machine);
  for (int b = 1; b <= 2; ++b)
    for (int l = 1; l <= 3; ++l) n.texts[static_cast<std::size_t>((b - 1) * 3 + l - 1)] = plcTextName(name, machine, b, l);
  n.templateName = templateVariableName(stationName(name, machine));
  return n;
}

String stateNameOf(const String& name, std::int16_t machine) { return plcVariableName(name, u"_ocr_zustand", machine); }

// The value the control read last in the pass, if it read the name.
std::optional<Variant> lastRead(const modbus::LinkStatus& s, const String& name) {
  for (auto it = s.lastPass.rbegin(); it != s.lastPass.rend(); ++it)
    if (it->name == name) return it->value;
  return std::nullopt;
}

std::optional<Variant> lastKnown(const modbus::LinkStatus& s, const String& name) {
  auto it = s.lastKnown.find(name);
  if (it == s.lastKnown.end()) return std::nullopt;
  return it->second;
}

bool sameRegional(const RegionalSettings& a, const RegionalSettings& b) {
  return a.shortDate == b.shortDate && a.timeFormat == b.timeFormat && a.dateSeparator == b.dateSeparator &&
         a.timeSeparator == b.timeSeparator && a.decimalSeparator == b.decimalSeparator;
}

class Live {
 public:
  Live(const Options& o, const RunSettings& s)
      : o_(o),
        setup_(s),
        regional_(os::regional()),
        host_(s.folder, u"KW_OCR", regional_, u16(s.folder) + u"\\KW_OCR.ini") {
    station_ = stationName(o.name, o.machine);
    stateName_ = stateNameOf(o.name, o.machine);
    names_ = machineNames(o.name, o.machine);
    String controlIni = host_.moduleFolder() + u"\\" + host_.moduleBaseName() + u".ini";
    if (s.ini) host_.redirect(controlIni, *s.ini);
    if (s.standIn) host_.setStandIn(controlIni, kStandInIni);
    world_.setTrace([this](const std::string& line) { trace_.add(line); });
  }

  ~Live() {
    control_.reset();
    // The module's state goes after the pane's ring and still reaches the world.
    world_.setTrace(nullptr);
  }

  World& world() { return world_; }

  // From here on the control's PLC calls go to the link, and so do the keys' and the edits' writes.
  void linkPlc(std::shared_ptr<modbus::ModbusPlc> link) {
    plc_ = link;
    world_.setPlcStore(std::move(link));
  }

  bool openRecord(std::string& reason) { return !o_.record || record_.open(*o_.record, reason); }

  int run(std::ostream& out, std::ostream& err) {
    world_.switchLanguage(o_.language);
    world_.setStationStatus(o_.stationStatus);
    world_.setServerVariable(names_.templateName, embeddedTemplate());
    recordStart();
    if (o_.serverDown) setServerDown(true);
    record_.write("init " + std::to_string(o_.machine) + " " + std::to_string(o_.machine) + " " + scenario::quote(o_.name));

    term::installStopSignals();
    host_.setProcessHandlers([this] { if (terminal_) terminal_->suspend(); },
                             [this] {
                               if (!terminal_) return;
                               terminal_->resume();
                               terminal_->invalidate();
                             });
    host_.setTickObserver(
        [this] {
          ++ticks_;
          record_.tick(host_.now());
          passStart_ = monotonicMs();
          for (const auto& typed : o_.input)
            if (typed.duringPass && typed.afterTick == ticks_ - 1) typedDuringPass_ += typed.bytes;
        },
        // The panel shows what the pass that just ran read from the PLC, and how long it took.
        [this] {
          passMs_ = monotonicMs() - passStart_;
          if (plc_) plc_->beginPass();
        });

    control_ = std::make_unique<OCR>(Environment{host_, world_.server(), world_.kit(), world_.errors(), module_});
    std::int16_t nr = o_.machine, akt = o_.machine;
    String mb = o_.name;
    control_->Init(nr, akt, mb, false);
    warnAboutLog(err);
    if (auto warning = languageWarning(world_.language(), world_.languages(), o_.texts.has_value()))
      err << "kw_ocr: warning: " << *warning << '\n';

    // The terminal is taken after the warnings, so that they stay readable above the view.
    std::unique_ptr<term::Terminal> terminal;
    if (!o_.ticks && o_.input.empty()) terminal = term::openTerminal();
    terminal_ = terminal.get();
    bool interactive = terminal_ && terminal_->active();
    if (interactive) term::installViewSignals();

    std::int64_t seconds = o_.ticks ? *o_.ticks : kHeadlessSeconds;
    // A pass restarts the timer at its end, so tick k comes a little after k seconds.
    std::int64_t deadline = interactive ? -1 : monotonicMs() + seconds * 1000 + 300;
    std::size_t scripted = 0;
    while (!quit_ && term::stopSignal() == 0) {
      std::int64_t now = monotonicMs();
      if (deadline >= 0 && now >= deadline) break;
      // Nothing happens between the timer's ticks but keys and signals, so the loop sleeps until then.
      std::int64_t wait = host_.msUntilNextTimer();
      if (wait < 0 || wait > 1000) wait = 1000;
      if (decoder_.waiting()) wait = std::min<std::int64_t>(wait, 30);
      if (deadline >= 0 && now + wait > deadline) wait = deadline - now;
      if (interactive) {
        if (terminal_->waitForInput(static_cast<long>(wait))) handleBytes(terminal_->pendingBytes());
        else if (decoder_.waiting()) handleKeys(decoder_.flush());
        if (term::takeStopProcessRequest()) stopProcess();
        if (term::takeRedrawRequest()) terminal_->invalidate();
      } else if (wait > 0) {
        os::sleepMs(wait);
      }
      host_.fireDueTimers();
      // What was typed during the pass waits for it, as a terminal keeps it.
      if (!typedDuringPass_.empty()) {
        handleBytes(std::exchange(typedDuringPass_, std::string()));
        handleKeys(decoder_.flush());
      }
      for (; scripted < o_.input.size() && o_.input[scripted].afterTick <= ticks_; ++scripted) {
        if (o_.input[scripted].duringPass) continue;
        handleBytes(o_.input[scripted].bytes);
        handleKeys(decoder_.flush());
      }
      redraw();
    }

    // Ended by a signal, as a shell reports it: 128 and its number, so that a
    // supervisor tells a stopped run from a finished one.
    int code = interrupted_ ? kInterrupted : term::stopSignal() != 0 ? 128 + term::stopSignal() : 0;
    // A stop signal (SIGTERM, SIGHUP, the Windows console's close) ends the
    // control too, with or without a terminal: the record must end as the PLC saw it.
    bool terminate = interactive || quit_ || term::stopSignal() != 0;
    if (terminate) {
      // Quitting ends the control as its host would: the PLC sees state 0.
      record_.event(host_.now(), "terminate");
      bool v = true;
      control_->Terminate(v);
    }
    recordEnd();
    std::string finalView = render(false, 120, 0, true);
    control_.reset();
    terminal.reset();
    terminal_ = nullptr;
    out << finalView;
    out.flush();
    if (!record_.close()) {
      err << "kw_ocr: --record: " << *o_.record << ": the record could not be written completely\n";
      if (code == 0) code = kCannotStart;
    }
    return code;
  }

 private:
  // --- what the view shows

  Health health() {
    Health h;
    h.settings = setup_.inUse();
    if (control_ && !control_->Daten.LogDatei.empty()) {
      // A relative LogfilePath is the current folder's; the line gives the full name.
      std::error_code ec;
      h.logFile = os::utf8Name(std::filesystem::absolute(os::fsPath(os::nativePath(control_->Daten.LogDatei)), ec).lexically_normal());
    }
    h.log = host_.lastLogWrite();
    h.ini = host_.lastIniWrite();
    return h;
  }

  std::string mainView(bool ansi, int columns, bool complete) {
    view::WorldView w;
    w.stateName = stateName_;
    w.state = world_.plc(stateName_);
    w.sendFlag = world_.plc(names_.sendFlag);
    w.readRequest = world_.plc(names_.readRequest);
    for (std::size_t i = 0; i < 6; ++i) w.texts[i] = world_.plc(names_.texts[i]);
    w.station = station_;
    w.stationStatus = world_.stationStatus();
    w.templateName = names_.templateName;
    w.templateValue = world_.serverVariable(names_.templateName);
    w.serverDown = serverDown_;
    w.language = world_.language();
    if (plc_) w.plcLink = plcPanelLines(plc_->status(), passMs_);
    w.notice = notice_;
    if (!host_.messageBoxes().empty()) w.notice = u"message box: " + host_.messageBoxes().back();
    w.warnings = warnings();
    w.reportCount = world_.reports();
    w.reportLines = reportLines();
    view::SurfaceView s = view::surfaceView(control_.get(), [this](const String& key) { return world_.text(key); });
    view::Style style{ansi, columns};
    style.complete = complete;
    return view::render(s, w, style) + healthRows(health(), ansi, columns);
  }

  std::vector<std::string> reportLines() const {
    std::vector<std::string> lines;
    for (const auto& r : world_.reportLines()) lines.push_back(view::reportLine(r.number, r.location, r.description, r.count));
    return lines;
  }

  // What the PLC holds that the control cannot take as meant: what it read
  // in the last pass from a real PLC, else the simulated PLC's values.
  std::vector<std::string> warnings() {
    Handshake h;
    std::map<String, std::string> refused, refusedEdits;
    if (plc_) {
      modbus::LinkStatus s = plc_->status();
      h.sendFlag = lastRead(s, names_.sendFlag);
      h.readRequest = lastRead(s, names_.readRequest);
      // The texts are read only in a pass that takes an offer: their warning
      // lasts while the PLC holds them.
      for (std::size_t i = 0; i < 6; ++i) h.texts[i] = lastKnown(s, names_.texts[i]);
      refused = s.refusedTexts;
      refusedEdits = s.refusedEdits;
    } else {
      h.sendFlag = world_.plc(names_.sendFlag);
      h.readRequest = world_.plc(names_.readRequest);
      for (std::size_t i = 0; i < 6; ++i) h.texts[i] = world_.plc(names_.texts[i]);
    }
    std::vector<std::string> out = handshakeWarnings(names_, h);
    for (const auto& [name, reason] : refused)
      out.push_back(utf8(name) + ": " + reason +
                    ": the control's write is refused, the PLC keeps its old text and its read request stays set");
    for (const auto& [name, reason] : refusedEdits)
      out.push_back(utf8(name) + ": " + reason + ": your edit's write is refused, the PLC keeps its old text");
    if (auto language = languageWarning(world_.language(), world_.languages(), o_.texts.has_value()))
      out.push_back(*language);
    return out;
  }

  // The whole screen: the view, the keys or the prompt, and the pane in the rows left.
  std::string render(bool ansi, int columns, int rows, bool complete = false) {
    if (help_) return helpScreen();
    std::string text = mainView(ansi, columns, complete);
    if (ansi) {
      if (editing_)
        text += " edit> " + shownWithCursor(editor_) + "\n";
      else
        text += view::keyHelp(plc_ != nullptr) + "\n";
    }
    if (!ansi) return text;
    int used = view::rowCount(text);
    if (pane_) {
      int height = std::max(kPaneRows, rows - used);
      paneHeight_ = height;
      std::vector<PaneSection> sections(3);
      sections[0].what = "log";
      const std::string logFile = control_ ? os::nativePath(control_->Daten.LogDatei) : std::string();
      logTail_.follow(logFile);
      sections[0].lines = logTail_.newest(TraceRing::kLines);
      if (sections[0].lines.empty() && !logFile.empty()) {
        // "none yet" would mislead when the folder itself is gone.
        std::string folder = std::filesystem::path(logFile).parent_path().string();
        if (!os::exists(folder))
          sections[0].none = "the folder " + folder + " is missing";
        else if (std::string problem = folderProblem(folder); !problem.empty())
          sections[0].none = "the folder " + folder + " cannot be written: " + problem;
      }
      sections[1] = PaneSection{"outside calls", trace_.newest(TraceRing::kLines)};
      sections[2] = PaneSection{"error reports", reportLines()};
      for (const auto& row : paneRows(sections, std::min(columns, view::viewWidth(columns)), height, paneBack_))
        text += row + "\n";
    }
    return text;
  }

  void redraw() {
    if (!terminal_ || !terminal_->active() || terminal_->suspended()) return;
    int columns = terminal_->columns(), rows = terminal_->rows();
    std::string text = render(true, columns, rows);
    int needRows = view::rowCount(text), needColumns = view::viewWidth(columns);
    if (help_) needColumns = std::max(needColumns, view::widestRow(text));
    if (columns < needColumns || rows < needRows) {
      // A view cut by the terminal would mislead: one line says what it needs instead.
      std::string need = std::to_string(needColumns) + "x" + std::to_string(needRows);
      if (!help_ && needColumns < view::viewWidth(1000)) {
        int wide = view::viewWidth(1000);
        need = std::to_string(wide) + "x" + std::to_string(view::rowCount(render(true, wide, rows))) + " or " + need;
      }
      text = " kw_ocr needs " + need + ", has " + std::to_string(columns) + "x" + std::to_string(rows) + "\n";
    }
    terminal_->draw(view::fitRows(text, columns));
  }

  // --- the keys

  void handleBytes(const std::string& bytes) { handleKeys(decoder_.feed(bytes)); }

  void handleKeys(const std::vector<keys::Key>& ks) {
    for (const auto& k : ks) key(k);
  }

  void key(const keys::Key& k) {
    if (quit_) return;
    using keys::Kind;
    if (k.kind == Kind::Control && k.code == 3) {
      interrupted_ = true;
      quit_ = true;
      return;
    }
    if (k.kind == Kind::Control && k.code == 26) return stopProcess();
    if (help_) {
      help_ = false;
      return;
    }
    if (editing_) return editKey(k);
    if (pane_ && k.kind == Kind::Sequence && (k.text == keys::kPageUp || k.text == keys::kPageDown)) {
      // Half a pane's half at a time, so that a line read stays in sight.
      std::size_t step = static_cast<std::size_t>(std::max(1, paneHeight_ / 4));
      if (k.text == keys::kPageUp)
        paneBack_ = std::min<std::size_t>(paneBack_ + step, TraceRing::kLines);
      else
        paneBack_ = paneBack_ > step ? paneBack_ - step : 0;
      return;
    }
    if (k.kind != Kind::Char || k.text.size() != 1) return;  // unbound: sequences, other control keys
    command(k.text[0]);
  }

  void stopProcess() {
    if (!terminal_) return;
    terminal_->stopProcess();
    terminal_->invalidate();
  }

  void editKey(const keys::Key& k) {
    switch (editor_.key(k)) {
      case LineEditor::Outcome::Editing: return;
      case LineEditor::Outcome::Cancelled:
        editing_ = false;
        editor_.clear();
        notice_ = u"edit cancelled";
        return;
      case LineEditor::Outcome::Submitted: break;
    }
    std::string error;
    std::optional<Edit> edit = parseEdit(editor_.text(), names_, error);
    if (!edit) {
      // The line stays for mending.
      notice_ = u16("edit refused: " + error);
      return;
    }
    editing_ = false;
    editor_.clear();
    apply(*edit);
  }

  void apply(const Edit& e) {
    record_.event(host_.now(), e.command);
    failedWrite_ = false;
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, scenario::cmd::PlcSet>) {
            if (!writePlc(a.name, a.value)) return;
          }
          else if constexpr (std::is_same_v<T, scenario::cmd::ServerSet>) world_.setServerVariable(a.name, a.value);
          else if constexpr (std::is_same_v<T, scenario::cmd::StationStatus>) world_.setStationStatus(a.status);
          else if constexpr (std::is_same_v<T, scenario::cmd::Fail>) world_.fail(a.op, a.variable, a.count);
          else if constexpr (std::is_same_v<T, scenario::cmd::Heal>) world_.heal(a.op, a.variable);
          else if constexpr (std::is_same_v<T, scenario::cmd::Language>) world_.switchLanguage(a.language);
          else if constexpr (std::is_same_v<T, scenario::cmd::Notify>) world_.notify(a.name);
        },
        e.parsed.action);
    // A refused PLC write keeps its notice.
    if (!failedWrite_) notice_ = u16("done: " + e.command);
    if (std::holds_alternative<scenario::cmd::Language>(e.parsed.action))
      if (auto warning = languageWarning(world_.language(), world_.languages(), o_.texts.has_value()))
        notice_ += u"; " + u16(*warning);
  }

  // False when the button ignores the click; the notice then says so.
  bool click(const char* target, Button& b, void (OCR::*handler)()) {
    if (!b.visible() || !b.enabled()) {
      notice_ = u16(std::string(target) + ": the button is disabled or hidden");
      return false;
    }
    record_.event(host_.now(), std::string("click ") + target);
    (control_.get()->*handler)();
    return true;
  }

  void command(char k) {
    OCR* c = control_.get();
    switch (k) {
      case 'q': case 'Q': case 4:
        quit_ = true;
        return;
      case '?':
        help_ = true;
        return;
      case 'v':
        pane_ = !pane_;
        paneBack_ = 0;
        return;
      case 'e': case ':':
        editing_ = true;
        notice_ = u"edit: type an edit, Enter applies it, Esc cancels (? lists the edits)";
        return;
      case 'r':
        if (click("Reset", c->surface.CommandReset, &OCR::CommandReset_Click)) notice_ = u"Reset clicked";
        return;
      case 'l':
        if (click("Level", c->surface.CommandLevel, &OCR::CommandLevel_Click))
          notice_ = u"log level " + c->surface.CommandLevel.Caption();
        return;
      case 'f': {
        String editor = host_.textEditor();
        if (!click("LogFile", c->surface.CommandLogFile, &OCR::CommandLogFile_Click)) return;
        if (!host_.lastStartFailure().empty())
          notice_ = u"the editor '" + editor + u"' could not be started: " + u16(host_.lastStartFailure());
        else
          notice_ = u"the log file was open in '" + editor + u"'";
        return;
      }
      case 't':
        if (click("Test", c->surface.CommandTest, &OCR::CommandTest_Click)) notice_ = u"Test clicked";
        return;
      case 'p':
        if (setPlc(names_.readRequest, Variant::boolean(true))) notice_ = u"PLC raised its read request";
        return;
      case 's': {
        ++sends_;
        // As a PLC would, the flag goes up only once all six texts are there.
        bool offered = true;
        for (std::size_t i = 0; i < 6 && offered; ++i)
          offered = setPlc(names_.texts[i], Variant::str(u"PLC " + decimal(sends_) + u" text " +
                                                         decimal(static_cast<std::int64_t>(i / 3 + 1)) + u"." +
                                                         decimal(static_cast<std::int64_t>(i % 3 + 1))));
        offered = offered && setPlc(names_.sendFlag, Variant::boolean(true));
        if (offered)
          notice_ = u"PLC offers six texts and sets its send flag";
        else
          notice_ = u"the offer was not made (the send flag is not set): " + notice_;
        return;
      }
      case 'c': {
        if (!plc_) {
          notice_ = u"c: no PLC link to retry (kw_ocr run --plc)";
          return;
        }
        plc_->retryNow();
        notice_ = u"the PLC link tries again at the next request";
        return;
      }
      case 'g': {
        std::int32_t next = world_.language() == 1 ? 2 : 1;
        record_.event(host_.now(), "language " + std::to_string(next));
        notice_ = u"language " + decimal(next);
        world_.switchLanguage(next);
        return;
      }
      case 'x':
        setServerDown(!serverDown_);
        notice_ = serverDown_ ? u"the server fails" : u"the server works again";
        return;
      default:
        if (k >= '0' && k <= '9') {
          record_.event(host_.now(), "station status " + std::to_string(k - '0'));
          world_.setStationStatus(k - '0');
          notice_ = u"station status " + decimal(k - '0');
        }
        return;
    }
  }

  // False when the linked PLC refused the write; the notice then says why.
  bool setPlc(const String& name, const Variant& value) {
    record_.event(host_.now(), "plc set " + scenario::quote(name) + " " + scenario::formatValue(value));
    return writePlc(name, value);
  }

  bool writePlc(const String& name, const Variant& value) {
    failedWrite_ = false;
    if (!plc_) {
      world_.setPlc(name, value);
      return true;
    }
    try {
      plc_->writeEdit(name, value);
      return true;
    } catch (const PlcFailure& f) {
      failedWrite_ = true;
      notice_ = u"PLC write of " + name + u" failed: " + u16(f.what());
      return false;
    }
  }

  void setServerDown(bool down) {
    serverDown_ = down;
    for (Op op : {Op::CreateServer, Op::CreateStation, Op::CreateDataAccess}) {
      record_.event(host_.now(), std::string(down ? "fail " : "heal ") + std::string(scenario::opName(op)));
      if (down)
        world_.fail(op, std::nullopt, std::nullopt);
      else
        world_.heal(op, std::nullopt);
    }
  }

  // --- start and end

  void warnAboutLog(std::ostream& err) {
    const String& path = control_->Daten.LogfilePath;
    std::string problem = folderProblem(os::nativePath(path));
    if (!problem.empty())
      err << "kw_ocr: warning: the log folder " << os::nativePath(path) << " (LogfilePath) cannot be written: " << problem
          << '\n';
  }

  void recordStart() {
    if (!record_.isOpen()) return;
    record_.write("# kw_ocr run, recorded: replay it with kw_ocr scenario FILE");
    record_.write(setup_.standIn ? std::string("# the simulator's stand-in settings")
                                 : "# the settings of " + setup_.inUse() + " (LogfilePath left out: the replay logs "
                                   "in its own folder)");
    for (const auto& line : recordedSettings(setup_.text())) record_.write(line);
    if (o_.texts) record_.write("# --texts " + *o_.texts + " was given: its texts are not in this record");
    record_.startClock(host_.now());
    record_.write("language " + std::to_string(o_.language));
    // A scenario's station starts at status 0, the run's at 1.
    record_.write("station status " + std::to_string(o_.stationStatus));
    record_.write("server set " + scenario::quote(names_.templateName) + " " + scenario::formatValue(embeddedTemplate()));
  }

  void recordEnd() {
    if (!record_.isOpen()) return;
    record_.write("# where the session ended");
    // The message lines carry the time as the regional settings write it, and texts of the kit:
    // the replay has the German settings and the embedded texts only.
    EndOptions what;
    what.title = !o_.texts;
    what.messageLines = what.title && sameRegional(regional_, RegionalSettings::german());
    if (!what.messageLines)
      record_.write("# the message lines are left out: other regional settings or texts than the replay's");
    for (const auto& line : endExpectations(world_, *control_, names_, stateName_, what)) record_.write(line);
  }

  const Options& o_;
  RunSettings setup_;
  RegionalSettings regional_;
  World world_;
  WatchedHost host_;
  ModuleState module_;
  std::unique_ptr<OCR> control_;
  std::shared_ptr<modbus::ModbusPlc> plc_;
  bool failedWrite_ = false;  // the last PLC write of a key or an edit
  term::Terminal* terminal_ = nullptr;
  keys::Decoder decoder_;
  LineEditor editor_;
  EditNames names_;
  String station_, stateName_;
  TraceRing trace_;
  LogTail logTail_;
  SessionRecord record_;
  std::int64_t ticks_ = 0;
  std::int64_t passStart_ = 0;
  std::optional<std::int64_t> passMs_;
  std::string typedDuringPass_;  // headless runs: bytes typed while the pass ran
  bool serverDown_ = false;
  bool quit_ = false;
  bool interrupted_ = false;
  bool help_ = false;
  bool pane_ = false;
  int paneHeight_ = kPaneRows;
  std::size_t paneBack_ = 0;  // lines the pane is scrolled away from the newest
  bool editing_ = false;
  std::int64_t sends_ = 0;
  String notice_;
};

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
  RunSettings setup;
  std::string reason;
  if (!findSettings(options.ini, setup, reason)) {
    err << "kw_ocr: " << reason << '\n';
    return kCannotStart;
  }
  if (options.plc && options.record) {
    err << "kw_ocr: --record cannot be used with --plc: a session with a real PLC does not replay in the simulator\n";
    return kCannotStart;
  }
  std::shared_ptr<modbus::ModbusPlc> link;
  if (options.plc) {
    if (auto refused = openPlc(*options.plc, link)) {
      err << "kw_ocr: " << *refused << '\n';
      return kCannotStart;
    }
    // A map made for another machine would fail every call of the control.
    const std::vector<std::string> missing = missingNames(link->map(), stateNameOf(options.name, options.machine),
                                                          machineNames(options.name, options.machine));
    const std::string machine = utf8(options.name) + " " + std::to_string(options.machine);
    for (const auto& m : missing)
      err << "kw_ocr: --plc-map: " << options.plc->mapFile << " has no entry for " << m << '\n';
    if (!missing.empty() && !options.plc->allowMissing) {
      err << "kw_ocr: --plc-map: " << options.plc->mapFile << " is not a map of machine " << machine
          << " (--plc-allow-missing starts anyway)\n";
      return kCannotStart;
    }
  }
  Live live(options, setup);
  if (link) live.linkPlc(link);
  if (options.texts) {
    // The reader's reasons are the scenario runner's words for the same mistakes.
    if (!live.world().loadTexts(*options.texts, reason)) {
      err << "kw_ocr: --texts: " << reason << '\n';
      return kCannotStart;
    }
  }
  if (!live.openRecord(reason)) {
    err << "kw_ocr: --record: " << reason << '\n';
    return kCannotStart;
  }
  return live.run(out, err);
}

}  // namespace kw::live
