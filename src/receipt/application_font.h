#pragma once
// A font file registered with Qt's application font database for as long as this object lives.
// Registering the same file twice would add a duplicate family, so whoever draws with the font
// keeps one of these instead of registering on every use.

#include <QString>

#include <stdexcept>

namespace kiosk {

// The font file could not be registered (missing, unreadable, not a font). what() names the path.
class FontLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ApplicationFont {
 public:
  // Registers the file at `path`. Needs a QGuiApplication. Throws FontLoadError.
  explicit ApplicationFont(const QString& path);
  ~ApplicationFont();
  ApplicationFont(const ApplicationFont&) = delete;
  ApplicationFont& operator=(const ApplicationFont&) = delete;

  // The first family the file provides.
  const QString& family() const { return family_; }

 private:
  int id_ = -1;
  QString family_;
};

}  // namespace kiosk
