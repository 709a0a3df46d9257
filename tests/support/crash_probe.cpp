// A program that crashes at once, as a test program with a fault would: the suite's own check
// that such a program ends, reported as a crash, instead of waiting for someone (under Wine, in a
// debugger that does not come).
int main() { __builtin_trap(); }
