// Texts of the DOS side over the stand-in PC: upper case and decimal digits,
// from the cases both sides run (common/text_cases.h).
#include <gtest/gtest.h>

#include "common/text_cases.h"
#include "pc_fixture.h"
#include "platform/services.h"

namespace {

using TextsTest = PcTest;

TEST_F(TextsTest, UpperCaseOfLettersAToZOnly)
{
    text_cases::check_upper_case();
}

TEST_F(TextsTest, DecimalDigitsOnlyFor32And64BitValues)
{
    text_cases::check_decimal_text();
}

TEST_F(TextsTest, HintUnderEverySize)
{
    EXPECT_TRUE(platform::shows_size_hint());
}

}  // namespace
