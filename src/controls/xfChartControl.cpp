/*
 * Turns the leading rows of a subfile into a bar chart under a painted title. Control starts in
 * paintEvent: while the pane is not built it calls BuildGraph, which reads the settings, creates
 * the chart and its view, then walks the cells and stores labels and values through the Set
 * methods. ShowData finally turns those vectors into Qt series and axes. Series names, labels and
 * values share one index, so ReadSettings has to size them before a cell is stored.
 */
#include "xfChartControl.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"
#include "xfPlainText.h"
#include "xfSubfileCell.h"
#include "xfSubfileModel.h"
#include "xfSubfileRow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>

xfChartControl::xfChartControl(QWidget* parent) : xfStaticControl(parent) {
    // Qt no longer erases the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

xfChartControl::~xfChartControl() = default;

bool xfChartControl::Create(xfSubfileModel* subfile, QWidget* parent) {
    if (subfile == nullptr || parent == nullptr) {
        return false;
    }
    SetModel(subfile);
    setParent(parent);
    // setParent hides a widget, so show has to come after it.
    Reposition();
    show();
    RefreshText();
    return true;
}

void xfChartControl::SetTitle(const std::wstring& title) {
    m_title = title;
    // The title is painted by paintEvent and not given to the QChart, so a repaint is enough to
    // change it.
    update();
}

void xfChartControl::SetCategoryLabel(int category, const std::wstring& label) {
    if (category < 0 || category >= kChartRows) {
        return;
    }
    // Grows on demand: category 3 on an empty list makes four entries, the first three blank.
    if (m_categories.size() <= static_cast<std::size_t>(category)) {
        m_categories.resize(static_cast<std::size_t>(category) + 1);
    }
    m_categories[static_cast<std::size_t>(category)] = label;
}

void xfChartControl::SetSeriesLabel(int series, const std::wstring& label) {
    // The list is sized by ReadSettings; before that it is empty and every index is refused.
    if (series < 0 || static_cast<std::size_t>(series) >= m_seriesLabels.size()) {
        return;
    }
    m_seriesLabels[static_cast<std::size_t>(series)] = label;
}

void xfChartControl::SetValue(int category, int series, double value) {
    if (category < 0 || category >= kChartRows || series < 0 ||
        static_cast<std::size_t>(series) >= m_values.size()) {
        return;
    }
    std::vector<double>& values = m_values[static_cast<std::size_t>(series)];
    if (values.size() <= static_cast<std::size_t>(category)) {
        // Rows skipped on the way count as 0, so a value's position is always its row number.
        values.resize(static_cast<std::size_t>(category) + 1, 0.0);
    }
    values[static_cast<std::size_t>(category)] = value;
}

void xfChartControl::ReadSettings(xfFormatModel& control) {
    const auto shown = [&control](const wchar_t* name) -> std::wstring {
        xfFieldModel* field = control.FindField(name, false);
        return field != nullptr ? field->GetShownText() : std::wstring();
    };
    if (control.FindField(L"KVGRAPHTL", false) != nullptr) {
        m_title = shown(L"KVGRAPHTL");
    } else {
        // The default title: what the control format says it is.
        m_title = control.GetDescription();
    }
    // Left empty when the field is missing; BuildGraph then matches no index column and
    // GetCategories numbers the rows.
    m_indexField = shown(L"KVGRAPHIDX");
    m_seriesFields.clear();
    const std::wstring list = shown(L"KVGRAPHGRP");
    if (!list.empty()) {
        std::size_t start = 0;
        // Splits without trimming or dropping empty parts: "A;B" gives two names, "A;" gives "A"
        // and an empty one, and "A; B" keeps the space before B.
        while (true) {
            const std::size_t end = list.find(L';', start);
            m_seriesFields.push_back(
                list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // One slot per listed name, in the same order, so that index s means the same series in all
    // three vectors.
    m_seriesLabels.assign(m_seriesFields.size(), std::wstring());
    m_values.assign(m_seriesFields.size(), std::vector<double>());
}

void xfChartControl::BuildGraph() {
    auto* subfile = dynamic_cast<xfSubfileModel*>(GetModel());
    xfFormatModel* control = subfile != nullptr ? subfile->GetControlFormat() : nullptr;
    if (control == nullptr) {
        return;
    }
    // Kept apart from m_built: a paint that finds no rows leaves the chart parts in place, and a
    // later paint only has to look for rows again.
    if (!m_setUp) {
        m_controlFormat = control;
        ReadSettings(*control);
        m_chart = new QChart();
        m_chart->setAnimationOptions(QChart::NoAnimation);
        m_chart->legend()->setAlignment(Qt::AlignBottom);
        // The view takes ownership of the chart and is itself a child of this pane, so neither is
        // deleted by hand.
        m_view = new QChartView(m_chart, this);
        m_view->setRenderHint(QPainter::Antialiasing);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setFocusPolicy(Qt::NoFocus);
        // Needed here because a resize that came before the view existed could not place it.
        PlaceChart();
        m_view->show();
        m_setUp = true;
    }
    SetTitle(m_title);
    const int rows = std::min(subfile->GetRowCount(), kChartRows);
    if (rows <= 0) {
        return;
    }
    m_built = true;
    for (int r = 0; r < rows; ++r) {
        xfSubfileRow* row = subfile->GetRow(r);
        if (row == nullptr) {
            continue;
        }
        for (int c = 0; c < row->GetCellCount(); ++c) {
            xfSubfileCell* cell = row->GetCell(c);
            if (cell == nullptr) {
                continue;
            }
            const std::wstring& name = cell->GetName();
            // The index column only labels rows, even when its name is also in the series list.
            if (!m_indexField.empty() && name == m_indexField) {
                SetCategoryLabel(r, cell->GetShownText());
                continue;
            }
            // There is no break after a match: a name listed twice fills both of its series.
            for (std::size_t s = 0; s < m_seriesFields.size(); ++s) {
                if (m_seriesFields[s] != name || cell->GetDataType() != L'N') {
                    continue;
                }
                xfFieldModel* column = subfile->FindColumnField(name);
                std::wstring label = column != nullptr ? column->BuildCompositeText() : std::wstring();
                // ShowData leaves out a series whose label is empty, so a column without a heading
                // falls back on its name.
                if (label.empty()) {
                    label = name;
                }
                SetSeriesLabel(static_cast<int>(s), label);
                // The value as stored, not as shown: "1.234,50" is 1234.5.
                xfFieldModel* main = cell->GetMainField();
                SetValue(r, static_cast<int>(s), main != nullptr ? main->GetNumber() : cell->GetNumber());
            }
        }
    }
    // ShowData takes its row count from this list. Rows without an index text get a blank label
    // here, so 4 rows give 4 categories even if none was labelled.
    m_categories.resize(static_cast<std::size_t>(rows));
    ShowData();
}

void xfChartControl::ShowData() {
    if (m_chart == nullptr) {
        return;
    }
    const std::size_t rows = m_categories.size();
    auto* bars = new QBarSeries();
    for (std::size_t s = 0; s < m_seriesLabels.size(); ++s) {
        // No numeric cell matched this name, so there is nothing to draw for it.
        if (m_seriesLabels[s].empty()) {
            continue;
        }
        // The chart reads its texts as HTML: the host's labels are escaped to show as they stand.
        auto* set = new QBarSet(xfHtmlShownAsText(QString::fromStdWString(m_seriesLabels[s])));
        std::vector<double> values = m_values[s];
        // A series can be shorter than the row count when its last rows gave no value; padding
        // with 0 gives each set one bar per category.
        values.resize(rows, 0.0);
        for (const double value : values) {
            set->append(value);
        }
        bars->append(set);
    }
    // The series and each axis must be in the chart before attachAxis can join them; the chart
    // then owns them.
    m_chart->addSeries(bars);
    auto* axis = new QBarCategoryAxis();
    QStringList categories = GetCategories();
    for (QString& category : categories) {
        category = xfHtmlShownAsText(category);
    }
    axis->append(categories);
    m_chart->addAxis(axis, Qt::AlignBottom);
    bars->attachAxis(axis);
    auto* values = new QValueAxis();
    m_chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(values);
    ++m_buildCount;
}

int xfChartControl::GetBarSetCount() const {
    int count = 0;
    if (m_chart != nullptr) {
        for (QAbstractSeries* series : m_chart->series()) {
            if (auto* bars = qobject_cast<QBarSeries*>(series)) {
                count += static_cast<int>(bars->count());
            }
        }
    }
    return count;
}

QStringList xfChartControl::GetCategories() const {
    // Each told apart: the category axis keeps only the first of equal labels.
    QStringList labels;
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        QString label = QString::fromStdWString(m_categories[i]).trimmed();
        // The suffix is the position counted from 1: "Rossi", "Rossi" becomes "Rossi", "Rossi
        // (2)". Without it the axis would hold fewer labels than there are bars in a set.
        if (label.isEmpty() || labels.contains(label)) {
            label += QStringLiteral(" (%1)").arg(i + 1);
        }
        labels.append(label);
    }
    return labels;
}

void xfChartControl::PlaceChart() {
    if (m_view != nullptr) {
        // Whole pixels, rounded down: a height of 210 gives a band of 31 and a view 179 high.
        // paintEvent computes the band the same way, and the two must stay equal or the view
        // covers the title.
        const int band = height() * kTitleBandPercent / 100;
        m_view->setGeometry(0, band, width(), std::max(0, height() - band));
    }
}

void xfChartControl::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceChart();
}

void xfChartControl::paintEvent(QPaintEvent* /*event*/) {
    if (!m_built) {
        // Runs before the title is drawn, since the first build is what reads it from the control
        // format.
        BuildGraph();
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int band = height() * kTitleBandPercent / 100;
    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().windowText().color());
    painter.drawText(QRect(0, 0, width(), band), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdWString(m_title));
}
