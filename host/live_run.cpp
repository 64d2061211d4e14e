#include "host/live_run.h"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "control/names.h"
#include "control/ocr.h"
#include "host/terminal.h"
#include "host/view.h"
#include "host/world.h"
#include "posix/posix_host.h"
#include "transfer/plc_names.h"

namespace kw::live {

namespace {

using scenario::Op;

// The simulator's settings while no INI file lies beside the module: a failed
// connection is retried on every tick, and a station that becomes ready is
// seen within two ticks, so that a commissioning run shows each state at once.
constexpr const char* kSimulatorIni = "[General]\r\nTimerNewConnection=0\r\nTimerTestConnection=2\r\n";

// The template that the embedded station holds at start: two blocks of three lines.
Variant embeddedTemplate() {
  return Variant::array({Variant::str(u"KW 4711\r\nCharge 0815\r\nLinie 1"), Variant::str(u"OCR\r\nSim\r\nStation")});
}

struct Where {
  std::string folder;
  String baseName;
};

// The module lies beside the INI file the user names, else in the current folder.
bool moduleLocation(const Options& o, Where& where, std::string& reason) {
  std::error_code ec;
  if (!o.ini) {
    auto cwd = std::filesystem::current_path(ec);
    if (ec) {
      reason = "cannot tell the current folder: " + ec.message();
      return false;
    }
    where = {cwd.string(), u"KW_OCR"};
    return true;
  }
  std::filesystem::path p(*o.ini);
  std::string ext = p.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".ini" || p.stem().empty()) {
    reason = "--ini: the file name must end in .ini, as the control looks for <name>.ini: " + *o.ini;
    return false;
  }
  auto folder = std::filesystem::absolute(p, ec).parent_path();
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    reason = "--ini: no such folder: " + folder.string();
    return false;
  }
  where = {folder.string(), u16(p.stem().string())};
  return true;
}

class Live {
 public:
  Live(const Options& o, const Where& where)
      : o_(o), host_(where.folder, where.baseName, systemRegionalSettings()) {
    station_ = stationName(o.name, o.machine);
    stateName_ = plcVariableName(o.name, u"_ocr_zustand", o.machine);
    sendName_ = plcSendFlagName(o.name, o.machine);
    readName_ = plcReadRequestName(o.name, o.machine);
    for (int b = 1; b <= 2; ++b)
      for (int l = 1; l <= 3; ++l) textNames_[static_cast<std::size_t>((b - 1) * 3 + l - 1)] = plcTextName(o.name, o.machine, b, l);
    templateName_ = templateVariableName(station_);
    host_.setStandIn(host_.moduleFolder() + u"\\" + host_.moduleBaseName() + u".ini", kSimulatorIni);
  }

  ~Live() { control_.reset(); }

  World& world() { return world_; }

  int run(std::ostream& out) {
    world_.switchLanguage(o_.language);
    world_.setStationStatus(o_.stationStatus);
    world_.setServerVariable(templateName_, embeddedTemplate());
    if (o_.serverDown) setServerDown(true);

    std::unique_ptr<term::Terminal> terminal;
    if (!o_.ticks) terminal = std::make_unique<term::Terminal>();
    terminal_ = terminal.get();
    bool interactive = terminal_ && terminal_->active();
    term::installStopSignals();

    host_.setInputHandler([this] { pump(); });
    host_.setProcessHandlers([this] { if (terminal_) terminal_->suspend(); },
                             [this] { if (terminal_) terminal_->resume(); });

    control_ = std::make_unique<OCR>(Environment{host_, world_.server(), world_.kit(), world_.errors(), module_});
    std::int16_t nr = o_.machine, akt = o_.machine;
    String mb = o_.name;
    control_->Init(nr, akt, mb, false);

    std::int64_t seconds = o_.ticks ? *o_.ticks : kHeadlessSeconds;
    // A pass restarts the timer at its end, so tick k comes a little after k seconds.
    std::int64_t deadline = interactive ? -1 : monotonicMs() + seconds * 1000 + 300;
    while (!quit_ && !term::stopRequested()) {
      std::int64_t now = monotonicMs();
      if (deadline >= 0 && now >= deadline) break;
      std::int64_t wait = host_.msUntilNextTimer();
      if (wait < 0 || wait > 200) wait = 200;
      if (deadline >= 0 && now + wait > deadline) wait = deadline - now;
      if (interactive) {
        if (terminal_->waitForInput(static_cast<long>(wait))) pump();
      } else if (wait > 0) {
        usleep(static_cast<useconds_t>(wait * 1000));
      }
      host_.fireDueTimers();
      redraw();
    }

    if (interactive) {
      // Quitting ends the control as its host would: the PLC sees state 0.
      bool v = true;
      control_->Terminate(v);
      control_.reset();
      terminal.reset();
      terminal_ = nullptr;
      out << render(false, 120);
    } else {
      out << render(false, 120);
      out.flush();
      control_.reset();
    }
    return 0;
  }

