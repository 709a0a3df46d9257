#pragma once
// Watches a program's screen from outside through Qt's own VNC platform plugin
// (QT_QPA_PLATFORM=vnc:...): a minimal RFB 3.3 viewer that asks for incremental updates and
// reports when the first update carrying a painted (not all-black) pixel arrives. The program
// under watch needs no change at all; Qt draws its windows into the VNC screen and sends the
// changed area once it has been flushed, that is, when a frame exists.

#include <QElapsedTimer>
#include <QString>

#include <optional>

namespace kiosk::bench {

// Connects to 127.0.0.1:`port` (retrying while the program starts up) and waits for the first
// painted update. Returns the time on `clock` when its header arrived, in nanoseconds, or empty
// when none came within `limit_ms` or the connection failed (`why` says which).
std::optional<qint64> wait_for_first_frame(quint16 port, const QElapsedTimer& clock, int limit_ms, QString& why);

}  // namespace kiosk::bench
