// Crash safety of the log's size reduction: the process dies (SIGKILL) before
// each file operation of a reduction in turn, or each operation fails in
// turn; every time the log file is there under its own name and still ends
// with its newest lines, and the next line written afterwards reduces it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_components.h"
#include "common/temp_folder.h"
#include "control/environment.h"
#include "control/record.h"
#include "messages/log_writer.h"
#include "sim/virtual_host.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using FileOp = VirtualHost::FileOp;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> linesOf(const std::string& s) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto e = s.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(s.substr(pos));
      break;
    }
    out.push_back(s.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

class Log {
 public:
  explicit Log(const fs::path& folder)
      : host(folder.string()), env{host, server, kit, errors, module} {
    daten.env = &env;
    daten.OrtPraefix = u"OCR";
    daten.LogfileSize = 1;  // 1024 bytes; the cut falls at byte 102
    daten.LogfileLevel = 0;
    daten.LogDatei = u16(folder.string()) + u"\\OCR-M1_1.log";
    path = host.realPath(daten.LogDatei);
  }
  void write(const std::string& text) { SchreibeLog(u16(text), u"S", 0, daten); }

  // The log writer reaches nothing but the host.
  testing::NoServer server;
  testing::NoKit kit;
  testing::RecordingErrors errors;
  ModuleState module;
  VirtualHost host;
  Environment env;
  SchnittstellenDaten daten;
  std::string path;
};

class ReductionCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    // Just under the limit: the next line carries the log over it.
    for (int i = 1; content.size() < 1000; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "K; 01:01:2024; 08:00:00; entry %03d of the old log\r\n", i);
      content += line;
    }
    ASSERT_LT(content.size(), 1024u);
  }

  // A fresh folder holding the log as it was before the line that reduces it.
  fs::path prepared(const std::string& name) {
    fs::path folder = root / name;
    fs::create_directories(folder);
    std::ofstream(folder / "OCR-M1_1.log", std::ios::binary) << content;
    return folder;
  }

  // The last lines of the old log (all of them lie after the cut) and, when
  // it was appended, the new line: they must end the log.
  void expectNewestLinesSurvive(const std::string& log, bool newLineWritten) {
    auto old = linesOf(content);
    std::vector<std::string> newest(old.end() - 12, old.end());
    if (newLineWritten) newest.push_back("the line that carries the log over its limit");
    auto lines = linesOf(log);
    ASSERT_GE(lines.size(), newest.size()) << log;
    for (std::size_t i = 0; i < newest.size(); ++i) {
      const std::string& got = lines[lines.size() - newest.size() + i];
      EXPECT_NE(got.find(newest[i].substr(newest[i].rfind("; ") + 2)), std::string::npos)
          << "line " << i << " of the newest lines is lost; log:\n" << log;
    }
  }

  // The file operations of one reduction, in order.
  std::vector<FileOp> operationsOfOneReduction() {
    Log log(prepared("dry"));
    std::vector<FileOp> ops;
    log.host.setFileObserver([&](FileOp op, const std::string&) { ops.push_back(op); });
    log.write(kNewLine);
    return ops;
  }

  // The new line is written by the first append; whether it happened before step k.
  static bool appendedBefore(const std::vector<FileOp>& ops, std::size_t k) {
    for (std::size_t i = 0; i < k && i < ops.size(); ++i)
      if (ops[i] == FileOp::Append) return true;
    return false;
  }

  // After the crash or failure the control goes on: the next line reduces the
  // log (or appends to a reduced one) and the log then ends with it.
  void expectNextLineRecovers(const fs::path& folder) {
    Log log(folder);
    log.write("the line after the crash");
    const std::string after = readAll(log.path);
    auto lines = linesOf(after);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("the line after the crash"), std::string::npos) << after;
    EXPECT_LE(after.size(), 1024u + lines.back().size() + 2) << after;
  }

  // Kills a process before each file step of one line's reduction in turn.
  void killBeforeEveryFileStep() {
    const auto ops = operationsOfOneReduction();
    for (std::size_t k = 0; k <= ops.size(); ++k) {
      SCOPED_TRACE("killed before file step " + std::to_string(k + 1) + " of " + std::to_string(ops.size()));
      const fs::path folder = prepared("kill" + std::to_string(k));
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        Log log(folder);
        std::size_t step = 0;
        log.host.setFileObserver([&](FileOp, const std::string&) {
          if (step++ == k) ::kill(::getpid(), SIGKILL);
        });
        log.write(kNewLine);
        // Past the last step: the process dies right after the reduction.
        ::kill(::getpid(), SIGKILL);
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
      const fs::path logPath = folder / "OCR-M1_1.log";
      ASSERT_TRUE(fs::exists(logPath)) << "the log is gone; left in the folder: "
                                       << (fs::exists(folder / "OCR-M1_1.log.tmp") ? "the .tmp file" : "nothing");
      expectNewestLinesSurvive(readAll(logPath), appendedBefore(ops, k));
      expectNextLineRecovers(folder);
    }
  }

  static constexpr const char* kNewLine = "the line that carries the log over its limit";
  testing::TempFolder folder_;
  const fs::path root{folder_.path()};
  std::string content;
};

