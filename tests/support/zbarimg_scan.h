#pragma once
// zbarimg (Debian's zbar-tools) as a second, independent scanner for the barcode tests, beside
// the tests' own reader in code128_reader.h. Windows has no zbarimg, and under Wine a test must
// not start the Linux one: it is looked up on the PATH, where Wine's is not.

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace kiosk::testing {

// What zbarimg reads from `image` (its raw text, trimmed), or a failure in angle brackets such
// as "<zbarimg did not finish>", which no data equals; nothing when zbarimg is not installed.
std::optional<QString> zbarimg_scan(const QImage& image, const QStringList& extra_options = {});

}  // namespace kiosk::testing
