#pragma once
// Texts that a customer reads whole: a label's text wraps at a comfortable width and the label is
// given the height its wrapped text needs, so no box or dialog ever cuts a sentence. Every text
// here belongs to a widget that owns it; nothing is kept.

#include "screen/reading_aids.h"

#include <QString>

class QDialog;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QMessageBox;
class QRect;
class QScreen;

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

// What a box or dialog may cover of `screen` (the primary screen when null): its available area
// less kScreenEdgeMargin on every side, so that no window of the kiosk touches the screen's edge.
inline constexpr int kScreenEdgeMargin = 16;
QRect usable_screen_area(const QScreen* screen);

// Makes a message box show its whole text under its window title as a heading (object name
// "DialogHeading") inside the box, whatever the text's length and script: the text (object name
// "BoxText") wraps at kReadableTextWidth, or narrower where the box's screen needs it, so that the
// whole box fits within usable_screen_area. Call after its title, text, icon and buttons are
// set, before it is shown. Its picture of its kind (box_icon.h) is drawn in the colours of `aids`,
// those of the style sheet the box is shown with.
void make_box_readable(QMessageBox& box, ReadingAids aids = {});

// Makes `dialog` fit the height of its screen's usable area when its layout asks for more (the
// registration keyboard on a 600-row display): its rows are drawn closer together, the spacing of
// its layouts and its margins made small; its fields keep their size, and so do its keys unless it
// is still too tall then (large text), when its keys of fixed height are made lower, all alike,
// down to a fingertip's 44 px. A dialog that fits is left as it is. Call once its layout is
// complete, before it is placed.
void fit_dialog_to_screen_height(QDialog& dialog);

// The smallest type, in pixels, to which fit_title shrinks the page's title.
inline constexpr int kSmallestTitlePx = 26;

// Shows `welcome` (a text with "{0}") with `store_name` for "{0}" on `title`, on at most two
// lines of `width` pixels (the label's padding included): the type shrinks a pixel at a time from
// the style's size down to kSmallestTitlePx until the text fits, and only a store name too long
// even then is cut short with an ellipsis, so the rest of the welcome always shows. The label
// wraps its text and gets its type through its own style sheet (so call it only for a label that
// has none), after the page's style sheet is in force.
// `smallest_px` replaces kSmallestTitlePx where the page's type is larger than designed.
void fit_title(QLabel* title, const QString& welcome, const QString& store_name, int width,
               int smallest_px = kSmallestTitlePx);

// The smallest type, in design pixels, to which fit_placeholder shrinks a field.
inline constexpr int kSmallestPlaceholderPx = 14;

// Makes `field` show its whole placeholder: whenever the field takes its size and the placeholder
// is wider than the field's room for it, the field's type is made smaller until it fits, down to
// kSmallestPlaceholderPx, through the field's own style sheet (so call it only for a field that
// has none). A placeholder that fits is left as the style gives it.
void fit_placeholder(QLineEdit* field, int smallest_px = kSmallestPlaceholderPx);

// Draws `field`'s placeholder in the ink of the page's small print (#4A646B, 6.3:1 on white)
// instead of the toolkit's half-transparent text colour (3.1:1); with the high-contrast aid in
// `aids`, in #3A3A3A (11:1 on that palette's white fields). Call after the field's style is set.
void give_placeholder_full_contrast(QLineEdit* field, ReadingAids aids = {});

}  // namespace kiosk
