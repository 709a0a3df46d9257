#pragma once
// The floor of the kiosk's database work: one connection through the bare ODBC C API, opened
// once and kept, autocommit on, so that a statement pays its round trip and nothing else. Lives
// as long as the benchmark that made it.

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kiosk::bench {

// The floor's write: one UPDATE of the check-in database (a counter row of a store that does not
// exist), autocommitted. Parameters: a whole number, then a text.
inline constexpr QLatin1String kFloorWrite{"UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?"};

class BareConnection {
 public:
  // Connects with `connection_string`; throws std::runtime_error when it cannot.
  explicit BareConnection(const QString& connection_string);
  ~BareConnection();
  BareConnection(const BareConnection&) = delete;
  BareConnection& operator=(const BareConnection&) = delete;

  // Runs `sql` with whole numbers and then texts bound in order, and fetches the first row: one
  // round trip. False on failure.
  bool run(const QString& sql, const std::vector<std::int64_t>& numbers, const std::vector<QByteArray>& texts);

  struct Handles;

 private:
  std::unique_ptr<Handles> handles_;
};

}  // namespace kiosk::bench
