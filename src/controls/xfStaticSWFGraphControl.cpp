/*
 * Shows a chart movie in a separate window laid over a field whose own window stays hidden.
 * DoDataExchange and UpdateState lead into Refresh, which creates the movie window when needed
 * and, while m_reload is set, calls LoadChartData. That method splits the field's value, gets both
 * files and lets BuildChartXml fill m_flashVars. Refresh then hands m_flashVars and m_localMovie
 * to the window and empties them. m_reload is cleared only after this hand-over, so a load that
 * fails is tried again at the next Refresh.
 */
#include "xfStaticSWFGraphControl.h"

#include "xfChartDocument.h"
#include "xfDrawingAndFormatting.h"
#include "xfDrawingStyle.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfKestrav400Session.h"
#include "xfPathConfinement.h"
#include "xfShockwaveFlash.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "za400UIEnvironmentControl.h"

#include <QPaintEvent>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Only the end is cut: "bar.swf \r\n" becomes "bar.swf", while leading blanks stay. A text of
// nothing but blanks becomes empty, which LoadChartData refuses.
std::wstring TrimRight(std::wstring_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == L' ' || text[end - 1] == L'\t' || text[end - 1] == L'\r' ||
                       text[end - 1] == L'\n')) {
        --end;
    }
    return std::wstring(text.substr(0, end));
}

// The default drawing style's face colour, as the movie's bgColor text.
std::wstring FaceColourText() {
    za400EnvironmentControl* environment = xfGetEnvironment();
    const xfDrawingStyle* style =
        environment != nullptr ? environment->FindDrawingStyle(std::nullopt) : nullptr;
    const int face = style != nullptr ? style->GetNamedColour(xfSystemColour::COLOR_BTNFACE)
                                      : xfGetSystemColour(xfSystemColour::COLOR_BTNFACE);
    return xfShockwaveFlash::ColourText(static_cast<xfColorRef>(face));
}

// Whether a temporary file lies directly in the process temporary folder (links resolved).
bool IsInProcessTempFolder(const fs::path& file) {
    const fs::path folder = xfGetProcessTempFolder();
    std::error_code error;
    // Only the direct parent counts, so a file in a subfolder gives false, as does a comparison
    // that ends in an error.
    return !folder.empty() && !file.empty() && fs::equivalent(file.parent_path(), folder, error) && !error;
}

} // namespace

xfStaticSWFGraphControl::xfStaticSWFGraphControl(QWidget* parent) : xfStaticImageControl(parent) {}

xfStaticSWFGraphControl::~xfStaticSWFGraphControl() {
    DestroyChart();
}

bool xfStaticSWFGraphControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!CreateWindow(model, view, true)) {
        return false;
    }
    hide();
    return true;
}

void xfStaticSWFGraphControl::RefreshText() {
    hide();
}

xfShockwaveFlash* xfStaticSWFGraphControl::GetChartWindow() const {
    return m_chart.data();
}

void xfStaticSWFGraphControl::paintEvent(QPaintEvent* /*event*/) {}

int xfStaticSWFGraphControl::OnLButtonUp(int /*x*/, int /*y*/) {
    return 0;
}

int xfStaticSWFGraphControl::DoDataExchange(int save) {
    if (save != 0) {
        // Nothing is fetched here; the flag makes a later Refresh load even though a chart already
        // exists.
        m_reload = true;
    } else {
        Refresh();
    }
    return 1;
}

int xfStaticSWFGraphControl::UpdateState() {
    xfFormatModel* format = GetFieldFormat();
    xfFieldModel* field = GetField();
    if (format != nullptr && format->IsFormatActive(format->GetName()) && field != nullptr &&
        field->IsDisplayed() != 0) {
        Refresh();
        return 1;
    }
    // The movie window is hidden but kept here, whereas Refresh destroys it in the same situation.
    setEnabled(false);
    hide();
    if (m_chart != nullptr) {
        m_chart->hide();
        m_chart->setEnabled(false);
    }
    return 1;
}

void xfStaticSWFGraphControl::DestroyChart() {
    // If the parent deleted the window first, the QPointer is already null and the delete does
    // nothing. Clearing m_chartFailed below lets a later Refresh try to create the window again.
    delete m_chart.data();
    m_chart = nullptr;
    m_chartFailed = false;
}

void xfStaticSWFGraphControl::HideChart() {
    setEnabled(false);
    if (m_chart != nullptr) {
        m_chart->setEnabled(false);
        m_chart->hide();
    }
}

