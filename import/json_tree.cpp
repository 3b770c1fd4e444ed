/*
 * Parses JSON by recursive descent in one pass and writes trees back as text without blanks. The
 * reader fills each node in place, with views into the input instead of copies. The first failure
 * leaves its reason in the reader, and false then unwinds every level up to the caller of
 * parseJson. Writing copies scalars and keys verbatim, so untouched values keep their spelling; a
 * replaced node supplies its own text. The helpers at the end judge a scalar by that same raw
 * text.
 */
#include "import/json_tree.h"

#include <algorithm>
#include <cstring>

namespace {

// Each parsing method starts with p_ on the first character of its piece and leaves it just past
// the last. Blanks between pieces are the caller's to skip.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), e_(text.data() + text.size()) {}

  std::string document(JsonValue& out) {
    skipBlanks();
    if (!value(out, 0)) return why_;
    skipBlanks();
    if (p_ != e_) return "text after the JSON value";
    return {};
  }

 private:
  bool fail(const char* why) {
    if (why_.empty()) why_ = why;
    return false;
  }

  void skipBlanks() {
    while (p_ != e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // Matches a prefix only: "nullx" passes here and fails in the caller, which finds x where a
  // comma, a closing bracket or the end must be.
  bool literal(const char* word, JsonValue::Kind kind, JsonValue& out) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(e_ - p_) < n || std::memcmp(p_, word, n) != 0)
      return fail("a word JSON does not know");
    out.kind = kind;
    out.text = std::string_view(p_, n);
    p_ += n;
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    if (p_ == e_ || !digit(*p_)) return false;
    while (p_ != e_ && digit(*p_)) ++p_;
    return true;
  }

  // Also gets any character that starts no other value, so "[1,]" ends as a malformed number at
  // the bracket.
  bool number(JsonValue& out) {
    const char* b = p_;
    if (p_ != e_ && *p_ == '-') ++p_;
    if (p_ == e_) return fail("a malformed number");
    // Nothing more is taken after a leading 0: "012" gives 0, and the caller then refuses the "12"
    // left over.
    if (*p_ == '0')
      ++p_;
    else if (!digits())
      return fail("a malformed number");
    if (p_ != e_ && *p_ == '.') {
      ++p_;
      if (!digits()) return fail("a malformed number");
    }
    if (p_ != e_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != e_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return fail("a malformed number");
    }
    out.kind = JsonValue::Kind::kNumber;
    out.text = std::string_view(b, static_cast<size_t>(p_ - b));
    return true;
  }

