#pragma once
// SeenByCustomer: while alive, answers every message box and on-screen receipt the kiosk opens
// and records what the customer saw, in order: "error: <text>" and "success: <text>" for the
// boxes (by the title "T(Error)"/"Error" or "T(Success)"/"Success"), and each on-screen receipt's
// text, ending in "\n[barcode shown]" when the window showed the barcode. A box is accepted, a
// receipt closed.

#include <QString>
#include <QStringList>
#include <QHash>
#include <QTimer>

#include <functional>

class QWidget;

namespace kiosk::testing {

class SeenByCustomer {
 public:
  SeenByCustomer();
  SeenByCustomer(const SeenByCustomer&) = delete;
  SeenByCustomer& operator=(const SeenByCustomer&) = delete;

  // Runs while the success box is up, before it is accepted.
  std::function<void()> on_success;

  QStringList shown;      // the boxes
  QStringList on_screen;  // the on-screen receipts
  QStringList in_order;   // both, in order, each receipt as "window: <text>"

 private:
  void answer(QWidget* window);

  QTimer timer_;
};

// What the recorded text of an on-screen receipt ends in when the window showed the barcode.
inline const QString kBarcodeShown = QStringLiteral("\n[barcode shown]");

// Makes every text of the kiosk's current translation table read T(<key>), so that a test can
// tell a translated text from a fixed one.
void translate_as_t(QHash<QString, QHash<QString, QString>>& translations, const QString& language);

}  // namespace kiosk::testing
