/*
 * Checks how a frame rate is written as text and which decimal separator the platform layer picks
 * for it. The first tests hand the separator straight to fpsText, so they do not depend on the
 * machine's locale. The later ones ask platform::decimalSeparator, for a named locale or for the
 * one the environment selects, and those that change the environment run on a fixture that saves
 * and restores it. Two of them skip their comma cases where the German locale is not installed.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/locale.h"
#include "render/overlay.h"

// 0.25 is exact in binary and so a true tie: half-to-even would give 0.2, but 0.3 is expected.
// 0.15 is stored slightly below its half, so plain "%.1f" would print 0.1 where 0.2 is wanted.
// 999.96 carries into a new integer digit.
TEST(FpsText, OneDecimalRoundedAtLeastOneIntegerDigitNoGrouping) {
  struct Case {
    double rate;
    const char* text;
  } cases[] = {
      {0.0, "fps 0.0"},
      {0.04, "fps 0.0"},
      {0.05, "fps 0.1"},  // 0.05 is a little above a half in binary
      {0.15, "fps 0.2"},  // halves of the decimal value go away from zero
      {0.25, "fps 0.3"},
      {0.75, "fps 0.8"},
      {2.25, "fps 2.3"},
      {60.25, "fps 60.3"},
      {59.94, "fps 59.9"},
      {59.95, "fps 60.0"},
      {59.85, "fps 59.9"},
      {75.26, "fps 75.3"},
      {999.96, "fps 1000.0"},
      {1234567.89, "fps 1234567.9"},
      {1e15, "fps 1000000000000000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(fpsText(c.rate, '.'), c.text) << c.rate;
}

TEST(FpsText, DecimalCommaReplacesOnlyTheSeparator) {
  EXPECT_EQ(fpsText(59.94, ','), "fps 59,9");
  EXPECT_EQ(fpsText(0.0, ','), "fps 0,0");
  EXPECT_EQ(fpsText(1234567.89, ','), "fps 1234567,9");
}

TEST(FpsText, LargestDoubleIsWrittenInFull) {
  const std::string text = fpsText(1.7976931348623157e308, '.');
  // The largest double has 309 integer digits; the 2 is for the point and one decimal, so 4 + 309
  // + 2 = 315 characters.
  EXPECT_EQ(text.size(), std::strlen("fps ") + 309 + 2);
  EXPECT_EQ(text.substr(0, 8), "fps 1797");
  EXPECT_EQ(text.substr(text.size() - 2), ".0");
}

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Asks for a locale object of its own, which leaves the process's current locale alone.
bool localeInstalled(const char* name) {
  const locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) return false;
  freelocale(l);
  return true;
}

// The order matches the arguments of set() and the slots of saved_.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment : public ::testing::Test {
 protected:
  // Copies each value, since a later setenv may invalidate getenv's pointer. A variable that was
  // not set stays nullopt, so TearDown unsets it instead of leaving it empty.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* old = std::getenv(kLocaleVariables[i]);
      if (old) saved_[i] = old;
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i)
      saved_[i] ? setenv(kLocaleVariables[i], saved_[i]->c_str(), 1)
                : unsetenv(kLocaleVariables[i]);
  }
  // A null argument unsets its variable, which is not the same as setting it to "".
  void set(const char* lcAll, const char* lcNumeric, const char* lang) {
    const char* values[] = {lcAll, lcNumeric, lang};
    for (int i = 0; i < 3; ++i)
      values[i] ? setenv(kLocaleVariables[i], values[i], 1) : unsetenv(kLocaleVariables[i]);
  }

 private:
  std::optional<std::string> saved_[3];
};

}  // namespace

TEST(DecimalSeparator, NamedLocales) {
  EXPECT_EQ(platform::decimalSeparator("C"), '.');
  EXPECT_EQ(platform::decimalSeparator("POSIX"), '.');
  // An unknown locale name falls back to the point.
  EXPECT_EQ(platform::decimalSeparator("xx_NOWHERE.UTF-8"), '.');
  if (!localeInstalled(kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not installed";
  EXPECT_EQ(platform::decimalSeparator(kCommaLocale), ',');
}

TEST_F(LocaleEnvironment, UserLocaleComesFromLcAllThenLcNumericThenLang) {
  if (!localeInstalled(kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not installed";
  struct Case {
    const char *lcAll, *lcNumeric, *lang;
    char separator;
  } cases[] = {
      {nullptr, nullptr, nullptr, '.'},  {nullptr, nullptr, kCommaLocale, ','},
      {nullptr, kCommaLocale, "C", ','}, {nullptr, "C", kCommaLocale, '.'},
      {kCommaLocale, "C", "C", ','},     {"C", kCommaLocale, kCommaLocale, '.'},
  };
  for (const Case& c : cases) {
    set(c.lcAll, c.lcNumeric, c.lang);
    EXPECT_EQ(platform::decimalSeparator(), c.separator)
        << "LC_ALL=" << (c.lcAll ? c.lcAll : "")
        << " LC_NUMERIC=" << (c.lcNumeric ? c.lcNumeric : "") << " LANG=" << (c.lang ? c.lang : "");
  }
}

TEST_F(LocaleEnvironment, ReadingTheUserLocaleLeavesNumberParsingInTheCLocale) {
  set(kCommaLocale, nullptr, nullptr);
  // Only the side effect matters here. Had the call switched the global locale to a comma one,
  // strtod would stop at the point in "1.5" and return 1.
  platform::decimalSeparator();
  EXPECT_STREQ(localeconv()->decimal_point, ".");
  EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.5);
}
