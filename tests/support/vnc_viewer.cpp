/*
 * Speaks the viewer's side of RFB over one blocking socket: shakes hands, asks for raw 32-bit
 * pixels, times the first frame that is not all black and sends key and pointer events. connect()
 * has to succeed first, because it stores the screen size that update requests name and fixes the
 * pixel layout that the frame loop assumes. Bytes from the server are read through a Reader, which
 * buffers nothing itself, so a new one on the same socket goes on exactly where the last one
 * stopped.
 */
#include "support/vnc_viewer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <iterator>

namespace kiosk::testing {
namespace {

// Blocking reads against one deadline.
class Reader {
 public:
  // The clock starts here, so the limit covers all reads made through this Reader together, not
  // each one separately.
  Reader(QTcpSocket& socket, int limit_ms) : socket_(socket), limit_ms_(limit_ms) { clock_.start(); }

  // True only when all `size` bytes have come. After false, part of them may already be consumed,
  // so the stream's position is lost and the caller has to give up.
  bool read(char* into, qint64 size) {
    qint64 done = 0;
    while (done < size) {
      // Bytes already buffered are taken without a look at the clock; the deadline counts only
      // when the read would have to wait.
      if (socket_.bytesAvailable() == 0) {
        const qint64 left = limit_ms_ - clock_.elapsed();
        if (left <= 0 || !socket_.waitForReadyRead(static_cast<int>(left))) return false;
      }
      const qint64 got = socket_.read(into + done, size - done);
      if (got < 0) return false;
      done += got;
    }
    return true;
  }

  std::optional<quint8> u8() {
    quint8 value = 0;
    if (!read(reinterpret_cast<char*>(&value), 1)) return std::nullopt;
    return value;
  }
  std::optional<quint16> u16() {
    uchar bytes[2];
    if (!read(reinterpret_cast<char*>(bytes), 2)) return std::nullopt;
    return qFromBigEndian<quint16>(bytes);
  }
  std::optional<quint32> u32() {
    uchar bytes[4];
    if (!read(reinterpret_cast<char*>(bytes), 4)) return std::nullopt;
    return qFromBigEndian<quint32>(bytes);
  }
  // The bytes have to be read to be passed over, or the next field would be taken from the middle
  // of this one.
  bool skip(qint64 size) {
    QByteArray ignored(static_cast<qsizetype>(size), Qt::Uninitialized);
    return read(ignored.data(), size);
  }