void xfStaticSWFGraphControl::Refresh() {
    hide();
    xfFormatModel* format = GetFieldFormat();
    xfFieldModel* field = GetField();
    if (format == nullptr || !format->IsFormatActive(format->GetName()) || field == nullptr ||
        field->IsDisplayed() == 0) {
        DestroyChart();
        return;
    }
    if (m_chart == nullptr && !m_chartFailed) {
        QWidget* parent = parentWidget();
        if (parent == nullptr) {
            // Without a parent there is nothing to lay the chart in; the flag stops further
            // attempts until DestroyChart clears it.
            m_chartFailed = true;
        } else {
            m_chart = new xfShockwaveFlash(parent, format->NextSequence());
            m_chart->setGeometry(geometry());
            m_chart->show();
        }
    }
    if (m_chart == nullptr || !m_reload) {
        return;
    }
    (void)LoadChartData();
    // Both texts are tested because LoadChartData may set the movie and then fail on the data.
    // m_reload stays set on this way out.
    if (m_localMovie.empty() || m_flashVars.empty()) {
        m_flashVars.clear();
        m_localMovie.clear();
        HideChart();
        return;
    }
    const std::wstring address = L"file://" + m_localMovie;
    // The window is hidden while its content changes, and the variables are set before SetMovie or
    // Rewind so that they are in place when the movie starts.
    m_chart->hide();
    m_chart->SetBGColor(FaceColourText());
    m_chart->SetFlashVars(m_flashVars);
    // With the same movie only the data is new, so the window rewinds instead of being given the
    // address again.
    if (m_chart->GetMovie() != address) {
        m_chart->SetMovie(address);
    } else {
        m_chart->Rewind();
    }
    m_chart->setEnabled(true);
    m_chart->show();
    m_chart->raise();
    m_reload = false;
    m_flashVars.clear();
    m_localMovie.clear();
}

// For "charts/bar.swf;SALES.XML" the movie is looked for locally as "bar.swf" and, if missing,
// fetched from "/KESTRAV400/Res/charts/bar.swf"; the data comes from "/KESTRAV400/Res/SALES.XML".
// With ";/out/SALES.XML" the data comes from "/KESTRAV400/out/SALES.XML" and stays on the host.
bool xfStaticSWFGraphControl::LoadChartData() {
    m_flashVars.clear();
    m_localMovie.clear();
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || format == nullptr) {
        return false;
    }
    const std::wstring value = field->GetShownText();
    const std::size_t semicolon = value.find(L';');
    if (semicolon == std::wstring::npos) {
        return false;
    }
    const std::wstring movie = TrimRight(std::wstring_view(value).substr(0, semicolon));
    const std::wstring data = TrimRight(std::wstring_view(value).substr(semicolon + 1));
    auto* job = dynamic_cast<xfJobModel*>(format->GetJob());
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (session == nullptr || environment == nullptr || movie.empty() || data.empty()) {
        return false;
    }

    // The movie: kept in the resource folder under its file name, which must be a name and nothing more.
    const std::wstring movieName =
        movie.substr(movie.rfind(L'/') == std::wstring::npos ? 0 : movie.rfind(L'/') + 1);
    const std::wstring resources = environment->GetResDirectory();
    if (!xfIsPlainFolderName(movieName) || resources.empty()) {
        xfTrace(L"xfStaticSWFGraphControl: the chart movie's name is refused");
        return false;
    }
    const fs::path localMovie = xfToPath(resources) / xfToPath(movieName);
    std::error_code error;
    // The movie is settled before the data, so a movie that cannot be had leaves the data document
    // on the host untouched.
    if (!fs::is_regular_file(localMovie, error)) {
        (void)session->GetIfsObject(L"/KESTRAV400/Res/" + movie, localMovie, false, false, false);
    }
    // Only a movie that is there counts: a failed fetch leaves the chart hidden until the next try.
    if (!fs::is_regular_file(localMovie, error)) {
        return false;
    }
    m_localMovie = xfFromPath(localMovie);

    // The data: fetched into a temporary file of the process's own temporary folder.
    const bool byPath = data.find(L'/') != std::wstring::npos;
    const std::wstring hostPath = byPath ? L"/KESTRAV400" + data : L"/KESTRAV400/Res/" + data;
    const fs::path local = xfGetTempFileName(L"@GP");
    if (!IsInProcessTempFolder(local)) {
        if (!local.empty()) {
            fs::remove(local, error);
        }
        return false;
    }
    // file_size returns the largest possible number when it fails, which would pass "> 0"; the
    // last test of error catches that. An empty file counts as not fetched.
    const bool fetched = session->GetIfsObject(hostPath, local, false, false, false) == 1 &&
                         fs::is_regular_file(local, error) && fs::file_size(local, error) > 0 && !error;
    const bool built = fetched && BuildChartXml(local);
    // BuildChartXml has read the document by now, so the temporary file goes whether or not a
    // chart was built.
    fs::remove(local, error);
    // A document of the resource folder is the host's hand-over to this chart: it goes once it arrived.
    // One that did not arrive stays, so the next refresh can fetch it.
    if (fetched && !byPath) {
        (void)session->RemoveIfsObject(hostPath);
    }
    return built;
}

bool xfStaticSWFGraphControl::BuildChartXml(const fs::path& localData) {
    std::wstring data;
    if (!xfBuildChartXmlFile(localData, FaceColourText(), data)) {
        m_flashVars.clear();
        return false;
    }
    // The size is that of the hidden field window, whose geometry the movie window took over when
    // it was created.
    m_flashVars = xfChartStartVariables(data, width(), height());
    return true;
}
