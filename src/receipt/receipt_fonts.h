#pragma once
// The fonts a receipt is drawn in: the kiosk's Latin font, and a CJK font for the lines the Latin
// one cannot write. Either registered with Qt for as long as this object lives, or taken over as
// families the program registered once at start-up.

#include "receipt/application_font.h"

#include <QString>

#include <memory>
#include <optional>

namespace kiosk {

class ReceiptFonts {
 public:
  // Registers the Latin font file, and the CJK font file when one is given. Without one, the CJK
  // face shipped beside the Latin font (wqy-microhei.ttc in the same folder) when it is there,
  // else the first family of Qt's font database that writes both Simplified and Traditional
  // Chinese (on Debian the fonts-wqy-microhei family), or none at all. Needs a QGuiApplication.
  // Throws FontLoadError when a given file cannot be registered.
  explicit ReceiptFonts(const QString& latin_path, const QString& cjk_path = QString());
  // The families the program registered at start-up (shell/font_registration.h); nothing more is
  // registered. Without a CJK family, the first of Qt's font database as above.
  static std::unique_ptr<ReceiptFonts> of_registered(const QString& latin_family, const QString& cjk_family);
  ReceiptFonts(const ReceiptFonts&) = delete;
  ReceiptFonts& operator=(const ReceiptFonts&) = delete;

  const QString& latin_family() const { return latin_family_; }
  // Empty when no CJK font was given or found: CJK lines are then left to Qt's own fallback.
  const QString& cjk_family() const { return cjk_family_; }

 private:
  ReceiptFonts() = default;

  std::optional<ApplicationFont> latin_;
  std::optional<ApplicationFont> cjk_;
  QString latin_family_;
  QString cjk_family_;
};

}  // namespace kiosk
