// SPDX-License-Identifier: LGPL-2.1-or-later
// The registration's INI reader and writer against fcitx5's own library:
// each text reads to the same values and writes back to the same bytes.
#include "fcitx5ini/fcitx5ini.h"

#include <fcitx-config/iniparser.h>
#include <fcitx-config/rawconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

fcitx::RawConfig theirs(const std::string& text) {
  fcitx::RawConfig config;
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!text.empty()) {
    fcitx::readFromIni(config, in);
    std::fclose(in);
  }
  return config;
}

std::string theirText(const fcitx::RawConfig& config) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  fcitx::writeAsIni(config, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// Every path below the root with its value, depth first, as fcitx5's
// reading holds them and as ours does.
using Values = std::vector<std::pair<std::string, std::string>>;

Values valuesOf(const fcitx::RawConfig& config) {
  Values out;
  std::function<void(const fcitx::RawConfig&, const std::string&)> visit =
      [&](const fcitx::RawConfig& node, const std::string& path) {
        for (const std::string& name : node.subItems()) {
          const auto child = node.get(name);
          const std::string at = path.empty() ? name : path + "/" + name;
          out.emplace_back(at, child->value());
          visit(*child, at);
        }
      };
  visit(config, "");
  return out;
}

// The same, in path order: a text written again puts a node's values
// before its children's.
Values sorted(Values values) {
  std::sort(values.begin(), values.end());
  return values;
}

Values valuesOf(const Fcitx5Ini& ours) {
  Values out;
  std::function<void(const std::string&)> visit = [&](const std::string& path) {
    for (const std::string& name : ours.subItems(path)) {
      const std::string at = path.empty() ? name : path + "/" + name;
      const std::string* value = ours.value(at);
      out.emplace_back(at, value ? *value : "(none)");
      visit(at);
    }
  };
  visit("");
  return out;
}

TEST(Fcitx5Ini, ReadsAndWritesAsFcitx5Does) {
  const char* const texts[] = {
      "",
      "[Addon]\nName=\"青松 (Qisong)\"\nLibrary=/a b/qs32.ime\nOnDemand=True\n",
      // A profile, its sections out of the tree's order.
      "[Groups/0/Items/1]\nName=chewing\nLayout=\n\n[Groups/0]\nName=Work\n"
      "Default Layout=de\n\n[Groups/0/Items/0]\nName=keyboard-de\nLayout=\n\n"
      "[GroupOrder]\n0=Work\n\n[Groups/1]\nName=Other\n",
      // Comments, blanks, white space around lines, no newline at the end.
      "# a comment\n\n  [A]  \n\t Key=Value  \n#Key=Not\nOther=1\r\n[B]\nx=y",
      // Escapes: a quoted value, a line break, a backslash; an unknown escape
      // and a bare \" outside quotes leave their lines out.
      "[E]\nq=\"say \\\"hi\\\"\"\nn=one\\ntwo\nb=back\\\\slash\nbad=\\t\nbare=a\\\"b\n"
      "tail=end\\\n",
      // A quote inside quotes that no backslash escapes.
      "[E]\nq=\"a\"b\"\n",
      // Values that need quotes when written: tab, a quote, spaces at an end.
      "[W]\ntab=\"a\tb\"\nquote=\"x\\\"\"\nspace=\" lead\"\nempty=\nq=\"\"\n",
      // Keys before any section, a key with a slash, a key set twice, a line
      // without "=", an empty section.
      "top=1\n[S]\nsub/key=2\n[S/T]\nk=3\n[S]\nsub/key=4\nnot a line\n[Empty]\n",
      // A value at a node that has children too.
      "[P]\nC=value\n[P/C]\nD=below\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const fcitx::RawConfig config = theirs(text);
    const Fcitx5Ini ours(text);
    EXPECT_EQ(valuesOf(ours), valuesOf(config));
    // fcitx5 reads what we write to the same values; and where its own
    // writing reads back as it was (it cuts a value with a space and an
    // escaped quote short), ours is the same bytes.
    EXPECT_EQ(sorted(valuesOf(theirs(ours.text()))), sorted(valuesOf(config)));
    const std::string written = theirText(config);
    if (sorted(valuesOf(theirs(written))) == sorted(valuesOf(config))) {
      EXPECT_EQ(ours.text(), written);
    }
  }
}

// A path with an empty piece (a doubled or leading slash), which neither
// fcitx5 nor we ever write, reads with the empty pieces passed over.
TEST(Fcitx5Ini, EmptyPiecesOfAPathArePassedOver) {
  const Fcitx5Ini ours("[S//T]\nk=3\n[/A]\n/j=4\n");
  ASSERT_TRUE(ours.value("S/T/k"));
  EXPECT_EQ(*ours.value("S/T/k"), "3");
  ASSERT_TRUE(ours.value("A/j"));
  EXPECT_EQ(*ours.value("A/j"), "4");
  EXPECT_EQ(ours.text(), "[S/T]\nk=3\n\n[A]\nj=4\n\n");
}

TEST(Fcitx5Ini, SetValuesWriteAsFcitx5Writes) {
  const char* const values[] = {"plain", "with space", "quote\"d",  "back\\slash", "line\nbreak",
                                "",      "\"",         "tab\there", "青松"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    fcitx::RawConfig config;
    config.setValueByPath("Groups/0/Name", value);
    config.setValueByPath("Groups/0/Items/0/Name", "x");
    config.setValueByPath("GroupOrder/0", value);
    Fcitx5Ini ours;
    ours.set("Groups/0/Name", value);
    ours.set("Groups/0/Items/0/Name", "x");
    ours.set("GroupOrder/0", value);
    EXPECT_EQ(ours.text(), theirText(config));
    // And back as it was.
    EXPECT_EQ(*Fcitx5Ini(ours.text()).value("Groups/0/Name"), value);
  }
}

// A hostile file of the user's (a profile nested hundreds of thousands of
// levels deep) is read without following it: no stack grows with it.
TEST(Fcitx5Ini, APathDeeperThanAnyFcitx5FileIsLeftOut) {
  std::string deep = "[";
  for (int i = 0; i < 300000; ++i) deep += "a/";
  const Fcitx5Ini ours(deep + "b]\nk=1\n[Groups/0]\nName=Default\n" + deep + "c=2\n");
  EXPECT_FALSE(ours.has("a"));
  EXPECT_EQ(ours.subItems(""), std::vector<std::string>{"Groups"});
  EXPECT_EQ(ours.text(), "[Groups/0]\nName=Default\n\n");
  // 64 names are kept, as many as set() takes.
  std::string path;
  for (int i = 0; i < 63; ++i) path += "a/";
  Fcitx5Ini set;
  set.set(path + "k", "v");
  set.set(path + "a/k", "too deep");
  ASSERT_TRUE(set.value(path + "k"));
  EXPECT_FALSE(set.has(path + "a"));
  EXPECT_EQ(*Fcitx5Ini(set.text()).value(path + "k"), "v");
}

}  // namespace
