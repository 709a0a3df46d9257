// Bounded renderings of outside JSON values: short ones exactly as dump() writes them, long or
// deep ones cut at the limit without walking the rest.
#include "shell/json_excerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace kiosk {
namespace {

using json = nlohmann::ordered_json;

// [[[...]]] nested `depth` deep, built by the parser (which keeps its own stack).
json nested(int depth) { return json::parse(std::string(depth, '[') + std::string(depth, ']')); }

TEST(JsonExcerpt, ShortValuesReadAsTheirJsonForm) {
  const json cases[] = {
      "1.0", 2.5, 10, nullptr, true, json::array({1, "a"}), json::parse(R"({"a":{"b":[]}})"), "tab\there \"q\"",
  };
  for (const json& value : cases) {
    SCOPED_TRACE(value.dump());
    EXPECT_EQ(json_excerpt(value), QString::fromStdString(value.dump()));
  }
  EXPECT_EQ(text_excerpt("1.0"), "1.0");
  EXPECT_EQ(text_excerpt(2.5), "2.5");
}

TEST(JsonExcerpt, LongAndDeepValuesAreCutAtTheLimit) {
  struct Case {
    const char* label;
    json value;
    QString start;
  };
  const Case cases[] = {
      {"a text of two million characters", std::string(2'000'000, 'a'), "\"aaaa"},
      {"an array nested 100000 deep", nested(100'000), "[[[["},
      {"an object of many members", [] {
         json object = json::object();
         for (int i = 0; i < 10'000; ++i) object["key" + std::to_string(i)] = i;
         return object;
       }(), "{\"key0\":0,\"key1\":1"},
      {"an object with a long key", json::object({{std::string(5000, 'k'), 1}}), "{\"kkkk"},
      {"a text of characters beyond the basic plane", [] {
         std::string smiles;
         for (int i = 0; i < 200; ++i) smiles += "\xF0\x9F\x98\x80";
         return json(smiles);
       }(), "\"\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QString excerpt = json_excerpt(c.value);
    EXPECT_GE(excerpt.size(), kExcerptCharacters + 2) << excerpt.toStdString();
    EXPECT_LE(excerpt.size(), kExcerptCharacters + 3) << excerpt.toStdString();
    EXPECT_TRUE(excerpt.startsWith(c.start)) << excerpt.toStdString();
    EXPECT_TRUE(excerpt.endsWith("...")) << excerpt.toStdString();
  }
  const QString text = text_excerpt(std::string(500, 'v'));
  EXPECT_EQ(text, QString(kExcerptCharacters, 'v') + "...");
}

TEST(JsonExcerpt, BytesThatAreNotUtf8DoNotThrow) {
  // Only the parser checks UTF-8; a value made in code may hold anything.
  EXPECT_EQ(json_excerpt(std::string("a\xFF")), QString::fromUtf8("\"a\xEF\xBF\xBD\""));
  EXPECT_EQ(json_excerpt(json::array({std::string("\xC3")})), QString::fromUtf8("[\"\xEF\xBF\xBD\"]"));
}

TEST(CutText, NeverSplitsASurrogatePair) {
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  const QString text = QString(3, 'a') + smile + smile;
  EXPECT_EQ(cut_text(text, 4), "aaa...");
  EXPECT_EQ(cut_text(text, 5), "aaa" + smile + "...");
  EXPECT_EQ(cut_text(text, 7), text);
}

}  // namespace
}  // namespace kiosk
