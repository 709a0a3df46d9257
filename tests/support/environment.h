#pragma once
// Sets a variable of this process's environment to text that may hold any letter (paths under
// a user folder such as "Zoë"). On Windows it goes through the wide environment, which Qt's
// qEnvironmentVariable reads: qputenv's bytes are taken in the ANSI code page there, so a UTF-8
// path would come back garbled. Elsewhere the value is written in UTF-8.

#include <QString>

namespace kiosk::testing {

void set_environment(const char* name, const QString& value);

}  // namespace kiosk::testing
