// Texts as numbers: whole integers, decimal numbers, and the conversions
// that raise for a text that is not one.
#include <gtest/gtest.h>

#include "app/number_text.h"

namespace {

// Each row says whether a text counts as an integer and whether it counts as a number. An optional
// sign and plain digits pass. Spaces, commas, hex, "inf" and "nan" fail. "1e3" and ".5" are
// numbers but not integers.
TEST(NumberTexts, IntegersAndNumbers) {
  struct Row {
    const char* text;
    bool integer;
    bool number;
  };
  const Row rows[] = {
      {"128", true, true},     {"-5", true, true},     {"+7", true, true},
      {"96.5", false, true},   {"29.97", false, true}, {".5", false, true},
      {"1e3", false, true},    {"", false, false},     {"as source", false, false},
      {"12abc", false, false}, {"1,5", false, false},  {"2147483648", false, true},
      {"inf", false, false},   {"nan", false, false},  {"0x10", false, false},
      {"+-1", false, false},   {" 12", false, false},  {"-", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(app::IsIntegerText(row.text), row.integer);
    EXPECT_EQ(app::IsNumberText(row.text), row.number);
  }
  // IntegerValue raises EConvertError for a decimal text instead of rounding it, and NumberValue
  // raises for a text that is no number.
  EXPECT_THROW(app::IntegerValue("12.5"), app::EConvertError);
  EXPECT_THROW(app::NumberValue("abc"), app::EConvertError);
  EXPECT_DOUBLE_EQ(app::NumberValue("96.5"), 96.5);
}

}  // namespace
