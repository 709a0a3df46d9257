#include "support/resident_memory.h"

#ifdef Q_OS_LINUX
#include <QByteArray>
#include <QFile>
#include <QList>
#endif

// AddressSanitizer keeps freed memory in quarantine instead of reusing it, so resident memory
// grows with everything a call allocates and frees: nothing is measured under it.
#if defined(__SANITIZE_ADDRESS__)
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#endif
#endif
#if !defined(KIOSK_MEASURES_RESIDENT_MEMORY) && defined(Q_OS_LINUX)
#define KIOSK_MEASURES_RESIDENT_MEMORY 1
#endif
#ifndef KIOSK_MEASURES_RESIDENT_MEMORY
#define KIOSK_MEASURES_RESIDENT_MEMORY 0
#endif

namespace kiosk::testing {
namespace {

#if KIOSK_MEASURES_RESIDENT_MEMORY
// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::optional<qint64> status_bytes(const QByteArray& name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(name + ':')) continue;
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
  return clear_refs.open(QIODevice::WriteOnly) && clear_refs.write("5") == 1;
}
#endif

}  // namespace

PeakResidentGrowth::PeakResidentGrowth() {
#if KIOSK_MEASURES_RESIDENT_MEMORY
  if (reset_peak()) start_ = status_bytes("VmRSS");
#endif
}

std::optional<qint64> PeakResidentGrowth::bytes() const {
#if KIOSK_MEASURES_RESIDENT_MEMORY
  if (!start_) return std::nullopt;
  const std::optional<qint64> peak = status_bytes("VmHWM");
  if (!peak) return std::nullopt;
  return *peak - *start_;
#else
  return std::nullopt;
#endif
}

}  // namespace kiosk::testing
