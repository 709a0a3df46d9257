#include "shell/display_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <algorithm>

namespace kiosk {
namespace {

constexpr double kNarrowMargin = 20;  // what is left around the enclosure before it shrinks
constexpr double kWideMargin = 90;    // what a 1920 x 1080 display shows above and below it

double fit(QSizeF available, QSize enclosure, double margin) {
  return std::min(available.width() / (enclosure.width() + 2 * margin),
                  available.height() / (enclosure.height() + 2 * margin));
}

}  // namespace

PageLayout page_layout_for(QSizeF available) {
  return available.height() > available.width() ? PageLayout::portrait : PageLayout::landscape;
}

PageDesign page_design(PageLayout layout) {
  // Portrait: as wide as a 1080-column screen allows with the narrow margin, and as tall as a
  // 1920-row one allows with a task bar, so that the page is drawn at full size there.
  if (layout == PageLayout::portrait) return {layout, QSize(1040, 1800), QSize(990, 1700)};
  return {layout, QSize(1350, 900), QSize(1300, 800)};
}

double design_scale_factor(QSizeF available) {
  if (available.isEmpty()) return 1.0;
  const QSize enclosure = page_design(page_layout_for(available)).enclosure;
  return std::max(std::min(1.0, fit(available, enclosure, kNarrowMargin)), fit(available, enclosure, kWideMargin));
}

double apply_display_scale() {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
    bool ok = false;
    const double set = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && set > 0 ? set : 1.0;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1.0;
  // Below 1 the painter would ignore the ratio while the layout used it: the page would be cut.
  const double factor = std::max(1.0, design_scale_factor(screen->availableGeometry().size()));
  // The factor QT_SCALE_FACTOR would have set had it been known before the application object
  // was made: the screens' geometry is given again in the larger pixels, and every window made
  // from now on is drawn at it. Qt has no public call for it once the application exists.
  if (factor > 1.0) QHighDpiScaling::setGlobalFactor(factor);
  return factor;
}

}  // namespace kiosk
