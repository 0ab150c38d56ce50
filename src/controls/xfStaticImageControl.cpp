/*
 * Shows a field's value as a picture, and the form of the value decides how: a leading "*" is a
 * graph, "#" a strip of items, a .WDF name an icon, and anything else an object looked up through
 * the local cache. Painting drives the work: it resolves the object, and one not ready yet is
 * polled by a timer that repaints when it arrives. A movie value gets a separate sibling widget
 * while this control stays hidden. Clicks run a linked object or a strip item, and the button
 * variant runs the value's action text instead.
 */
#include "xfStaticImageControl.h"

#include "xfDrawingAndFormatting.h"
#include "xfDrawingStyle.h"
#include "xfFieldModel.h"
#include "xfFieldParentView.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfFormatViewport.h"
#include "xfHostEnvironmentLink.h"
#include "xfJobModel.h"
#include "xfKvCmd.h"
#include "xfObjectURL.h"
#include "xfPlainText.h"
#include "xfRunLinkedObject.h"
#include "xfShockwaveFlash.h"
#include "xfStaticTextControl.h"
#include "xfText.h"
#include "xfToolbarCommands.h"
#include "za400UIEnvironmentControl.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

// The last four characters, upper-cased.
std::wstring ExtensionOf(const std::wstring& path) {
    // The length check keeps size() - 4 from wrapping round on short values. Only a dot with three
    // characters can match the comparisons in this code: "a.jpeg" gives "JPEG", which none of them
    // accepts.
    return xfAsciiUpper(path.size() >= 4 ? std::wstring_view(path).substr(path.size() - 4) : std::wstring_view());
}

bool IsGraphValue(const std::wstring& value) { return !value.empty() && value.front() == L'*'; }

bool IsStripValue(const std::wstring& value) {
    // A value starting with "#B" or "#b" is not a strip and goes on to the later tests, as does a
    // lone "#".
    return value.size() >= 2 && value.front() == L'#' && value[1] != L'B' && value[1] != L'b';
}

bool IsMovieValue(const std::wstring& value) { return ExtensionOf(value) == L".SWF"; }

bool IsContainerValue(const std::wstring& value) {
    // The name is searched for anywhere, because text and action parts may follow it. Mixed case
    // such as ".Wdf" does not match.
    return value.find(L".WDF") != std::wstring::npos || value.find(L".wdf") != std::wstring::npos;
}

// The kind of a value graph: the integer between "*" and the first ";", 0 without a ";" or digits.
int GraphKind(const std::wstring& value) {
    const std::size_t semicolon = value.find(L';');
    if (semicolon == std::wstring::npos) {
        return 0;
    }
    int kind = 0;
    // At most five digits are read, positions 1 to 5, so the result stays below 100000 and cannot
    // overflow. "*12;..." gives 12, and "*3a;..." stops at the letter and gives 3.
    for (std::size_t i = 1; i < semicolon && i < 6; ++i) {
        if (value[i] < L'0' || value[i] > L'9') {
            break;
        }
        kind = kind * 10 + (value[i] - L'0');
    }
    return kind;
}

} // namespace