 private:
  QTcpSocket& socket_;
  QElapsedTimer clock_;
  int limit_ms_;
};

QByteArray u16_bytes(quint16 value) {
  QByteArray bytes(2, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

QByteArray u32_bytes(quint32 value) {
  QByteArray bytes(4, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

// 32 bits per pixel, little-endian, true colour, 8 bits per channel: bytes B, G, R, unused.
QByteArray set_pixel_format() {
  // The explicit lengths matter: these strings contain zero bytes, at which a plain C string would
  // end.
  QByteArray message("\x00\x00\x00\x00", 4);
  message += QByteArray("\x20\x18\x00\x01", 4);  // bpp 32, depth 24, little-endian, true colour
  message += u16_bytes(255) + u16_bytes(255) + u16_bytes(255);
  message += QByteArray("\x10\x08\x00\x00\x00\x00", 6);  // shifts 16, 8, 0; padding
  return message;
}

// Message 2 with a list of one encoding, 0 (raw). Rectangles then arrive as plain rows of pixels,
// the one form wait_for_painted_frame accepts.
QByteArray set_raw_encoding() { return QByteArray("\x02\x00", 2) + u16_bytes(1) + u32_bytes(0); }

QByteArray update_request(bool incremental, quint16 width, quint16 height) {
  return QByteArray(1, '\x03') + QByteArray(1, incremental ? '\x01' : '\x00') + u16_bytes(0) + u16_bytes(0) +
         u16_bytes(width) + u16_bytes(height);
}

}  // namespace

// Port 0 lets the system choose. The probe stops listening on return, which leaves the number for
// the program to bind.
quint16 VncViewer::free_port() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

bool VncViewer::connect(quint16 port, int limit_ms, QString& why) {
  QElapsedTimer clock;
  clock.start();
  bool connected = false;
  while (!connected && clock.elapsed() < limit_ms) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    connected = socket_.waitForConnected(200);
    if (!connected) {
      // Puts the socket back into its unconnected state, so that the next round can call
      // connectToHost again.
      socket_.abort();
      QThread::msleep(1);  // the program has not opened its VNC port yet
    }
  }
  if (!connected) {
    why = QStringLiteral("no VNC server on port %1").arg(port);
    return false;
  }
  // Small requests go out at once: Nagle's algorithm would hold one back until the server's
  // delayed acknowledgement of the one before (some 40 ms on Linux), adding that to every wait.
  socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);

  // RFB 3.3: version, security "none", shared session, server init.
  Reader in(socket_, static_cast<int>(std::max<qint64>(1, limit_ms - clock.elapsed())));
  QByteArray version(12, '\0');
  if (!in.read(version.data(), 12) || !version.startsWith("RFB ")) {
    why = QStringLiteral("no RFB greeting");
    return false;
  }
  socket_.write("RFB 003.003\n", 12);
  // In RFB 3.3 the server alone decides the security type, and 1 means none. An empty result from
  // a read that timed out also differs from 1 and ends here.
  if (in.u32() != 1u) {
    why = QStringLiteral("the VNC server wants authentication");
    return false;
  }
  socket_.write("\x01", 1);
  const auto width = in.u16();
  const auto height = in.u16();
  // The 16 bytes are the server's own pixel format, which set_pixel_format() replaces below.
  const bool format_read = width && height && in.skip(16);
  const auto name_length = format_read ? in.u32() : std::nullopt;
  if (!name_length || !in.skip(*name_length)) {
    why = QStringLiteral("no VNC server init");
    return false;
  }
  width_ = *width;
  height_ = *height;
  socket_.write(set_pixel_format() + set_raw_encoding());
  socket_.flush();
  return true;
}

// The server answers requests rather than sending frames unasked, so each all-black update is
// followed by another request until a painted one comes or the Reader's time is up.
std::optional<qint64> VncViewer::wait_for_painted_frame(const QElapsedTimer& clock, int limit_ms, QString& why) {
  const auto fail = [&](const QString& what) -> std::optional<qint64> {
    why = what;
    return std::nullopt;
  };
  // The whole screen once (the window may have been painted before we were connected), then
  // every change.
  socket_.write(update_request(false, width_, height_));
  socket_.flush();
  Reader in(socket_, limit_ms);
  QByteArray row;
  while (true) {
    const auto type = in.u8();
    if (!type) return fail(QStringLiteral("no painted frame within %1 ms").arg(limit_ms));
    if (*type == 2) continue;  // bell
    if (*type == 3) {          // cut text
      const auto length = in.skip(3) ? in.u32() : std::nullopt;
      if (!length || !in.skip(*length)) return fail(QStringLiteral("broken cut text"));
      continue;
    }
    if (*type != 0) return fail(QStringLiteral("unexpected VNC message %1").arg(*type));
    // Taken before the pixels are read, so the time to transfer a large frame is not counted.
    const qint64 arrived = clock.nsecsElapsed();
    const auto rectangles = in.skip(1) ? in.u16() : std::nullopt;
    if (!rectangles) return fail(QStringLiteral("broken update"));
    bool painted = false;
    for (quint16 r = 0; r < *rectangles; ++r) {
      const auto w = in.skip(4) ? in.u16() : std::nullopt;
      const auto h = in.u16();
      const auto encoding = in.u32();
      if (!w || !h || encoding != 0u) return fail(QStringLiteral("broken rectangle"));
      // Four bytes per pixel: a rectangle 800 wide has rows of 3200 bytes.
      row.resize(static_cast<qsizetype>(*w) * 4);
      for (quint16 y = 0; y < *h; ++y) {
        if (!in.read(row.data(), row.size())) return fail(QStringLiteral("cut rectangle"));
        // The search stops at the first painted pixel, but the remaining rows and rectangles are
        // still read, so that the next read starts at a message boundary.
        for (qsizetype x = 0; !painted && x < row.size(); x += 4) {
          painted = row[x] != 0 || row[x + 1] != 0 || row[x + 2] != 0;
        }
      }
    }
    if (painted) return arrived;
    socket_.write(update_request(true, width_, height_));
    socket_.flush();
  }
}

void VncViewer::press_key(quint32 keysym) {
  for (const char down : {'\x01', '\x00'}) {
    socket_.write(QByteArray(1, '\x04') + QByteArray(1, down) + u16_bytes(0) + u32_bytes(keysym));
  }
  socket_.flush();
  // Without an event loop nothing else would push the bytes out, so this waits for the socket to
  // write them.
  socket_.waitForBytesWritten(1000);
}

void VncViewer::click(quint16 x, quint16 y) {
  // PointerEvent: message 5, the button mask (bit 0 the left button), then the position.
  for (const char mask : {'\x01', '\x00'}) {
    socket_.write(QByteArray(1, '\x05') + QByteArray(1, mask) + u16_bytes(x) + u16_bytes(y));
  }
  socket_.flush();
  socket_.waitForBytesWritten(1000);
}

void VncViewer::press_chord(std::initializer_list<quint32> keysyms) {
  const auto event = [this](char down, quint32 keysym) {
    socket_.write(QByteArray(1, '\x04') + QByteArray(1, down) + u16_bytes(0) + u32_bytes(keysym));
  };
  for (const quint32 keysym : keysyms) event('\x01', keysym);
  // For Control, Shift, Q the releases go Q, Shift, Control: the modifiers are still down when the
  // last key comes up.
  for (auto keysym = std::rbegin(keysyms); keysym != std::rend(keysyms); ++keysym) event('\x00', *keysym);
  socket_.flush();
  socket_.waitForBytesWritten(1000);
}

}  // namespace kiosk::testing
