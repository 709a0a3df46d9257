/*
 * Turns the words after the verb into a list of UTF-8 strings, from which take_option and
 * take_flag remove what they recognise, so that the rest is left for the calling verb to judge. A
 * malformed option leaves as a UsageError. The other functions choose the key, move bytes through
 * the standard streams unchanged, and print an error while returning the exit code that goes with
 * it.
 */
#include "command_line.h"

#include "shell/deployment_settings.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <QString>
#endif

namespace kiosk::config_tool {

Arguments verb_arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Null means Windows could not split the command line; argv below then serves instead.
  if (wide != nullptr) {
    Arguments args;
    for (int i = 2; i < count; ++i) args.push_back(QString::fromWCharArray(wide[i]).toStdString());
    LocalFree(wide);
    return args;
  }
#endif
  // With argc 1 the range is argv + 1 to argv + 1, an empty list; a plain argv + 2 would start
  // past its end.
  return Arguments(argv + std::min(argc, 2), argv + argc);
}

std::optional<std::string> take_option(Arguments& args, const std::string& name) {
  std::optional<std::string> value;
  for (auto it = args.begin(); it != args.end();) {
    std::optional<std::string> found;
    if (*it == name) {
      // The next word is taken whatever it looks like: in "--key --connect" the value is
      // "--connect".
      if (std::next(it) == args.end()) throw UsageError(name + " needs a value");
      found = *std::next(it);
      it = args.erase(it, std::next(it, 2));
    } else if (it->rfind(name + "=", 0) == 0) {
      // "--key=" yields an empty string, which counts as given, unlike an absent option.
      found = it->substr(name.size() + 1);
      it = args.erase(it);
    } else {
      ++it;
      continue;
    }
    if (value) throw UsageError(name + " is given more than once");
    value = found;
  }
  return value;
}

bool take_flag(Arguments& args, const std::string& name) {
  bool found = false;
  for (auto it = args.begin(); it != args.end();) {
    if (*it == name) {
      found = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

std::string choose_key(const std::optional<std::string>& key_option) {
  if (key_option) return *key_option;
  return read_deployment_settings().encryption_key;
}

std::string read_standard_input() {
#ifdef _WIN32
  // Bytes as given: text mode would turn CR LF into LF behind our back and stop at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

void binary_standard_output() {
#ifdef _WIN32
  // What is already buffered must go out under the old mode before the mode changes.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int usage_error(const char* verb, const std::string& message) {
  std::fprintf(stderr, "kiosk-config %s: %s\nTry 'kiosk-config %s --help'.\n", verb, message.c_str(), verb);
  return 2;
}

int failure(const char* verb, const std::string& message) {
  std::fprintf(stderr, "kiosk-config %s: %s\n", verb, message.c_str());
  return 1;
}

bool is_utf8(const std::string& text) {
  // Stateless makes a sequence cut off at the end of the text an error, instead of keeping it for
  // a next call.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // The decoder runs when its result becomes a QString, so this line must come before hasError()
  // is asked.
  const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

}  // namespace kiosk::config_tool
