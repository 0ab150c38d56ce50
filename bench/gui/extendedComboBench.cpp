// Opening the drop-down of an extended combo whose list field holds 2,000 rows (the rows read from the
// list text, measured and added, the list shown) against its floor, the style's own combo box given the
// same row texts with addItems and its list shown, on the offscreen platform. The drop-down should stay
// within three times its floor.
#include "kvBenchScreen.h"
#include "xfExtendedComboBox.h"
#include "xfExtendedComboEditBase.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kRows = 2000;

std::wstring ListText() {
    std::wstring text;
    for (int i = 0; i < kRows; ++i) {
        text += L"ICO01:C" + std::to_wstring(i) + L":Articolo di magazzino numero " + std::to_wstring(i) + L";";
    }
    return text;
}

// A combo field and its list field in one format.
struct ComboScreen {
    ComboScreen() {
        const std::string text =
            "<DSPFILE XFFMTN=\"BENCHDSPF\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" XFPOSY=\"1\"><CHILDREN>"
            "<COMP XFSTYP=\"0\" XFFMTN=\"ENTRY\" XFTYPE=\"1\" XFSIZX=\"80\" XFSIZY=\"24\" XFPOSX=\"1\" "
            "XFPOSY=\"1\"><CHILDREN>"
            "<COMP XFSTYP=\"1\" XFCTYP=\"53\" XFFLDT=\"A\" XFFLDN=\"CHOICE\" XFLEN=\"5\" XFSIZX=\"5\" "
            "XFSIZY=\"1\" XFPOSX=\"1\" XFPOSY=\"1\"/>"
            "<COMP XFSTYP=\"1\" XFCTYP=\"2\" XFFLDT=\"A\" XFFLDN=\"LISTFLD\" XFLEN=\"9999\" XFSIZX=\"1\" "
            "XFSIZY=\"1\" XFPOSX=\"1\" XFPOSY=\"3\"/>"
            "</CHILDREN></COMP></CHILDREN></DSPFILE>";
        format = kvbench::ReadScreen(master, text);
        choice = format->FindField(L"CHOICE", false);
        choice->AddAttribute(std::make_unique<xfAttribute>(kKeywordExtendedComboOptions, L"L:1 F:LISTFLD"));
        format->FindField(L"LISTFLD", false)->SetValue(ListText(), false);
        window.resize(400, 300);
        window.show();
    }
    xfFormatModel master;
    xfFormatModel* format = nullptr;
    xfFieldModel* choice = nullptr;
    QWidget window;
};

class BenchOwner final : public xfExtendedComboEditBase {};

void BM_ExtendedComboDropDown(benchmark::State& state) {
    ComboScreen screen;
    BenchOwner owner;
    owner.ParseOptions(*screen.choice, -1);
    for (auto _ : state) {
        owner.LoadEntries(*screen.choice);
        auto list = std::make_unique<xfExtendedComboBox>(&owner, &screen.window);
        const QFontMetrics metrics(list->font());
        const int widest = owner.MeasureItems(
            [&metrics](const std::wstring& row) { return metrics.horizontalAdvance(QString::fromStdWString(row)); },
            [&list](const std::wstring& row, int selected) { list->AddItem(row, selected); });
        list->SetVisibleRows(owner.DropRowCount(), widest + 62);
        list->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(list->GetCount());
        list->hide();
    }
}
BENCHMARK(BM_ExtendedComboDropDown)->Unit(benchmark::kMillisecond);

// The floor: the style's combo box given the same rows, its list shown.
void BM_ExtendedComboDropDownFloor(benchmark::State& state) {
    ComboScreen screen;
    BenchOwner owner;
    owner.ParseOptions(*screen.choice, -1);
    owner.LoadEntries(*screen.choice);
    QStringList rows;
    for (const auto& element : owner.GetEntries()) {
        rows.push_back(QString::fromStdWString(owner.RowText(*element)));
    }
    for (auto _ : state) {
        auto combo = std::make_unique<QComboBox>(&screen.window);
        combo->addItems(rows);
        combo->show();
        combo->showPopup();
        QApplication::processEvents();
        benchmark::DoNotOptimize(combo->count());
        combo->hidePopup();
    }
}
BENCHMARK(BM_ExtendedComboDropDownFloor)->Unit(benchmark::kMillisecond);

} // namespace
