/*
 * Runs a private X server with a window manager and plays the user on it with XTest events, while
 * window queries read the properties that the window manager and the programs set. The constructor
 * starts Xvfb, learns its display number, connects, then starts openbox and waits until it has
 * taken charge. When a step fails, why_ says which and display_ is left empty; typing, clicking,
 * closing and the active and focus queries then do nothing. press_key, top_level_of and describe
 * leave that check to their callers.
 */
#include "support/x11_display.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kiosk::testing {
namespace {

Display* as_display(void* display) { return static_cast<Display*>(display); }

// Windows come and go while they are looked at: a query about one just gone fails, and the
// caller simply finds nothing, instead of Xlib's default handler ending the test.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// A window's property as Xlib hands it over (32-bit items as longs), with its format; nothing
// when the window has no such property or is gone.
struct Property {
  QByteArray data;
  int format = 0;
  // Counted in units of `format`, not in bytes.
  unsigned long items = 0;
};
// `length` counts 32-bit units, so 1024 reads at most 4096 bytes of a title and cuts off the rest.
std::optional<Property> read_property(Display* display, Window window, const char* name, Atom type, long length) {
  Atom actual_type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, property, 0, length, False, type, &actual_type, &format, &items, &left,
                         &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  // Xlib stores 32-bit items as longs, so where a long has 8 bytes, one such item takes 8 bytes
  // and not 4. Five items of format 8 take 5.
  const qsizetype bytes = static_cast<qsizetype>(items) * (format == 32 ? sizeof(long) : format / 8);
  // QByteArray copies the bytes, so Xlib's buffer can be freed right after.
  Property read{QByteArray(reinterpret_cast<const char*>(data), bytes), format, items};
  XFree(data);
  return read;
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name, Atom type) {
  const std::optional<Property> read = read_property(display, window, name, type, 1);
  // A property of another type is reported as a success with no items, so the count has to be
  // checked before the value is read.
  if (!read || read->format != 32 || read->items != 1) return std::nullopt;
  return *reinterpret_cast<const unsigned long*>(read->data.constData());
}

// A missing property and an empty one both give an empty string.
QString utf8_property(Display* display, Window window, const char* name) {
  const std::optional<Property> read =
      read_property(display, window, name, XInternAtom(display, "UTF8_STRING", False), 1024);
  return read ? QString::fromUtf8(read->data) : QString();
}

}  // namespace

void X11Display::Closer::operator()(void* display) const { XCloseDisplay(as_display(display)); }

// An empty result means that both programs were found; otherwise the names are joined, as in
// "Xvfb, openbox".
QString X11Display::missing_programs() {
  QStringList missing;
  for (const QString& program : {QStringLiteral("Xvfb"), QStringLiteral("openbox")}) {
    if (QStandardPaths::findExecutable(program).isEmpty()) missing << program;
  }
  return missing.join(QStringLiteral(", "));
}

// `clock` spans the whole start and bounds the two polling loops together, while each
// waitForStarted may take up to limit_ms of its own.
X11Display::X11Display(int limit_ms, QSize screen) {
  QElapsedTimer clock;
  clock.start();
  // Xvfb picks a free display itself and writes its number to the descriptor given: standard
  // output here.
  xvfb_.setProgram(QStringLiteral("Xvfb"));
  xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                      QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
  xvfb_.setStandardErrorFile(QProcess::nullDevice());
  xvfb_.start();
  if (!xvfb_.waitForStarted(limit_ms)) {
    why_ = QStringLiteral("Xvfb did not start: ") + xvfb_.errorString();
    return;
  }
  QByteArray number;
  // The number can arrive in pieces, and only the newline shows that it is complete: "1" may be
  // the start of "12". The state check ends the wait early when Xvfb has exited.
  while (!number.contains('\n') && clock.elapsed() < limit_ms && xvfb_.state() == QProcess::Running) {
    xvfb_.waitForReadyRead(100);
    number += xvfb_.readAllStandardOutput();
  }
  if (!number.contains('\n')) {
    why_ = QStringLiteral("Xvfb gave no display number");
    return;
  }
  // "99\n" becomes ":99".
  name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
  // The handler holds for the whole process and stays set after this object is gone. It has to be
  // in place before the first window query.
  XSetErrorHandler(ignore_error);
  display_.reset(XOpenDisplay(name_.toLatin1().constData()));
  if (!display_) {
    why_ = QStringLiteral("cannot open display ") + name_;
    return;
  }
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(as_display(display_.get()), &event_base, &error_base, &major, &minor)) {
    why_ = QStringLiteral("the X server has no XTest extension");
    // An empty display_ is what marks the failure for the other methods. Xvfb itself runs on until
    // the destructor.
    display_.reset();
    return;
  }

  // Only openbox gets this DISPLAY; the environment of the test process stays as it was.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), name_);
  window_manager_.setProcessEnvironment(environment);
  window_manager_.setProgram(QStringLiteral("openbox"));
  window_manager_.setArguments({QStringLiteral("--sm-disable")});
  window_manager_.setStandardOutputFile(QProcess::nullDevice());
  window_manager_.setStandardErrorFile(QProcess::nullDevice());
  window_manager_.start();
  if (!window_manager_.waitForStarted(limit_ms)) {
    why_ = QStringLiteral("openbox did not start: ") + window_manager_.errorString();
    display_.reset();
    return;
  }
  // The window manager is up once it has claimed the root window's supporting-check property.
  Display* display = as_display(display_.get());
  while (clock.elapsed() < limit_ms) {
    // This return is the constructor's successful end; falling out of the loop means that the time
    // ran out.
    if (cardinal_property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) return;
    QThread::msleep(50);
  }
  why_ = QStringLiteral("openbox did not take the display");
  display_.reset();
}

