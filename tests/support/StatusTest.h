// Assertions on a Status for the tests: ASSERT_TRUE(IsOk(s)) fails with the
// status's kind, file, key and message, as leveldb's ASSERT_LEVELDB_OK.
#pragma once

#include <gtest/gtest.h>

#include "catalogue/Status.h"

namespace kolvar {

inline ::testing::AssertionResult IsOk(const Status& s) {
  if (s.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "status kind " << static_cast<int>(s.kind()) << ", file \"" << s.file() << "\", key \""
         << s.key() << "\": " << s.message();
}

}  // namespace kolvar
