// The main window's background picture: decoded at the size it is shown in a format no larger
// than the file needs, and drawn by its label exactly as a QLabel with scaled contents draws it.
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

#ifdef Q_OS_LINUX
// Converting a whole screen's picture with QImage would start a thread per core, each keeping its
// stack and allocator arena for the rest of the run: the decoding makes none. (First in this file, so
// that no other test has started Qt's threads before it.)
TEST(BackgroundPicture, DecodingTheDesignStartsNoThreads) {
  const auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
  const qsizetype before = threads();
  const QImage picture = decode_background_picture(design_picture(), QSize(1920, 1080));
  EXPECT_EQ(picture.format(), QImage::Format_RGB888);
  EXPECT_EQ(threads(), before);
}
#endif

// The design's JPEG at every shown size comes out at that size, three bytes a pixel, with the
// colours a QLabel would have shown after stretching the whole picture (a JPEG scaled down while
// it decodes may differ by a level or two, invisibly).
TEST(BackgroundPicture, DecodesTheDesignAtTheShownSizeWithItsColours) {
  const QImage whole(design_picture());
  ASSERT_FALSE(whole.isNull());
  struct Case {
    QSize shown;
    QSize want;
    int tolerance;
  };
  const Case cases[] = {
      {{1920, 1080}, {1920, 1080}, 0},  // the design's own size
      {{2560, 1440}, {2560, 1440}, 0},  // a larger screen in device pixels: stretched up
      {{1080, 1920}, {1080, 1920}, 0},  // portrait: stretched, aspect ratio not kept
      {{1366, 768}, {1366, 768}, 3},    // smaller: scaled down as it decodes
      {{}, {1920, 1080}, 0},            // no size: the file's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.shown.width()).arg(c.shown.height()).toStdString());
    const QImage picture = decode_background_picture(design_picture(), c.shown);
    ASSERT_EQ(picture.size(), c.want);
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    const QImage stretched = whole.scaled(c.want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(largest_difference(picture, stretched), c.tolerance);
  }
}

TEST(BackgroundPicture, KeepsTransparencyAndGivesNothingForAFileThatIsNoPicture) {
  QTemporaryDir dir;
  QImage translucent(64, 36, QImage::Format_ARGB32);
  translucent.fill(QColor(11, 85, 99, 128));
  const QString png = dir.filePath("bg.png");
  ASSERT_TRUE(translucent.save(png));
  const QImage picture = decode_background_picture(png, QSize(128, 72));
  EXPECT_EQ(picture.size(), QSize(128, 72));
  EXPECT_TRUE(picture.hasAlphaChannel());
  EXPECT_EQ(largest_difference(picture, translucent.scaled(128, 72)), 0);

  const QString text = dir.filePath("bg.jpg");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture");
  file.close();
  EXPECT_TRUE(decode_background_picture(text, QSize(1920, 1080)).isNull());
  EXPECT_TRUE(decode_background_picture(dir.filePath("missing.jpg"), QSize(1920, 1080)).isNull());
}

// Whatever it is given, the label looks exactly as a QLabel with scaled contents: the picture
// at its own size in its own format, and every other case through QLabel's stretching.
TEST(BackgroundLabel, DrawsItsPictureAsAQLabelWithScaledContentsDoes) {
  const QImage design = decode_background_picture(design_picture(), QSize(960, 540));
  ASSERT_EQ(design.format(), QImage::Format_RGB888);
  struct Case {
    const char* name;
    QImage picture;
    bool enabled;
  };
  const Case cases[] = {
      {"its own size, three bytes a pixel", design, true},
      {"its own size, 32 bits", design.convertToFormat(QImage::Format_RGB32), true},
      {"another size, stretched", design.scaled(700, 500), true},
      {"disabled", design, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget holder;
    holder.resize(960, 540);
    QLabel plain(&holder);
    BackgroundLabel label(&holder);
    for (QLabel* each : {&plain, static_cast<QLabel*>(&label)}) {
      each->setPixmap(QPixmap::fromImage(c.picture, Qt::NoFormatConversion));
      each->setScaledContents(true);
      each->setGeometry(0, 0, 960, 540);
      each->setEnabled(c.enabled);
    }
    const QImage want = plain.grab().toImage();
    const QImage got = label.grab().toImage();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(largest_difference(got, want), 0);
  }
  // The pixmap keeps the picture's own format: nothing is converted to the screen's.
  BackgroundLabel label(nullptr);
  label.setPixmap(QPixmap::fromImage(design, Qt::NoFormatConversion));
  EXPECT_EQ(label.pixmap().toImage().format(), QImage::Format_RGB888);
}

}  // namespace
}  // namespace kiosk
