// kiosk-config decrypt [--key KEY]: a token from standard input in, its plain text out, decrypted
// exactly as the kiosk decrypts its configuration.
#include "command_line.h"
#include "verbs.h"

#include "shell/config.h"

#include <QString>

#include <cstdio>

namespace kiosk::config_tool {

int verb_decrypt(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_option;
  try {
    key_option = take_option(args, "--key");
  } catch (const UsageError& e) {
    return usage_error("decrypt", e.what());
  }
  if (!args.empty()) return usage_error("decrypt", "unexpected argument " + args.front());

  const std::string key = choose_key(key_option);
  if (key.empty()) return failure("decrypt", "no key: give --key KEY or set KIOSK_ENCRYPTION_KEY");
  // A token has no blanks; the ones around it come from the shell or an editor.
  const std::string token = QString::fromStdString(read_standard_input()).trimmed().toStdString();
  try {
    const std::string plain = decrypt_value(key, token);
    // The secret's bytes exactly: text mode would turn each of its line breaks into CR LF.
    binary_standard_output();
    std::fwrite(plain.data(), 1, plain.size(), stdout);
    std::fputc('\n', stdout);
  } catch (const ConfigError& e) {
    return failure("decrypt", std::string("cannot decrypt: ") + e.what());
  }
  return 0;
}

}  // namespace kiosk::config_tool