xfStaticImageControl::xfStaticImageControl(QWidget* parent) : xfStaticControl(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The movie widget is a child of this control's parent, not of the control, so Qt would not delete
// it along with the control.
xfStaticImageControl::~xfStaticImageControl() { DestroyMovie(); }

bool xfStaticImageControl::Create(xfFieldModel* model, xfFormatViewport* view) {
    if (!CreateWindow(model, view, true)) {
        return false;
    }
    setVisible(ShouldShow());
    return true;
}

void xfStaticImageControl::Reposition() {
    // The base class places the control at the field's rectangle first; the description's picture
    // size then replaces the width and height but keeps the corner.
    xfStaticControl::Reposition();
    if (xfFieldModel* field = GetField()) {
        setGeometry(
            PictureRect(geometry(), field->GetDimensionW(), field->GetDimensionH(), field->GetDimensionN()));
    }
}

// Sizes the control for count pictures side by side, with a gap before, between and after them:
// three of width 20 need 3 * (20 + 2) + 2 = 68 pixels, a single one just 20. A width or height of
// zero or less leaves the field's own extent; a height of 10 is raised to 16.
QRect xfStaticImageControl::PictureRect(QRect field, int width, int height, int count) {
    // A picture never shrinks below this height, whatever the field says.
    constexpr int kMinPictureHeight = 16;
    constexpr int kGap = 2;
    if (width > 0) {
        // Both bounded by the description's limits, so the product cannot overflow.
        const int across = count > 1 ? count * (width + kGap) + kGap : width;
        field.setWidth(std::min(across, kMaxPictureExtent));
    }
    if (height > 0) {
        field.setHeight(std::min(std::max(height, kMinPictureHeight), kMaxPictureExtent));
    }
    return field;
}

void xfStaticImageControl::RefreshText() {
    if (GetField() != nullptr && GetOwner() != nullptr) {
        setVisible(ShouldShow());
        // Has to follow setVisible: for a movie value it hides this control and shows the movie
        // widget in its place.
        UpdateMovie();
        // A hidden control gets no paint event, so LoadPicture would not come round to releasing
        // the bytes; they are given back here.
        if (!ShouldShow()) {
            m_picture.Release();
        }
    }
    update();
}

int xfStaticImageControl::DoDataExchange(int save) {
    if (save != 0) {
        // Storing towards the model writes nothing, but it takes a movie down. The next refresh or
        // state update creates it again through UpdateMovie.
        if (IsMovieValue(CurrentValue())) {
            DestroyMovie();
            hide();
        }
        return 1;
    }
    return xfStaticControl::DoDataExchange(save);
}

void xfStaticImageControl::UpdateMovie() {
    const std::wstring value = CurrentValue();
    if (IsMovieValue(value)) {
        ShowMovie(value);
    } else if (m_movie != nullptr) {
        // The widget is stopped and hidden but kept, so a later movie value can use it again.
        m_movie->StopPlay();
        m_movie->hide();
    }
}

void xfStaticImageControl::ShowMovie(const std::wstring& value) {
    // The movie widget takes this control's place at the same geometry, so the control itself must
    // not show as well.
    hide();
    xfFormatModel* format = GetFieldFormat();
    if (format != nullptr && !format->IsFormatActive(format->GetName())) {
        DestroyMovie();
        return;
    }
    if (m_movie == nullptr && !m_movieFailed) {
        QWidget* parent = parentWidget();
        if (parent == nullptr) {
            // Remembers the failure so that later calls do not try again; DestroyMovie clears the
            // flag and allows a new attempt.
            m_movieFailed = true;
            return;
        }
        m_movie = new xfShockwaveFlash(parent, format != nullptr ? format->NextSequence() : 0);
        m_movie->setGeometry(geometry());
        m_movie->show();
    }
    if (m_movie == nullptr) {
        return;
    }
    // The movie is named by its place in the objects cache; nothing fetches or opens it, since nothing
    // here can play it.
    std::wstring path;
    if (format != nullptr) {
        xfObjectURL object(value, xfScreenHeader(*format).displayFileLibrary);
        object.FormatLocalCachePath(value, path);
    }
    // Without a format, or when no cache path could be formed, the value itself serves as the
    // path.
    if (path.empty()) {
        path = value;
    }
    // State updates and refreshes come through here repeatedly, so colour, quality and movie are
    // set only when the path has changed.
    if (m_movie->GetMovie() != path) {
        za400EnvironmentControl* environment = xfGetEnvironment();
        const xfDrawingStyle* style =
            environment != nullptr ? environment->FindDrawingStyle(std::nullopt) : nullptr;
        const int face = style != nullptr ? style->GetNamedColour(xfSystemColour::COLOR_BTNFACE)
                                          : xfGetSystemColour(xfSystemColour::COLOR_BTNFACE);
        m_movie->SetBGColor(xfShockwaveFlash::ColourText(static_cast<xfColorRef>(face)));
        m_movie->SetQuality(1);
        m_movie->SetMovie(path);
    }
    if (!m_movie->IsPlaying()) {
        m_movie->show();
    }
}

xfShockwaveFlash* xfStaticImageControl::GetMovieWindow() const { return m_movie.data(); }

void xfStaticImageControl::DestroyMovie() {
    delete m_movie.data();
    m_movie = nullptr;
    m_movieFailed = false;
}

int xfStaticImageControl::UpdateState() {
    // Runs before the visibility test because ShouldShow is false for every movie value; after the
    // early return the movie would not be created, stopped or destroyed.
    UpdateMovie();
    if (!ShouldShow()) {
        setVisible(false);
        return 1;
    }
    return xfFieldViewport::UpdateState();
}

// The common visibility rule for creation, refresh, state update and painting: the format is
// active, the field is displayed and there is a value that is no movie. DrawValue and the methods
// it calls rely on it for a format and field that are not null.
bool xfStaticImageControl::ShouldShow() const {
    xfFormatModel* format = GetFieldFormat();
    if (format == nullptr || !format->IsFormatActive(format->GetName())) {
        return false;
    }
    xfFieldModel* field = GetField();
    if (field == nullptr || field->IsDisplayed() == 0) {
        return false;
    }
    const std::wstring value = CurrentValue();
    // A movie is never played here: the field shows nothing rather than a file it cannot run.
    return !value.empty() && ExtensionOf(value) != L".SWF";
}

// Takes the first source that is not empty: the field's shown text, then the value of the field it
// refers to, then its description. An empty result means there is nothing to show.
std::wstring xfStaticImageControl::CurrentValue() const {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    std::wstring value = field->GetShownText();
    if (value.empty()) {
        (void)field->GetReferencedFieldValue(value, -1);
    }
    if (value.empty()) {
        value = field->GetDescription();
    }
    return value;
}

// Picks one of the icon sizes 16, 24, 32 and 48. Either side above 48 gives 48, so 64 by 20
// becomes 48; otherwise only a square of a listed size is kept. 32 by 32 stays 32, while 32 by 24
// and 20 by 20 both fall back to 16.
int xfStaticImageControl::IconSide(int width, int height) {
    if (width > 48 || height > 48) {
        return 48;
    }
    const auto standard = [](int side) { return side == 16 || side == 24 || side == 32 || side == 48; };
    return width == height && standard(width) ? width : 16;
}

int xfStaticImageControl::FieldIconSide() const {
    const xfFieldModel* field = GetField();
    // One described dimension is enough to set the control's own size aside; 32 by 0 is then no
    // square and gives 16.
    if (field != nullptr && (field->GetDimensionW() > 0 || field->GetDimensionH() > 0)) {
        return IconSide(field->GetDimensionW(), field->GetDimensionH());
    }
    return IconSide(width(), height());
}

void xfStaticImageControl::FillBackground(QPainter& painter) {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr) {
        return;
    }
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const xfConditionIndicators* indicators = format != nullptr ? format->GetConditionIndicators() : nullptr;
    // Without indicators no highlight counts as active, and the field's plain colours go into the
    // pair. Only the background of the resulting pair is used.
    const int flags = indicators != nullptr ? field->GetActiveHighlights(*indicators) : 0;
    const auto colours = xfStaticTextControl::ColoursFor(
        0, flags, static_cast<xfColorRef>(field->GetTextColour(*environment)),
        static_cast<xfColorRef>(field->GetBackgroundColour(*environment)));
    painter.fillRect(rect(), xfToQColor(colours.background));
}

