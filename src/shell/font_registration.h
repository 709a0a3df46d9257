#pragma once
// The kiosk's own faces, registered with Qt from its resources at start-up so that the style
// sheet's families resolve to the same fonts on every platform: the Latin face "arial.ttf" and,
// beside it, a CJK face for the Chinese texts. The registrations last as long as the application.

#include <QString>

namespace kiosk {

// The file name of the CJK face, looked for in the folder of the Latin face.
inline constexpr const char* kCjkFontFile = "wqy-microhei.ttc";

struct RegisteredFonts {
  QString latin_family;  // empty when the Latin face could not be loaded
  QString cjk_family;    // empty when the CJK face is missing or could not be loaded
};

// Registers the face at `latin_path` and the CJK face in the same folder, then makes "Arial"
// and the Latin family fall back to the registered faces, Latin first, so that texts of any of
// the kiosk's languages find their glyphs in the kiosk's own fonts before any system font.
// Needs a QGuiApplication. Logs a WARNING for a face it cannot load; never throws.
RegisteredFonts register_kiosk_fonts(const QString& latin_path);

}  // namespace kiosk
