#pragma once
// The chart pane of a subfile: the subfile's first rows drawn as a bar chart beside or instead of its
// grid. The settings come from fields of the subfile's control record format, by their shown text:
//   KVGRAPHTL   the title (without the field: the control format's description);
//   KVGRAPHIDX  the index field, whose cell text labels each row;
//   KVGRAPHGRP  the series fields, separated by ";": each numeric column of a listed name is a series,
//               labelled by its heading, its cells' values the bars.
// The pane is built once, at the first paint that finds rows (at most the first kChartRows), and kept:
// later rolls or changes of the subfile do not rebuild it. The title takes the top 15 % of the pane, the
// chart the rest with its legend below.
#include "xfStaticControl.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QChart;
class QChartView;
class xfFormatModel;
class xfSubfileModel;

class xfChartControl final : public xfStaticControl {
public:
    static constexpr int kChartRows = 10;
    // The title band, in percent of the pane's height.
    static constexpr int kTitleBandPercent = 15;

    explicit xfChartControl(QWidget* parent = nullptr);
    ~xfChartControl() override;

    // Binds the subfile model and shows the pane at the subfile's rectangle in the parent window. False
    // without a model or a parent.
    bool Create(xfSubfileModel* subfile, QWidget* parent);
    using xfStaticControl::Create;
    void SetTitle(const std::wstring& title);
    void SetCategoryLabel(int category, const std::wstring& label);
    void SetSeriesLabel(int series, const std::wstring& label);
    void SetValue(int category, int series, double value);

    [[nodiscard]] bool IsBuilt() const { return m_built; }
    [[nodiscard]] const std::wstring& GetTitle() const { return m_title; }
    [[nodiscard]] const std::wstring& GetIndexField() const { return m_indexField; }
    [[nodiscard]] const std::vector<std::wstring>& GetSeriesFields() const { return m_seriesFields; }
    // The chart drawn: its bar sets (one per series that got a value), categories and values.
    [[nodiscard]] QChart* GetChart() const { return m_chart; }
    [[nodiscard]] int GetBarSetCount() const;
    [[nodiscard]] QStringList GetCategories() const;
    // How many times the chart's series and axes were made: once per pane.
    [[nodiscard]] int GetBuildCount() const { return m_buildCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // At a paint while the pane is not built: the settings and the chart's parts once, then the rows.
    void BuildGraph();
    void ReadSettings(xfFormatModel& control);
    void ShowData();
    void PlaceChart();

    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    bool m_built = false;
    bool m_setUp = false;
    int m_buildCount = 0;
    xfFormatModel* m_controlFormat = nullptr;
    std::wstring m_indexField;
    std::wstring m_title;
    std::vector<std::wstring> m_seriesFields;
    // Per series: its label (empty while no column gave it one) and one value per category.
    std::vector<std::wstring> m_seriesLabels;
    std::vector<std::vector<double>> m_values;
    std::vector<std::wstring> m_categories;
};