void xfStaticImageControl::LoadPicture(QPainter& painter) {
    // DrawResolved sets this flag when it reaches a picture file; each path that ends earlier
    // leaves it false, and the picture is released below.
    m_pictureDrawn = false;
    DrawValue(painter);
    // A field that shows no picture file this time holds none: its bytes go back to the screen.
    if (!m_pictureDrawn) {
        m_picture.Release();
    }
}

// The order of the tests decides: graph, strip, container, then object. Each of the first three
// returns once handled, even if the drawing helper is absent, so such a value is not looked up as
// a file.
void xfStaticImageControl::DrawValue(QPainter& painter) {
    if (!ShouldShow()) {
        return;
    }
    const std::wstring value = CurrentValue();
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    // Graphs and strips are drawn 3 pixels to the left, where the field's own edge would have been.
    const QRect shifted = rect().translated(-3, 0);
    if (IsGraphValue(value)) {
        // Forgetting the resolved path makes DrawObject look the file up afresh, background
        // included, when the field later returns to an object value.
        m_resolved.clear();
        FillBackground(painter);
        if (drawing != nullptr) {
            drawing->DrawGraphByKind(GraphKind(value), painter, value, shifted);
        }
        return;
    }
    if (IsStripValue(value)) {
        m_resolved.clear();
        FillBackground(painter);
        std::wstring codes;
        GetField()->CollectCodes(codes);
        if (drawing != nullptr) {
            drawing->DrawValueGraph(codes, shifted.left(), shifted.top(), shifted.right(), shifted.bottom(),
                                    painter);
        }
        return;
    }
    if (IsContainerValue(value)) {
        m_resolved.clear();
        FillBackground(painter);
        std::wstring name = xfAsciiUpper(value);
        // Cuts off the text and action parts: "A.WDF:TEXT:ACTION;" leaves "A.WDF". Without a
        // colon, find returns npos and the whole name stays.
        name = name.substr(0, name.find(L':'));
        const int side = FieldIconSide();
        za400EnvironmentControl* environment = xfGetEnvironment();
        if (drawing != nullptr && environment != nullptr) {
            const QPixmap icon = drawing->LoadHostIcon(name, side, side);
            if (!icon.isNull()) {
                // Centred across the control but kept at its top edge: at width 100 and side 32
                // the icon starts at 50 - 16 = 34.
                painter.drawPixmap(QRect(width() / 2 - side / 2, 0, side, side), icon);
            }
        }
        return;
    }
    DrawObject(painter, value);
}

