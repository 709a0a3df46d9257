// kiosk-config template: prints a plain configuration with every member the kiosk reads, each
// with its JSON type and what it is for, as comments that kiosk-config seal accepts and drops.
#include "command_line.h"
#include "verbs.h"

#include <cstdio>

namespace kiosk::config_tool {
namespace {

// Every value is a placeholder that passes 'kiosk-config check' once sealed; the passwords and
// the service key are plainly not real ones.
constexpr const char* kTemplate = R"(// The plain configuration of one kiosk. Fill it in (UTF-8; Notepad's "UTF-8" is fine), then seal it:
//
//   kiosk-config genkey > kiosk.key          (once per deployment; keep it secret)
//   kiosk-config seal --key KEY plain.json encrypted_config.json
//   kiosk-config check --key KEY --connect encrypted_config.json
//
// seal replaces every "password" and the dialpad "api_key" by a token only the key opens, keeps
// everything else as written and drops these comments. Keep this plain file off the kiosk: it
// holds the passwords in clear. Members the kiosk does not know are ignored.
{
  // text: the installed version of the kiosk program; the update check offers a newer one.
  "version": "1.0",

  // text, not a number ("12", never 12): the store this kiosk serves. It must be one of the
  // names under "stores", and it is the store part of the barcodes customers scan.
  "store_id": "1",

  // object: one entry per store of the chain, named by its store id as text. The kiosk's own
  // store needs every member; another store needs host, database, user and password only for
  // customers who scan a barcode of that store (the kiosk then reads that store's database).
  "stores": {
    "1": {
      "host": "sql-store-1.example.internal",  // text: the SQL Server of the store's pharmacy database (host, host\instance or host,port)
      "database": "pharmacy",                  // text: the database name
      "user": "kiosk",                         // text: the SQL Server login
      "password": "CHANGE-ME-store-1",         // text, sealed: that login's password
      "store": "Main Street"                   // text: the store's name, shown on the home page ("Welcome to Brindlow Drugs Main Street")
    }
  },

  // object: the check-in database, which receives every check-in and each store's running number.
  "checkin": {
    "host": "sql-checkin.example.internal",    // text
    "database": "checkins",                    // text
    "user": "kiosk",                           // text
    "password": "CHANGE-ME-checkin"            // text, sealed
  },

  // object: the account of the outside messaging service. The kiosk keeps these four values and
  // sends nothing with them; all four must be present.
  "dialpad": {
    "api_key": "CHANGE-ME-dialpad",            // text, sealed: the service's key
    "from_number": "",                         // any JSON value
    "user_id": "",                             // any JSON value
    "sender_group_id": ""                      // any JSON value
  },

  // text: the language the home page starts in and returns to after every customer:
  // "en" English, "sch" Simplified Chinese, "tch" Traditional Chinese, "es" Spanish.
  "default_language": "en",

  // text, optional: the store's IANA time zone (default "America/New_York").
  "client_timezone": "America/New_York",

  // object: the receipt printer.
  "printer": {
    // text: the printer's IPv4 address (no host names), or "virtual" to show every receipt on
    // screen instead of printing it.
    "ip": "virtual",
    // number: the printer's TCP port, 9100 for most ESC/POS printers; unused with "virtual".
    "port": 9100,
    // true or false, optional (default true): ask the printer's status before and after each
    // receipt; false for a printer that cannot answer status requests.
    "status_check": true,
    // number, optional (default 576): the printable width in dots, 576 for 80 mm paper, 384 for 58 mm.
    "width_dots": 576
  }
}
)";

}  // namespace

// Writes the constant text in one piece and returns 0; nothing is read or filled in, so two runs
// give the same bytes. The text is tied to the other verbs: seal needs "stores", "checkin" and
// "dialpad" as objects with text secrets, and check tests the remaining members, so a member newly
// required by either has to be added to the text too.
int verb_template(const Arguments& args) {
  // Refused before any output. A call such as "template plain.json" would otherwise look as if it
  // had written that file, while the text goes to standard output and has to be redirected.
  if (!args.empty()) return usage_error("template", "takes no arguments");
  // Has to precede the first write. In text mode Windows would turn each line break into CR LF; in
  // binary mode the text leaves with the line breaks it has in the constant.
  binary_standard_output();
  // fputs copies the text as it stands: a percent sign added to a comment would not be taken for a
  // format, as it would by printf, and no line break is added, since the constant ends with its
  // own. The values have to agree with each other to pass check after sealing: store_id "1" finds
  // the entry "1" in "stores", the ip "virtual" needs no address, and port 9100 lies within 1 to
  // 65535.
  std::fputs(kTemplate, stdout);
  // Pushes the buffered text out before the verb returns, so it does not depend on how the program
  // ends afterwards.
  std::fflush(stdout);
  return 0;
}

}  // namespace kiosk::config_tool
