#pragma once
// What kiosk-config check says about the kiosk's surroundings rather than its configuration
// file: the deployment settings (environment and deployment.ini) and a configuration file left
// where the kiosk no longer reads it. Never prints a secret or the staff PIN's hash.

#include "shell/config.h"

#include <QString>

#include <string>
#include <vector>

namespace kiosk::config_tool {

struct Findings {
  std::vector<std::string> problems;  // the kiosk would not work as meant: check exits 1
  std::vector<std::string> warnings;  // worth knowing; the kiosk works
};

// The deployment settings as the kiosk reads them: a staff_pin_hash that is a bare PIN or not a
// hash kiosk-config pin-hash writes, an update_public_key that is not 64 hexadecimal digits, a
// number setting that is not a positive whole number, no staff_pin_hash at all (a warning).
void check_deployment_settings(Findings& findings);

// `checked` is the file being checked. When the kiosk already holds its copy in the data
// directory, a configuration in the working directory or beside the program that differs from
// that copy is a warning: the kiosk reads only the copy.
void check_configuration_copies(const QString& checked, Findings& findings);

// The language codes the kiosk knows: default_language must be one of them.
void check_language(const Config& document, Findings& findings);

}  // namespace kiosk::config_tool