void xfStaticImageControl::DrawObject(QPainter& painter, const std::wstring& value) {
    xfFormatModel* format = GetFieldFormat();
    xfObjectURL object(value, xfScreenHeader(*format).displayFileLibrary);
    std::wstring path;
    object.FormatLocalCachePath(value, path);
    // The lookup is skipped only when the resolved file is the cache path itself. While a download
    // is outstanding m_resolved is empty, so each paint asks again and draws just the background.
    if (path != m_resolved) {
        FillBackground(painter);
        m_resolved.clear();
        std::wstring text;
        int kind = 0;
        const int state = object.Resolve(value, text, kind);
        if (state == xfObjectURL::kReady) {
            // A ready object may come with its own path in text; if it does not, the cache path
            // stands.
            m_resolved = text.empty() ? path : text;
            m_timer.stop();
            m_pending.clear();
        } else {
            // Starting a running timer again would begin its interval anew, so frequent repaints
            // could keep putting off the poll.
            if (!m_timer.isActive()) {
                m_timer.start(kDownloadPollMs, this);
            }
            // One pending download per field, however often the field is repainted while it waits.
            m_pending = value;
        }
    }
    DrawResolved(painter);
}

void xfStaticImageControl::DrawResolved(QPainter& painter) {
    if (m_resolved.empty()) {
        return;
    }
    const std::wstring extension = ExtensionOf(m_resolved);
    // The names are upper-case because ExtensionOf returns them so. A resolved file of another
    // type, apart from .ICO, draws nothing.
    static const std::wstring kPictures[] = {L".GIF", L".TIF", L".JPG", L".BMP", L".DIB", L".PCX"};
    if (extension == L".ICO") {
        FillBackground(painter);
        const int side = FieldIconSide();
        const QPixmap icon = xfDrawingAndFormatting::CreateIconFromData(xfToPath(m_resolved), side, side);
        if (!icon.isNull()) {
            painter.drawPixmap(QRect(width() / 2 - side / 2, 0, side, side), icon);
        }
        return;
    }
    if (std::find(std::begin(kPictures), std::end(kPictures), extension) != std::end(kPictures)) {
        // Charged to the screen's budget: a picture the screen cannot hold draws nothing, as a picture
        // that does not decode.
        m_picture.SetBudget(GetOwner() != nullptr ? GetOwner()->GetPictureBudget() : nullptr);
        // Set before drawing and whatever DrawFile returns, so LoadPicture keeps the picture
        // object even when nothing could be drawn.
        m_pictureDrawn = true;
        (void)m_picture.DrawFile(painter, rect(), xfToPath(m_resolved));
    }
}

// Polls the pending object and returns 1 only when it has arrived. The timer stops then, or when
// nothing is pending or the format is gone; in the other cases it runs on and the next tick asks
// again.
int xfStaticImageControl::OnTimerEvent() {
    if (m_pending.empty() || GetFieldFormat() == nullptr) {
        m_timer.stop();
        return 0;
    }
    xfObjectURL object(m_pending, xfScreenHeader(*GetFieldFormat()).displayFileLibrary);
    std::wstring text;
    int kind = 0;
    // A ready answer without a path does not end the wait here, unlike in DrawObject, which can
    // fall back on the cache path.
    if (object.Resolve(m_pending, text, kind) != xfObjectURL::kReady || text.empty()) {
        return 0;
    }
    m_resolved = text;
    m_pending.clear();
    m_timer.stop();
    // The repaint draws the file just stored; if it lies at the cache path, DrawObject does not
    // resolve it a second time.
    update();
    return 1;
}

void xfStaticImageControl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    LoadPicture(painter);
}

void xfStaticImageControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        (void)OnTimerEvent();
        return;
    }
    xfStaticControl::timerEvent(event);
}

