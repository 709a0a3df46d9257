#pragma once
// X11Display: a private X server (Xvfb) with a real window manager (openbox) for one test, and
// the few things a test does there from outside the program under test: type on the server's
// keyboard (the XTest extension, so the keys go wherever the X focus is, exactly as a
// keyboard-wedge scanner's do) and ask which window is active and which has the input focus.
// Blocking calls, no event loop needed. Both servers end when the object is destroyed.

#include <QProcess>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace kiosk::testing {

// What the X server says of one top-level window.
struct X11Window {
  unsigned long id = 0;
  QString title;      // _NET_WM_NAME
  qint64 pid = 0;     // _NET_WM_PID, 0 when the window does not say
};

class X11Display {
 public:
  // Starts Xvfb (a screen of `screen` pixels, 24 bits) on a free display and openbox on it.
  // started() tells whether both came up within `limit_ms`; why() says what failed.
  explicit X11Display(int limit_ms = 30000, QSize screen = QSize(1920, 1080));
  ~X11Display();
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // The programs this needs that are not installed here ("Xvfb", "openbox", joined by ", "), or
  // nothing: a machine without them skips the tests that need them.
  static QString missing_programs();

  bool started() const { return display_ != nullptr; }
  QString why() const { return why_; }
  // ":N", for the DISPLAY of the program under test.
  QString name() const { return name_; }

  // Types `text` (ASCII) on the keyboard, `gap_ms` between one key and the next, capitals with
  // Shift; then Return when `enter`.
  void type(const QString& text, int gap_ms, bool enter);
  void press_return();
  void press_escape();
  // Alt+F4, which the window manager takes as a request to close the active window.
  void press_alt_f4();
  // A press and release of the first mouse button at (x, y) of the screen, as a touch.
  void click(int x, int y);
  // Asks the window manager to close `window` (_NET_CLOSE_WINDOW), as a title bar's close button
  // or a taskbar does; the window manager passes it on to the program.
  void request_close(unsigned long window);

  // The window the window manager made active (_NET_ACTIVE_WINDOW), and the top-level window
  // that holds the keyboard focus; nothing when there is none.
  std::optional<X11Window> active_window() const;
  std::optional<X11Window> focus_window() const;

 private:
  struct Closer {
    void operator()(void* display) const;
  };
  void press_key(unsigned long keysym, bool with_shift);
  std::optional<X11Window> describe(unsigned long window) const;
  unsigned long top_level_of(unsigned long window) const;

  QProcess xvfb_;
  QProcess window_manager_;
  QString name_;
  QString why_;
  std::unique_ptr<void, Closer> display_;
};

}  // namespace kiosk::testing
