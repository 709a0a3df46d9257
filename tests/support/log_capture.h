#pragma once
// LogCapture: while alive, records every line written to the program-wide log as
// "LEVEL - message" (for example "INFO - Database connection successful").

#include <QString>
#include <QStringList>

#include <memory>

namespace kiosk::testing {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines() const;
  // True when some line equals `line` exactly.
  bool contains(const QString& line) const;
  // True when some line starts with `prefix`.
  bool contains_prefix(const QString& prefix) const;
  // Lines that start with `prefix`.
  QStringList with_prefix(const QString& prefix) const;
  void clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace kiosk::testing
