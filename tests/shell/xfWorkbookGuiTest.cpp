// The main frame's session area: workbook mode from the environment's flag (not after a hidden start) and
// from the frame's switch, the logo on every tab, read again when a window closes, and the background
// picture of the "Logos" folder drawn at the screen's size under its wait box, never for a path that is
// not the host's. Nothing here reaches a host: every picture is already in the folder.
#include "kvMainFrameFixture.h"
#include "kvScreenshot.h"
#include "xfDrawingAndFormatting.h"
#include "xfMainFrameCommands.h"
#include "xfMainMenu.h"
#include "xfWorkbook.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The texts of the wait boxes shown while it lives.
class WaitBoxes final : public QObject {
public:
    WaitBoxes() { qApp->installEventFilter(this); }
    ~WaitBoxes() override { qApp->removeEventFilter(this); }
    WaitBoxes(const WaitBoxes&) = delete;
    WaitBoxes& operator=(const WaitBoxes&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) != nullptr) {
            for (const QLabel* label : watched->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    texts.push_back(label->text().toStdString());
                }
            }
        }
        return false;
    }
    std::vector<std::string> texts;
};

// A 16 x 16 icon file of one colour.
void WriteIcon(const fs::path& file, QColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "ICO"));
}

QImage LogoOf(const QMdiSubWindow* window) {
    return window->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
}

class Workbook : public kvtest::MainFrameTest {
protected:
    xfWorkbookClientWnd& Client() { return *qobject_cast<xfWorkbookClientWnd*>(frame->GetMdiArea()); }
    fs::path Logos() {
        const fs::path folder = xfToPath(env->GetXmlDirectory()) / "Logos";
        fs::create_directories(folder);
        return folder;
    }
    QMdiSubWindow* AddWindow(const QString& title) {
        QMdiSubWindow* window = Client().addSubWindow(new QLabel(title));
        window->setWindowTitle(title);
        window->show();
        return window;
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(Workbook, TheFlagAndTheSwitchSetTheModeAndAHiddenStartClearsIt) {
    const struct {
        const char* name;
        int flag;
        bool hidden;
        bool mode;
    } cases[] = {
        {"flag off", 0, false, false},
        {"flag on", 1, false, true},
        {"flag on, hidden start", 1, true, false},
    };
    xfInstallWorkbook();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->SetWorkBookModeFlag(c.flag);
        xfMainFrameOptions options;
        options.hiddenFrame = c.hidden;
        options.singleMenuEntry = c.hidden;
        StartFrame(!c.hidden, options);
        EXPECT_EQ(Client().IsWorkbookMode(), c.mode);
        EXPECT_EQ(xfGetMainMenu(*frame)->IsWorkbookFrame(), c.mode);
        if (c.mode) {
            EXPECT_EQ(Client().viewMode(), QMdiArea::TabbedView);
            EXPECT_EQ(Client().tabPosition(), QTabWidget::South);
        }
        // The switch turns the frame's mode over, whatever the setting says.
        ASSERT_TRUE(xfMainFrameOnCommand(*frame, xfMainMenuCommand::kWorkbookMode));
        EXPECT_EQ(Client().IsWorkbookMode(), !c.mode);
        ASSERT_TRUE(xfMainFrameOnCommand(*frame, xfMainMenuCommand::kWorkbookMode));
        EXPECT_EQ(Client().IsWorkbookMode(), c.mode);
    }
}

TEST_F(Workbook, EveryTabCarriesTheLogoReadAgainWhenAWindowCloses) {
    const fs::path data = fs::path(KV_TEST_DATA_DIR) / "view" / "data";
    fs::copy_file(data / "good.ico", Logos() / "logo.ico");
    const QImage logo = xfDrawingAndFormatting::CreateIconFromData(Logos() / "logo.ico", 16, 16)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(logo.isNull());
    const struct {
        const wchar_t* path;
        bool logo;
    } cases[] = {
        {L"/kvdemo/logo.ico", true},
        {L"/../logo.ico", true}, // the name stays inside the folder
        {L"kvdemo/logo.ico", false},
        {L"/kvdemo/missing.ico", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.path));
        env->GetSessionConfig().KVISPATH = c.path;
        env->SetWorkBookModeFlag(1);
        StartFrame();
        std::vector<QMdiSubWindow*> windows = {AddWindow("Clienti"), AddWindow("Ordini"), AddWindow("Vendite")};
        Settle();
        for (const QMdiSubWindow* window : windows) {
            EXPECT_EQ(LogoOf(window) == logo, c.logo);
        }
        EXPECT_EQ(Client().GetLogoIcon().isNull(), !c.logo);
        if (c.logo && windows.size() == 3 && c.path == cases[0].path) {
            EXPECT_TRUE(kvtest::SaveScreenshot(Client(), "workbookTabs.png"));
        }
    }

