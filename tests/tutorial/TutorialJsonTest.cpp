/*
 * Checks that deep nesting neither gets past the parser's depth limit nor exhausts the stack when
 * values built by hand are moved and destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "U_TutorialJson.h"

namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(TutorialJson, NestingIsLimitedWithAClearMessage) {
  TJsonValue document;
  std::string error;
  ASSERT_TRUE(ParseJsonDocument(Nested(JsonMaxDepth), document, error)) << error;
  EXPECT_TRUE(document.IsArray());
  for (const int depth : {JsonMaxDepth + 1, 1000000}) {
    EXPECT_FALSE(ParseJsonDocument(Nested(depth), document, error)) << depth;
    EXPECT_EQ(error, "arrays and objects are nested deeper than 256 levels") << depth;
    // A failed parse must not leave the array from the earlier successful parse in the document.
    EXPECT_FALSE(document.IsArray()) << depth;
  }
  // These objects are never closed, so the depth error must come before the end of the text is
  // noticed.
  const std::string deepObject = [] {
    std::string text;
    for (int i = 0; i < 1000000; ++i) text += "{\"a\":";
    return text;
  }();
  EXPECT_FALSE(ParseJsonDocument(deepObject, document, error));
  EXPECT_EQ(error, "arrays and objects are nested deeper than 256 levels");
}

TEST(TutorialJson, AMillionDeepValueIsDestroyedAndMovedWithoutOverflow) {
  TJsonValue root;
  TJsonValue* at = &root;
  for (int i = 0; i < 1000000; ++i) {
    at->Type = i % 2 ? TJsonValue::jtArray : TJsonValue::jtObject;
    // Each container gets one child, so no later insertion can move it and the pointer stays
    // valid.
    at = i % 2 ? &at->Items.emplace_back() : &at->Members.emplace_back("k", TJsonValue{}).second;
  }
  TJsonValue moved = std::move(root);
  EXPECT_TRUE(moved.IsObject());
  moved = TJsonValue{};
  EXPECT_EQ(moved.Type, TJsonValue::jtNull);
}
