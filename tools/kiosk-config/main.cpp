// kiosk-config: the companion command for whoever deploys kiosks. This file only dispatches;
// each verb lives in its own file and uses the kiosk's own code.
#include "command_line.h"
#include "verbs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using kiosk::config_tool::Arguments;

// One row of the dispatch table. The rows below are filled in by position, so a new or moved field
// has to be matched in all of them; the two bools stand side by side, and swapping them would
// still compile.
struct Verb {
  // Compared whole and with case: neither "Check" nor "che" finds the verb "check".
  const char* name;
  // Gets the words after the verb, without the program's name and the verb itself. What it returns
  // becomes the exit code of the process.
  int (*run)(const Arguments&);
  // True makes main() construct a QCoreApplication before the verb runs. Qt allows one application
  // object at a time, so a verb that makes its own must say false here.
  bool needs_application;  // test-print makes its own (GUI) application object
  // Used only for the help text, where it adds kKeyHelp; it does not fetch or check a key. The
  // verb sign also has a --key, but that one names a private key file, hence false there.
  bool fernet_key;         // takes the configuration's key (--key, KIOSK_ENCRYPTION_KEY)
  // A single line without a line break, which print_overview() adds.
  const char* summary;
  // Printed as it stands with fputs, which adds nothing, so the text has to end with its own line
  // break.
  const char* help;
};

// Shared by the help of encrypt, decrypt, seal and check. The order told here has to stay the one
// choose_key() follows, where --key wins over the deployment settings.
constexpr const char* kKeyHelp =
    "The key is --key KEY, else the environment variable KIOSK_ENCRYPTION_KEY, else\n"
    "encryption_key in the [deployment] section of deployment.ini in the kiosk's data directory.\n";

// The order of the rows is the order of the list in the overview. The lookup takes the first row
// whose name matches, so names must differ. A new verb needs a row here and no change in main().
const Verb kVerbs[] = {
    {"genkey", kiosk::config_tool::verb_genkey, true, false,
     "print a new Fernet key",
     "usage: kiosk-config genkey\n\n"
     "Prints a new random Fernet key (44 characters). Keep it secret: it opens every password of\n"
     "the configuration written with it.\n"},
    {"template", kiosk::config_tool::verb_template, false, false,
     "print a commented plain configuration to fill in and seal",
     "usage: kiosk-config template > plain.json\n\n"
     "Prints a plain configuration with every member the kiosk reads, each with its JSON type and\n"
     "what it is for, in comments that seal accepts and drops. Fill it in, then:\n"
     "  kiosk-config seal --key KEY plain.json encrypted_config.json\n"},
    {"encrypt", kiosk::config_tool::verb_encrypt, true, true,
     "print the token of a secret read from standard input",
     "usage: kiosk-config encrypt [--key KEY] < secret\n\n"
     "Reads one secret from standard input and prints its Fernet token. A final line break of\n"
     "the input is not part of the secret.\n"},
    {"decrypt", kiosk::config_tool::verb_decrypt, true, true,
     "print the plain text of a token read from standard input",
     "usage: kiosk-config decrypt [--key KEY] < token\n\n"
     "Reads a token from standard input and prints its plain text, decrypted as the kiosk does\n"
     "(any age of token is accepted). Exits 1 when the token does not decrypt with the key.\n"},
    {"seal", kiosk::config_tool::verb_seal, true, true,
     "write encrypted_config.json from a plain configuration",
     "usage: kiosk-config seal [--key KEY] PLAIN.json OUT.json\n\n"
     "Writes OUT.json, the kiosk's encrypted_config.json, from a plain configuration: each store's\n"
     "password, checkin.password and dialpad.api_key are replaced by their tokens; every other\n"
     "member and the order of members stay as they are. PLAIN.json is read as UTF-8, with or\n"
     "without a byte-order mark, comments allowed (kiosk-config template); OUT.json is ASCII.\n"},
    {"check", kiosk::config_tool::verb_check, true, true,
     "report every problem of a configuration",
     "usage: kiosk-config check [--key KEY] [--connect] [FILE]\n\n"
     "Loads a configuration as the kiosk does and reports every problem found: missing members,\n"
     "tokens that do not decrypt, a store_id without a store entry, an unknown client_timezone, a\n"
     "missing printer section, a printer ip that is a host name, a port outside 1 to 65535, a\n"
     "status_check or width_dots the receipt cannot use. Without FILE, the file the kiosk would\n"
     "read is checked (nothing is copied). --connect then also opens both start-up database\n"
     "connections. It also checks the deployment settings (environment and deployment.ini): a\n"
     "staff_pin_hash that is a bare PIN or no hash, an update_public_key of the wrong form, an\n"
     "unusable number setting; an unknown default_language; and warns when a configuration in\n"
     "the working directory or beside the program differs from the data directory's copy, the\n"
     "one the kiosk reads. Exits 1 on any problem. Decrypted values are never printed.\n"},
    {"pin-hash", kiosk::config_tool::verb_pin_hash, true, false,
     "print the salted hash of a staff PIN read from standard input",
     "usage: kiosk-config pin-hash < pin\n\n"
     "Reads the staff PIN (4 to 12 digits) from standard input and prints its salted hash\n"
     "(PBKDF2-HMAC-SHA256). Put the hash, never the PIN, into KIOSK_STAFF_PIN_HASH or into\n"
     "staff_pin_hash in the [deployment] section of deployment.ini; staff then leave the kiosk\n"
     "with Ctrl+Shift+F12 and that PIN.\n"},
    {"test-print", kiosk::config_tool::verb_test_print, false, false,
     "send a sample receipt to a printer",
     "usage: kiosk-config test-print --ip ADDRESS --port N [--patient NUMBER] [--width-dots N]\n"
     "                         [--no-status-check]\n\n"
     "Asks the printer for its status and says it in words (ready, paper near end, paper end,\n"
     "cover open, error, offline), then sends a sample receipt, with a barcode when --patient is\n"
     "given, drawn for paper --width-dots wide (default 576; 384 for 58 mm), and asks again. A\n"
     "printer that cannot print gets nothing and the verb exits 1, as the kiosk would fall back\n"
     "to the on-screen receipt. --no-status-check skips the two status\n"
     "requests, for printers that cannot answer them (printer member status_check false). ADDRESS\n"
     "must be an IPv4 address; host names are not looked up.\n"},
    {"signing-keygen", kiosk::config_tool::verb_signing_keygen, true, false,
     "make the key pair that signs updates",
     "usage: kiosk-config signing-keygen PRIVATE_KEY_FILE\n\n"
     "Makes a new Ed25519 key pair for signing kiosk updates. The private key goes to\n"
     "PRIVATE_KEY_FILE (created new, readable by its owner only, sealed with the passphrase);\n"
     "the public key is printed: 64 hexadecimal digits for update_public_key on every kiosk.\n"
     "The passphrase is KIOSK_SIGNING_PASSPHRASE, else the first line of standard input.\n"},
    {"sign", kiosk::config_tool::verb_sign, true, false,
     "write the signature file of an update",
     "usage: kiosk-config sign FILE --key PRIVATE_KEY_FILE --version VERSION [--out SIGNATURE_FILE]\n\n"
     "Writes the signature file of FILE released as VERSION (the text the update server offers\n"
     "at /latest-version/Kiosk) to FILE.sig, or SIGNATURE_FILE, for the update server to serve\n"
     "at /download-signature/Kiosk: the product, the version, the size and the SHA-256 of FILE,\n"
     "and the Ed25519 signature of those four lines. The passphrase is\n"
     "KIOSK_SIGNING_PASSPHRASE, else the first line of standard input.\n"},
    {"verify", kiosk::config_tool::verb_verify, true, false,
     "check the signature file of an update",
     "usage: kiosk-config verify FILE SIGNATURE_FILE --public-key KEY [--version VERSION]\n\n"
     "Checks SIGNATURE_FILE against FILE and the public key (64 hexadecimal digits) as a kiosk\n"
     "does before it keeps a download: its form, its signature, the product, the version (when\n"
     "given), the size and the SHA-256. Exits 1 when any of them does not match.\n"},
};

