/*
 * Acts as a small VNC client that measures when a program first shows something other than black.
 * It retries the connection until the port opens, goes through the RFB 3.3 handshake, asks for the
 * whole screen as raw pixels and then for changes, until an update holds a pixel that is not
 * black. Connecting and reading share one deadline on the caller's clock. The reads must follow
 * the protocol byte for byte, since a skipped or extra byte would shift everything after it.
 */
#include "bench/rfb_first_frame.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

namespace kiosk::bench {
namespace {

// Blocking reads against one deadline; the bench runs no event loop of its own.
class Reader {
 public:
  Reader(QTcpSocket& socket, const QElapsedTimer& clock, qint64 deadline_ms)
      : socket_(socket), clock_(clock), deadline_ms_(deadline_ms) {}

  // Fills the whole buffer or returns false on timeout, disconnect or error. The deadline is
  // checked only when nothing is buffered, so bytes already received are still delivered after it.
  bool read(char* into, qint64 size) {
    qint64 done = 0;
    while (done < size) {
      if (socket_.bytesAvailable() == 0) {
        const qint64 left = deadline_ms_ - clock_.elapsed();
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
  // RFB sends numbers high byte first: 0x07 0x80 is 1920.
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
  bool skip(qint64 size) {
    QByteArray ignored(static_cast<qsizetype>(size), Qt::Uninitialized);
    return read(ignored.data(), size);
  }

 private:
  QTcpSocket& socket_;
  const QElapsedTimer& clock_;
  qint64 deadline_ms_;
};

QByteArray big_endian_u16(quint16 value) {
  QByteArray bytes(2, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

// 32 bits per pixel, little-endian, true colour, 8 bits per channel: bytes B, G, R, unused.
QByteArray set_pixel_format() {
  // The explicit lengths keep the zero bytes, at which a plain C string would end.
  QByteArray message("\x00\x00\x00\x00", 4);
  message += QByteArray("\x20\x18\x00\x01", 4);  // bpp 32, depth 24, little-endian, true colour
  message += big_endian_u16(255) + big_endian_u16(255) + big_endian_u16(255);
  message += QByteArray("\x10\x08\x00\x00\x00\x00", 6);  // shifts 16, 8, 0; padding
  return message;
}

QByteArray set_raw_encoding() { return QByteArray("\x02\x00\x00\x01\x00\x00\x00\x00", 8); }

// A full request is answered with the whole area even if nothing changed; an incremental one asks
// for what changed since the last update.
QByteArray update_request(bool incremental, quint16 width, quint16 height) {
  QByteArray message;
  message += '\x03';
  message += incremental ? '\x01' : '\x00';
  message += big_endian_u16(0) + big_endian_u16(0) + big_endian_u16(width) + big_endian_u16(height);
  return message;
}

bool connect_retrying(QTcpSocket& socket, quint16 port, const QElapsedTimer& clock, qint64 deadline_ms) {
  while (clock.elapsed() < deadline_ms) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (socket.waitForConnected(200)) return true;
    // Resets the socket so that the next round can connect again.
    socket.abort();
    QThread::msleep(1);  // the program has not opened its VNC port yet
  }
  return false;
}

}  // namespace

// The result is in nanoseconds since the clock was started, not since this call, while the limit
// counts from the call: with the clock at 300 ms and a limit of 5000, the deadline is 5300.
std::optional<qint64> wait_for_first_frame(quint16 port, const QElapsedTimer& clock, int limit_ms, QString& why) {
  const qint64 deadline_ms = clock.elapsed() + limit_ms;
  QTcpSocket socket;
  if (!connect_retrying(socket, port, clock, deadline_ms)) {
    why = QStringLiteral("no VNC server on port %1").arg(port);
    return std::nullopt;
  }
  Reader in(socket, clock, deadline_ms);
  const auto fail = [&](const QString& what) -> std::optional<qint64> {
    why = what;
    return std::nullopt;
  };

  // Handshake, RFB 3.3: version, security "none", shared session, server init.
  QByteArray version(12, '\0');
  if (!in.read(version.data(), 12) || !version.startsWith("RFB ")) return fail(QStringLiteral("no RFB greeting"));
  socket.write("RFB 003.003\n", 12);
  // In version 3.3 the server picks the security type itself, and 1 means none. A failed read
  // gives an empty optional, which also differs from 1 and ends here.
  if (in.u32() != 1u) return fail(QStringLiteral("the server wants authentication"));
  socket.write("\x01", 1);
  const auto width = in.u16();
  const auto height = in.u16();
  // The 16 bytes are the server's own pixel format, which the format requested below replaces.
  if (!width || !height || !in.skip(16)) return fail(QStringLiteral("no server init"));
  const auto name_length = in.u32();
  if (!name_length || !in.skip(*name_length)) return fail(QStringLiteral("no server name"));

  // The whole screen once (in case the window was painted before we were connected), then
  // every change.
  socket.write(set_pixel_format() + set_raw_encoding() + update_request(false, *width, *height));
  socket.flush();

  QByteArray row;
  while (true) {
    const auto type = in.u8();
    if (!type) return fail(QStringLiteral("no painted frame within %1 ms").arg(limit_ms));
    if (*type == 2) continue;  // bell
    if (*type == 3) {          // cut text
      if (!in.skip(3)) return fail(QStringLiteral("broken cut text"));
      const auto length = in.u32();
      if (!length || !in.skip(*length)) return fail(QStringLiteral("broken cut text"));
      continue;
    }
    // The length of an unknown message is unknown too, so the stream cannot be followed past it.
    if (*type != 0) return fail(QStringLiteral("unexpected server message %1").arg(*type));
    // Taken before the pixels are read, so their transfer and the scan do not count.
    const qint64 arrived = clock.nsecsElapsed();
    if (!in.skip(1)) return fail(QStringLiteral("broken update"));
    const auto rectangles = in.u16();
    if (!rectangles) return fail(QStringLiteral("broken update"));
    bool painted = false;
    for (quint16 r = 0; r < *rectangles; ++r) {
      if (!in.skip(4)) return fail(QStringLiteral("broken rectangle"));
      const auto w = in.u16();
      const auto h = in.u16();
      const auto encoding = in.u32();
      // Only raw rectangles have the fixed size of width times height times 4 bytes that the loop
      // below reads.
      if (!w || !h || encoding != 0u) return fail(QStringLiteral("broken rectangle"));
      row.resize(static_cast<qsizetype>(*w) * 4);
      for (quint16 y = 0; y < *h; ++y) {
        if (!in.read(row.data(), row.size())) return fail(QStringLiteral("cut rectangle"));
        // Once a coloured pixel is found the remaining rows are read but no longer tested. The
        // fourth byte of a pixel is unused and ignored, so 0, 0, 0, 255 still counts as black.
        for (qsizetype x = 0; !painted && x < row.size(); x += 4) {
          painted = row[x] != 0 || row[x + 1] != 0 || row[x + 2] != 0;
        }
      }
    }
    if (painted) return arrived;
    // An all-black update is not a painted frame, so the next change is requested.
    socket.write(update_request(true, *width, *height));
    socket.flush();
  }
}

}  // namespace kiosk::bench
