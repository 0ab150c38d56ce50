#pragma once
// The chart field (component code 50). Its value names a chart movie and a chart document of the host's
// file system, "movie;data": the movie is a host path or name under the host's resource folder, kept in
// the local resource folder under its file name and fetched only while it is missing there; the data is a
// host path (with "/") or a name in the host's resource folder, fetched into a temporary "@GP" file each
// time the chart loads, and removed from the host afterwards when it was named without "/". The chart
// document, its bgColor and the field's size become the movie window's start variables; the movie window
// (xfShockwaveFlash) stands over the field's place and is the only thing shown: the field's own window
// stays hidden. The movie file itself is never opened or run.
//
// The chart loads at the first refresh after creation and again at the first refresh after the form's
// values were stored for a request; repaints in between reuse the chart. A value without ";", a fetch that
// fails or a document without a chart element hides the chart, and the next refresh tries again.
#include "xfStaticImageControl.h"

#include <QPointer>

#include <filesystem>
#include <string>

class xfShockwaveFlash;

class xfStaticSWFGraphControl final : public xfStaticImageControl {
public:
    explicit xfStaticSWFGraphControl(QWidget* parent = nullptr);
    ~xfStaticSWFGraphControl() override;

    // The picture field's creation, without drawing: the field window stays hidden.
    bool Create(xfFieldModel* model, xfFormatViewport* view) override;
    // Shows or hides the chart, loading it when a load is due.
    void Refresh();
    // Towards the control: Refresh. Towards the model: the next refresh loads the chart again. Always 1.
    int DoDataExchange(int save) override;
    // Refresh while the field's format is active and the field displayed; otherwise the field window and
    // the movie window are hidden and disabled.
    int UpdateState() override;
    // A click does nothing.
    int OnLButtonUp(int x, int y) override;
    // Nothing: the view's text refresh reaches the chart through Refresh.
    void RefreshText() override;

    // Fetches the movie (when missing) and the data, and builds the start variables. True when they were
    // built.
    bool LoadChartData();
    // The start variables from a local chart document. True when the document held a chart element.
    bool BuildChartXml(const std::filesystem::path& localData);

    [[nodiscard]] xfShockwaveFlash* GetChartWindow() const;
    [[nodiscard]] bool IsReloadDue() const { return m_reload; }
    [[nodiscard]] const std::wstring& GetStartVariables() const { return m_flashVars; }
    [[nodiscard]] const std::wstring& GetLocalMovie() const { return m_localMovie; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DestroyChart();
    void HideChart();

    std::wstring m_flashVars;
    std::wstring m_localMovie;
    bool m_reload = true;
    // Owned by the parent window, which it shares with the control.
    QPointer<xfShockwaveFlash> m_chart;
    bool m_chartFailed = false;
};
