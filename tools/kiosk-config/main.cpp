#include <cstdio>

int main() {
  std::fputs("kiosk-config: no verbs yet\n", stderr);
  return 2;
}
