#pragma once
// Where the kiosk keeps its per-user files. Both functions only compute paths; neither creates
// anything.

#include <QString>

namespace kiosk {

// The per-user application-data directory of "Brindlow Drugs Kiosk" by "Brindlow", with native
// separators: %LOCALAPPDATA%\Brindlow\Brindlow Drugs Kiosk on Windows; elsewhere
// $XDG_DATA_HOME (or ~/.local/share when unset or blank) followed by "Brindlow Drugs Kiosk".
QString data_directory();

// The log directory: home + AppData/Local/Brindlow Drugs Kiosk/logs on every platform, with
// native separators. It has no "Brindlow" author folder.
QString log_directory();

}  // namespace kiosk
