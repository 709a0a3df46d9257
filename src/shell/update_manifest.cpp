/*
 * Writes an update's signature file and reads it back, refusing one that is malformed or whose
 * signature fails. Writing builds the four signed lines first and appends the signature line to
 * them. Reading runs the other way: the text is split into five values, each value but the product
 * is checked in form, and the signature is then verified over the file's own bytes, not over text
 * rebuilt from the parsed values. Both directions must agree byte for byte on names, order and
 * line ends.
 */
#include "shell/update_manifest.h"

#include <charconv>
#include <vector>

namespace kiosk {
namespace {

// The order matters twice: split_lines expects the lines in it, and read_signature_file picks
// values by position, so index 2 is the size and 4 the signature. manifest_text spells the same
// names out itself and has to change along with this list.
constexpr const char* kNames[] = {"product", "version", "size", "sha256", "signature"};

std::string hex_text(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Gives -1 for anything but a hexadecimal digit. Capitals are accepted too, although hex_text
// writes small letters.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * N hexadecimal digits into `out`; false for anything else.
template <std::size_t N>
bool read_hex(std::string_view text, std::array<std::uint8_t, N>& out) {
  if (text.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) {
    const int high = hex_value(text[2 * i]);
    const int low = hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // For example "4f" gives 4 * 16 + 15 = 79. A bad digit further on returns false with the
    // earlier bytes already written, so `out` counts only after true.
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return true;
}

// The values of the five "name: value" lines in order, or empty with the reason.
std::optional<std::vector<std::string_view>> split_lines(std::string_view file, std::string& why) {
  std::vector<std::string_view> values;
  for (const char* name : kNames) {
    const std::size_t end = file.find('\n');
    const std::string prefix = std::string(name) + ": ";
    // Cutting at the LF first keeps the comparison within this line, so a short line cannot match
    // with the help of the next one.
    if (end == std::string_view::npos || file.substr(0, end).substr(0, prefix.size()) != prefix) {
      why = "the signature file is not the five lines product, version, size, sha256 and signature (line " +
            std::to_string(values.size() + 1) + " is not \"" + prefix + "...\")";
      return std::nullopt;
    }
    // A view into the caller's text, not a copy. For "size: 1048576" the LF is at 13 and the
    // prefix takes 6, which leaves the 7 digits.
    values.push_back(file.substr(prefix.size(), end - prefix.size()));
    file.remove_prefix(end + 1);
  }
  if (!file.empty()) {
    why = "the signature file goes on after its signature line";
    return std::nullopt;
  }
  return values;
}

}  // namespace

std::string manifest_text(const UpdateManifest& manifest) {
  return "product: " + manifest.product + "\nversion: " + manifest.version + "\nsize: " +
         std::to_string(manifest.size) + "\nsha256: " + hex_text(manifest.sha256) + "\n";
}

std::string signature_file_text(const UpdateManifest& manifest, std::span<const std::uint8_t> signature) {
  return manifest_text(manifest) + "signature: " + hex_text(signature) + "\n";
}

std::string manifest_version_problem(std::string_view version) {
  std::size_t characters = 0;
  for (const char c : version) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // character without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "the version holds a control character";
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9
    // and counts once.
    characters += (byte & 0xC0) != 0x80;
  }
  if (characters == 0) return "the version is empty";
  if (characters > kMaxManifestVersionCharacters) {
    return "the version is longer than " + std::to_string(kMaxManifestVersionCharacters) + " characters";
  }
  return std::string();
}

std::optional<UpdateManifest> read_signature_file(std::string_view file, const ed25519::PublicKey& key,
                                                  std::string& why) {
  if (file.size() > static_cast<std::size_t>(kMaxSignatureFileBytes)) {
    why = "the signature file is longer than " + std::to_string(kMaxSignatureFileBytes) + " bytes";
    return std::nullopt;
  }
  const std::optional<std::vector<std::string_view>> values = split_lines(file, why);
  if (!values) return std::nullopt;
  const std::string_view size_text = (*values)[2];
  UpdateManifest manifest{std::string((*values)[0]), std::string((*values)[1]), 0, {}};
  std::array<std::uint8_t, ed25519::kSignatureSize> signature{};
  if (!read_hex((*values)[4], signature)) {
    why = "the signature is not 128 hexadecimal digits (64 bytes)";
    return std::nullopt;
  }
  if (const std::string problem = manifest_version_problem(manifest.version); !problem.empty()) {
    why = "in the signature file, " + problem;
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), manifest.size);
  // Eighteen digits fit in a qint64. from_chars stops at the first non-digit without an error, so
  // "12x" is caught by the end comparison; it also accepts a minus sign, hence the test of the
  // front.
  if (size_text.empty() || size_text.size() > 18 || error != std::errc() || end != size_text.data() + size_text.size() ||
      size_text.front() == '-') {
    why = "the signature file's size is not a whole number of bytes";
    return std::nullopt;
  }
  if (!read_hex((*values)[3], manifest.sha256)) {
    why = "the signature file's sha256 is not 64 hexadecimal digits";
    return std::nullopt;
  }
  // The signed message is the file's first four lines as they stand.
  const std::string_view message = file.substr(0, file.size() - (*values)[4].size() - std::string_view("signature: \n").size());
  // The message is what remains once the signature's 128 digits and the 12 bytes of its name and
  // LF, 140 in all, are cut off the end. That is exact because split_lines let nothing follow the
  // fifth line.
  if (!ed25519::verify(key, std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
                       signature)) {
    why = "the signature does not match";
    return std::nullopt;
  }
  // The product is returned as read; comparing it, and the version with the one offered, is left
  // to the caller.
  return manifest;
}

}  // namespace kiosk
