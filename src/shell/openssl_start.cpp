#include "shell/openssl_start.h"

#include <openssl/crypto.h>

namespace kiosk {

void start_openssl() {
  // OpenSSL runs each of these once per process, whoever asks first, and a later call is cheap.
  // Loading the error texts alone builds a table of a few thousand strings and touches about half
  // a megabyte of the library's pages.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
}

}  // namespace kiosk
