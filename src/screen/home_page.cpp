// The home page of the kiosk screen: its build and rebuild, the language buttons, the number pad,
// the event filter and the sorting of an entry.
#include "screen/checkin_kiosk.h"

#include "screen/entry_text.h"
#include "screen/readable_text.h"
#include "shell/log.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace kiosk {
namespace {

struct LanguageButton {
  const char16_t* label;  // fixed, never translated
  const char* code;
};
constexpr std::array<LanguageButton, 4> kLanguageButtons = {{
    {u"English", "en"},
    {u"简体中文", "sch"},
    {u"繁體中文", "tch"},
    {u"Español", "es"},
}};

// Number-pad keys row by row; the last key is the translated "Back".
constexpr std::array<const char*, 11> kNumpadDigits = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "-"};

constexpr QSize kLanguageButtonSize(116, 48);
constexpr int kLogoWidth = 200;
constexpr int kLogoHeight = 100;

}  // namespace

QFont CheckInKiosk::get_font(int point_size, bool bold) const {
  // Only the size (and bold when asked) is set, so every other property comes from the parent.
  QFont font;
  font.setPointSize(point_size);
  if (bold) font.setBold(true);
  return font;
}

void CheckInKiosk::clear_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deferred: the language button whose click started the rebuild is still in its click
      // handler. Hidden now, so the old page cannot show through until the loop turns.
      widget->hide();
      widget->deleteLater();
      delete item;
    } else if (QLayout* nested = item->layout()) {
      clear_layout(nested);
      delete nested;
    } else {
      delete item;
    }
  }
}

