#pragma once
// Finds the kiosk's resource files (style sheet, translations, images, font) in the working
// directory, beside the executable or in the data directory, in a fixed order.

#include <QString>

#include <stdexcept>

namespace kiosk {

// No candidate exists. what() is "File not found: {name}".
class ResourceNotFoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first candidate path that exists, as load_file would find it, without logging anything;
// empty when there is none. For what must work before (or without) the logged lookup.
QString find_file(const QString& name, const QString& subdirectory = QString());

// The first candidate path that exists, exactly as built; logs every candidate tried.
// Throws ResourceNotFoundError after logging the two ERROR lines.
QString load_file(const QString& name, const QString& subdirectory = QString());

}  // namespace kiosk
