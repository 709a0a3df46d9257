/*
 * Measures how far the process's resident memory rises between an object's construction and a call
 * to bytes(). The preprocessor first decides whether this build measures at all, then picks the
 * Linux or the Windows pair of resident_now() and resident_peak(). The constructor stores the
 * first and bytes() subtracts it from the second; a reading that fails at either end makes the
 * result empty rather than zero.
 */
#include "support/resident_memory.h"

#if defined(Q_OS_LINUX)
#include <QByteArray>
#include <QFile>
#include <QList>
#elif defined(Q_OS_WIN)
#include <windows.h>
// psapi.h after windows.h, which it needs.
#include <psapi.h>
#endif

// AddressSanitizer keeps freed memory in quarantine instead of reusing it, so resident memory
// grows with everything a call allocates and frees: nothing is measured under it.
#if defined(__SANITIZE_ADDRESS__)
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test sits in a nested #if because a
// preprocessor without that macro could not parse the call.
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#endif
#endif
#if !defined(KIOSK_MEASURES_RESIDENT_MEMORY) && (defined(Q_OS_LINUX) || defined(Q_OS_WIN))
#define KIOSK_MEASURES_RESIDENT_MEMORY 1
#endif
#ifndef KIOSK_MEASURES_RESIDENT_MEMORY
// On other systems the macro still needs a value, since measured_here() uses it in ordinary code.
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#endif

namespace kiosk::testing {
namespace {

#if KIOSK_MEASURES_RESIDENT_MEMORY && defined(Q_OS_LINUX)
// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::optional<qint64> status_bytes(const QByteArray& name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The colon makes the whole field name match, not just its beginning.
    if (!line.startsWith(name + ':')) continue;
    // For "VmHWM:    1234 kB" the rest simplifies to "1234 kB", the first word is 1234, and the
    // result is 1234 * 1024 = 1263616 bytes.
    const QList<QByteArray> words = line.mid(name.size() + 1).simplified().split(' ');
    bool ok = false;
    const qint64 kib = words.value(0).toLongLong(&ok);
    if (ok) return kib * 1024;
  }
  return std::nullopt;
}

bool reset_peak() {
  // Writing 5 resets VmHWM to the present resident size (Linux 4.0 and later).
  QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
  // The buffered byte reaches the kernel at the latest when the file closes on return, so before
  // resident_now() reads VmRSS.
  return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}

std::optional<qint64> resident_now() {
  // The reset comes before the reading: otherwise an older, higher peak would later be counted as
  // growth.
  if (!reset_peak()) return std::nullopt;
  return status_bytes("VmRSS");
}

std::optional<qint64> resident_peak() { return status_bytes("VmHWM"); }
#elif KIOSK_MEASURES_RESIDENT_MEMORY && defined(Q_OS_WIN)
std::optional<PROCESS_MEMORY_COUNTERS> memory_counters() {
  PROCESS_MEMORY_COUNTERS counters{};
  // Windows uses cb to tell which version of the structure it is given, so it must be set before
  // the call.
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return std::nullopt;
  return counters;
}

std::optional<qint64> resident_now() {
  const std::optional<PROCESS_MEMORY_COUNTERS> counters = memory_counters();
  // A size of zero cannot be real for a running process, so it counts as unknown.
  if (!counters || counters->WorkingSetSize == 0) return std::nullopt;
  return static_cast<qint64>(counters->WorkingSetSize);
}

std::optional<qint64> resident_peak() {
  const std::optional<PROCESS_MEMORY_COUNTERS> counters = memory_counters();
  if (!counters || counters->PeakWorkingSetSize == 0) return std::nullopt;
  return static_cast<qint64>(counters->PeakWorkingSetSize);
}
#endif

}  // namespace

PeakResidentGrowth::PeakResidentGrowth() {
#if KIOSK_MEASURES_RESIDENT_MEMORY
  start_ = resident_now();
#endif
}

std::optional<qint64> PeakResidentGrowth::bytes() const {
#if KIOSK_MEASURES_RESIDENT_MEMORY
  if (!start_) return std::nullopt;
  const std::optional<qint64> peak = resident_peak();
  if (!peak) return std::nullopt;
  // A start of 50 MiB and a peak of 66 MiB give 16 MiB, even if the memory has been freed since.
  return *peak - *start_;
#else
  return std::nullopt;
#endif
}

bool PeakResidentGrowth::measured_here() { return KIOSK_MEASURES_RESIDENT_MEMORY != 0; }

}  // namespace kiosk::testing
