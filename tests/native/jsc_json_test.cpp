// Command answers turned into JavaScript values: every kind of JSON value arrives as JSON.parse
// would have made it, with text kept whole (NUL characters, non-ASCII) and bad UTF-8 replaced.

#include "shell/gtk/jsc_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;
using qlm::shell::gtk::json_to_jsc;

class JscJsonTest : public testing::Test {
 protected:
  void SetUp() override { context_ = jsc_context_new(); }
  void TearDown() override { g_object_unref(context_); }

  // Hands `value` to a script as `answer` and returns what the script computes from it.
  std::string evaluate(const json& value, const char* script) {
    JSCValue* answer = json_to_jsc(context_, value);
    jsc_context_set_value(context_, "answer", answer);
    g_object_unref(answer);
    JSCValue* result = jsc_context_evaluate(context_, script, -1);
    gchar* text = jsc_value_to_string(result);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(result);
    return out;
  }

  JSCContext* context_ = nullptr;
};

TEST_F(JscJsonTest, ValuesArriveAsJsonParseWouldMakeThem) {
  const json cases[] = {
      nullptr,
      true,
      false,
      0,
      -42,
      4294967296ULL,
      3.25,
      "",
      "plain text",
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
      "\x1b[01;34mdir\x1b[0m\r\n\t\"quoted\" \\ back",
      json::array(),
      json::array({1, "two", nullptr, json::array({false}), json::object({{"k", "v"}})}),
      json::object(),
      json::object({{"output", "hello\r\n"}, {"running", true}, {"statusMessage", nullptr}}),
      json::object({{"nested", json::object({{"list", json::array({1.5, -0.0})}})}}),
  };
  for (const json& value : cases) {
    // Compared through the engine's own JSON.parse of the same value's JSON text.
    const std::string script = "JSON.stringify(answer) === JSON.stringify(JSON.parse(" + json(value.dump()).dump() + "))";
    EXPECT_EQ(evaluate(value, script.c_str()), "true") << value.dump();
  }
}

TEST_F(JscJsonTest, TextIsKeptWholeAndBadUtf8Replaced) {
  const struct {
    std::string text;
    const char* check;
  } cases[] = {
      {std::string("a\0b", 3), "answer.length === 3 && answer.charCodeAt(1) === 0 && answer[2] === 'b'"},
      {"ok \xff end", "answer === 'ok \\ufffd end'"},
      {"cut \xe2\x82", "answer === 'cut \\ufffd'"},
      {std::string(1 << 20, 'y'), "answer.length === 1048576"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(evaluate(json(each.text), each.check), "true") << each.check;
  }
}

TEST_F(JscJsonTest, ProtoKeyIsAnOrdinaryMember) {
  const json value = json::parse(R"({"__proto__": {"polluted": true}, "x": 1})");
  EXPECT_EQ(evaluate(value, "Object.getPrototypeOf(answer) === Object.prototype && answer.polluted === undefined && "
                            "Object.keys(answer).join() === '__proto__,x' && answer.__proto__ !== undefined"),
            "true");
}

}  // namespace
