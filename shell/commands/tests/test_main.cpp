#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Every server the tests talk to is on 127.0.0.1; a proxy from the environment would only
  // get in the way.
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(name);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
