#pragma once
// The verbs of kiosk-config. Each takes the arguments after its name and returns the exit
// status: 0 success, 1 failure, 2 bad usage. Output goes to standard output, errors to standard
// error; no verb ever prints a decrypted secret unless that is its job (decrypt).

#include "shell/config.h"

#include <string>
#include <vector>

namespace kiosk::config_tool {

using Arguments = std::vector<std::string>;

int verb_genkey(const Arguments& args);
int verb_template(const Arguments& args);
int verb_encrypt(const Arguments& args);
int verb_decrypt(const Arguments& args);
int verb_seal(const Arguments& args);
int verb_check(const Arguments& args);       // --connect is added with the database layer
int verb_test_print(const Arguments& args);
// The release side of signed updates: a key pair, a signature file, a check of one.
int verb_signing_keygen(const Arguments& args);
int verb_sign(const Arguments& args);
int verb_verify(const Arguments& args);
int verb_pin_hash(const Arguments& args);

// check --connect: makes both start-up connections of the kiosk (closing them again) and prints
// each outcome; the reasons of a failure are the kiosk's own log lines. Never prints a password.
// 0 when both databases answered, 1 otherwise.
int check_database_connections(const Config& config);  // added with receipt printing

}  // namespace kiosk::config_tool