  static bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  // A string from its opening quote; `escaped` tells whether it held an escape.
  bool string(std::string_view& text, bool& escaped) {
    const char* b = p_++;
    escaped = false;
    while (true) {
      if (p_ == e_) return fail("a string without its end");
      // Unsigned, since bytes from 0x80 up would be negative in a signed char and pass for control
      // characters.
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        ++p_;
        continue;
      }
      escaped = true;
      if (++p_ == e_) return fail("a string without its end");
      if (*p_ == 'u') {
        // Five characters are the u and its four hex digits; the length is tested first so that no
        // read passes e_.
        if (e_ - p_ < 5 || !hex(p_[1]) || !hex(p_[2]) || !hex(p_[3]) || !hex(p_[4]))
          return fail("a malformed escape");
        p_ += 5;
      } else if (std::strchr("\"\\/bfnrt", *p_) && *p_ != '\0') {
        // strchr also finds the terminating null of its list, hence the separate test against a
        // NUL byte.
        ++p_;
      } else {
        return fail("a malformed escape");
      }
    }
    ++p_;
    text = std::string_view(b, static_cast<size_t>(p_ - b));
    return true;
  }

  bool value(JsonValue& out, int depth) {
    if (p_ == e_) return fail("the text ends before a value");
    switch (*p_) {
      case 'n':
        return literal("null", JsonValue::Kind::kNull, out);
      case 't':
        return literal("true", JsonValue::Kind::kTrue, out);
      case 'f':
        return literal("false", JsonValue::Kind::kFalse, out);
      case '"': {
        bool escaped = false;
        out.kind = JsonValue::Kind::kString;
        return string(out.text, escaped);
      }
      case '[':
        return array(out, depth + 1);
      case '{':
        return object(out, depth + 1);
      default:
        return number(out);
    }
  }

  bool array(JsonValue& out, int depth) {
    // The outermost container has depth 1, so 64 levels pass and the 65th fails, which bounds the
    // recursion.
    if (depth > kMostJsonDepth) return fail("nested too deep");
    out.kind = JsonValue::Kind::kArray;
    ++p_;
    skipBlanks();
    if (p_ != e_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      skipBlanks();
      // The item is parsed where it will stay: deeper calls grow only its own vectors, so the
      // reference holds.
      out.items.emplace_back();
      if (!value(out.items.back(), depth)) return false;
      skipBlanks();
      if (p_ == e_) return fail("an array without its end");
      if (*p_ == ']') break;
      if (*p_++ != ',') return fail("a malformed array");
    }
    ++p_;
    return true;
  }

  bool object(JsonValue& out, int depth) {
    if (depth > kMostJsonDepth) return fail("nested too deep");
    out.kind = JsonValue::Kind::kObject;
    ++p_;
    skipBlanks();
    if (p_ != e_ && *p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      skipBlanks();
      if (p_ == e_ || *p_ != '"') return fail("a malformed object");
      std::string_view key;
      bool escaped = false;
      if (!string(key, escaped)) return false;
      if (escaped) return fail("an escape in a key");
      key = key.substr(1, key.size() - 2);
      skipBlanks();
      if (p_ == e_ || *p_++ != ':') return fail("a malformed object");
      skipBlanks();
      out.members.push_back({key, JsonValue{}});
      if (!value(out.members.back().value, depth)) return false;
      skipBlanks();
      if (p_ == e_) return fail("an object without its end");
      if (*p_ == '}') break;
      if (*p_++ != ',') return fail("a malformed object");
    }
    ++p_;
    // A key twice: readers differ in which they take.
    std::vector<std::string_view> keys;
    keys.reserve(out.members.size());
    for (const auto& m : out.members) keys.push_back(m.key);
    // Sorting brings equal keys together; only these views move, so the members keep their order
    // in the text.
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
      return fail("a key twice in an object");
    return true;
  }

  const char* p_;
  const char* e_;
  std::string why_;
};

}  // namespace

// Null for a missing key and for a value that is no object. The pointer is good only until
// `members` changes.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Kind::kObject) return nullptr;
  for (const auto& m : members)
    if (m.key == key) return &m.value;
  return nullptr;
}

JsonValue* JsonValue::find(std::string_view key) {
  return const_cast<JsonValue*>(static_cast<const JsonValue*>(this)->find(key));
}

void JsonValue::replace(std::string replacement) {
  kind = Kind::kText;
  own = std::move(replacement);
  text = {};
  items.clear();
  members.clear();
}

std::string parseJson(std::string_view text, JsonValue& out) {
  // Arrays and objects append to their node, so old content must go first. After a failure `out`
  // holds a partial tree.
  out = JsonValue{};
  return Reader(text).document(out);
}

void writeJson(const JsonValue& value, std::string& out) {
  switch (value.kind) {
    case JsonValue::Kind::kText:
      out += value.own;
      return;
    case JsonValue::Kind::kArray:
      out += '[';
      for (size_t i = 0; i < value.items.size(); ++i) {
        if (i) out += ',';
        writeJson(value.items[i], out);
      }
      out += ']';
      return;
    case JsonValue::Kind::kObject:
      out += '{';
      for (size_t i = 0; i < value.members.size(); ++i) {
        if (i) out += ',';
        // The key needs no escaping, as the reader took it without escapes and kept it as written.
        out += '"';
        out += value.members[i].key;
        out += "\":";
        writeJson(value.members[i].value, out);
      }
      out += '}';
      return;
    default:
      out += value.text;
      return;
  }
}

bool jsonCount(const JsonValue* value, uint64_t most, uint64_t& out) {
  if (!value || value->kind != JsonValue::Kind::kNumber) return false;
  const std::string_view t = value->text;
  // A leading zero the reader has already refused, but for 0 itself.
  if (t.empty() || t.size() > 19) return false;
  // At most 19 digits get here, and 9999999999999999999 is still below 2^64, so the sum cannot
  // wrap before it is compared with `most`.
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > most) return false;
  out = v;
  return true;
}

bool jsonStringIs(const JsonValue* value, std::string_view raw) {
  return value && value->kind == JsonValue::Kind::kString && value->text.size() == raw.size() + 2 &&
         value->text.substr(1, raw.size()) == raw;
}