// The caller picks the stream: standard output when help was asked for, standard error when the
// command line was wrong, so that a redirected output file does not receive the usage text.
void print_overview(std::FILE* stream) {
  std::fputs("usage: kiosk-config VERB [ARGUMENTS]\n\n"
             "The deployment companion of the Brindlow Drugs kiosk.\n\nVerbs:\n",
             stream);
  // Names are padded to 15 columns, which fits the longest, signing-keygen, with 14. A name over
  // 15 would not be cut, but would push its summary out of line.
  for (const Verb& verb : kVerbs) std::fprintf(stream, "  %-15s %s\n", verb.name, verb.summary);
  std::fputs("\nkiosk-config VERB --help describes one verb.\n", stream);
}

}  // namespace

// Finds the verb, answers --help, and otherwise runs the verb. Help exits 0, a missing or unknown
// verb exits 2, and a verb that runs decides its own exit code.
int main(int argc, char** argv) {
  // Has to come before argv[1] is read: with argc 1 that entry is a null pointer, from which no
  // std::string can be made.
  if (argc < 2) {
    print_overview(stderr);
    return 2;
  }
  const std::string name = argv[1];
  // Tested before the table, so a verb called "help" could not be reached.
  if (name == "--help" || name == "-h" || name == "help") {
    print_overview(stdout);
    return 0;
  }
  // The result points into kVerbs; the end of the array means no match and must not be
  // dereferenced, which the next test ensures.
  const Verb* verb = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return name == v.name; });
  if (verb == std::end(kVerbs)) {
    std::fprintf(stderr, "kiosk-config: unknown verb '%s'\n\n", name.c_str());
    print_overview(stderr);
    return 2;
  }
  // Taken before the application object exists, because QCoreApplication may remove options it
  // recognises from argc and argv.
  const Arguments args = kiosk::config_tool::verb_arguments(argc, argv);
  // --help counts at any place after the verb and comes before any work: "check --connect --help"
  // opens no connection. "-h" is not looked for here and reaches the verb as an ordinary argument.
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    std::fputs(verb->help, stdout);
    if (verb->fernet_key) {
      std::fputs("\n", stdout);
      std::fputs(kKeyHelp, stdout);
    }
    return 0;
  }
  // This return has to stay above the application object, or a verb that makes its own would end
  // up with two.
  if (!verb->needs_application) return verb->run(args);
  // The application object tells where the executable is (a first-run source of the
  // configuration) and sets up Qt's time-zone and text codecs.
  QCoreApplication application(argc, argv);
  // The application object lives until the verb has returned, so the verb can use Qt throughout
  // its run.
  return verb->run(args);
}
