#pragma once
// OpenSSL as the kiosk uses it, set up once per process before its first use: the built-in default
// algorithms only, no configuration file read (none on disk can change the kiosk's cryptography,
// load a module into it or stop it), and no tables of error texts (the kiosk reports its failures
// in its own words).

namespace kiosk {

// Sets OpenSSL up as above when nothing in the process has used it yet; afterwards does nothing.
// Safe on any thread. The kiosk's main calls it first thing; kiosk-config does not, and keeps
// OpenSSL's error texts for the reasons it prints.
void start_openssl();

}  // namespace kiosk
