// SPDX-License-Identifier: LGPL-2.1-or-later
// The few GoogleTest forms a shared test source uses (TEST, EXPECT_*,
// ASSERT_*, messages after <<), for the test programs that run under Wine,
// where there is no GoogleTest. Include it in one source: it has main().
#pragma once

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace minitest {

struct Test {
  const char* name;
  void (*body)();
};

inline std::vector<Test>& tests() {
  static std::vector<Test> all;
  return all;
}

inline int& failures() {
  static int count = 0;
  return count;
}

struct Registration {
  Registration(const char* name, void (*body)()) { tests().push_back({name, body}); }
};

// Reports one failed check when it ends, with what was streamed into it.
class Failure {
 public:
  Failure(const char* file, int line, const char* what) {
    out_ << file << ":" << line << ": check failed: " << what;
  }
  ~Failure() {
    std::fprintf(stderr, "%s\n", out_.str().c_str());
    ++failures();
  }
  template <class T>
  Failure& operator<<(const T& value) {
    out_ << (first_ ? ": " : "") << value;
    first_ = false;
    return *this;
  }

 private:
  std::ostringstream out_;
  bool first_ = true;
};

}  // namespace minitest

#define TEST(suite, name)                                                                          \
  void suite##_##name();                                                                           \
  const ::minitest::Registration suite##_##name##_registration(#suite "." #name, &suite##_##name); \
  void suite##_##name()

#define MINITEST_EXPECT(condition, text) \
  if (condition) {                       \
  } else                                 \
    ::minitest::Failure(__FILE__, __LINE__, text)
#define MINITEST_ASSERT(condition, text) \
  if (condition) {                       \
  } else                                 \
    return (void)::minitest::Failure(__FILE__, __LINE__, text)

#define EXPECT_TRUE(a) MINITEST_EXPECT((a), #a)
#define EXPECT_FALSE(a) MINITEST_EXPECT(!(a), "!" #a)
#define EXPECT_EQ(a, b) MINITEST_EXPECT((a) == (b), #a " == " #b)
#define EXPECT_NE(a, b) MINITEST_EXPECT((a) != (b), #a " != " #b)
#define EXPECT_LE(a, b) MINITEST_EXPECT((a) <= (b), #a " <= " #b)
#define ASSERT_TRUE(a) MINITEST_ASSERT((a), #a)
#define ASSERT_EQ(a, b) MINITEST_ASSERT((a) == (b), #a " == " #b)

int main() {
  for (const minitest::Test& test : minitest::tests()) {
    const int before = minitest::failures();
    test.body();
    std::fprintf(stderr, "%s %s\n", minitest::failures() == before ? "PASS" : "FAIL", test.name);
  }
  return minitest::failures() ? 1 : 0;
}
