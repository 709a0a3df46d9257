// PeakResidentGrowth, on which the update tests' memory limits rest: where it measures, it must
// see what a call held at its highest, else those limits pass without checking anything.
#include "support/resident_memory.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace kiosk::testing {
namespace {

constexpr qint64 kMiB = 1024 * 1024;

TEST(PeakResidentGrowth, SeesWhatACallHeldAndFreed) {
  if (!PeakResidentGrowth::measured_here()) GTEST_SKIP() << "resident memory is not measured in this build";
  struct Case {
    const char* label;
    qint64 held;
  };
  const Case cases[] = {{"16 MiB", 16 * kMiB}, {"64 MiB", 64 * kMiB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PeakResidentGrowth growth;
    {
      // Every page written, so that all of it is resident until it is freed.
      const QByteArray held(c.held, 'k');
      ASSERT_EQ(held.at(held.size() - 1), 'k');
    }
    const std::optional<qint64> bytes = growth.bytes();
    ASSERT_TRUE(bytes.has_value()) << "this build measures resident memory, yet the growth is unknown";
    EXPECT_GE(*bytes, c.held - 4 * kMiB) << "resident memory grew by " << *bytes / kMiB << " MiB";
  }
}

}  // namespace
}  // namespace kiosk::testing
