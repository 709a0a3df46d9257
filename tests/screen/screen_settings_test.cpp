// The configuration values the kiosk screen reads itself: what stops start-up (each with a
// message naming the problem) and the defaults of what may be left out.
#include "screen/checkin_kiosk.h"
#include "screen/screen_settings.h"
#include "support/kiosk_under_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kiosk {
namespace {

using Json = nlohmann::ordered_json;
using testing::kiosk_test_config;

// Each case breaks one thing in a working configuration and expects a ScreenConfigurationError
// with exactly the listed text. Nested keys are named by their dotted path, and the store's entry
// is looked up under its own store_id: with "1", erasing that entry reports 'stores.1'.
TEST(ScreenSettings, MissingOrUnusableKeysStopTheScreen) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;
  };
  // A null default_language counts as missing, while a value of the wrong type gets its own
  // message: store_id as the number 1 "is not text". An empty client_timezone is not treated as
  // left out, so it fails as an unknown zone.
  const Case cases[] = {
      {"no store_id", [](Json& c) { c.erase("store_id"); }, "Missing configuration key: 'store_id'"},
      {"numeric store_id", [](Json& c) { c["store_id"] = 1; }, "Configuration key 'store_id' is not text"},
      {"no default_language", [](Json& c) { c.erase("default_language"); },
       "Missing configuration key: 'default_language'"},
      {"null default_language", [](Json& c) { c["default_language"] = nullptr; },
       "Missing configuration key: 'default_language'"},
      {"no own store entry", [](Json& c) { c["stores"].erase("1"); }, "Missing configuration key: 'stores.1'"},
      {"no store name", [](Json& c) { c["stores"]["1"].erase("store"); },
       "Missing configuration key: 'stores.1.store'"},
      {"no dialpad", [](Json& c) { c.erase("dialpad"); }, "Missing configuration key: 'dialpad'"},
      {"no from_number", [](Json& c) { c["dialpad"].erase("from_number"); },
       "Missing configuration key: 'dialpad.from_number'"},
      {"no user_id", [](Json& c) { c["dialpad"].erase("user_id"); }, "Missing configuration key: 'dialpad.user_id'"},
      {"no sender_group_id", [](Json& c) { c["dialpad"].erase("sender_group_id"); },
       "Missing configuration key: 'dialpad.sender_group_id'"},
      {"no printer", [](Json& c) { c.erase("printer"); }, "Missing configuration key: 'printer'"},
      {"printer not a section", [](Json& c) { c["printer"] = "virtual"; },
       "Configuration key 'printer' is not a section"},
      {"unknown zone", [](Json& c) { c["client_timezone"] = "Mars/Olympus_Mons"; },
       "Unknown client_timezone: 'Mars/Olympus_Mons'"},
      {"empty zone", [](Json& c) { c["client_timezone"] = ""; }, "Unknown client_timezone: ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new configuration for each case, since the change edits it in place and would otherwise
    // carry over into the next one.
    Json config = kiosk_test_config();
    c.change(config);
    try {
      read_screen_settings(config);
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const ScreenConfigurationError& e) {
      // Made a std::string so that the characters are compared, not two char pointers.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The constructor itself refuses such a configuration before it builds any widget.
TEST(ScreenSettings, ConstructorThrowsTheSameError) {
  Json config = kiosk_test_config();
  config.erase("default_language");
  EXPECT_THROW(CheckInKiosk(config, QString(), nullptr, nullptr, "1.0", "DTLang.json", {}, {}, {}),
               ScreenConfigurationError);
}

TEST(ScreenSettings, DefaultsAndValuesAsConfigured) {
  Json config = kiosk_test_config();
  config.erase("client_timezone");
  // An empty section is enough for the defaults, whereas a printer key that is absent stops
  // start-up.
  config["printer"] = Json::object();
  config["dialpad"]["user_id"] = nullptr;  // present: any JSON value will do
  ScreenSettings settings = read_screen_settings(config);
  EXPECT_EQ(settings.client_timezone.id(), "America/New_York");
  EXPECT_EQ(settings.store_id, "1");
  EXPECT_EQ(settings.store_name, "Main Street Test");
  EXPECT_EQ(settings.default_language, "en");
  EXPECT_EQ(settings.printer.ip, "virtual");
  // QVariant compares numbers of different integer types by value, so this fixes the port's value
  // but not its stored type.
  EXPECT_EQ(settings.printer.port, QVariant(0));
  EXPECT_TRUE(settings.dialpad_user_id.is_null());
  EXPECT_EQ(settings.dialpad_api_key, "test");

  config["client_timezone"] = "America/Los_Angeles";
  config["printer"] = {{"ip", "192.0.2.10"}, {"port", 9100}};
  settings = read_screen_settings(config);
  EXPECT_EQ(settings.client_timezone.id(), "America/Los_Angeles");
  EXPECT_EQ(settings.printer.ip, "192.0.2.10");
  // toLongLong() would also turn the text "9100" into 9100, so the next check is needed to show
  // that a number was stored.
  EXPECT_EQ(settings.printer.port.toLongLong(), 9100);
  EXPECT_TRUE(settings.printer.port.typeId() == QMetaType::LongLong || settings.printer.port.typeId() == QMetaType::ULongLong);

  config["printer"]["port"] = "9100";  // text stays text; the receipt printing reads it
  EXPECT_EQ(read_screen_settings(config).printer.port, QVariant(QStringLiteral("9100")));
}

}  // namespace
}  // namespace kiosk
