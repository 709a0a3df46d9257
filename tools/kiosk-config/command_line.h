#pragma once
// What the kiosk-config verbs share: options, the key, standard input, and the two kinds of
// error report (1: the work failed, 2: the command line is wrong).

#include "verbs.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace kiosk::config_tool {

// Standard output from now on without line-end translation (Windows' text mode writes CR LF for
// each line break); nothing elsewhere.
void binary_standard_output();

// The arguments after the verb (argv[2] on), in UTF-8. On Windows they come from the wide
// command line: argv there is in the ANSI code page, which cannot spell every path.
Arguments verb_arguments(int argc, char** argv);

// Removes "--name VALUE" (or "--name=VALUE") from `args` and returns VALUE; empty when absent.
// Throws UsageError when the option is given without a value or more than once.
std::optional<std::string> take_option(Arguments& args, const std::string& name);

// Removes the flag "--name" from `args`; true when it was there.
bool take_flag(Arguments& args, const std::string& name);

// The key from --key, else the kiosk's own deployment settings (KIOSK_ENCRYPTION_KEY, then
// deployment.ini in the data directory). Empty when none is set.
std::string choose_key(const std::optional<std::string>& key_option);

// All of standard input, read as bytes.
std::string read_standard_input();

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "kiosk-config VERB: message" on standard error; return 2 with a hint at --help.
int usage_error(const char* verb, const std::string& message);
// "kiosk-config VERB: message" on standard error; return 1.
int failure(const char* verb, const std::string& message);

// True when `text` is valid UTF-8 (the kiosk refuses any other plain text).
bool is_utf8(const std::string& text);

}  // namespace kiosk::config_tool
