/*
 * Turns the chart document held in the start variables into a Qt Charts view that covers the
 * widget. SetFlashVars only stores its text, so a SetMovie or Rewind must follow before the chart
 * changes. Both go to BuildChart, which drops the old view, takes the chart kind from the movie's
 * name, reads the document into m_chart and converts it to series and axes. Without a readable
 * document there is no view, and paintEvent's fill colour is what shows.
 */
#include "xfShockwaveFlash.h"

#include "xfPlainText.h"
#include "xfText.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPaintEvent>
#include <QPainter>
#include <QPieSeries>
#include <QResizeEvent>
#include <QStringList>
#include <QValueAxis>

#include <algorithm>
#include <cwchar>

namespace {

QColor ColourOf(const std::wstring& text) {
    // QColor also accepts shorter forms such as "#F00", so the length is checked first. An invalid
    // colour tells the callers to leave the chart's own colour in place.
    if (text.size() != 6) {
        return {};
    }
    const QColor colour(QString::fromStdWString(L"#" + text));
    return colour.isValid() ? colour : QColor();
}

// One label a point, each told apart: the category axis keeps only the first of equal labels.
QStringList PointLabels(const xfChartData& data, std::size_t points) {
    QStringList labels;
    for (std::size_t i = 0; i < points; ++i) {
        // The chart reads its texts as HTML: the host's label is escaped to show as it stands.
        QString label =
            i < data.categories.size() ? xfHtmlShownAsText(QString::fromStdWString(data.categories[i])) : QString();
        // The suffix is the point's position counted from 1: categories "Jan", "Jan" and an empty
        // one become "Jan", "Jan (2)" and " (3)".
        if (label.isEmpty() || labels.contains(label)) {
            label += QStringLiteral(" (%1)").arg(i + 1);
        }
        labels.append(label);
    }
    return labels;
}

} // namespace

xfShockwaveFlash::xfShockwaveFlash(QWidget* parent, int id) : QWidget(parent), m_id(id) {
    // Qt does not erase the background of an opaque widget, so paintEvent must fill the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void xfShockwaveFlash::SetBGColor(const std::wstring& colour) {
    // The text is kept even when it is not a usable colour, so GetBGColor may return something
    // other than the colour being painted.
    m_background = colour;
    const QColor parsed(QString::fromStdWString(L"#" + colour));
    if (colour.size() == 6 && parsed.isValid()) {
        m_fill = parsed;
        update();
    }
}

std::wstring xfShockwaveFlash::ColourText(xfColorRef colour) {
    wchar_t text[8] = {};
    // Red sits in the low byte: 0x00FF8000 gives red 00, green 80, blue ff, so "0080ff". The masks
    // hold each part to two digits, and six digits with the terminator fit the buffer of eight.
    std::swprintf(text, 8, L"%02x%02x%02x", static_cast<unsigned>(colour & 0xFFU),
                  static_cast<unsigned>((colour >> 8) & 0xFFU),
                  static_cast<unsigned>((colour >> 16) & 0xFFU));
    return text;
}

void xfShockwaveFlash::SetMovie(const std::wstring& movie) {
    m_movie = movie;
    BuildChart();
}

void xfShockwaveFlash::Rewind() {
    BuildChart();
}

xfShockwaveFlash::ChartKind xfShockwaveFlash::KindOfMovie(std::wstring_view movie) {
    // Folder names must not decide the kind, so only what follows the last separator counts. With
    // no separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    std::wstring name(movie.substr(std::min(movie.size(), movie.find_last_of(L"/\\") + 1)));
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    });
    // The order of the tests settles names that match twice: "BarLine.swf" is a line chart because
    // "line" is looked for before "bar".
    if (name.find(L"pie") != std::wstring::npos) {
        return ChartKind::Pie;
    }
    if (name.find(L"line") != std::wstring::npos) {
        return ChartKind::Lines;
    }
    if (name.find(L"area") != std::wstring::npos) {
        return ChartKind::Areas;
    }
    if (name.find(L"bar") != std::wstring::npos) {
        return ChartKind::Bars;
    }
    return ChartKind::Columns;
}

