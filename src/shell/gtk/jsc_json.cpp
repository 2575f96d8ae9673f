/*
 * Converts a JSON tree into JavaScript values by recursion: scalars map directly, while arrays and
 * objects call json_to_jsc for each child and attach the result. Strings take a detour through
 * string_value, which makes the bytes valid UTF-8 first. Each call returns a new reference, so a
 * container drops its reference to a child once the child is attached.
 */
#include "shell/gtk/jsc_json.h"

#include "common/utf8.h"

#include <glib.h>

#include <string>

namespace qlm::shell::gtk {
namespace {

JSCValue* string_value(JSCContext* context, const std::string& text) {
  // With an explicit length, so a NUL in a program's output does not end the string.
  const bool valid = g_utf8_validate_len(text.data(), text.size(), nullptr);
  // Filled only for invalid text, so valid text, however large, is not copied here.
  const std::string checked = valid ? std::string() : utf8::decode_lossy(text);
  const std::string& bytes = valid ? text : checked;
  // The GBytes borrows the buffer instead of copying it; `text` or `checked` owns it and lives
  // until the return.
  GBytes* data = g_bytes_new_static(bytes.data(), bytes.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, data);
  g_bytes_unref(data);
  return value;
}

}  // namespace

JSCValue* json_to_jsc(JSCContext* context, const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return jsc_value_new_null(context);
    case nlohmann::json::value_t::boolean:
      return jsc_value_new_boolean(context, json.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Integers beyond 2^53 lose precision: 9007199254740993 reaches the page as
      // 9007199254740992.
      return jsc_value_new_number(context, json.get<double>());
    case nlohmann::json::value_t::string:
      return string_value(context, json.get_ref<const std::string&>());
    case nlohmann::json::value_t::binary:
      return jsc_value_new_null(context);
    case nlohmann::json::value_t::array: {
      // G_TYPE_NONE ends the argument list at once, which gives an empty array to fill by index.
      JSCValue* array = jsc_value_new_array(context, G_TYPE_NONE);
      guint index = 0;
      for (const auto& item : json) {
        JSCValue* element = json_to_jsc(context, item);
        jsc_value_object_set_property_at_index(array, index++, element);
        g_object_unref(element);
      }
      return array;
    }
    case nlohmann::json::value_t::object: {
      JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
      for (const auto& [key, item] : json.items()) {
        JSCValue* member = json_to_jsc(context, item);
        // Defined, not assigned, so a "__proto__" key is an ordinary member as with JSON.parse.
        jsc_value_object_define_property_data(
            object, key.c_str(),
            static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE |
                                               JSC_VALUE_PROPERTY_WRITABLE),
            member);
        g_object_unref(member);
      }
      return object;
    }
  }
  // Reached only if type() holds a value outside the enumerators above.
  return jsc_value_new_null(context);
}

}  // namespace qlm::shell::gtk
