// The fault soak: the control runs for many passes in virtual time against
// the simulation while a seeded schedule fails and heals every outside
// operation, flips the station, raises read requests and sends, clicks the
// buttons and changes the language, between passes and from inside message
// processing. After every step the invariants are checked.
//
// CI runs a fixed seed. A long run: KW_SOAK_SEED=<seed> KW_SOAK_PASSES=<n>.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "common/sanitized.h"
#include "common/temp_folder.h"
#include "control/ocr.h"
#include "system/system.h"
#include "sim/sim_error_messages.h"
#include "sim/sim_language_kit.h"
#include "sim/sim_variable_server.h"
#include "sim/virtual_host.h"
#include "tests/soak/fault_layer.h"
#include "tests/soak/invariants.h"

namespace kw::soak {
namespace {

namespace fs = std::filesystem;
using FileOp = VirtualHost::FileOp;

constexpr std::uint64_t kCiSeed = 20240101;
constexpr std::int64_t kCiPasses = 200000;

using testing::kSanitized;

// Bytes of the heap in use: after the first tenth of the passes every
// bounded store (histories, reports, started programs) has filled, and the
// rest may not add more than this, which a leak of a few bytes a pass
// exceeds.
constexpr std::size_t kHeapMargin = 64 * 1024;
std::size_t heapInUse() { return mallinfo2().uordblks; }

std::int64_t envNumber(const char* name, std::int64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoll(v, nullptr, 0) : fallback;
}

const String kMB = u"M1";
constexpr std::int16_t kNR = 1;

class Soak {
 public:
  Soak(const fs::path& folder, std::uint64_t seed)
      : rng_(seed), host_(folder.string()), calls_(std::make_shared<SimCalls>()), sim_(calls_), simKit_(calls_),
        simErrors_(calls_), server_(sim_, faults_), kit_(simKit_, faults_), errors_(simErrors_, faults_),
        env_{host_, server_, kit_, errors_, module_}, names_(kMB, kNR) {
    // The history is for tests that look back; here it would only grow.
    calls_->log().setHistoryBytes(16 * 1024);
    // File faults hit the log and its temporary file only: an INI file that
    // cannot be read would give the defaults, a log of 100 kB, and a slow soak.
    host_.setFileObserver([this](FileOp op, const std::string& path) {
      auto it = pendingFileFailures_.find(op);
      if (it == pendingFileFailures_.end() || path.find(".log") == std::string::npos) return;
      host_.failFile(op, 1);
      if (--it->second == 0) pendingFileFailures_.erase(it);
    });
  }

  ~Soak() { ocr_.reset(); }

  // One pass of the cycle and the actions around it; false once enough kinds of invariant broke.
  bool pass(std::int64_t number) {
    pass_ = number;
    const int actions = static_cast<int>(pick(3));
    for (int i = 0; i < actions; ++i)
      if (!step("action", [&] { act(false); })) return false;
    return step("pass", [&] { host_.advance(1000); });
  }

  bool start() {
    ocr_ = std::make_unique<OCR>(env_);
    const String ini = ocr_->iniFile();
    auto& profile = host_.privateProfile();
    profile.writeString(u"General", u"LogfileSize", u"2", ini);
    profile.writeString(u"General", u"LogfileLevel", u"2", ini);
    profile.writeString(u"General", u"TimerNewConnection", u"2", ini);
    profile.writeString(u"General", u"TimerTestConnection", u"2", ini);
    profile.writeString(u"General", u"TimerTimeOut", u"1", ini);
    sim_.plant().stationStatus = 1;
    setTemplate();
    return step("Init", [&] { init(); });
  }

  // The first broken invariant of each kind.
  const std::map<std::string, std::string>& failures() const { return failures_; }
  std::int64_t requestsServed() const { return requestsServed_; }
  std::int64_t sendsServed() const { return sendsServed_; }
  std::size_t largestLog() const { return largestLog_; }

 private:
  std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  void init() {
    std::int16_t nr = kNR, akt = 1;
    String mb = kMB;
    ocr_->Init(nr, akt, mb, true);
  }

  String randomText() {
    static const char16_t* const words[] = {u"", u"A1", u" x ", u"Code 12", u"\u00e4\u00f6\u00fc", u"  ",
                                            u"a\r\nb", u"line;with;semicolons", u"$$$@Koppelwerk.Status.4$$$"};
    return words[pick(std::size(words))];
  }

  void setTemplate() {
    const auto shape = pick(10);
    Variant t;
    if (shape < 7) {
      std::vector<Variant> e;
      for (int b = 0; b < 2; ++b) {
        String block;
        const auto lines = pick(5);
        for (std::uint64_t l = 0; l < lines; ++l) block += (l ? u"\r\n" : u"") + randomText();
        e.push_back(Variant::str(block));
      }
      if (chance(0.5)) e.push_back(Variant::str(u"kept"));
      t = Variant::array(std::move(e));
    } else if (shape == 7) {
      t = Variant::array({Variant::str(u"only one block")});
    } else if (shape == 8) {
      t = Variant::str(u"no array");
    }
    sim_.plant().server.set(u"M1_OCR_1\\OcrCodeTemplate", std::move(t));
  }

