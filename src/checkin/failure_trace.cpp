/*
 * Turns a caught exception into texts that outlive it, then writes them as two error lines. An
 * exception_ptr cannot be inspected directly, so unexpected_failure() rethrows it and reads the
 * type and message in its own handlers.
 */
#include "checkin/failure_trace.h"

#include "shell/json_excerpt.h"
#include "shell/log.h"
#include "shell/shown_text.h"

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
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  if (status == 0 && demangled) return QString::fromUtf8(demangled.get());
#endif
  return QString::fromUtf8(type.name());
}

}  // namespace

UnexpectedFailure unexpected_failure(const std::exception_ptr& failure, const QString& operation, const QString& step) {
  // Both texts start as the fallback, so the empty catch (...) below suffices: a thrown int keeps
  // "unknown failure" twice.
  UnexpectedFailure value{operation, step, QStringLiteral("unknown failure"), QStringLiteral("unknown failure")};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    // typeid of the reference gives the dynamic type, so a derived exception is named as itself
    // and not as std::exception.
    value.type = readable_type_name(typeid(e));
    value.what = QString::fromUtf8(e.what());
  } catch (...) {
  }
  return value;
}

void log_unexpected_failure(const UnexpectedFailure& failure) {
  log::error(QStringLiteral("Unexpected error in ") + failure.operation + QStringLiteral(": ") +
             cut_text(shown_text(failure.what), kLoggedFailureCharacters));
  log::error(QStringLiteral("Failure trace: ") + failure.type + QStringLiteral(" raised in ") + failure.operation +
             QStringLiteral(" while ") + failure.step);
}

}  // namespace kiosk
