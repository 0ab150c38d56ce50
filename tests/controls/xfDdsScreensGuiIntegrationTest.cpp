// Each bundled DDS member opened in the client through the simulated gateway and shown offscreen: its
// first screen's input fields are edit controls at their places and its constants are text; a screenshot
// of each lands in the build folder.
#include "../host/kvDdsScreen.h"
#include "xfEditControl.h"
#include "xfFieldControls.h"
#include "xfFieldModel.h"
#include "xfFormatViewport.h"
#include "xfStaticTextControl.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// A fixed cell (7 × 26), so that pixels do not depend on fonts.
class FixedCellViewport final : public xfFormatViewport {
public:
    int MeasureCellSize() override {
        SetCellSize(7.0, 26.0);
        return 7;
    }
};

// The constants of each member that stand for the host's date, time, user or system name. ENTRY's DATE has
// an edit code: the program sends that date already edited, in a field of its own.
const std::map<std::string, int> kServerValueConstants = {
    {"ENTRY", 2}, {"CUSTLIST", 0}, {"DATES", 1}, {"WIDE", 0}, {"ORDLINES", 0}};

// Every field's widget, depth first.
void CollectFieldWidgets(const xfFormatViewport& view, std::map<const xfBaseModel*, QWidget*>& widgets) {
    for (const auto& component : view.GetComponents()) {
        if (const auto* nested = dynamic_cast<const xfFormatViewport*>(component.get())) {
            CollectFieldWidgets(*nested, widgets);
        } else if (component->GetModel() != nullptr) {
            widgets[component->GetModel()] = component->GetWidget();
        }
    }
}

class DdsScreens : public kvtest::DdsScreenTest {
protected:
    void SetUp() override {
        kvtest::DdsScreenTest::SetUp();
        xfRegisterFieldControls();
    }
    void TearDown() override {
        xfSetControlCreator(xfControlKind::Edit, nullptr);
        kvtest::DdsScreenTest::TearDown();
    }
};

TEST_F(DdsScreens, FirstScreensShowEditsAtTheirPlacesAndConstantsAsText) {
    const fs::path folder = fs::path(KV_BUILD_DIR) / "screenshots";
    fs::create_directories(folder);
    for (const char* member : kvtest::kDdsMembers) {
        SCOPED_TRACE(member);
        job = std::make_unique<xfJobModel>();
        ASSERT_GT(StartMember(member), 0);
        xfFormatModel& master = Master();
        QWidget window;
        window.resize(master.GetSizeX() > 80 ? 1000 : 640, master.GetSizeY() * 26 + 20);
        FixedCellViewport view;
        view.SetWindow(&window);
        view.SetModel(&master);
        view.CreateController();
        view.OnInitialUpdate();
        view.UpdateState();
        std::map<const xfBaseModel*, QWidget*> widgets;
        CollectFieldWidgets(view, widgets);

        int edits = 0;
        int texts = 0;
        int serverValues = 0;
        for (const std::wstring& name : master.GetActiveFormats()) {
            xfFormatModel* format = master.FindFormat(name);
            ASSERT_NE(format, nullptr);
            if (format->GetRecordType() == kRecordTypeSubfile) {
                continue; // rows live in the grid
            }
            for (const auto& model : format->GetContainedModels()) {
                auto* field = dynamic_cast<xfFieldModel*>(model.get());
                if (field == nullptr || field->GetHiddenFlag() != 0 || field->IsDisplayed() == 0) {
                    continue;
                }
                SCOPED_TRACE(xfToUtf8(field->GetName()));
                QWidget* widget = widgets.count(field) != 0 ? widgets[field] : nullptr;
                ASSERT_NE(widget, nullptr);
                const xfPixelRect& r = field->GetPixelRect();
                if (field->GetComponentKind() == 1 && field->FindAttribute(2197) == nullptr) {
                    auto* edit = dynamic_cast<xfEditControl*>(widget);
                    ASSERT_NE(edit, nullptr);
                    // The characters take the field's place; the frame lies around them, half on each side.
                    const int chrome = edit->width() - (r.right - r.left + 1);
                    EXPECT_GE(chrome, 4);
                    EXPECT_EQ(edit->geometry(),
                              QRect(r.left - chrome / 2, r.top, r.right - r.left + 1 + chrome, r.bottom - r.top));
                    // What the host sent shows, whatever its type (a time too).
                    EXPECT_EQ(edit->text().trimmed().isEmpty(), field->GetShownText().empty());
                    ++edits;
                } else if (const std::wstring* server = field->GetServerValue(master.GetHeader())) {
                    // DATE, TIME, USER and SYSNAME show what the host's answer says.
                    auto* text = dynamic_cast<xfStaticTextControl*>(widget);
                    ASSERT_NE(text, nullptr);
                    EXPECT_FALSE(server->empty());
                    EXPECT_EQ(text->GetShownText().toStdWString(), *server);
                    ++serverValues;
                } else if (field->FindAttribute(101) != nullptr || !field->GetShownText().empty()) {
                    if (auto* label = qobject_cast<QLabel*>(widget)) {
                        EXPECT_NE(label->text().toStdWString().find(field->GetShownText()),
                                  std::wstring::npos);
                    } else if (auto* text = dynamic_cast<xfStaticTextControl*>(widget)) {
                        EXPECT_EQ(text->GetShownText().trimmed().isEmpty(), field->GetShownText().empty());
                    }
                    ++texts;
                }
            }
        }
        EXPECT_GT(edits, 0);
        EXPECT_GT(texts, 0);
        EXPECT_EQ(serverValues, kServerValueConstants.at(member));

        window.show();
        const QPixmap shot = window.grab();
        const fs::path file = folder / ("dds_" + std::string(member) + ".png");
        ASSERT_TRUE(shot.save(QString::fromStdString(file.string()), "PNG"));
        EXPECT_GT(fs::file_size(file), 0u);
        view.DestroyComponents();
    }
}

} // namespace
