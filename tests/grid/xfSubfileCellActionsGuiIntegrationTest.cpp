// Whole runs of the client on the grid commands scenario: "Salva con Nome" on a customer's document cell
// fetches the document once and writes it where the user chose; the program's own grouping put back is
// kept by the form for the subfile; the signer's host files come down only when they arrive.
#include "../shell/kvClientRunFixture.h"
#include "CKestrav400App.h"
#include "kvGatewayLog.h"
#include "kvGridRun.h"
#include "xfFieldMenu.h"
#include "xfFieldServices.h"
#include "xfFormView.h"
#include "xfMessageBox.h"
#include "xfSubfileControl.h"
#include "xfSubfileModelEx.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CellActionsRun : public kvtest::ClientRunTest {
protected:
    void EndRun() override {
        xfSetMenuChooser(nullptr);
        xfFieldViewport::SetSaveFileChooser(nullptr);
    }
    // The scenario's customer list, reached with Enter from the first screen.
    xfSubfileControl* OpenList() {
        StartScenarioGateway("gridcmds");
        if (HasFatalFailure() || !StartClient()) {
            return nullptr;
        }
        kvtest::SettleEvents();
        return kvtest::ShowTheList(app.get());
    }

    xfScriptedMessageBox boxes;
    xfScopedMessageBox scopedBoxes{boxes};
};

TEST_F(CellActionsRun, SaveAsOfADocumentCellFetchesItOnceAndWritesWhereTheUserChose) {
    xfSubfileControl* grid = OpenList();
    ASSERT_NE(grid, nullptr);
    const int column = kvtest::GridColumnOf(*grid, L"DOCREF");
    ASSERT_GE(column, 1);

    const std::filesystem::path target = scratch.path() / "saved" / "ordine.pdf";
    std::filesystem::create_directories(target.parent_path());
    std::wstring offered;
    xfFieldViewport::SetSaveFileChooser([&](const std::wstring& name, const std::wstring&) {
        offered = name;
        return target.wstring();
    });
    std::vector<int> chosen;
    xfSetMenuChooser([&](QMenu& menu, const QPoint&) {
        for (const QAction* action : menu.actions()) {
            if (action->data().toInt() == kCmdSaveAs) {
                chosen.push_back(kCmdSaveAs);
                return kCmdSaveAs;
            }
        }
        return 0;
    });
    // The document's fetches: the objects cache asks the gateway's web server for it first.
    const auto fetches = [this] {
        std::size_t n = 0;
        for (const kvtest::Json& entry : kvtest::GatewayLog(*gateway)) {
            n += entry["path"].text == "/kvdemo/docs/ord101.pdf" && entry["status"].text == "200" ? 1 : 0;
        }
        return n;
    };
    const std::size_t fetchesBefore = fetches();
    // The first customer's document.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                      grid->visualRect(grid->IndexOfCell(2, column)).center());
    kvtest::SettleEvents();
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(fetches(), fetchesBefore + 1);
    EXPECT_EQ(offered, L"ord101.pdf");
    const std::string served =
        Bytes(kvtest::SourceFolder() / "tools/testhost/scenarios/default/ifs/kvdemo/docs/ord101.pdf");
    ASSERT_FALSE(served.empty());
    EXPECT_EQ(Bytes(target), served);
    EXPECT_TRUE(boxes.ShownIds().empty());
}

TEST_F(CellActionsRun, TheProgramsSettingIsKeptByTheFormAndTheSignersFilesComeOnlyWhenTheyArrive) {
    xfSubfileControl* grid = OpenList();
    ASSERT_NE(grid, nullptr);
    xfSubfileModelEx* subfile = grid->GetSubfile();
    grid->ApplySettingsXml(L"<KVDOC><KVHEAD><SETTINGS><SETTING><S>603=R(CITY;C:1;);</S></SETTING></SETTINGS>"
                           L"</KVHEAD></KVDOC>");
    ASSERT_EQ(subfile->GetGroupFieldNames(), std::vector<std::wstring>{L"CITY"});
    ASSERT_EQ(grid->OnCommand(9221), 1);
    EXPECT_TRUE(subfile->GetGroupFieldNames().empty());
    xfFormView* form = grid->FindOutermostView();
    ASSERT_NE(form, nullptr);
    const xfFormatModel* parent = subfile->GetParentModel();
    const xfFormatModel* owner = subfile->GetOwnerModel();
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(owner, nullptr);
    const xfSflSettings* stored =
        form->FindSflSettings(xfSflKey{parent->GetHeader().displayFileName, owner->GetName(), subfile->GetName()});
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->values.empty());

    // The certificate is served, the key is not, and a value without a host folder is no host file.
    xfSessionConfig& config = xfGetEnvironment()->GetSessionConfig();
    config.KVPFCE = L"/kvdemo/docs/ord101.pdf";
    config.KVPKPR = L"/kvdemo/docs/absent.key";
    config.KVPPFX = L"prefix.pfx";
    const std::filesystem::path folder = scratch.path() / "signer";
    std::filesystem::create_directories(folder);
    std::wstring certificate = L"x";
    std::wstring key = L"x";
    std::wstring prefix = L"x";
    EXPECT_EQ(grid->FetchSignerFiles(folder, certificate, key, prefix), 1);
    EXPECT_EQ(certificate, (folder / "ord101.pdf").wstring());
    EXPECT_TRUE(std::filesystem::exists(folder / "ord101.pdf"));
    EXPECT_EQ(key, L"");
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.key"));
    EXPECT_EQ(prefix, L"");
}

} // namespace