void xfStaticImageControl::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the control ends a drag, the release of a double click its second press: no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !ReleaseEndsDoubleClick()) {
        (void)OnLButtonUp(event->position().toPoint().x(), event->position().toPoint().y());
    }
    QFrame::mouseReleaseEvent(event);
}

bool xfStaticImageControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = ToolTipText(static_cast<QHelpEvent*>(event)->pos().x());
        auto* help = static_cast<QHelpEvent*>(event);
        // With no tip for this position, one still open from another strip item has to be taken
        // down.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Plain text: a host text is never taken for markup.
            xfShowPlainTip(help->globalPos(), tip, this);
        }
        return true;
    }
    return xfStaticControl::event(event);
}

// The first source with an answer wins: the strip item under x, the value of the referenced field,
// the text part of a container value, then the format's image text for the container's name. A
// strip returns its item's tip even when that is empty.
QString xfStaticImageControl::ToolTipText(int x) const {
    xfFieldModel* field = GetField();
    if (field == nullptr) {
        return {};
    }
    std::wstring codes;
    field->CollectCodes(codes);
    if (codes.size() >= 5 && IsStripValue(codes)) {
        std::wstring tip;
        field->GetGraphItemTip(StripItemAt(x), tip);
        return QString::fromStdWString(tip);
    }
    std::wstring referenced;
    (void)field->GetReferencedFieldValue(referenced, -1);
    if (!referenced.empty()) {
        return QString::fromStdWString(referenced);
    }
    const std::wstring value = field->GetShownText();
    // "name:text:action;": the model answers the action first, then the text part.
    std::wstring action;
    std::wstring text;
    if (IsContainerValue(value) && field->SplitValueParts(action, text) && !text.empty()) {
        return QString::fromStdWString(text);
    }
    if (IsContainerValue(value)) {
        // IsContainerValue also accepts ".wdf", so the value is upper-cased first and the search
        // below is sure to find the extension: "a.wdf:text" gives "A".
        const std::wstring upper = xfAsciiUpper(value);
        const std::wstring name = upper.substr(0, upper.find(L".WDF"));
        std::wstring imageText;
        if (xfFormatModel* format = GetFieldFormat(); format != nullptr && format->LookupImageText(name, imageText)) {
            return QString::fromStdWString(imageText);
        }
    }
    return {};
}

// Tries the linked object first, then the strip item under the pointer, and leaves the click to
// the field viewport when neither applies. A strip item that was hit ends the click even if its
// run returns 0. While a movie plays the click does nothing.
int xfStaticImageControl::OnLButtonUp(int x, int y) {
    xfFieldModel* field = GetField();
    if (field == nullptr || (m_movie != nullptr && m_movie->IsPlaying())) {
        return 0;
    }
    // A strip's code text names no object: only its items run.
    if (!IsStripValue(GetLinkedFieldText()) && xfRunLinkedObject(*this) != 0) {
        return 1;
    }
    if (IsStripValue(CurrentValue())) {
        if (const std::wstring code = StripItemAt(x); !code.empty()) {
            return RunStripItem(code);
        }
    }
    return xfFieldViewport::OnLButtonUp(x, y);
}

std::wstring xfStaticImageControl::StripItemAt(int x) const {
    xfFieldModel* field = GetField();
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (field == nullptr || drawing == nullptr) {
        return {};
    }
    std::wstring codes;
    field->CollectCodes(codes);
    if (codes.size() < 5 || !IsStripValue(codes)) {
        return {};
    }
    std::wstring code;
    // The rectangle must carry the same 3-pixel shift that DrawValue draws the strip with, or
    // clicks and tips near an item's edge would land on its neighbour.
    drawing->DrawSeparatedValues(codes + L";", x, code, rect().translated(-3, 0));
    return code;
}