void xfShockwaveFlash::BuildChart() {
    // The view owns its chart, and the chart its series and axes, so this one delete releases the
    // whole previous drawing.
    delete m_view;
    m_view = nullptr;
    m_chart = {};
    // The kind is set before the document is read, so GetChartKind follows the movie's name even
    // when no chart is drawn.
    m_kind = KindOfMovie(m_movie);
    const std::wstring document = xfChartStartVariable(m_flashVars, L"dataXML");
    if (document.empty() || !xfReadChartData(xfToUtf8(document), m_chart)) {
        update();
        return;
    }
    // The longest series sets the number of categories: series of 3 and 5 values give 5 labels,
    // and the shorter one simply ends early.
    std::size_t points = 0;
    for (const xfChartSeries& series : m_chart.series) {
        points = std::max(points, series.values.size());
    }
    const QStringList labels = PointLabels(m_chart, points);

    auto* chart = new QChart();
    chart->setTitle(xfHtmlShownAsText(QString::fromStdWString(m_chart.caption)));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // A field is small: the chart takes all of it.
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    const QColor background = ColourOf(m_chart.background);
    if (background.isValid()) {
        chart->setBackgroundBrush(background);
    }
    const auto categoryAxis = [&](Qt::Alignment alignment, QAbstractSeries* attach) {
        auto* axis = new QBarCategoryAxis();
        axis->append(labels);
        // Qt attaches an axis to a series only when both already belong to the chart, so callers
        // that pass a series must have added it first.
        chart->addAxis(axis, alignment);
        if (attach != nullptr) {
            attach->attachAxis(axis);
        }
        return axis;
    };
    switch (m_kind) {
    case ChartKind::Pie: {
        auto* pie = new QPieSeries();
        if (!m_chart.series.empty()) {
            // A pie shows one ring of slices, so only the first dataset is drawn.
            const xfChartSeries& first = m_chart.series.front();
            for (std::size_t i = 0; i < first.values.size(); ++i) {
                // A pie has no room for negative slices.
                pie->append(labels.value(static_cast<int>(i)), std::max(0.0, first.values[i]));
            }
        }
        chart->addSeries(pie);
        break;
    }
    case ChartKind::Lines:
    case ChartKind::Areas: {
        auto* values = new QValueAxis();
        values->setLabelFormat(QStringLiteral("%g"));
        chart->addAxis(values, Qt::AlignLeft);
        QBarCategoryAxis* axis = nullptr;
        for (const xfChartSeries& data : m_chart.series) {
            auto* line = new QLineSeries();
            for (std::size_t i = 0; i < data.values.size(); ++i) {
                // A category axis centres its categories on 0, 1, 2 and so on, so the point's
                // index as x puts it over its label.
                line->append(static_cast<double>(i), data.values[i]);
            }
            QAbstractSeries* series = line;
            if (m_kind == ChartKind::Areas) {
                auto* area = new QAreaSeries(line);
                // An area series does not take ownership of its boundary line; the parent makes
                // the line go when the area goes.
                line->setParent(area);
                series = area;
            }
            series->setName(xfHtmlShownAsText(QString::fromStdWString(data.name)));
            chart->addSeries(series);
            if (const QColor colour = ColourOf(data.colour); colour.isValid()) {
                if (auto* area = qobject_cast<QAreaSeries*>(series)) {
                    area->setColor(colour);
                } else {
                    line->setColor(colour);
                }
            }
            // The first series creates the category axis and the later ones share it. With no
            // series at all, no category axis is added.
            if (axis == nullptr) {
                axis = categoryAxis(Qt::AlignBottom, series);
            } else {
                series->attachAxis(axis);
            }
            series->attachAxis(values);
        }
        break;
    }
    case ChartKind::Bars:
    case ChartKind::Columns: {
        QAbstractBarSeries* bars = m_kind == ChartKind::Bars
                                       ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries())
                                       : static_cast<QAbstractBarSeries*>(new QBarSeries());
        // Each dataset becomes one bar set, so the values at the same index stand side by side in
        // one category.
        for (const xfChartSeries& data : m_chart.series) {
            auto* set = new QBarSet(xfHtmlShownAsText(QString::fromStdWString(data.name)));
            for (const double value : data.values) {
                set->append(value);
            }
            if (const QColor colour = ColourOf(data.colour); colour.isValid()) {
                set->setColor(colour);
            }
            bars->append(set);
        }
        chart->addSeries(bars);
        // Horizontal bars swap the axes: categories go on the left and values along the bottom.
        const bool horizontal = m_kind == ChartKind::Bars;
        (void)categoryAxis(horizontal ? Qt::AlignLeft : Qt::AlignBottom, bars);
        auto* values = new QValueAxis();
        values->setLabelFormat(QStringLiteral("%g"));
        chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
        bars->attachAxis(values);
        break;
    }
    }
    // A single series of sets is named after the chart: its legend would only repeat the title.
    chart->legend()->setVisible(m_kind == ChartKind::Pie || m_chart.series.size() > 1);

    // The view takes ownership of the chart and is itself a child of this window, so neither
    // outlives it.
    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    // resizeEvent comes only with a later change of size, so the first geometry is set here. The
    // show() that follows is needed because a child added to a visible parent stays hidden until
    // shown.
    view->setGeometry(rect());
    view->show();
    m_view = view;
}

void xfShockwaveFlash::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the view, so it is resized by hand.
    if (m_view != nullptr) {
        m_view->setGeometry(rect());
    }
}

void xfShockwaveFlash::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), m_fill);
}
