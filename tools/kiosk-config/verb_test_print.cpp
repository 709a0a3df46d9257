// kiosk-config test-print: stands in until the receipt code is in place.
#include "verbs.h"

#include <cstdio>

namespace kiosk::config_tool {

int verb_test_print(const Arguments&) {
  std::fputs("kiosk-config test-print: not available in this build\n", stderr);
  return 1;
}

}  // namespace kiosk::config_tool
