#pragma once
// VncViewer: watches and drives a Qt program from outside through Qt's own VNC platform plugin
// (QT_QPA_PLATFORM=vnc:size=WxH:port=N), as a minimal RFB 3.3 viewer would. The program under
// watch needs no change at all: Qt draws its windows into the VNC screen, sends the changed area
// once a frame has been flushed, and takes key presses from the viewer. Blocking calls, no event
// loop needed; one viewer per program run.

#include <QElapsedTimer>
#include <QString>
#include <QTcpSocket>

#include <initializer_list>
#include <optional>

namespace kiosk::testing {

class VncViewer {
 public:
  VncViewer() = default;
  VncViewer(const VncViewer&) = delete;
  VncViewer& operator=(const VncViewer&) = delete;

  // Connects to 127.0.0.1:`port`, retrying while the program starts, and completes the
  // handshake. False (with `why`) when that has not happened within `limit_ms`.
  bool connect(quint16 port, int limit_ms, QString& why);

  // Waits for the first update carrying a painted (not all-black) pixel. Returns the time on
  // `clock` at which its header arrived, in nanoseconds, or empty when none came within
  // `limit_ms` or the connection broke (`why` says which).
  std::optional<qint64> wait_for_painted_frame(const QElapsedTimer& clock, int limit_ms, QString& why);

  // Presses and releases the key with this X keysym (0xff0d is Return, 0xff1b Escape).
  void press_key(quint32 keysym);
  // Holds the keys down in order, then lets them go in reverse (0xffe3 Control_L, 0xffe1 Shift_L).
  void press_chord(std::initializer_list<quint32> keysyms);

  // Presses and releases the left button at (`x`, `y`) of the screen.
  void click(quint16 x, quint16 y);

  // A free TCP port on 127.0.0.1 for the program's VNC screen.
  static quint16 free_port();

 private:
  QTcpSocket socket_;
  quint16 width_ = 0;
  quint16 height_ = 0;
};

}  // namespace kiosk::testing
