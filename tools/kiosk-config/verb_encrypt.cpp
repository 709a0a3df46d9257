// kiosk-config encrypt [--key KEY]: one secret from standard input in, its Fernet token out.
#include "command_line.h"
#include "verbs.h"

#include "shell/fernet.h"

#include <cstdio>
#include <exception>

namespace kiosk::config_tool {

int verb_encrypt(const Arguments& given) {
  Arguments args = given;
  std::optional<std::string> key_option;
  try {
    key_option = take_option(args, "--key");
  } catch (const UsageError& e) {
    return usage_error("encrypt", e.what());
  }
  if (!args.empty()) return usage_error("encrypt", "unexpected argument " + args.front());

  const std::string key_text = choose_key(key_option);
  if (key_text.empty()) return failure("encrypt", "no key: give --key KEY or set KIOSK_ENCRYPTION_KEY");
  const std::optional<fernet::Key> key = fernet::parse_key(key_text);
  if (!key) return failure("encrypt", "the key is malformed: it must be 44 characters of URL-safe Base64 (32 bytes)");

  // `echo secret | kiosk-config encrypt` must give the token of "secret", not of "secret\n".
  std::string secret = read_standard_input();
  if (!secret.empty() && secret.back() == '\n') secret.pop_back();
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (!is_utf8(secret)) return failure("encrypt", "the secret is not valid UTF-8, so the kiosk could not use it");
  try {
    std::printf("%s\n", fernet::encrypt(*key, secret).c_str());
  } catch (const std::exception& e) {
    return failure("encrypt", e.what());
  }
  return 0;
}

}  // namespace kiosk::config_tool
