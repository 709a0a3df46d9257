#pragma once
// The signature file of an update: a manifest that binds the file to its product and version,
// and the release key's Ed25519 signature over it. Text, UTF-8, five lines, each ended by LF:
//
//   product: Kiosk
//   version: 1.2
//   size: 1048576
//   sha256: <64 hexadecimal digits: the SHA-256 of the whole file>
//   signature: <128 hexadecimal digits: the Ed25519 signature of the first four lines>
//
// The signed message is the first four lines exactly as they stand, each LF included. The
// version is the text the update server offers at /latest-version/Kiosk, 1 to 64 characters
// without control characters; the size is the file's length in bytes, in decimal digits. Pure
// functions over values.

#include "shell/ed25519.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kiosk {

// A whole signature file is never longer: its fifth line starts within this.
inline constexpr qint64 kMaxSignatureFileBytes = 1024;
inline constexpr int kMaxManifestVersionCharacters = 64;

struct UpdateManifest {
  std::string product;
  std::string version;
  qint64 size = 0;
  std::array<std::uint8_t, 32> sha256{};
};

// The four lines that are signed. The caller makes sure the version is one a manifest can hold
// (manifest_version_problem).
std::string manifest_text(const UpdateManifest& manifest);

// The whole signature file: the manifest and its signature line.
std::string signature_file_text(const UpdateManifest& manifest, std::span<const std::uint8_t> signature);

// Why `version` cannot stand in a manifest (empty, too long, a control character), or empty
// when it can.
std::string manifest_version_problem(std::string_view version);

// The manifest of a signature file, checked in form first (five lines of the names above, a
// signature of exactly 64 bytes) and then its signature under `key`. Empty, with the reason in
// `why` ("the signature does not match" when only the signature is wrong), otherwise.
std::optional<UpdateManifest> read_signature_file(std::string_view file, const ed25519::PublicKey& key,
                                                  std::string& why);

}  // namespace kiosk
