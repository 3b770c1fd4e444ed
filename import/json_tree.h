// A strict reader of JSON text into a tree that keeps each scalar's own text, and the writer
// that puts a tree, changed or not, back into text. Strict: what RFC 8259 allows and no more,
// no key twice in an object, no escape in a key (a key is compared as written), nesting at most
// kMostJsonDepth deep. Safe on any bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kMostJsonDepth = 64;

struct JsonMember;

struct JsonValue {
  // kText: a value given as JSON text of its own, written as it is.
  enum class Kind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject, kText };
  Kind kind = Kind::kNull;
  // A scalar's text as the input has it (a string with its quotes); kText: the text written.
  std::string_view text;
  std::string own;                                              // kText: holds its text
  std::vector<JsonValue> items;                                 // kArray
  std::vector<JsonMember> members;  // kObject

  const JsonValue* find(std::string_view key) const;
  JsonValue* find(std::string_view key);
  // Becomes `text`, written as it is (valid JSON of the caller's making).
  void replace(std::string text);
};

struct JsonMember {
  std::string_view key;  // without its quotes
  JsonValue value;
};

// Reads `text` into `out`; empty when it is JSON as above, else why not. `out` refers to
// `text`, which must outlive it.
std::string parseJson(std::string_view text, JsonValue& out);

// Appends the tree as JSON text.
void writeJson(const JsonValue& value, std::string& out);

// A number written as digits alone (no sign, point or exponent), at most `most`; false for
// anything else.
bool jsonCount(const JsonValue* value, uint64_t most, uint64_t& out);
// A string whose text between its quotes is `raw`, as written.
bool jsonStringIs(const JsonValue* value, std::string_view raw);