TEST_F(ReductionCrash, ReductionTouchesTheLog) {
  auto ops = operationsOfOneReduction();
  // At least the append, the length and a read of the old log and a write of the new one.
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops.front(), FileOp::Append);
}

TEST_F(ReductionCrash, KilledBeforeEveryFileStepTheNewestLinesSurvive) { killBeforeEveryFileStep(); }

// An old log more than 1 MiB over its limit is reduced in one step; killed at
// any point of it, the log is still there, and the next line brings it under the limit.
TEST_F(ReductionCrash, KilledBeforeEveryStepOfAOneStepReductionTheNewestLinesSurvive) {
  while (content.size() < 2 * 1024 + (1u << 20)) content += "K; 01:01:2024; 08:00:00; an older line of the old log\r\n";
  content += "K; 01:01:2024; 08:00:00; the last line of the old log\r\n";
  killBeforeEveryFileStep();
}

TEST_F(ReductionCrash, EveryFileStepFailingInTurnLosesNoNewestLine) {
  const auto ops = operationsOfOneReduction();
  for (std::size_t k = 0; k < ops.size(); ++k) {
    SCOPED_TRACE("file step " + std::to_string(k + 1) + " of " + std::to_string(ops.size()) + " fails");
    const fs::path folder = prepared("fail" + std::to_string(k));
    {
      Log log(folder);
      std::size_t step = 0;
      log.host.setFileObserver([&](FileOp op, const std::string&) {
        if (step++ == k) log.host.failFile(op, 1);
      });
      log.write(kNewLine);
      ASSERT_TRUE(fs::exists(log.path));
      // A failed append loses that one line, never an older one.
      expectNewestLinesSurvive(readAll(log.path), ops[k] != FileOp::Append || k > 0);
    }
    expectNextLineRecovers(folder);
  }
}

TEST_F(ReductionCrash, ALogThatCannotBeReplacedKeepsGrowingAndLosesNothing) {
  const fs::path folder = prepared("stuck");
  Log log(folder);
  log.host.failFile(FileOp::Replace);
  log.host.failFile(FileOp::Remove);
  for (int i = 0; i < 5; ++i) log.write("stuck line " + std::to_string(i));
  const std::string stuck = readAll(log.path);
  EXPECT_EQ(stuck.compare(0, content.size(), content), 0) << "the old lines must all be there";
  for (int i = 0; i < 5; ++i) EXPECT_NE(stuck.find("stuck line " + std::to_string(i)), std::string::npos);
  log.host.healFile(FileOp::Replace);
  log.host.healFile(FileOp::Remove);
  log.write("healed");
  const std::string healed = readAll(log.path);
  EXPECT_LT(healed.size(), stuck.size());
  EXPECT_NE(healed.find("stuck line 4"), std::string::npos);
  EXPECT_EQ(linesOf(healed).back().substr(linesOf(healed).back().size() - 6), "healed");
}

}  // namespace
}  // namespace kw
