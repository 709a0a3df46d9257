// A field's placeholder, the instruction a customer reads in an empty field, is shown whole: the
// field's type shrinks just enough for it, never below the smallest size, and a placeholder that
// fits keeps the style's type. A wrapped text fitted again to a narrower width wraps again, and the
// page's title holds any store name. Measured in the kiosk's own faces, under the page's kind of
// style sheet: a border that is wider with the focus, and padding.
#include "screen/readable_text.h"

#include "shell/placeholder_text.h"

#include "shell/font_registration.h"
#include "support/receipt_font.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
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

namespace kiosk {
namespace {

constexpr QChar kZeroWidthSpace(0x200B);
const char* const kPageStyle =
    "QWidget { font-family: \"Liberation Sans\", \"WenQuanYi Micro Hei\"; }"
    "QLabel#title_label { font-size: 40px; font-weight: bold; padding: 6px 0px; }"
    "QLabel#BoxText { font-size: 22px; min-width: 360px; padding: 14px 12px; }";

class WrappedText : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { register_kiosk_fonts(testing::receipt_font_path()); }

  WrappedText() { window_.setStyleSheet(QString::fromLatin1(kPageStyle)); }

  QLabel* label(const char* object_name, const QString& text = QString()) {
    auto* made = new QLabel(text, &window_);
    made->setObjectName(QString::fromLatin1(object_name));
    return made;
  }

  // The lines `label` takes at its own width, counted in the height its whole text takes on one
  // line (a line of Chinese is taller than one of Latin letters), its padding aside.
  static int lines(QLabel* label) {
    const int wrapped = label->heightForWidth(label->width());
    label->setWordWrap(false);
    const int one_line = label->sizeHint().height();
    label->setWordWrap(true);
    const int line = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 1000), Qt::AlignLeft, label->text()).height();
    return qRound(static_cast<double>(wrapped - (one_line - line)) / line);
  }

  QWidget window_;
};

// A text fitted once and then again narrower (a box moved to a smaller screen's width) takes the
// lines of the narrower width: a label measures at no less than its minimum width, which the first
// fit had set.
TEST_F(WrappedText, ANarrowerFitWrapsAgain) {
  QLabel* text = label("BoxText", QStringLiteral("Check-in cancelled. Please try again or contact staff."));
  fit_wrapped_text(text, kReadableTextWidth);
  const int one_line = text->height();
  fit_wrapped_text(text, 300);
  EXPECT_EQ(text->width(), 300);
  EXPECT_GT(text->height(), one_line);
  EXPECT_LE(text->heightForWidth(text->width()), text->height());
}

// The page's title holds any store name: on at most two lines, its type no smaller than the floor,
// the welcome always there, and a name cut short only when even the smallest type cannot hold it.
TEST_F(WrappedText, TheTitleHoldsAnyStoreName) {
  const QString welcome = QStringLiteral("Welcome to Brindlow Drugs {0}");
  const QString words = QStringLiteral("Harbour Street Pharmacy and Wellness Centre ");
  struct Case {
    const char* name;
    QString store;
    bool shrinks;
    bool cut;
  };
  const Case cases[] = {
      {"short", QStringLiteral("Main Street"), false, false},
      {"two lines at full size", words + QStringLiteral("North"), false, false},
      {"smaller type", words.repeated(2) + words.left(20), true, false},
      {"200 characters of words", words.repeated(5).left(200), true, true},
      {"200 characters without a blank", QString(200, u'W'), true, true},
      {"200 Chinese characters", QString(200, QChar(0x6167)), true, true},
  };
  constexpr int kWidth = 1260;  // the landscape page's width inside its margins
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLabel* title = label("title_label");
    fit_title(title, welcome, c.store, kWidth);
    title->setFixedWidth(kWidth);
    const QString shown = QString(title->text()).remove(kZeroWidthSpace);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Welcome to Brindlow Drugs "))) << shown.toStdString();
    EXPECT_TRUE(title->wordWrap());
    EXPECT_LE(lines(title), 2);
    const int pixels = QFontInfo(title->font()).pixelSize();
    EXPECT_GE(pixels, kSmallestTitlePx);
    EXPECT_EQ(pixels < 40, c.shrinks) << pixels;
    if (c.cut) {
      EXPECT_EQ(pixels, kSmallestTitlePx);
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
      EXPECT_TRUE(c.store.startsWith(shown.mid(26).chopped(1).trimmed())) << "not the name's beginning";
    } else {
      EXPECT_EQ(shown.toStdString(), fill_placeholders(welcome, {c.store}).toStdString());
    }
  }
}

}  // namespace
}  // namespace kiosk
