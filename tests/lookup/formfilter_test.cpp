// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lookup/formfilter.h"

#include <gtest/gtest.h>

#include <string>

// A false "no" would hide a phrase; a false "maybe" only costs a search.
TEST(FormFilter, NeverSaysNoToAFormItHolds) {
  for (size_t forms : {1u, 7u, 1000u, 50000u}) {
    SCOPED_TRACE(forms);
    FormFilter filter;
    filter.reset(forms);
    auto form = [](size_t i) { return "tai" + std::to_string(i * 7919) + "oan"; };
    for (size_t i = 0; i < forms; ++i) filter.add(form(i).data(), form(i).size());
    for (size_t i = 0; i < forms; ++i) ASSERT_TRUE(filter.mayHold(form(i).data(), form(i).size()));
    size_t maybe = 0;
    const size_t absent = 20000;
    for (size_t i = 0; i < absent; ++i) {
      const std::string other = "x" + form(i);
      maybe += filter.mayHold(other.data(), other.size());
    }
    // Small filters are all one block; larger ones must pass most by.
    if (forms >= 1000) {
      EXPECT_LT(maybe, absent / 10);
    }
  }
}

TEST(FormFilter, EmptyHoldsNothing) {
  FormFilter filter;
  EXPECT_FALSE(filter.mayHold("a", 1));
  filter.reset(0);
  EXPECT_FALSE(filter.mayHold("", 0));
  filter.reset(4);
  filter.add("", 0);
  EXPECT_TRUE(filter.mayHold("", 0));
  filter.clear();
  EXPECT_FALSE(filter.mayHold("", 0));
}
