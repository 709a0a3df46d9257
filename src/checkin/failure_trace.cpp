#include "checkin/failure_trace.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace kiosk {
namespace {

QString readable_type_name(const std::type_info& type) {
#if defined(__GNUG__)
  // GCC and Clang give mangled names ("St16invalid_argument"); MSVC's are readable already.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) return QString::fromUtf8(demangled.get());
#endif
  return QString::fromUtf8(type.name());
}

}  // namespace

QString current_failure_type() {
  try {
    throw;
  } catch (const std::exception& failure) {
    return readable_type_name(typeid(failure));
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

QString failure_trace(const QString& operation, const QString& step) {
  return QStringLiteral("Failure trace: ") + current_failure_type() + QStringLiteral(" raised in ") + operation +
         QStringLiteral(" while ") + step;
}

}  // namespace kiosk
