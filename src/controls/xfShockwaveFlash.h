#pragma once
// The movie window of a picture field whose picture is a ".swf" movie, and of a chart field. There is no
// Flash player on this desktop: the window keeps the player's properties (the movie, its quality,
// background colour and start variables) but never opens the movie file and never plays it. What it shows
// is drawn from the start variables: when they carry a chart document ("dataXML"), the chart it describes
// (its sets, categories and datasets, caption and bgColor), of the kind the movie's file name tells (pie,
// line, area, bar, else columns); otherwise the background colour over the field's place.
#include "xfChartDocument.h"
#include "xfDrawingAndFormatting.h"

#include <QColor>
#include <QWidget>

#include <string>
#include <string_view>

class xfShockwaveFlash final : public QWidget {
public:
    // A visible child of `parent` with the control id `id`.
    xfShockwaveFlash(QWidget* parent, int id);

    [[nodiscard]] const std::wstring& GetMovie() const { return m_movie; }
    // Only remembered: the file is never read.
    // Only remembered: the file is never read. The chart of the start variables is drawn afresh.
    void SetMovie(const std::wstring& movie);
    [[nodiscard]] int GetQuality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = quality; }
    // Starts the movie over: the chart is drawn afresh from the start variables.
    void Rewind();
    // Nothing ever plays.
    [[nodiscard]] bool IsPlaying() const { return false; }
    void StopPlay() {}
    [[nodiscard]] const std::wstring& GetBGColor() const { return m_background; }
    // Six hexadecimal digits, red, green and blue; anything else leaves the window's colour as it was.
    void SetBGColor(const std::wstring& colour);
    [[nodiscard]] const std::wstring& GetFlashVars() const { return m_flashVars; }
    void SetFlashVars(const std::wstring& vars) { m_flashVars = vars; }
    [[nodiscard]] int GetControlId() const { return m_id; }

    enum class ChartKind { Columns, Bars, Lines, Areas, Pie };
    // The kind a movie's file name asks for: "pie", "line", "area" or "bar" in its name (in any case),
    // else columns.
    [[nodiscard]] static ChartKind KindOfMovie(std::wstring_view movie);
    // The chart drawn now: empty while the start variables carry none.
    [[nodiscard]] const xfChartData& GetChartData() const { return m_chart; }
    [[nodiscard]] ChartKind GetChartKind() const { return m_kind; }
    // The chart's view; nullptr while no chart is drawn.
    [[nodiscard]] QWidget* GetChartView() const { return m_view; }

    // The background colour text of a colour (0x00BBGGRR): red, green and blue as two lower-case
    // hexadecimal digits each.
    [[nodiscard]] static std::wstring ColourText(xfColorRef colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildChart();

    int m_id;
    int m_quality = 0;
    std::wstring m_movie;
    std::wstring m_background;
    std::wstring m_flashVars;
    QColor m_fill = Qt::white;
    xfChartData m_chart;
    ChartKind m_kind = ChartKind::Columns;
    // A child of the window; replaced whenever the chart is drawn afresh.
    QWidget* m_view = nullptr;
};
