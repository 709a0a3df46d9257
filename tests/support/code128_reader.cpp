/*
 * Decodes a Code 128 symbol from one row of pixels, turning run lengths into symbol values and
 * those into text. read_row does the whole read: it measures the runs, scales them to modules,
 * looks up each group of six in kPatterns, verifies the stop pattern and check character, then
 * walks the data symbols while tracking the code set. The two public functions choose which rows
 * it gets, and must pass only rows with ink, because its search for the left and right edges has
 * no bound of its own.
 */
#include "support/code128_reader.h"

#include <QVector>

#include <array>
#include <cmath>

namespace kiosk::testing {

namespace {

// The widths of bar, space, bar, space, bar, space of each symbol value 0 to 105, in modules.
constexpr std::array<const char*, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2331112";
constexpr int kStartA = 103, kStartB = 104, kStartC = 105;
constexpr int kShift = 98, kCodeC = 99, kFnc1 = 102;

enum class Set { A, B, C };

// What a read gave: the symbol's text, or a failure described in angle brackets.
struct Read {
  bool ok;
  QString text;
};

Read failure(const QString& why) { return {false, QLatin1Char('<') + why + QLatin1Char('>')}; }

// Needs six entries from `from` on. The match is exact, so a width rounded wrongly gives -1 or
// another symbol's value, and the check character is what tells the latter.
int value_of(const QVector<int>& modules, int from) {
  QString pattern;
  for (int i = from; i < from + 6; ++i) pattern += QString::number(modules[i]);
  for (std::size_t value = 0; value < kPatterns.size(); ++value) {
    if (pattern == QLatin1String(kPatterns[value])) return static_cast<int>(value);
  }
  return -1;
}

bool has_ink(const QImage& image, int x, int y, bool inverted) { return (qGray(image.pixel(x, y)) < 128) != inverted; }

bool row_has_ink(const QImage& image, int y, bool inverted) {
  for (int x = 0; x < image.width(); ++x) {
    if (has_ink(image, x, y, inverted)) return true;
  }
  return false;
}

// The symbol along `row`, which has ink, from its first to its last inked pixel.
Read read_row(const QImage& image, int row, bool inverted) {
  const auto ink = [&](int x, int y) { return has_ink(image, x, y, inverted); };
  int left = 0;
  while (!ink(left, row)) ++left;
  int right = image.width() - 1;
  while (!ink(right, row)) --right;

  QVector<int> runs;
  for (int x = left; x <= right;) {
    const bool dark = ink(x, row);
    int run = 0;
    while (x <= right && ink(x, row) == dark) ++x, ++run;
    runs << run;
  }
  // Start, at least one data symbol and check take 6 runs each and the stop takes 7, so 25 is the
  // least. 31 runs make four symbols; 30 make no whole number.
  if (runs.size() < 6 * 3 + 7 || (runs.size() - 7) % 6 != 0) {
    return failure(QStringLiteral("%1 bars and spaces").arg(runs.size()));
  }
  const int symbols = static_cast<int>((runs.size() - 7) / 6);  // start, data, check
  // A symbol is 11 modules wide and the stop 13, so 25 runs across 92 pixels give 92 / 46 = 2
  // pixels per module.
  const double module = (right - left + 1) / double(11 * symbols + 13);
  QVector<int> modules;
  for (int run : runs) modules << static_cast<int>(std::lround(run / module));

  QString stop;
  for (int i = static_cast<int>(runs.size()) - 7; i < runs.size(); ++i) stop += QString::number(modules[i]);
  if (stop != QLatin1String(kStop)) return failure(QStringLiteral("no stop pattern"));

  QVector<int> values;
  for (int s = 0; s < symbols; ++s) {
    const int value = value_of(modules, 6 * s);
    if (value < 0) return failure(QStringLiteral("unknown pattern at symbol %1").arg(s));
    values << value;
  }
  long long sum = values[0];
  // The start value counts once and each data value times its position; the check symbol itself
  // stays out. Start B and one 33 give 104 + 33 = 137, and 137 % 103 = 34.
  for (int i = 1; i < symbols - 1; ++i) sum += static_cast<long long>(values[i]) * i;
  if (sum % 103 != values.back()) {
    return failure(QStringLiteral("check character %1, expected %2").arg(values.back()).arg(sum % 103));
  }

  Set set;
  switch (values[0]) {
    case kStartA: set = Set::A; break;
    case kStartB: set = Set::B; break;
    case kStartC: set = Set::C; break;
    default: return failure(QStringLiteral("no start character"));
  }
  QString text;
  bool shifted = false;     // SHIFT: the next character only in the other of A and B
  bool high_next = false;   // one FNC4: the next character plus 128
  bool high_latch = false;  // two FNC4 in a row: every character plus 128 until two more
  // Not 0, or an FNC4 at i = 1 would pass for the second of a pair.
  int last_fnc4 = -2;
  for (int i = 1; i < symbols - 1; ++i) {
    const int v = values[i];
    // A shift changes only `current`, never `set`, and is used up by this symbol.
    const Set current = shifted ? (set == Set::A ? Set::B : Set::A) : set;
    shifted = false;
    if (current == Set::C) {
      if (v < 100) {
        // Padded to two digits: value 7 stands for "07".
        text += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
      } else if (v == 100) {
        set = Set::B;
      } else if (v == 101) {
        set = Set::A;
      } else if (v != kFnc1) {
        return failure(QStringLiteral("value %1 in code set C").arg(v));
      }
      continue;
    }
    const bool in_a = current == Set::A;
    const int fnc4 = in_a ? 101 : 100;
    const int other = in_a ? 100 : 101;  // CODE B from A, CODE A from B
    if (v == fnc4) {
      // The first of the pair has already set high_next, so the second clears it again while
      // switching the latch.
      if (last_fnc4 == i - 1) {
        high_latch = !high_latch;
        high_next = false;
      } else {
        high_next = true;
      }
      last_fnc4 = i;
      continue;
    }
    if (v == other) {
      set = in_a ? Set::B : Set::A;
    } else if (v == kCodeC) {
      set = Set::C;
    } else if (v == kShift) {
      shifted = true;
    } else if (v < 96) {
      // Value 33 is 'A' in both sets, but 65 is control character 1 in A and 'a' in B.
      int code = in_a ? (v < 64 ? v + 32 : v - 64) : v + 32;
      // Inside a latch a single FNC4 takes the 128 off for one character. Without a latch, FNC4
      // and then 73 in set B give 105 + 128 = 233, 'é'.
      if (high_next != high_latch) code += 128;
      high_next = false;
      text += QChar(code);
    }  // FNC1 to FNC3 carry no text
  }
  return {true, text};
}

}  // namespace

QString read_code128(const QImage& image, bool inverted) {
  int row = 0;
  while (row < image.height() && !row_has_ink(image, row, inverted)) ++row;
  if (row == image.height()) return failure(QStringLiteral("no ink")).text;
  return read_row(image, row, inverted).text;
}

QString find_code128(const QImage& image, bool inverted) {
  QString first_failure;
  for (int row = 0; row < image.height(); ++row) {
    if (!row_has_ink(image, row, inverted)) continue;
    const Read read = read_row(image, row, inverted);
    if (read.ok) return read.text;
    if (first_failure.isEmpty()) first_failure = read.text;
  }
  // A failure text has at least its brackets, so an empty one here means that no row had ink.
  if (first_failure.isEmpty()) return failure(QStringLiteral("no ink")).text;
  return failure(QStringLiteral("no row reads; the first with ink: ") + first_failure).text;
}

}  // namespace kiosk::testing
