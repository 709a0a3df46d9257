#pragma once
// Texts that a customer reads whole: a label's text wraps at a comfortable width and the label is
// given the height its wrapped text needs, so no box or dialog ever cuts a sentence. Every text
// here belongs to a widget that owns it; nothing is kept.

#include <QString>

class QFontMetrics;
class QLabel;
class QLineEdit;
class QMessageBox;

namespace kiosk {

// The widest a box's or dialog's text runs before it wraps, in design pixels.
inline constexpr int kReadableTextWidth = 640;

// `text` with a zero-width break opportunity inserted wherever a run without one (a very long
// name, a long identifier) would be wider than `width` in `metrics`; every other text unchanged.
QString with_break_opportunities(const QString& text, const QFontMetrics& metrics, int width);

// Makes `label` wrap its text: the label takes the width of its widest line up to `max_width`
// (its style-sheet font and padding counted) and exactly the height the wrapped text needs.
// Call after the label's text and style are set; the label keeps that size.
void fit_wrapped_text(QLabel* label, int max_width = kReadableTextWidth);

// Makes a message box show its whole text, wrapped at kReadableTextWidth, whatever its length
// and script, under its window title as a heading (object name "DialogHeading") inside the box.
// Call after its title, text, icon and buttons are set, before it is shown.
void make_box_readable(QMessageBox& box);

// The smallest type, in design pixels, to which fit_placeholder shrinks a field.
inline constexpr int kSmallestPlaceholderPx = 14;

// Makes `field` show its whole placeholder: whenever the field takes its size and the placeholder
// is wider than the field's room for it, the field's type is made smaller until it fits, down to
// kSmallestPlaceholderPx, through the field's own style sheet (so call it only for a field that
// has none). A placeholder that fits is left as the style gives it.
void fit_placeholder(QLineEdit* field);

// Draws `field`'s placeholder in the ink of the page's small print (#4A646B, 6.3:1 on white)
// instead of the toolkit's half-transparent text colour (3.1:1). Call after the field's style is
// set.
void give_placeholder_full_contrast(QLineEdit* field);

}  // namespace kiosk
