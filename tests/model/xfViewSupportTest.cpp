// What the views keep on the models and ask of them: the created flag, control id and pixel rectangle of
// the model base, the enabled state and window rectangle of formats, the displayed state of a field's
// format and its "D" display test.
#include "kvFormatTree.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <gtest/gtest.h>

namespace {

TEST(xfViewSupport, ModelBaseKeepsWhatTheViewsSet) {
    xfFormatModel format;
    EXPECT_EQ(format.IsCreated(), 0);
    EXPECT_EQ(format.GetControlId(), 0);
    EXPECT_EQ(format.GetPixelRect(), (xfPixelRect{}));
    format.SetCreated(1);
    format.SetControlId(0x9001);
    format.SetPixelRect({3, 4, 70, 29});
    EXPECT_EQ(format.IsCreated(), 1);
    EXPECT_EQ(format.GetControlId(), 0x9001);
    EXPECT_EQ(format.GetPixelRect(), (xfPixelRect{3, 4, 70, 29}));
    format.SetWindowRect({10, 20, 300, 200});
    EXPECT_EQ(format.GetWindowRect(), (xfPixelRect{10, 20, 300, 200}));
}

TEST(xfViewSupport, EnabledStateReachesEveryContainedFormat) {
    kvtest::DisplayFileFixture fixture("formatTree.xml");
    xfFormatModel master;
    kvtest::ReadDisplayFile(fixture.Root(), master);
    xfFormatModel* window = master.FindContainedModel(L"KVWIN");
    xfFormatModel* inner = master.FindContainedModel(L"KVWINREC");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(master.IsEnabled(), 1);
    master.SetEnabled(0);
    EXPECT_EQ(window->IsEnabled(), 0);
    EXPECT_EQ(inner->IsEnabled(), 0);
    window->SetEnabled(1);
    EXPECT_EQ(inner->IsEnabled(), 1);
    EXPECT_EQ(master.IsEnabled(), 0) << "the owner is left as it is";
}

TEST(xfViewSupport, FieldKeepsItsFormatsDisplayedStateAndAnswersTheDTest) {
    xfFormatModel format;
    auto owned = std::make_unique<xfFieldModel>(L"F", L'A');
    xfFieldModel* field = owned.get();
    format.AddFieldModel(std::move(owned));
    EXPECT_EQ(field->IsFormatDisplayed(), 0);
    field->SetFormatDisplayed(1);
    EXPECT_EQ(field->IsFormatDisplayed(), 1);

    EXPECT_EQ(field->IsNotDAttribute(), 1) << "no D condition";
    field->AddAttribute(std::make_unique<xfAttribute>(2041, L"T(40);R(D);"));
    EXPECT_EQ(field->IsNotDAttribute(), 0);
    format.GetIndicators().SetIndicator(40, true);
    EXPECT_EQ(field->IsNotDAttribute(), 1);
}

} // namespace