void CheckInKiosk::create_home_page() {
  clear_layout(main_layout);
  const QString sheet = styleSheet();
  for (QWidget* widget : findChildren<QWidget*>()) widget->setStyleSheet(sheet);

  // Top row: logo, stretch, language column.
  auto* top_layout = new QHBoxLayout();
  auto* logo_label = new QLabel(this);
  const QPixmap logo(logo_image_path);
  if (logo.isNull()) {
    logo_label->setText(QStringLiteral("Logo not found"));
  } else {
    logo_label->setPixmap(logo.scaled(kLogoWidth, kLogoHeight, Qt::KeepAspectRatio));
  }
  top_layout->addWidget(logo_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
  top_layout->addStretch(1);

  auto* language_layout = new QVBoxLayout();
  auto* languages_label = new QLabel(translate(QStringLiteral("Language / 语言 / idioma:")), this);
  languages_label->setObjectName(QStringLiteral("LanguagesLabel"));
  languages_label->setFont(get_font(12));
  language_layout->addWidget(languages_label);
  auto* language_buttons_layout = new QHBoxLayout();
  for (const LanguageButton& entry : kLanguageButtons) {
    auto* button = new QPushButton(QString::fromUtf16(entry.label), this);
    button->setObjectName(QStringLiteral("LanguageButton"));
    button->setFont(get_font(12));
    // Above the 44 x 44 px a fingertip needs, and wide enough for each label in its own script.
    button->setFixedSize(kLanguageButtonSize);
    const QString code = QString::fromLatin1(entry.code);
    // Lets the style sheet mark the language in force.
    button->setProperty("current", code == current_language);
    connect(button, &QPushButton::clicked, this, [this, code] { change_language(code); });
    language_buttons_layout->addWidget(button);
  }
  language_layout->addLayout(language_buttons_layout);
  top_layout->addLayout(language_layout);
  main_layout->addLayout(top_layout);

  main_layout->addStretch(1);

  auto* title_label = new QLabel(
      fill_placeholders(translate(QStringLiteral("Welcome to Brindlow Drugs {0}")), {store_name}), this);
  title_label->setObjectName(QStringLiteral("title_label"));
  title_label->setAlignment(Qt::AlignCenter);
  main_layout->addWidget(title_label);

  main_layout->addStretch(1);

  // Content row: the input group on the left, the number pad on the right.
  auto* content_layout = new QHBoxLayout();
  auto* left_layout = new QVBoxLayout();
  input_group = new QGroupBox(this);
  input_group->setAlignment(Qt::AlignHCenter);
  input_group->setFont(get_font(14, true));
  auto* input_layout = new QVBoxLayout(input_group);
  main_input = new QLineEdit(input_group);
  main_input_object_ = main_input.data();
  main_input->setObjectName(QStringLiteral("InputBox"));
  main_input->setInputMethodHints(Qt::ImhNone);
  main_input->setPlaceholderText(translate(QStringLiteral("Scan Barcode, Pickup Code, or Date Of Birth (MMDDYYYY)")));
  main_input->setFixedHeight(60);
  main_input->setFixedWidth(600);
  main_input->setFont(get_font(16));
  give_placeholder_full_contrast(main_input);
  fit_placeholder(main_input);
  input_layout->addWidget(main_input, 0, Qt::AlignHCenter);
  auto* button_layout = new QHBoxLayout();
  submit_button = new QPushButton(translate(QStringLiteral("Submit")), input_group);
  clear_button = new QPushButton(translate(QStringLiteral("Clear")), input_group);
  // Not one of the fixed hooks, but the style sheet needs it to make Submit the one green key.
  submit_button->setObjectName(QStringLiteral("SubmitButton"));
  for (QPushButton* button : {submit_button.data(), clear_button.data()}) {
    button->setFixedSize(150, 50);
    button->setFont(get_font(14, true));
    button_layout->addWidget(button);
  }
  connect(submit_button, &QPushButton::clicked, this, &CheckInKiosk::run_process_input);
  connect(clear_button, &QPushButton::clicked, this, [this] {
    if (!main_input) return;
    main_input->clear();
    return_focus_to_main_input();
  });
  input_layout->addLayout(button_layout);
  left_layout->addWidget(input_group);
  content_layout->addLayout(left_layout);

  auto* right_layout = new QVBoxLayout();
  numpad_group = new QGroupBox(translate(QStringLiteral("Number Pad")), this);
  numpad_group->setAlignment(Qt::AlignHCenter);
  numpad_group->setFont(get_font(20, true));
  auto* numpad_layout = new QGridLayout(numpad_group);
  numpad_layout->setSpacing(20);
  numpad_buttons.clear();
  QStringList labels;
  for (const char* digit : kNumpadDigits) labels << QString::fromLatin1(digit);
  labels << translate(QStringLiteral("Back"));
  for (int i = 0; i < labels.size(); ++i) {
    auto* key = new QPushButton(labels[i], numpad_group);
    key->setFixedSize(100, 80);
    key->setFont(get_font(18));
    connect(key, &QPushButton::clicked, this, &CheckInKiosk::numpad_pressed);
    numpad_layout->addWidget(key, i / 3, i % 3);
    numpad_buttons.insert(labels[i], key);
  }
  right_layout->addWidget(numpad_group);
  content_layout->addLayout(right_layout);
  main_layout->addLayout(content_layout);

  main_layout->addStretch(1);

  // The version is for staff and support, so it is the same in every language.
  auto* footer_label = new QLabel(QStringLiteral("Version ") + current_version, this);
  footer_label->setObjectName(QStringLiteral("FooterLabel"));
  footer_label->setAlignment(Qt::AlignCenter);
  main_layout->addWidget(footer_label);

  main_input->setFocus();
  main_input->installEventFilter(this);
  setup_numpad(main_input);
}

void CheckInKiosk::change_language(const QString& language_code) {
  current_language = language_code;
  create_home_page();
}

void CheckInKiosk::numpad_pressed() {
  if (!current_focused_input) return;
  const auto* key = qobject_cast<const QPushButton*>(sender());
  if (key == nullptr) return;
  QLineEdit* target = current_focused_input;
  const QString label = key->text();
  QString text = target->text();
  if (label == translate(QStringLiteral("Back"))) {
    remove_character_before(text, text.size());
  } else {
    text += label;
  }
  target->setText(text);
  target->setFocus();
  target->end(false);
}

bool CheckInKiosk::eventFilter(QObject* watched, QEvent* event) {
  // Compared as a plain object: the old main input still gets events while it is destroyed.
  const bool on_main_input = main_input_object_ && watched == main_input_object_.data();
  if (event->type() == QEvent::KeyPress && on_main_input) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      run_process_input();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && !on_main_input && qobject_cast<QPushButton*>(watched) == nullptr &&
      main_input_object_) {
    main_input->setFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void CheckInKiosk::process_input() {
  const QString text = main_input ? main_input->text().trimmed() : QString();
  if (text.contains(u'-')) {
    const QStringList parts = text.split(u'-');
    if (parts.size() == 2) {
      routes.scanned_barcode(parts[0], parts[1]);
    } else {
      show_error_message(translate(QStringLiteral("Invalid barcode format")));
    }
    return;
  }
  if (is_ascii_digits(text, 8)) {
    routes.dob(text);
    return;
  }
  routes.pickup_code(text);
}

}  // namespace kiosk
