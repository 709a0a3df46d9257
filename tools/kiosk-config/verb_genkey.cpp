// kiosk-config genkey: prints a new Fernet key for a deployment.
#include "command_line.h"
#include "verbs.h"

#include "shell/fernet.h"

#include <cstdio>
#include <exception>

namespace kiosk::config_tool {

int verb_genkey(const Arguments& args) {
  if (!args.empty()) return usage_error("genkey", "unexpected argument " + args.front());
  try {
    std::printf("%s\n", fernet::generate_key().c_str());
  } catch (const std::exception& e) {
    return failure("genkey", e.what());
  }
  return 0;
}

}  // namespace kiosk::config_tool
