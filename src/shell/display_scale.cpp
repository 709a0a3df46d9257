#include "shell/display_scale.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace kiosk {
namespace {

constexpr double kNarrowMargin = 20;  // what is left around the enclosure before it shrinks
constexpr double kWideMargin = 90;    // what a 1920 x 1080 display shows above and below it

double fit(QSizeF available, double margin) {
  return std::min(available.width() / (static_cast<double>(kEnclosureWidth) + 2 * margin),
                  available.height() / (static_cast<double>(kEnclosureHeight) + 2 * margin));
}

}  // namespace

double design_scale_factor(QSizeF available) {
  if (available.isEmpty()) return 1.0;
  return std::max(std::min(1.0, fit(available, kNarrowMargin)), fit(available, kWideMargin));
}

double choose_display_scale(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    bool ok = false;
    const double set = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && set > 0 ? set : 1.0;
  }
  QSizeF available;
  {
    // The application object takes out the options it knows (-platform and the like); the real
    // one must still find them, so the probe gets copies of the argument pointers.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QGuiApplication probe(count, arguments.data());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) available = screen->availableGeometry().size();
  }
  // Below 1 the painter would ignore the ratio while the layout used it: the page would be cut.
  const double factor = std::max(1.0, design_scale_factor(available));
  if (factor > 1.0) qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 6));
  return factor;
}

}  // namespace kiosk