// The connection closes while its server still runs, since Xlib ends the process when it finds the
// server gone. The window manager stops next, and Xvfb last.
X11Display::~X11Display() {
  display_.reset();
  for (QProcess* process : {&window_manager_, &xvfb_}) {
    if (process->state() == QProcess::NotRunning) continue;
    process->terminate();
    // After five seconds without an exit the process is killed; the second wait then collects it,
    // and has nothing to wait for if it had already finished.
    if (!process->waitForFinished(5000)) process->kill();
    process->waitForFinished(5000);
  }
}

// A keycode stands for a physical key, so Shift has to be pressed around it as a key of its own.
// XFlush sends the events without waiting for the server to handle them.
void X11Display::press_key(unsigned long keysym, bool with_shift) {
  Display* display = as_display(display_.get());
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode key = XKeysymToKeycode(display, keysym);
  if (with_shift) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  if (with_shift) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XFlush(display);
}

void X11Display::type(const QString& text, int gap_ms, bool enter) {
  if (!display_) return;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The gap lies between keys, not before the first: four characters at 5 ms sleep three times,
    // and once more before Return, 20 ms in all.
    if (i > 0 && gap_ms > 0) QThread::msleep(static_cast<unsigned long>(gap_ms));
    const QChar c = text[i];
    // Latin-1 keysyms are the characters' own codes; a capital is its letter's key with Shift.
    press_key(c.toLower().unicode(), c.isUpper());
  }
  if (enter) {
    if (gap_ms > 0) QThread::msleep(static_cast<unsigned long>(gap_ms));
    press_return();
  }
  // Returns once the server has processed the keys, which does not mean that the program has
  // handled them.
  XSync(as_display(display_.get()), False);
}

void X11Display::press_return() {
  if (display_) press_key(XK_Return, false);
}

void X11Display::press_escape() {
  if (display_) press_key(XK_Escape, false);
}

// Sent directly because press_key knows no modifier but Shift. Alt goes down first and comes up
// last, so that F4 is pressed and released under it.
void X11Display::press_alt_f4() {
  if (!display_) return;
  Display* display = as_display(display_.get());
  const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
  const KeyCode f4 = XKeysymToKeycode(display, XK_F4);
  XTestFakeKeyEvent(display, alt, True, CurrentTime);
  XTestFakeKeyEvent(display, f4, True, CurrentTime);
  XTestFakeKeyEvent(display, f4, False, CurrentTime);
  XTestFakeKeyEvent(display, alt, False, CurrentTime);
  XSync(display, False);
}

void X11Display::click(int x, int y) {
  if (!display_) return;
  Display* display = as_display(display_.get());
  // Button events carry no position and act where the pointer is, so the move has to come first.
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  XSync(display, False);
}

void X11Display::request_close(unsigned long window) {
  if (!display_) return;
  Display* display = as_display(display_.get());
  // As a pager or a title bar's close button asks: the window manager then sends the program
  // WM_DELETE_WINDOW. Source indication 2: a direct request of the user.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;
  // The message names the window but goes to the root, with the masks under which a window manager
  // listens there.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(display, False);
}

unsigned long X11Display::top_level_of(unsigned long window) const {
  Display* display = as_display(display_.get());
  const Window root = DefaultRootWindow(display);
  Window current = window;
  // Up from the focus to the child of the root that holds it; the client window inside a
  // window manager's frame is the one with the program's properties, found below.
  while (current != 0 && current != root) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails when the window has gone in the meantime; 0 then makes describe() return nothing.
    if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return 0;
    // Only the parent is wanted, but Xlib allocates the list of children too, and the caller has
    // to free it.
    if (children != nullptr) XFree(children);
    // Tested before the parent, so a client window inside a frame is returned itself. Without a
    // process id on the way up, the child of the root is the answer.
    if (cardinal_property(display, current, "_NET_WM_PID", XA_CARDINAL)) return current;
    if (parent == root) return current;
    current = parent;
  }
  return 0;
}

// Missing properties do not make the result empty: the title is then empty and the pid 0.
std::optional<X11Window> X11Display::describe(unsigned long window) const {
  if (window == 0) return std::nullopt;
  Display* display = as_display(display_.get());
  X11Window described;
  described.id = window;
  described.title = utf8_property(display, window, "_NET_WM_NAME");
  described.pid = static_cast<qint64>(cardinal_property(display, window, "_NET_WM_PID", XA_CARDINAL).value_or(0));
  return described;
}

// The window manager's view, read from the root window; focus_window() asks the X server itself
// where keys go, and the two can differ.
std::optional<X11Window> X11Display::active_window() const {
  if (!display_) return std::nullopt;
  Display* display = as_display(display_.get());
  const std::optional<unsigned long> active =
      cardinal_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (!active || *active == 0) return std::nullopt;
  return describe(*active);
}

std::optional<X11Window> X11Display::focus_window() const {
  if (!display_) return std::nullopt;
  Display* display = as_display(display_.get());
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // These two values are special answers, not windows, and must not reach the walk up the tree.
  if (focus == None || focus == PointerRoot) return std::nullopt;
  return describe(top_level_of(focus));
}

}  // namespace kiosk::testing
