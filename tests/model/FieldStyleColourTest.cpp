// Fields take their colours from the environment's drawing style of their display file's library.
#include "kvTestSupport.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfProfile.h"
#include "xfTempNames.h"
#include "za400EnvironmentControl.h"

#include <gtest/gtest.h>

namespace {

// The smallest owner a field can have here: it supplies the library name, from which the style is
// chosen.
class LibraryFormat final : public xfBaseModel, public xfFieldOwner {
public:
    LibraryFormat() : xfBaseModel(xfModelKind::Format) {}
    [[nodiscard]] std::wstring GetOwnerFormatName() const override { return L"FMT01"; }
    // Must match the folder name under the XML directory where the test writes styles.xml.
    [[nodiscard]] std::wstring GetDisplayFileLibrary() const override { return L"L"; }
    void AddServiceField(int, xfFieldModel&) override {}
};

TEST(FieldStyleColours, AFieldOfLibraryLTakesStyleL) {
    kvtest::ScratchFolder scratch;
    za400EnvironmentControl env;
    xfSetEnvironment(&env);
    env.SetHost(L"srv:4400");
    env.SetUser(L"ROSSI");
    const std::filesystem::path xml = xfToPath(env.GetXmlDirectory());
    ASSERT_FALSE(xml.empty());
    kvtest::WriteFile(xml / "L" / "styles.xml",
                      "<?xml version=\"1.0\"?><XFSTYLES><XFSTYLE><WINDOW>1001</WINDOW><BTNFACE>1002</BTNFACE>"
                      "<WINDOWTEXT>1003</WINDOWTEXT><BTNTEXT>1004</BTNTEXT></XFSTYLE></XFSTYLES>");
    // Called after the file is written, so that the colours below come from it.
    env.ResetDrawingStyles();

    LibraryFormat format;
    xfFieldModel input(L"A", L'A');
    input.SetOwner(&format);
    // The two fields differ only in name and component kind, so the kind decides between 1001 and
    // 1002 as background.
    input.SetComponentKind(1);
    EXPECT_EQ(input.GetBackgroundColour(env), 1001); // member 18: the window
    EXPECT_EQ(input.GetTextColour(env), 1003);
    xfFieldModel button(L"B", L'A');
    button.SetOwner(&format);
    button.SetComponentKind(35);
    EXPECT_EQ(button.GetBackgroundColour(env), 1002); // the button face
    EXPECT_EQ(button.GetTextColour(env), 1003);       // and the window text

    // The environment is a local object, so the global pointer to it is cleared before it goes out
    // of scope.
    xfSetEnvironment(nullptr);
    xfSetProfileApplicationName(L"");
    xfRemoveProcessTempFolder();
}

} // namespace
