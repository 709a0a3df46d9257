#pragma once
// The one program-wide log ("root"). Every part of the kiosk writes through these functions;
// setup_logging() (log_setup.h) attaches the per-run file and the console. Before that, or when
// set-up failed, lines go to standard error as LEVEL:root:message, WARNING and ERROR only.

#include <QString>

#include <string>

namespace kiosk::log {

void debug(const std::string& message);
void info(const std::string& message);
void warning(const std::string& message);
void error(const std::string& message);

inline void debug(const QString& message) { debug(message.toStdString()); }
inline void info(const QString& message) { info(message.toStdString()); }
inline void warning(const QString& message) { warning(message.toStdString()); }
inline void error(const QString& message) { error(message.toStdString()); }

inline void debug(const char* message) { debug(std::string(message)); }
inline void info(const char* message) { info(std::string(message)); }
inline void warning(const char* message) { warning(std::string(message)); }
inline void error(const char* message) { error(std::string(message)); }

}  // namespace kiosk::log
