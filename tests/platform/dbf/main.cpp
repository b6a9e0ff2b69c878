// The table engine's tests; started with "--dbf-child" the program serves
// as a helper process of the tests of shared use (child_process.h).
#include <gtest/gtest.h>

#include "tests/platform/dbf/child_process.h"

int main(int argc, char** argv) {
  if (dbftest::IsChildCall(argc, argv)) return dbftest::RunChild(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