    // A closed window: the logo is read again for the tabs that remain.
    env->GetSessionConfig().KVISPATH = L"/kvdemo/logo.ico";
    StartFrame();
    QMdiSubWindow* first = AddWindow("Clienti");
    QMdiSubWindow* second = AddWindow("Ordini");
    QMdiSubWindow* third = AddWindow("Vendite");
    Settle();
    ASSERT_EQ(LogoOf(first), logo);
    WriteIcon(Logos() / "logo.ico", Qt::blue);
    second->close();
    delete second;
    Settle();
    const QImage blue = LogoOf(first);
    EXPECT_EQ(blue.pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(LogoOf(third), blue);
}

TEST_F(Workbook, TheBackgroundComesFromTheLogosFolderOnceAtTheScreensSize) {
    // Red on the left half, blue on the right.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, 32, 48, Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((Logos() / "sfondo.png").string()), "PNG"));
    const struct {
        const wchar_t* path;
        bool box;
        bool loaded;
        const char* screenshot;
    } cases[] = {
        {L"/kvdemo/sfondo.png", true, true, "clientBackground.png"},
        {L"/kvdemo/immagini/../sfondo.png", true, true, nullptr},
        {L"kvdemo/sfondo.png", false, false, nullptr},
        {L"sfondo.png", false, false, nullptr},
        {L"/kvdemo/", false, false, nullptr}, // no name: nothing to look for
    };
    const xfDrawingAndFormatting* resources = xfGetDrawingAndFormatting();
    ASSERT_NE(resources, nullptr);
    const QSize screen(resources->GetScreenWidth(), resources->GetScreenHeight());
    for (const auto& c : cases) {
        SCOPED_TRACE(xfToUtf8(c.path));
        env->GetSessionConfig().KVSFPATH = c.path;
        StartFrame();
        WaitBoxes boxes;
        (void)Client().grab();
        // The paint only asked for the load.
        EXPECT_FALSE(Client().IsBackgroundLoaded());
        EXPECT_TRUE(boxes.texts.empty());
        Settle();
        EXPECT_EQ(Client().IsBackgroundLoaded(), c.loaded);
        EXPECT_EQ(boxes.texts,
                  c.box ? std::vector<std::string>{"Caricamento sfondo ..."} : std::vector<std::string>{});
        if (!c.loaded) {
            continue;
        }
        EXPECT_EQ(Client().GetBackground().size(), screen);
        const QImage shot = Client().grab().toImage();
        EXPECT_EQ(shot.pixelColor(4, 4), QColor(Qt::red));
        const int blueX = screen.width() * 3 / 4;
        if (blueX < shot.width()) {
            EXPECT_EQ(shot.pixelColor(blueX, 4), QColor(Qt::blue));
        }
        if (c.screenshot != nullptr) {
            EXPECT_TRUE(kvtest::SaveScreenshot(*frame, c.screenshot));
        }
        // Later paints draw what was loaded; nothing is loaded again.
        Settle();
        EXPECT_EQ(boxes.texts.size(), 1U);
    }
}

} // namespace