// An item either runs toolbar commands or assigns a value to a field and presses a key. A command
// takes precedence, and the assignment is then not looked at. Returns 0 when the item has neither
// or its target cannot be found.
int xfStaticImageControl::RunStripItem(const std::wstring& code) {
    xfFieldModel* field = GetField();
    xfFormatModel* format = GetFieldFormat();
    if (field == nullptr || format == nullptr) {
        return 0;
    }
    std::wstring text;
    field->GetGraphItemCommand(code, text);
    std::wstring command;
    std::wstring formatName;
    std::wstring fieldName;
    std::wstring value;
    int key = 0;
    xfFieldModel::ParseEditSpec(text, command, formatName, fieldName, value, key);
    if (!command.empty()) {
        // The marks are removed to get the catalogue key: "#7" becomes "7", and a command made of
        // marks alone runs nothing.
        std::erase(command, L'#');
        return command.empty() ? 0 : RunStripCommands(command);
    }
    if (fieldName.empty()) {
        return 0;
    }
    xfFormatModel* target = format;
    if (!formatName.empty()) {
        xfFormatModel* outermost = format;
        // A named format is searched from the outermost model down, so an item can also reach a
        // field outside its own format. Without a name the field is looked for in this control's
        // format.
        while (outermost->GetParentModel() != nullptr) {
            outermost = outermost->GetParentModel();
        }
        target = outermost->FindFormat(formatName);
    }
    xfFieldModel* assigned = target != nullptr ? target->FindField(fieldName, false) : nullptr;
    if (assigned == nullptr) {
        return 0;
    }
    assigned->SetValue(value, true);
    // Value and changed mark have to be in the model before the key is pressed, so that whatever
    // the press sets off finds them there.
    assigned->SetChanged(true);
    (void)(key == 0 ? PressEnter() : PressFunctionKey(key));
    return 1;
}

// Resolves the key against a copy of the host's toolbar catalogue and runs each accepted command
// through the parent view. Returns 1 when at least one command was accepted, whatever its run led
// to.
int xfStaticImageControl::RunStripCommands(const std::wstring& key) {
    xfFieldParentView* view = GetParentView();
    xfFormatModel* format = GetFieldFormat();
    xfFormatJob* job = format != nullptr ? format->GetJob() : nullptr;
    if (view == nullptr || job == nullptr) {
        return 0;
    }
    const xfFieldSnapshot snapshot = TakeSnapshot();
    xfToolbarCatalogue catalogue;
    {
        // The lock is held only while the catalogue is copied. The commands run later without it,
        // on data of their own.
        std::lock_guard lock(za400EnvironmentControl::GetCommandsLock());
        catalogue = xfCopyToolbarCatalogue(xfGetHostLink().GetCommands());
    }
    // Every entry of the key that this field can run, in catalogue order.
    std::vector<xfCommandItem> items(1);
    items.front().key = key;
    std::vector<xfPendingCommand> accepted;
    (void)xfResolveToolbarCommands(items, catalogue, snapshot, accepted);
    std::vector<xfFieldCommand> commands;
    commands.reserve(accepted.size());
    for (const xfPendingCommand& pending : accepted) {
        commands.push_back(xfMakeFieldCommand(pending, snapshot));
    }
    const QPointer<xfStaticImageControl> alive(this);
    for (xfFieldCommand& command : commands) {
        // The view runs the pending command of its id, as a menu choice would.
        const int id = command.id;
        job->GetPendingCommands() = {std::move(command)};
        view->ExecuteMenuCommand(id);
        // A command that brought a new screen took this control with it.
        if (alive == nullptr) {
            break;
        }
    }
    return commands.empty() ? 0 : 1;
}

xfStaticBtnImageControl::xfStaticBtnImageControl(QWidget* parent) : xfStaticImageControl(parent) {
    // Qt's hand cursor, inside the control only.
    setCursor(Qt::PointingHandCursor);
}

int xfStaticBtnImageControl::UpdateState() {
    // Comes before the test so that a movie is also taken down when the format has become inactive
    // and the button is about to be hidden.
    UpdateMovie();
    xfFormatModel* format = GetFieldFormat();
    xfFieldModel* field = GetField();
    if (format == nullptr || !format->IsFormatActive(format->GetName()) || field == nullptr ||
        field->IsDisplayed() == 0) {
        setVisible(false);
        return 1;
    }
    return xfStaticImageControl::UpdateState();
}

// Replaces the picture's click handling: neither a linked object nor a strip item is tried, only
// the action text. A protected field ignores the click and is not even given the focus.
int xfStaticBtnImageControl::OnLButtonUp(int /*x*/, int /*y*/) {
    xfFieldModel* field = GetField();
    if (field == nullptr || field->IsProtected() != 0) {
        return 0;
    }
    NotifyFieldFocus();
    // "name:text:action;": the model answers the action (the name when none is given) first; a value
    // without parts is its own action.
    std::wstring action;
    std::wstring text;
    if (!field->SplitValueParts(action, text) || action.empty()) {
        action = field->GetShownText();
    }
    return action.empty() ? 0 : RunActionText(action);
}
