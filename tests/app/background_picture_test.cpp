// The main window's background picture: decoded at the size it is shown in a form no larger than
// its colours need, and drawn by its label exactly as a QLabel with scaled contents draws it.
#include "app/background_picture.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kiosk {
namespace {

QString design_picture() { return QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath("resources/img/bg.jpg"); }

// The largest difference of any colour channel between two pictures of one size, alpha included.
int largest_difference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_ARGB32);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  for (int y = 0; y < left.height(); ++y) {
    const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
    const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
    for (int x = 0; x < left.width(); ++x) {
      largest = std::max({largest, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                          std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
    }
  }
  return largest;
}

// The mean difference of the colour channels of two opaque pictures of one size.
double mean_difference(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB32);
  const QImage right = b.convertToFormat(QImage::Format_RGB32);
  long long sum = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb l = left.pixel(x, y);
      const QRgb r = right.pixel(x, y);
      sum += std::abs(qRed(l) - qRed(r)) + std::abs(qGreen(l) - qGreen(r)) + std::abs(qBlue(l) - qBlue(r));
    }
  }
  return double(sum) / (3.0 * left.width() * left.height());
}

#ifdef Q_OS_LINUX
// Converting a whole screen's picture with QImage would start a thread per core, each keeping its
// stack and allocator arena for the rest of the run: the decoding makes none. (First in this file, so
// that no other test has started Qt's threads before it.)
TEST(BackgroundPicture, DecodingTheDesignStartsNoThreads) {
  const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
  const qsizetype before = threads();
  const BackgroundPicture picture = decode_background_picture(design_picture(), QSize(1920, 1080));
  EXPECT_TRUE(picture.planes.has_value());
  EXPECT_EQ(threads(), before);
}
#endif

