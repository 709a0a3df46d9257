#pragma once
// ScanRecogniser: tells a keyboard-wedge scanner from a person at the keyboard, wherever the
// focus is. It watches the keys that the window system delivers to the application's windows (an
// application-wide event filter): printable characters that follow each other faster than anyone
// types, ending in Enter, are a scan. Owned by its parent; the filter goes with it.
//
// While a burst may be a scan its keys are held back, so a scan never types into the window that
// has the focus and its Enter never presses that window's buttons: scanned() hands over the text
// instead. Keys that turn out to be a person's (a pause longer than kScanKeyGapMs, a key that no
// scanner sends, an Enter after fewer than kShortestScan characters) reach their window in their
// own order, at most kScanKeyGapMs late. Key events sent straight to a widget (not through a
// window) are left alone.
//
// The window system's time stamps judge the pace, not the moment a key is handled: keys that a
// busy screen handed on as typing after a pause of its own are still counted with the burst when
// the time stamps of the keys after them say the burst went on, so that the Enter of a scan is
// never a person's Enter. While the screen takes no input (the wait of a database step) the keys
// reach nothing, but a scan among them is still told.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QWindow;

namespace kiosk {

// The longest pause between two keys of a scan. A keyboard-wedge scanner sends a key every few
// milliseconds (the tests' bursts: 5 ms); a person needs 100 ms and more from one key to the next
// (the tests' typing: 150 ms), rolled-over keys aside, and never keeps under this for a whole
// entry and its Enter.
inline constexpr int kScanKeyGapMs = 50;
// The fewest characters before the Enter of a scan: the shortest document barcode, a one-digit
// store, the hyphen and a one-digit patient number. A person's two quick keys and Enter stay
// typing.
inline constexpr int kShortestScan = 3;

class ScanRecogniser : public QObject {
  Q_OBJECT

 public:
  // Starts watching at once (needs the application object).
  explicit ScanRecogniser(QObject* parent);
  ~ScanRecogniser() override;
  Q_DISABLE_COPY_MOVE(ScanRecogniser)

  // A key that arrived at `window` while the screen takes no input and that is dropped there:
  // it is judged as any other key, but nothing is held back or handed on. An Enter that ends a
  // scan emits scanned().
  void judge_dropped_key(const QKeyEvent* event);

 signals:
  // A scan ended: `text` is every character of the burst, without its Enter. None of its keys
  // reached a window.
  void scanned(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct HeldKey {
    QPointer<QWindow> window;
    std::unique_ptr<QKeyEvent> event;
  };
  // Whether the Enter `enter` ends a scan; if so the burst is handed over through scanned() and
  // the Enter's release will be swallowed.
  bool ends_scan(const QKeyEvent* enter);
  // Whether `event` follows the burst's last key closely enough to belong to it.
  bool continues_burst(const QKeyEvent* event) const;
  void hold(QWindow* window, const QKeyEvent* event);
  void note_key(const QKeyEvent* event);
  // Hands every held key on to its window, in order, and ends the burst.
  void release_held();
  // Nothing followed in time by our clock: the held keys are handed on as typing, but the burst
  // is kept, for a key whose time stamp says that it followed in time after all.
  void pause_ended();
  void hand_on_held();
  void drop_burst();

  QString burst_;
  std::vector<HeldKey> held_;
  // When the burst's last key was pressed: by the window system's clock and by ours.
  quint64 last_timestamp_ = 0;
  QElapsedTimer last_delivery_;
  QTimer pause_;
  int swallowed_enter_ = 0;  // the key whose release is still to be swallowed, or 0
  bool replaying_ = false;
};

}  // namespace kiosk
