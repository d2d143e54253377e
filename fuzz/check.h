#pragma once

// What a fuzz target asserts beyond "no crash, no sanitizer report": a broken expectation
// ends the run with the input saved, like any crash.

#include <cstdio>
#include <cstdlib>

#define ZARNU_FUZZ_CHECK(condition)                                                            \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)
