#include "FieldValidation.h"
#include "xfStringTable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The refused-value messages have no copy of their own: they read the string table, so a loaded
// language changes them.
TEST(FieldValidationTextsTest, TheMessagesComeFromTheStringTable) {
    EXPECT_EQ(xfValidationMessageText(kMsgValueNotInRange),
              L"Il valore del campo %s deve essere compreso tra %s e %s.");
    EXPECT_EQ(xfValidationMessageText(kMsgValueNotADate),
              L"Il valore del campo %1 non \u00E8 una data consentita.");
    xfStringTable::Current().SetLanguage(
        xfReadLanguageFile(std::filesystem::path(KV_TEST_DATA_DIR) / "lang" / "kv400ENU.lang"));
    EXPECT_EQ(xfValidationMessageText(kMsgValueNotInRange), L"Field %s must be between %s and %s.");
    // A translation with other inserts was refused: the built-in text stays.
    EXPECT_EQ(xfValidationMessageText(kMsgValueNotEqual),
              L"Il valore  del campo %s deve essere uguale a %s.");
    EXPECT_EQ(xfValidationMessageText(2238), L"");
    xfStringTable::Current().ResetLanguage();
}

} // namespace
