#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace platform {

namespace {
constexpr char kCDecimalPoint = '.';
}

char decimalSeparator(const char* localeName) {
  // A locale object of its own: a global setlocale would change how every number is parsed.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, localeName, static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0)) return kCDecimalPoint;
  const char* point = nl_langinfo_l(RADIXCHAR, numeric);
  const char separator = point && std::strlen(point) == 1 ? point[0] : kCDecimalPoint;
  freelocale(numeric);
  return separator;
}

}  // namespace platform
