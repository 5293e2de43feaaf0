// A property that a fuzz target checks: when it does not hold, the target
// says which one on standard error and aborts, which the fuzzer records as
// a crash together with the input that caused it.
#ifndef FUZZ_REQUIRE_H_
#define FUZZ_REQUIRE_H_

#include <cstdio>
#include <cstdlib>

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}

#endif  // FUZZ_REQUIRE_H_