// The design's JPEG at every shown size comes out at that size, as planes, with the colours a
// QLabel would have shown after stretching the whole picture: a level or two apart (the planes
// share chroma as the file does; a JPEG scaled down while it decodes adds a level or two), and on
// average far less.
TEST(BackgroundPicture, DecodesTheDesignAtTheShownSizeWithItsColours) {
  const QImage whole(design_picture());
  ASSERT_FALSE(whole.isNull());
  struct Case {
    QSize shown;
    QSize want;
    int tolerance;
  };
  const Case cases[] = {
      {{1920, 1080}, {1920, 1080}, 2},  // the design's own size
      {{960, 540}, {960, 540}, 3},      // a half: scaled down as it decodes
      {{1366, 768}, {1366, 768}, 5},    // smaller: scaled after decoding
      {{1023, 767}, {1023, 767}, 5},    // odd width and height
      {{1080, 1920}, {1080, 1920}, 3},  // portrait: stretched, aspect ratio not kept
      {{2560, 1440}, {2560, 1440}, 3},  // a larger screen in device pixels: stretched up
      {{}, {1920, 1080}, 2},            // no size: the file's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.shown.width()).arg(c.shown.height()).toStdString());
    const BackgroundPicture picture = decode_background_picture(design_picture(), c.shown);
    ASSERT_TRUE(picture.planes.has_value());
    EXPECT_TRUE(picture.image.isNull());
    ASSERT_EQ(picture.size(), c.want);
    const QImage stretched = whole.scaled(c.want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shown = picture.planes->to_image();
    EXPECT_LE(largest_difference(shown, stretched), c.tolerance);
    EXPECT_LT(mean_difference(shown, stretched), 0.25);
  }
}

// A picture whose colours the planes would change, or any when no planes are asked for, comes as
// three bytes a pixel, exactly; one with transparency keeps it; a file that is no picture, or
// none, gives no picture.
TEST(BackgroundPicture, KeepsSharpColoursAndTransparencyAndGivesNothingForAFileThatIsNoPicture) {
  QTemporaryDir dir;
  QImage stripes(64, 36, QImage::Format_RGB32);
  for (int x = 0; x < stripes.width(); ++x) {
    for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(x, y, x % 2 == 0 ? qRgb(220, 20, 30) : qRgb(20, 40, 230));
  }
  const QString sharp = dir.filePath("stripes.png");
  ASSERT_TRUE(stripes.save(sharp));
  const BackgroundPicture exact = decode_background_picture(sharp, QSize(64, 36));
  EXPECT_FALSE(exact.planes.has_value());
  EXPECT_EQ(exact.image.format(), QImage::Format_RGB888);
  EXPECT_EQ(largest_difference(exact.image, stripes), 0);

  QImage translucent(64, 36, QImage::Format_ARGB32);
  translucent.fill(QColor(11, 85, 99, 128));
  const QString png = dir.filePath("bg.png");
  ASSERT_TRUE(translucent.save(png));
  const BackgroundPicture picture = decode_background_picture(png, QSize(128, 72));
  EXPECT_FALSE(picture.planes.has_value());
  EXPECT_EQ(picture.size(), QSize(128, 72));
  EXPECT_TRUE(picture.image.hasAlphaChannel());
  EXPECT_EQ(largest_difference(picture.image, translucent.scaled(128, 72)), 0);

  const QString text = dir.filePath("bg.jpg");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  // Asked for no planes (the label at another device pixel ratio), three bytes a pixel.
  const BackgroundPicture no_planes = decode_background_picture(design_picture(), QSize(1920, 1080), false);
  EXPECT_FALSE(no_planes.planes.has_value());
  EXPECT_EQ(no_planes.image.format(), QImage::Format_RGB888);
  EXPECT_EQ(largest_difference(no_planes.image, QImage(design_picture())), 0);

  EXPECT_TRUE(decode_background_picture(text, QSize(1920, 1080)).is_null());
  EXPECT_TRUE(decode_background_picture(dir.filePath("missing.jpg"), QSize(1920, 1080)).is_null());
}

// Whatever it is given, the label looks exactly as a QLabel with scaled contents: the picture
// at its own size in its own format, and every other case through QLabel's stretching.
TEST(BackgroundLabel, DrawsItsPictureAsAQLabelWithScaledContentsDoes) {
  const BackgroundPicture decoded = decode_background_picture(design_picture(), QSize(960, 540));
  ASSERT_TRUE(decoded.planes.has_value());
  const QImage design = decoded.planes->to_image();
  struct Case {
    const char* name;
    BackgroundPicture picture;
    QImage shown;  // what the plain QLabel is given
    QSize label;
    bool enabled;
  };
  const QSize own(960, 540);
  const Case cases[] = {
      {"planes at its own size", decoded, design, own, true},
      {"planes on a label of another size, stretched", decoded, design, QSize(700, 500), true},
      {"planes, disabled", decoded, design, own, false},
      {"its own size, three bytes a pixel", {std::nullopt, design}, design, own, true},
      {"its own size, 32 bits", {std::nullopt, design.convertToFormat(QImage::Format_RGB32)}, design, own, true},
      {"another size, stretched", {std::nullopt, design.scaled(700, 500)}, design.scaled(700, 500), own, true},
      {"disabled", {std::nullopt, design}, design, own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget holder;
    holder.resize(own);
    QLabel plain(&holder);
    plain.setPixmap(QPixmap::fromImage(c.shown, Qt::NoFormatConversion));
    BackgroundLabel label(&holder);
    label.set_picture(c.picture);
    EXPECT_TRUE(label.has_picture());
    for (QLabel* each : {&plain, static_cast<QLabel*>(&label)}) {
      each->setScaledContents(true);
      each->setGeometry(QRect(QPoint(0, 0), c.label));
      each->setEnabled(c.enabled);
    }
    const QImage want = plain.grab().toImage();
    const QImage got = label.grab().toImage();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(largest_difference(got, want), 0);
  }
  // The pixmap keeps the picture's own format: nothing is converted to the screen's.
  BackgroundLabel label(nullptr);
  label.set_picture({std::nullopt, design});
  EXPECT_EQ(label.pixmap().toImage().format(), QImage::Format_RGB888);
  label.set_picture({});
  EXPECT_FALSE(label.has_picture());
}

// Repainting a part (a button, a column, two pieces) draws the planes there exactly as the whole
// label shows them, and nothing around it.
TEST(BackgroundLabel, RepaintsOnlyThePartAskedForFromPlanes) {
  const BackgroundPicture decoded = decode_background_picture(design_picture(), QSize(960, 540));
  ASSERT_TRUE(decoded.planes.has_value());
  BackgroundLabel label(nullptr);
  label.set_picture(decoded);
  label.setScaledContents(true);
  label.resize(960, 540);
  const QImage whole = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(largest_difference(whole, decoded.planes->to_image()), 0);
  const QRegion parts[] = {QRegion(101, 33, 257, 91), QRegion(959, 0, 1, 540), QRegion(0, 539, 960, 1),
                           QRegion(10, 10, 40, 40) + QRegion(500, 300, 333, 200)};
  const QRgb untouched = qRgb(255, 0, 255);
  for (const QRegion& part : parts) {
    SCOPED_TRACE(QStringLiteral("%1,%2").arg(part.boundingRect().x()).arg(part.boundingRect().y()).toStdString());
    QImage canvas(960, 540, QImage::Format_RGB32);
    canvas.fill(untouched);
    // The part's bounding rectangle is drawn at the offset given.
    label.render(&canvas, part.boundingRect().topLeft(), part, QWidget::RenderFlags());
    int wrong = 0;
    for (int y = 0; y < 540; ++y) {
      for (int x = 0; x < 960; ++x) {
        const QRgb want = part.contains(QPoint(x, y)) ? whole.pixel(x, y) : untouched;
        if (canvas.pixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace kiosk