 private:
  std::string render(bool ansi, int columns) {
    view::WorldView w;
    w.stateName = stateName_;
    w.state = world_.plc(stateName_);
    w.sendFlag = world_.plc(sendName_);
    w.readRequest = world_.plc(readName_);
    for (std::size_t i = 0; i < 6; ++i) w.texts[i] = world_.plc(textNames_[i]);
    w.station = station_;
    w.stationStatus = world_.stationStatus();
    w.templateName = templateName_;
    w.templateValue = world_.serverVariable(templateName_);
    w.serverDown = serverDown_;
    w.language = world_.language();
    w.notice = notice_;
    if (!host_.messageBoxes().empty()) w.notice = u"message box: " + host_.messageBoxes().back();
    view::SurfaceView s = view::surfaceView(control_.get(), [this](const String& key) { return world_.text(key); });
    std::string text = view::render(s, w, view::Style{ansi, columns});
    if (ansi) text += view::keyHelp() + "\n";
    return text;
  }

  void redraw() {
    if (!terminal_ || !terminal_->active() || terminal_->suspended()) return;
    // Drawn only when the text differs, so a change shows at once and nothing else repaints.
    terminal_->draw(render(true, terminal_->columns()));
  }

  void setServerDown(bool down) {
    serverDown_ = down;
    for (Op op : {Op::CreateServer, Op::CreateStation, Op::CreateDataAccess}) {
      if (down)
        world_.fail(op, std::nullopt, std::nullopt);
      else
        world_.heal(op, std::nullopt);
    }
  }

  // The keys typed so far; also runs while the control processes messages.
  void pump() {
    if (!terminal_) return;
    for (char k : terminal_->pendingKeys()) key(k);
    redraw();
  }

  void key(char k) {
    if (quit_) return;
    OCR* c = control_.get();
    auto usable = [](const Button& b) { return b.visible() && b.enabled(); };
    switch (k) {
      case 'q': case 'Q': case 3: case 4:
        quit_ = true;
        return;
      case 'r':
        if (c && usable(c->surface.CommandReset)) {
          notice_ = u"Reset clicked";
          c->CommandReset_Click();
        }
        return;
      case 'l':
        if (c && usable(c->surface.CommandLevel)) {
          c->CommandLevel_Click();
          notice_ = u"log level " + c->surface.CommandLevel.Caption();
        }
        return;
      case 'f':
        if (c && usable(c->surface.CommandLogFile)) {
          notice_ = u"log file opened in " + host_.textEditor();
          c->CommandLogFile_Click();
        }
        return;
      case 't':
        if (c && usable(c->surface.CommandTest)) c->CommandTest_Click();
        return;
      case 'p':
        world_.setPlc(readName_, Variant::boolean(true));
        notice_ = u"PLC raised its read request";
        return;
      case 's': {
        ++sends_;
        for (std::size_t i = 0; i < 6; ++i)
          world_.setPlc(textNames_[i], Variant::str(u"PLC " + decimal(sends_) + u" text " + decimal(static_cast<std::int64_t>(i / 3 + 1)) +
                                                    u"." + decimal(static_cast<std::int64_t>(i % 3 + 1))));
        world_.setPlc(sendName_, Variant::boolean(true));
        notice_ = u"PLC offers six texts and sets its send flag";
        return;
      }
      case 'g': {
        std::int32_t next = world_.language() == 1 ? 2 : 1;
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
          world_.setStationStatus(k - '0');
          notice_ = u"station status " + decimal(k - '0');
        }
        return;
    }
  }

  const Options& o_;
  World world_;
  PosixHost host_;
  ModuleState module_;
  std::unique_ptr<OCR> control_;
  term::Terminal* terminal_ = nullptr;
  String station_, stateName_, sendName_, readName_, templateName_;
  std::array<String, 6> textNames_;
  bool serverDown_ = false;
  bool quit_ = false;
  std::int64_t sends_ = 0;
  String notice_;
};

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
  Where where;
  std::string reason;
  if (!moduleLocation(options, where, reason)) {
    err << "kw_ocr: " << reason << '\n';
    return 2;
  }
  Live live(options, where);
  if (options.texts && !live.world().loadTexts(*options.texts, reason)) {
    err << "kw_ocr: --texts: " << reason << '\n';
    return 2;
  }
  return live.run(out);
}

}  // namespace kw::live
