#pragma once
// OutOfServicePage: what a customer sees while the kiosk cannot serve anyone (its databases do not
// answer, its configuration or its key is unusable). It covers its parent window whole, in the
// kiosk's own look, with one sentence in the kiosk's language and the same in the other languages
// in smaller type below. It has no button and takes no input: nothing on it ends or changes the
// program. The cause is kept for staff only and never drawn. A child of the main window; it
// follows the window's size and goes with it.

#include "screen/translations.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kiosk {

class OutOfServicePage : public QWidget {
  Q_OBJECT

 public:
  // The sentence every language shows (its English text is its key in DTLang.json).
  static const QString kMessageKey;

  // Covers `window` (a top-level widget) above its other children; shown at once. The texts are
  // English until show_texts() is called.
  explicit OutOfServicePage(QWidget* window);
  ~OutOfServicePage() override;
  Q_DISABLE_COPY_MOVE(OutOfServicePage)

  // The sentence in `language` large, then in each other kiosk language that `table` holds (in
  // the language buttons' order) small. An unknown `language` shows English first; an empty
  // table (the translation file could not be read) shows the English sentence alone.
  void show_texts(const Translations& table, const QString& language);

  // The technical cause (a log line: an SQLSTATE, a file's problem), for staff behind the PIN.
  void set_cause(const QString& cause) { cause_ = cause; }
  const QString& cause() const { return cause_; }

  QLabel* message_label = nullptr;            // the kiosk's language
  QList<QLabel*> other_language_labels;       // the others, smaller, below

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Taken and dropped: nothing a customer presses or types reaches the window behind the page.
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void clear_other_languages();
  void fit_type_to_size();

  QWidget* panel_ = nullptr;
  QVBoxLayout* panel_layout_ = nullptr;
  QString cause_;
};

}  // namespace kiosk