  Variant flagValue() {
    switch (pick(8)) {
      case 0: return Variant::i2(1);  // not the Boolean true
      case 1: return Variant::str(u"true");
      default: return Variant::boolean(true);
    }
  }

  // One thing that happens around the control; inside: from within message processing.
  void act(bool inside) {
    auto& plc = sim_.plant().plc;
    switch (pick(inside ? 13 : 15)) {
      case 0:
      case 1: {  // fail or heal one operation
        auto op = static_cast<Op>(pick(kOpCount));
        faults_.setFailing(op, !faults_.failing(op));
        break;
      }
      case 2:
        if (chance(0.5)) faults_.healAll();
        else faults_.setFailingVariable(pickVariable(), chance(0.5));
        break;
      case 3: {
        static const std::int32_t statuses[] = {1, 1, 1, 1, 0, 2, 3, 4, 7};
        sim_.plant().stationStatus = statuses[pick(std::size(statuses))];
        break;
      }
      case 4:
        plc.set(names_.readRequest, chance(0.9) ? Variant::boolean(true) : Variant::i2(1));
        break;
      case 5:
        for (const auto& t : names_.texts) plc.set(t, chance(0.9) ? Variant::str(randomText()) : Variant::i4(42));
        plc.set(names_.sendFlag, flagValue());
        break;
      case 6:
        setTemplate();
        break;
      case 7:
        click();
        break;
      case 8:
        simKit_.setLanguage(static_cast<std::int32_t>(1 + pick(3)));
        break;
      case 9:
        sim_.notify(u"M1_OCR_1\\OcrCodeTemplate");
        break;
      case 10: {
        static const FileOp ops[] = {FileOp::Append, FileOp::Length, FileOp::Read,
                                     FileOp::Write,  FileOp::Replace, FileOp::Remove};
        const FileOp op = ops[pick(std::size(ops))];
        pendingFileFailures_[op] = static_cast<int>(1 + pick(3));
        logMayOverrun_ = true;
        break;
      }
      case 11:
        if (chance(0.02)) init();
        else if (!inside && chance(0.01)) recreate();
        else host_.setProcessStartFails(chance(0.5));
        break;
      case 12:
        plc.set(names_.sendFlag, Variant::boolean(false));
        plc.set(names_.readRequest, Variant::boolean(false));
        break;
      case 13:  // the PLC program overwrites the state; only between passes
        plc.set(names_.state, Variant::i2(static_cast<std::int16_t>(pick(60))));
        break;
      default:  // something from inside the next message processing
        host_.onMessages([this] { act(true); });
        break;
    }
  }

  // The host tears the control down (under whatever faults stand) and places
  // a new one; never from inside message processing, where the old one runs.
  void recreate() {
    ocr_.reset();
    ocr_ = std::make_unique<OCR>(env_);
    init();
  }

  String pickVariable() {
    switch (pick(4)) {
      case 0: return names_.sendFlag;
      case 1: return names_.readRequest;
      case 2: return names_.state;
      default: return names_.texts[pick(6)];
    }
  }

  void click() {
    Surface& s = ocr_->surface;
    switch (pick(4)) {
      case 0:
        if (s.CommandReset.enabled() && s.CommandReset.visible()) ocr_->CommandReset_Click();
        break;
      case 1: ocr_->CommandLevel_Click(); break;
      case 2: ocr_->CommandLogFile_Click(); break;
      default:
        if (s.CommandTest.enabled() && s.CommandTest.visible()) ocr_->CommandTest_Click();
        break;
    }
  }

  // Runs one step of the host and checks everything after it. A broken
  // invariant is kept (the first of each kind) and the soak goes on, so one
  // run shows every kind of fault it meets.
  bool step(const char* what, const std::function<void()>& body) {
    faults_.journal.clear();
    try {
      body();
    } catch (const std::exception& e) {
      fail("exception", std::string(what) + ": an exception reached the host: " + e.what());
    } catch (...) {
      fail("exception", std::string(what) + ": an exception reached the host");
    }
    const RegionalSettings rs = host_.regional();
    fail("record", checkRecord(ocr_->Daten));
    fail("transfer", checkTransfers(faults_.journal, names_, rs));
    fail("state variable",
         checkStateVariable(faults_.journal, names_, sim_.plant().plc.get(names_.state), ocr_->ZustandNeu));
    fail("log", checkLog());
    count();
    simErrors_.clearReports();
    return failures_.size() < kMaxFailures;
  }

