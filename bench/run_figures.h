#pragma once
// Small helpers of the benchmarks that launch programs and gather their figures by hand: the
// median of a run's samples and a --name=value flag of the command line. Header only.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// The median of `values`; 0 when there are none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value of --name=value among `arguments`, or `fallback`.
inline QString flag_value(const QStringList& arguments, const QString& name, const QString& fallback) {
  const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
  for (const QString& argument : arguments) {
    if (argument.startsWith(prefix)) return argument.mid(prefix.size());
  }
  return fallback;
}
