#pragma once
// Connection strings for the two SQL Server databases, built from one configuration section
// (`checkin`, or an entry of `stores`). Plain functions of their inputs.

#include <QString>

#include <nlohmann/json.hpp>

namespace kiosk {

// The four members a connection needs, as text.
struct ConnectionSettings {
  QString host;
  QString database;
  QString user;
  QString password;
};

// Reads `host`, `database`, `user` and `password` from `section` in this order. A text member is
// taken as it is, any other JSON value in its JSON form. Throws ConfigurationError naming the
// first missing member (or `section_name` when `section` is not an object).
ConnectionSettings connection_settings(const nlohmann::ordered_json& section, const std::string& section_name);

// One value as it goes after "KEY=": unchanged, unless it contains ';', '{' or '}' or begins or
// ends with white space; then it is written in braces with every '}' doubled, so that it cannot
// end its pair early or add keywords of its own (think of a password "x;Trusted_Connection=yes").
QString connection_string_value(const QString& value);

// "DRIVER={<driver>};SERVER=..;DATABASE=..;UID=..;PWD=.." with each value passed through
// connection_string_value().
QString connection_string(const QString& driver, const ConnectionSettings& settings);

// The driver of every connection, the start-up check's included: one connection string per
// database, so that the driver manager's pool can hand any idle login to any later connect.
inline constexpr const char* kProcessorDriver = "ODBC Driver 18 for SQL Server";

}  // namespace kiosk