  std::string checkLog() {
    const std::string path = host_.realPath(ocr_->Daten.LogDatei);
    const std::optional<std::string> read = os::read(path);
    if (!read) return "the log file " + path + " is missing";
    const std::string& bytes = *read;
    const auto limit = static_cast<std::size_t>(ocr_->Daten.LogfileSize) * 1024;
    largestLog_ = std::max(largestLog_, bytes.size());
    const bool within = bytes.size() <= limit + lastLineLength(bytes);
    if (within && pendingFileFailures_.empty()) logMayOverrun_ = false;
    if (!within && !logMayOverrun_)
      return "the log holds " + std::to_string(bytes.size()) + " bytes, more than its limit of " +
             std::to_string(limit) + " and one line";
    // Lines already checked are checked again only when the log was rewritten.
    std::size_t from = 0;
    if (bytes.size() >= checkedLog_.size() && bytes.compare(0, checkedLog_.size(), checkedLog_) == 0)
      from = checkedLog_.size();
    std::string problem = checkLogLines(bytes.substr(from), host_.regional());
    checkedLog_ = bytes;
    return problem;
  }

  void count() {
    for (const auto& ev : faults_.journal) {
      if (ev.op == Op::WriteValue && ev.ok && ev.name == names_.readRequest) ++requestsServed_;
      if (ev.op == Op::PutValue && ev.ok) ++sendsServed_;
    }
  }

  void fail(const std::string& kind, const std::string& problem) {
    if (problem.empty() || failures_.count(kind)) return;
    std::string text = "pass " + std::to_string(pass_) + ": " + problem + "\n  calls of this step:\n";
    for (const auto& ev : faults_.journal)
      text += std::string("    ") + opName(ev.op) + " " + Variant::str(ev.name).describe() + " " +
              ev.value.describe() + (ev.ok ? "" : " FAILED") + "\n";
    failures_[kind] = text;
  }

  std::mt19937_64 rng_;
  VirtualHost host_;
  std::shared_ptr<SimCalls> calls_;
  SimVariableServer sim_;
  SimLanguageKit simKit_;
  SimErrorMessages simErrors_;
  Faults faults_;
  FaultServer server_;
  FaultKit kit_;
  FaultErrors errors_;
  ModuleState module_;
  Environment env_;
  PlcNames names_;
  std::unique_ptr<OCR> ocr_;
  std::map<FileOp, int> pendingFileFailures_;
  bool logMayOverrun_ = false;
  std::int64_t pass_ = 0;
  std::int64_t requestsServed_ = 0;
  std::int64_t sendsServed_ = 0;
  std::size_t largestLog_ = 0;
  std::string checkedLog_;
  std::map<std::string, std::string> failures_;
  static constexpr std::size_t kMaxFailures = 5;
};

TEST(FaultSoak, InvariantsHoldThroughAFaultySchedule) {
  const auto seed = static_cast<std::uint64_t>(envNumber("KW_SOAK_SEED", kCiSeed));
  const std::int64_t passes = envNumber("KW_SOAK_PASSES", kCiPasses);
  const testing::TempFolder temp;
  const fs::path folder = temp.path();
  const auto began = std::chrono::steady_clock::now();
  std::int64_t done = 0;
  std::map<std::string, std::string> failures;
  std::int64_t requests = 0, sends = 0;
  std::size_t largestLog = 0;
  std::size_t heapAtTenth = 0, heapAtEnd = 0;
  {
    Soak soak(folder, seed);
    bool ok = soak.start();
    for (; ok && done < passes; ++done) {
      if (done == passes / 10) heapAtTenth = heapInUse();
      ok = soak.pass(done + 1);
    }
    heapAtEnd = heapInUse();
    failures = soak.failures();
    requests = soak.requestsServed();
    sends = soak.sendsServed();
    largestLog = soak.largestLog();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "soak: seed %llu, %lld of %lld passes in %.1f s; %lld read requests and %lld sends served; largest log %zu bytes\n",
      static_cast<unsigned long long>(seed), static_cast<long long>(done), static_cast<long long>(passes), seconds,
      static_cast<long long>(requests), static_cast<long long>(sends), largestLog);
  for (const auto& [kind, text] : failures)
    ADD_FAILURE() << kind << " invariant broken with seed " << seed << " (rerun: KW_SOAK_SEED=" << seed
                  << " KW_SOAK_PASSES=" << done << "), " << text;
  std::printf("soak: heap in use %zu bytes after a tenth of the passes, %zu at the end\n", heapAtTenth, heapAtEnd);
  if (!kSanitized && done == passes) {
    EXPECT_LE(heapAtEnd, heapAtTenth + kHeapMargin) << "bytes in use";
  }
  // A schedule that never lets a transfer through would check nothing.
  if (failures.empty()) {
    EXPECT_GT(requests, 0);
    EXPECT_GT(sends, 0);
  }
}

}  // namespace
}  // namespace kw::soak
