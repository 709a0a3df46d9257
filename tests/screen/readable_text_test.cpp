// A field's placeholder, the instruction a customer reads in an empty field, is shown whole: the
// field's type shrinks just enough for it, never below the smallest size, and a placeholder that
// fits keeps the style's type. Measured in the kiosk's own faces, under the page's kind of style
// sheet: a border that is wider with the focus, and padding.
#include "screen/readable_text.h"

#include "shell/font_registration.h"
#include "support/receipt_font.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

constexpr int kFieldWidth = 400;
constexpr int kStylePx = 20;
// What the style below leaves of the field for its text with the focus: the focus border on both
// sides, the padding on both sides, and the two pixels QLineEdit keeps clear at either side.
constexpr int kRoomWithFocus = kFieldWidth - 2 * 6 - 2 * 12 - 2 * 2;

const char* const kStyle =
    "QWidget { font-family: \"Liberation Sans\"; }"
    "QLineEdit { font-size: 20px; font-weight: bold; border: 2px solid #0B5563; padding: 0px 12px; }"
    "QLineEdit:focus { border: 6px solid #1E7A4E; }";

// The page's kind of window with one field of kFieldWidth, shown with `placeholder` in the
// focused field as the home page shows its input, the kiosk's own faces registered.
class Page {
 public:
  explicit Page(const QString& placeholder) {
    window_.setStyleSheet(QString::fromLatin1(kStyle));
    field_ = new QLineEdit(&window_);
    field_->setFixedWidth(kFieldWidth);
    (new QVBoxLayout(&window_))->addWidget(field_);
    field_->setPlaceholderText(placeholder);
    fit_placeholder(field_);
    window_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    field_->setFocus();
    QCoreApplication::processEvents();
  }

  const QLineEdit& field() const { return *field_; }
  int pixels() const { return QFontInfo(field_->font()).pixelSize(); }
  // What the placeholder needs at `pixels`, in the field's font otherwise.
  int needs(int pixels) const {
    QFont font = field_->font();
    font.setPixelSize(pixels);
    return QFontMetrics(font).horizontalAdvance(field_->placeholderText());
  }

 private:
  QWidget window_;
  QLineEdit* field_ = nullptr;
};

// Words until the text is wider than `times` the room at the style's size.
QString text_of_width(double times) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(kStylePx);
  font.setBold(true);
  const QFontMetrics metrics(font);
  QString text = QStringLiteral("Escanee");
  while (metrics.horizontalAdvance(text) <= times * kRoomWithFocus) text += QStringLiteral(" escriba");
  return text;
}

class PlaceholderFit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_kiosk_fonts(testing::receipt_font_path()); }
};

TEST_F(PlaceholderFit, APlaceholderThatFitsKeepsTheStylesType) {
  const Page page(QStringLiteral("Scan"));
  EXPECT_EQ(QFontInfo(page.field().font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(page.pixels(), kStylePx);
  EXPECT_TRUE(page.field().styleSheet().isEmpty());
}

// Too wide by a little and by more: the type shrinks to the largest size at which the text fits
// the room the focused field gives it (its wider border counted), and stays bold.
TEST_F(PlaceholderFit, AWidePlaceholderShrinksJustEnoughToFitTheFocusedField) {
  for (const double times : {1.03, 1.25}) {
    SCOPED_TRACE(times);
    const Page page(text_of_width(times));
    EXPECT_TRUE(page.field().hasFocus());
    EXPECT_LT(page.pixels(), kStylePx);
    EXPECT_GE(page.pixels(), kSmallestPlaceholderPx);
    EXPECT_LE(page.needs(page.pixels()), kRoomWithFocus);
    EXPECT_GT(page.needs(page.pixels() + 1), kRoomWithFocus) << "smaller than it needed to be";
    EXPECT_TRUE(page.field().font().bold());
  }
}

TEST_F(PlaceholderFit, APlaceholderTooWideEvenAtTheSmallestSizeStopsThere) {
  const Page page(text_of_width(3.0));
  EXPECT_EQ(page.pixels(), kSmallestPlaceholderPx);
  EXPECT_TRUE(page.field().font().bold());
}

}  // namespace
}  // namespace kiosk
