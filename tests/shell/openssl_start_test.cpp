// OpenSSL as the kiosk starts it. Alone in its program: OpenSSL is set up once per process, by
// whatever uses it first.
#include "shell/fernet.h"
#include "shell/openssl_start.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// A configuration file on disk (as OPENSSL_CONF names one) cannot change the kiosk's cryptography:
// read, this one would leave no algorithm to decrypt the configuration with.
TEST(OpenSslStart, NoConfigurationFileOnDiskChangesTheKiosksCryptography) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("openssl.cnf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("openssl_conf = openssl_init\n"
             "[openssl_init]\n"
             "alg_section = algorithms\n"
             "[algorithms]\n"
             "default_properties = provider=nowhere\n");
  file.close();
  qputenv("OPENSSL_CONF", QFile::encodeName(file.fileName()));

  start_openssl();
  const std::optional<fernet::Key> key = fernet::parse_key(fernet::generate_key());
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(fernet::decrypt(*key, fernet::encrypt(*key, "{\"store_id\": \"12\"}")), "{\"store_id\": \"12\"}");
}

}  // namespace
}  // namespace kiosk
