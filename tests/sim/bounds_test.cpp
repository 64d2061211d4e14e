// What the host reads and what the simulator keeps stays within bounds: an
// input file is refused whole when it is no regular file or too large, and
// the error reports and the call history keep only their newest entries
// within a budget of bytes while their counts stay exact.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>

#include "common/temp_folder.h"
#include "sim/bounded_file.h"
#include "sim/sim_world.h"
#include "sim/text_file.h"
#include "sim/virtual_host.h"

namespace kw {
namespace {

struct ReadCase {
  const char* name;
  std::string path;  // relative to the test's folder unless absolute
  std::uint64_t limit;
  const char* refusal;  // null: read
};

TEST(BoundedFile, RefusesWhatIsNoRegularFileOfAtMostTheLimit) {
  testing::TempFolder folder;
  const std::string dir = folder.path();
  std::ofstream(dir + "/ten.txt", std::ios::binary) << "0123456789";
  std::ofstream(dir + "/empty.txt", std::ios::binary).flush();
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
#endif
  const ReadCase cases[] = {
      {"exactly the limit", "ten.txt", 10, nullptr},
      {"empty", "empty.txt", 10, nullptr},
      {"one byte over", "ten.txt", 9, "is larger than 9 bytes"},
      {"folder", ".", kMiB, "is a folder"},
#ifdef _WIN32
      {"device", "NUL", kMiB, "is not a regular file"},
#else
      {"endless device", "/dev/zero", kMiB, "is not a regular file"},
      {"pipe without a writer", "pipe", kMiB, "is not a regular file"},
#endif
      {"missing", "none.txt", kMiB, "cannot be read (no such file)"},
  };
  for (const auto& c : cases) {
    const bool absolute = c.path.front() == '/' || c.path == "NUL";
    const std::string path = absolute ? c.path : dir + "/" + c.path;
    auto got = readBoundedFile(path, c.limit);
    if (c.refusal) {
      ASSERT_TRUE(std::holds_alternative<FileRefusal>(got)) << c.name;
      EXPECT_EQ(std::get<FileRefusal>(got).reason, c.refusal) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.name << ": " << std::get<FileRefusal>(got).reason;
      EXPECT_EQ(std::get<std::string>(got).size(), c.path == "ten.txt" ? 10u : 0u) << c.name;
    }
  }
  EXPECT_EQ(sizeText(4 * kMiB), "4 MiB");
  EXPECT_EQ(sizeText(512 * 1024), "512 KiB");
}

TEST(BoundedFile, TextDatabaseOverItsLimitIsRefusedAndLoadsNothing) {
  testing::TempFolder folder;
  const std::string path = folder.path() + "/texts.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "1 @OCR.0 = Leser\n";
    out << std::string(kTextFileLimit, '#');
  }
  TextDatabase db;
  auto error = loadTextDatabaseFile(path, db);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "is larger than 1 MiB");
  EXPECT_EQ(db.size(), 0u);
}

void report(IErrorMessage& object, int n) {
  double number = n;
  String description = u"Simulated failure", source = u"KW_OCR";
  object.ErrMessage(number, description, source, u"report " + u16(std::to_string(n)) + String(200, u'x'), false);
}

TEST(Bounds, ReportsKeepTheNewestWithinTheirBudgetAndCountEveryOne) {
  SimWorld world;
  constexpr std::size_t kBudget = 64 * 1024;
  world.errors().setBudget(kBudget);
  auto object = world.errors().create();
  constexpr int kReports = 5000;  // about 3 MB of reports
  std::size_t most = 0;
  for (int n = 1; n <= kReports; ++n) {
    report(*object, n);
    most = std::max(most, world.errors().reports().size());
  }
  EXPECT_EQ(world.errors().reportCount(), kReports);
  const auto& kept = world.errors().reports();
  ASSERT_FALSE(kept.empty());
  // The kept ones are the newest, in order and without a gap.
  EXPECT_EQ(kept.back().number, kReports);
  for (std::size_t i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i].number, kept[i - 1].number + 1);
  // Each report takes more than 400 bytes, so the budget holds fewer than 160 of them.
  EXPECT_LT(most, kBudget / 400);
  EXPECT_GT(kept.size(), 10u);
  EXPECT_EQ(world.errors().lastReport()->number, kReports);

  world.errors().clearReports();
  EXPECT_EQ(world.errors().reportCount(), 0);
  EXPECT_FALSE(world.errors().lastReport());
}

TEST(Bounds, CallHistoryKeepsTheNewestWithinItsBudgetAndCountsEveryCall) {
  SimWorld world;
  CallLog& log = world.calls().log();
  auto reader = log.readHistory();
  log.setHistoryBytes(16 * 1024);
  const String name = u"Ch-1.M1_T_OCR<.mM1_ocr_send1>";
  constexpr int kCalls = 20000;
  std::size_t most = 0;
  for (int n = 0; n < kCalls; ++n) {
    log.count(SimOp::ReadValue, &name);
    log.record(CallRecord{"ReadValue", {"\"Ch-1.M1_T_OCR<.mM1_ocr_send1>\"", std::to_string(n)}, "true", false});
    most = std::max(most, log.history().size());
  }
  EXPECT_EQ(log.calls(SimOp::ReadValue), kCalls);
  EXPECT_EQ(log.calls(SimOp::ReadValue, name), kCalls);
  ASSERT_FALSE(log.history().empty());
  EXPECT_EQ(log.history().back().args[1], std::to_string(kCalls - 1));
  // A record here takes more than 100 bytes.
  EXPECT_LT(most, 16u * 1024 / 100);

  // A budget smaller than one record still keeps the newest.
  log.setHistoryBytes(1);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_EQ(log.history().back().args[1], std::to_string(kCalls - 1));
}

TEST(Bounds, StartedProgramsKeepTheNewestAndCountEveryOne) {
  testing::TempFolder folder;
  VirtualHost host(folder.path());
  const std::int64_t started = static_cast<std::int64_t>(VirtualHost::kStartedKept) * 3 + 5;
  for (std::int64_t i = 1; i <= started; ++i) host.startProcess(CommandLine{u"editor", {decimal(static_cast<std::int32_t>(i))}});
  EXPECT_EQ(host.startedCount(), started);
  ASSERT_EQ(host.startedCommands().size(), VirtualHost::kStartedKept);
  EXPECT_EQ(host.startedCommands().back().arguments, std::vector<String>{decimal(static_cast<std::int32_t>(started))});
  EXPECT_EQ(host.startedCommands().front().arguments,
            std::vector<String>{decimal(static_cast<std::int32_t>(started - VirtualHost::kStartedKept + 1))});
}

}  // namespace
}  // namespace kw
