// The processor's connection strings: their exact form, the quoting of values that would change
// what the string means, and the configuration error for what is missing.
#include "checkin/checkin_processor.h"
#include "checkin/configuration_error.h"
#include "checkin/connection_string.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace kiosk {
namespace {

// A value is put in braces when it holds ';' or '}', starts with '{', or has a blank at either
// end; anything else goes in unchanged.
TEST(ConnectionStringValue, BracesOnlyWhatWouldChangeTheString) {
  struct Case {
    const char* value;
    const char* want;
  };
  // Inside the braces only '}' is doubled. So "a}b" becomes "{a}}b}", and "}}" becomes four
  // closing braces plus the one that ends the value, while the '{' in "{a" stays single.
  const Case cases[] = {
      {"db01.example.test", "db01.example.test"},
      {"p@ss=w0rd!", "p@ss=w0rd!"},  // '=' inside a value is harmless
      {"two words", "two words"},
      {"", ""},
      {"x;Trusted_Connection=yes", "{x;Trusted_Connection=yes}"},
      {"a}b", "{a}}b}"},
      {"{a", "{{a}"},
      {"}}", "{}}}}}"},
      {" leading", "{ leading}"},
      {"trailing\t", "{trailing\t}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(connection_string_value(QString::fromUtf8(c.value)), QString::fromUtf8(c.want));
  }
}

// The driver's name is always in braces, whereas the password gets them only because of its ';'.
TEST(ConnectionString, NamesTheCurrentDriverInBraces) {
  const ConnectionSettings settings{QStringLiteral("db01"), QStringLiteral("checkins"), QStringLiteral("kiosk"),
                                    QStringLiteral("a;b")};
  EXPECT_EQ(connection_string(QLatin1String(kProcessorDriver), settings),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db01;DATABASE=checkins;UID=kiosk;PWD={a;b}");
}

class ProcessorConnectionString : public ::testing::Test {
 protected:
  // The configuration is stored in the fixture first, so the object handed to the processor lives
  // until the test ends. A second call in the same test would overwrite it.
  CheckInProcessor processor_for(const nlohmann::ordered_json& config) {
    config_ = config;
    return CheckInProcessor(config_, QStringLiteral("12"));
  }
  // Only the host varies between sections, so the SERVER part of a string shows which section it
  // was built from.
  static nlohmann::ordered_json section(const char* host) {
    return {{"host", host}, {"database", "pharmacy"}, {"user", "kiosk"}, {"password", "s3cret"}};
  }
  nlohmann::ordered_json config_;
};

TEST_F(ProcessorConnectionString, NamesTheDriverAndTheFourValuesInOrder) {
  nlohmann::ordered_json config = {{"checkin", section("checkin-host")},
                                   {"stores", {{"12", section("store12-host")}}},
                                   {"store_id", "12"}};
  // This password would add a keyword of its own if it went in unquoted, which checks that the
  // processor applies the quoting too.
  config["stores"]["12"]["password"] = "x;Trusted_Connection=yes";
  const CheckInProcessor processor = processor_for(config);
  EXPECT_EQ(processor.create_checkin_connection_string(),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=checkin-host;DATABASE=pharmacy;UID=kiosk;PWD=s3cret");
  EXPECT_EQ(processor.create_store_connection_string(QStringLiteral("12")),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=store12-host;DATABASE=pharmacy;UID=kiosk;"
            "PWD={x;Trusted_Connection=yes}");
}

TEST_F(ProcessorConnectionString, MissingEntryOrMemberIsAConfigurationErrorNamingIt) {
  // One member is removed from each section, a different one each time, so the error's text also
  // shows which section was read.
  nlohmann::ordered_json config = {{"checkin", section("c")}, {"stores", {{"12", section("s")}}}};
  config["checkin"].erase("user");
  config["stores"]["12"].erase("password");
  const CheckInProcessor processor = processor_for(config);
  testing::LogCapture log;
  struct Case {
    const char* label;
    // The call is wrapped so that it runs, and throws, inside the try block of the loop and not
    // while the table is built.
    std::function<QString()> call;
    const char* what;
  };
  // The error's text is just the missing key in single quotes. "012" does not find the entry "12",
  // since the ids are never compared as numbers.
  const Case cases[] = {
      {"store without entry", [&] { return processor.create_store_connection_string(QStringLiteral("99")); }, "'99'"},
      {"store id is compared as text", [&] { return processor.create_store_connection_string(QStringLiteral("012")); },
       "'012'"},
      {"entry without password", [&] { return processor.create_store_connection_string(QStringLiteral("12")); },
       "'password'"},
      {"check-in without user", [&] { return processor.create_checkin_connection_string(); }, "'user'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      c.call();
      // Reached only when the call returned normally. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "no ConfigurationError";
    } catch (const ConfigurationError& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  // Building a string logs nothing; the exception is the only report, and logging it is left to
  // the caller.
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ProcessorConnectionString, NonTextValuesGoInTheirJsonForm) {
  nlohmann::ordered_json config = {{"stores", {{"7", section("s")}}}};
  // A JSON number goes in as its digits, without quotes.
  config["stores"]["7"]["database"] = 42;
  const CheckInProcessor processor = processor_for(config);
  EXPECT_EQ(processor.create_store_connection_string(QStringLiteral("7")),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=s;DATABASE=42;UID=kiosk;PWD=s3cret");
}

TEST_F(ProcessorConnectionString, StructuredValuesGoInOnlyAsABoundedExcerpt) {
  nlohmann::ordered_json config = {{"stores", {{"7", section("s")}}}};
  // Five thousand nested arrays serialize to ten thousand brackets. Only the first 100 characters
  // and "..." go into the string, and as '[' needs no quoting, no braces are added.
  config["stores"]["7"]["database"] = nlohmann::ordered_json::parse(std::string(5000, '[') + std::string(5000, ']'));
  const CheckInProcessor processor = processor_for(config);
  EXPECT_EQ(processor.create_store_connection_string(QStringLiteral("7")),
            "DRIVER={ODBC Driver 18 for SQL Server};SERVER=s;DATABASE=" + QString(100, '[') +
                "...;UID=kiosk;PWD=s3cret");
}

}  // namespace
}  // namespace kiosk
