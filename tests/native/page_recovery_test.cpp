// What the window does when the page's web process ends: reload, until three endings fall
// within a minute; then the message, until the student retries. Once the program is stopping,
// nothing at all.

#include "shell/page_recovery.h"

#include <gtest/gtest.h>

#include <vector>

using qlm::shell::PageRecovery;
using qlm::shell::RecoveryStep;
using qlm::shell::WebProcessEnd;
using std::chrono::milliseconds;

namespace {

constexpr RecoveryStep R = RecoveryStep::Reload;
constexpr RecoveryStep M = RecoveryStep::ShowMessage;
constexpr RecoveryStep N = RecoveryStep::Nothing;

// Both marks are negative so they can't be mistaken for a time in `at_ms`, where real endings
// happen at zero or later.
constexpr long kRetry = -1;
constexpr long kStopping = -2;

}  // namespace

// Each case plays its events in order into a PageRecovery of its own. The edge of the minute is
// exclusive: with endings at 0, 30'000 and 59'999 all three still count and the third gives M,
// while a third at 60'000 finds the first exactly a minute old and gives R. Ageing drops single
// endings, not the whole count: after 0, 70'000, 80'000 and 90'000 the last three alone make M.
TEST(PageRecovery, ReloadsUntilThreeEndingsFallWithinAMinute) {
  const struct Case {
    const char* name;
    // The two marks yield no step, so `steps` is shorter than this list by the number of marks:
    // {0, kStopping, 1'000, 2'000} expects three steps.
    std::vector<long> at_ms;  // when each ending happens, or kRetry (from the message) or kStopping
    std::vector<RecoveryStep> steps;
  } cases[] = {
      {"one ending", {0}, {R}},
      {"three in a row", {0, 3'000, 6'000}, {R, R, M}},
      {"three within 59.999 s", {0, 30'000, 59'999}, {R, R, M}},
      {"the first leaves the minute as the third comes", {0, 30'000, 60'000}, {R, R, R}},
      {"spread out over minutes", {0, 50'000, 100'000, 150'000}, {R, R, R, R}},
      {"old endings age out, recent ones count", {0, 70'000, 80'000, 90'000}, {R, R, R, M}},
      {"a retry from the message counts afresh", {0, 1'000, 2'000, kRetry, 3'000, 4'000, 5'000}, {R, R, M, R, R, M}},
      {"without a retry the message stays", {0, 1'000, 2'000, 3'000}, {R, R, M, M}},
      {"stopping: the ending that follows is no crash", {kStopping, 0}, {N}},
      {"stopping after a crash: the earlier one was recovered, the next is left alone", {0, kStopping, 1'000, 2'000}, {R, N, N}},
      {"stopping while the message shows: nothing more", {0, 1'000, 2'000, kStopping, 3'000}, {R, R, M, N}},
      {"stopping outlasts a retry", {kStopping, kRetry, 0}, {N}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRecovery recovery;
    // Time is handed in rather than read from the clock, so minutes pass without waiting. Starting
    // an hour after the clock's epoch keeps "a minute before" any ending a positive time.
    const auto start = PageRecovery::Clock::time_point{} + std::chrono::hours(1);
    std::vector<RecoveryStep> steps;
    for (const long at : c.at_ms) {
      if (at == kRetry) {
        recovery.on_retry();
      } else if (at == kStopping) {
        recovery.on_stopping();
      } else {
        steps.push_back(recovery.on_process_ended(start + milliseconds(at)));
      }
    }
    EXPECT_EQ(steps, c.steps);
  }
}

// The line depends on the step as well as the cause: the address appears only when a reload
// follows, and a step of Nothing gives an empty line, even for a crash.
TEST(PageRecovery, OneLinePerEndingSaysWhatHappenedAndWhatFollows) {
  const struct Case {
    WebProcessEnd end;
    RecoveryStep step;
    const char* line;
  } cases[] = {
      {WebProcessEnd::Crashed, R, "qlm-student: the page's web process crashed; reloading qlm://localhost/"},
      {WebProcessEnd::OutOfMemory, R, "qlm-student: the page's web process ran out of memory; reloading qlm://localhost/"},
      {WebProcessEnd::Terminated, R, "qlm-student: the page's web process was ended; reloading qlm://localhost/"},
      {WebProcessEnd::Crashed, M,
       "qlm-student: the page's web process crashed for the third time within a minute; showing a message instead "
       "of reloading"},
      {WebProcessEnd::Crashed, N, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qlm::shell::process_ended_line(c.end, c.step, "qlm://localhost/"), c.line);
  }
}
