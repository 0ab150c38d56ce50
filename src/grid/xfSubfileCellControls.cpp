/*
 * Paints the cells of a subfile grid, supplies their editors and carries edited values back. The
 * delegate asks the grid for one composed style per cell; that style's control decides whether
 * paint draws a picture, icon, check box or text and which editor createEditor builds. When an
 * editor is left, setModelData passes line editors through LeaveEditCell, which validates and
 * answers whether the model is still to be written. Image cells turn a reference into a local file
 * and register a poll event while it is being fetched. A process-wide flag and a map of cursor
 * names decide whether plain cells skip validation.
 */
#include "xfSubfileCellControls.h"
#include "xfSubfileExtComboControl.h"

#include "xfDrawingAndFormatting.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfJobModel.h"
#include "xfMaskEdit.h"
#include "xfMessageBox.h"
#include "xfMessages.h"
#include "xfObjectIcons.h"
#include "xfObjectURL.h"
#include "xfPathConfinement.h"
#include "xfPicture.h"
#include "xfPlainText.h"
#include "xfSubfileControl.h"
#include "xfSubfileItemModel.h"
#include "xfSubfileModelEx.h"
#include "xfSubfileRow.h"
#include "xfText.h"
#include "xfTimerEvent.h"
#include "za400EnvironmentControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>

namespace {

const QColor kGridLine(0xC0, 0xC0, 0xC0);
// Draw hands this to the poll event it registers for a picture that is queued or pending.
constexpr int kDownloadPollSeconds = 3;
// A picture read for a cell may allocate at most this much (MiB).
constexpr int kCellPictureAllocationMb = 64;

// The lowest byte is red, then green, then blue, the reverse of Qt's own 0xRRGGBB: 0x0000FF gives
// pure red here. Higher bits are dropped, so a negative "no colour" value has to be sorted out
// before the call, as paint does.
QColor ColourOf(int colorref) {
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

bool HasCheck(const xfFieldModel& field, xfCheckCode code) {
    return (field.GetCheckCodes() & xfCheckCodeFlag(code)) != 0;
}

// While this is on, LeaveEditCell lets plain cells go without validation. One flag serves the
// whole process, so code that sets it must also clear it again.
bool g_fieldChangeFlag = false;
// The owner's address is just a key: it is not owned and not dereferenced here. An entry stays
// until an empty name is set for the same owner. Being a function-local static, the map is built
// on first use and does not depend on the order of static initialisation.
std::map<const xfFormatModel*, std::wstring>& CursorNames() {
    static std::map<const xfFormatModel*, std::wstring> names;
    return names;
}

// A built-in tree picture at the cell's left edge, centred on the row; connectors in a taller row are
// stretched to its height so that the lines of neighbouring rows meet.
void PaintTreeBitmap(QPainter& painter, const QRect& cell, xfTreeBitmap bitmap) {
    const QImage& image = xfTreeBitmapImage(bitmap);
    if (image.isNull()) {
        return;
    }
    // A connector in a row no taller than its image keeps its natural size and takes the branch
    // below, like the pictures that do not stretch.
    if (xfTreeBitmapStretches(bitmap) && cell.height() > image.height()) {
        painter.drawImage(QRect(cell.left(), cell.top(), image.width(), cell.height()), image);
    } else {
        // A 16 pixel image in a 20 pixel row starts 2 pixels below the cell's top.
        painter.drawImage(QPoint(cell.left(), cell.top() + (cell.height() - image.height()) / 2), image);
    }
}

// The kind of a graph text: the number between "*" and the first ";", 0 without digits.
int GraphKind(std::wstring_view text) {
    const std::size_t semicolon = text.find(L';');
    int kind = 0;
    // Reading starts behind the first character and stops at the semicolon, the end of the text or
    // the first non-digit: "*12;5" gives 12, "*;5" gives 0. At most five digits are read, which
    // keeps the number far from overflowing an int.
    for (std::size_t i = 1; i < std::min(semicolon, text.size()) && i < 6; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            break;
        }
        kind = kind * 10 + (text[i] - L'0');
    }
    return kind;
}

// A text of "#" alone is no graph, and neither is one that starts with "#B" or "#b"; those go on
// to the later cases in Draw.
bool IsValueGraph(std::wstring_view text) {
    return text.size() >= 2 && text[0] == L'#' && text[1] != L'B' && text[1] != L'b';
}

// The marker may stand anywhere in the text, since a ":" and more can follow the file name. Just
// the all-upper and all-lower spellings are recognised.
bool IsContainerPicture(std::wstring_view text) {
    return text.find(L".WDF") != std::wstring_view::npos || text.find(L".wdf") != std::wstring_view::npos;
}

// The extension of a reference: the last four characters when they begin with ".", upper-cased.
std::wstring ReferenceExtension(std::wstring_view reference) {
    // "logo.jpg" gives ".JPG", while "logo.jpeg" gives an empty result because its fourth
    // character from the end is "j". Callers must therefore read an empty result as "no
    // three-letter extension", not as "no extension at all".
    if (reference.size() < 4 || reference[reference.size() - 4] != L'.') {
        return {};
    }
    return xfAsciiUpper(reference.substr(reference.size() - 4));
}

// The picture size the column asks for: its image width and height, else a square of the cell's height.
QSize PictureSize(const xfFieldModel& column, const QRect& rect) {
    // The two pixels taken off leave room for the grid lines, and the floor of 1 keeps a very low
    // row from asking for an empty picture. Width and height fall back separately: a width of 50
    // without a height in a 20 pixel row gives 50 by 18.
    const int side = std::max(rect.height() - 2, 1);
    const int w = column.GetDimensionW() > 0 ? column.GetDimensionW() : side;
    const int h = column.GetDimensionH() > 0 ? column.GetDimensionH() : side;
    // The cap bounds the pixmap that a column's own dimensions can ask for.
    return {std::min(w, 4096), std::min(h, 4096)};
}

// The icon size of a container picture: the column's image width and height, else the standard 16.
QSize IconSize(const xfFieldModel& column) {
    const int w = column.GetDimensionW() > 0 ? std::min(column.GetDimensionW(), 256) : 16;
    // A missing height follows the width, so a column that gives just a width of 32 gets a square
    // 32 by 32 icon.
    const int h = column.GetDimensionH() > 0 ? std::min(column.GetDimensionH(), 256) : w;
    return {w, h};
}

// A picture file decoded at the column's picture size, with the reader's allocation bounded.
QImage DecodeCellPicture(const std::filesystem::path& file, const QSize& size) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    // Size is tested before the file is opened for decoding; an error while reading it, such as a
    // file deleted meanwhile, ends in the same null image, which Draw reports as not drawn.
    if (error || bytes > xfPicture::kMaxFileBytes) {
        return {};
    }
    QImageReader reader(QString::fromStdWString(file.wstring()));
    // In Qt this is a static setting: from here on the limit holds for the process's other image
    // readers too, not just for this one.
    reader.setAllocationLimit(kCellPictureAllocationMb);
    // The reader takes the dimensions from the file's header, so an oversized picture is turned
    // away before its pixels are decoded. Formats that do not tell their size beforehand give an
    // invalid size and pass on to read.
    const QSize own = reader.size();
    if (own.isValid() && (own.width() > xfPicture::kMaxSide || own.height() > xfPicture::kMaxSide)) {
        return {};
    }
    if (own.isValid()) {
        // Asking for the target size before reading lets the decoder scale, which for large
        // pictures can save building the full image first.
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    // This catches pictures whose size was unknown beforehand. The proportions are not kept: the
    // picture fills exactly the size the column asks for.
    if (!image.isNull() && image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

// The cell's picture placed as the icons are: its left edge at the cell centre less half its width, at the
// cell top.
void DrawCentred(QPainter& painter, const QRect& rect, const QPixmap& picture) {
    painter.drawPixmap(QPoint(rect.center().x() - picture.width() / 2, rect.top()), picture);
}

// The program's own picture of an icon reference, in the middle of the cell; nothing for a number that
// has none.
void PaintObjectIcon(QPainter& painter, const QRect& cell, long id) {
    const QImage& image = xfObjectIconImage(id);
    if (!image.isNull()) {
        painter.drawImage(QPoint(cell.center().x() - image.width() / 2, cell.center().y() - image.height() / 2),
                          image);
    }
}

// The timer event that waits for the picture of this cell field, if one is registered.
bool HasPendingDownload(xfTimerEventList& events, const xfFieldModel* field) {
    for (std::size_t i = 0; i < events.GetSize(); ++i) {
        const xfTimerEvent* event = events[i];
        // The field's address identifies the cell, so the same field is found again even if its
        // row or column in the grid has changed since the event was added.
        if (event != nullptr && event->GetKind() == xfTimerEvent::kPoll &&
            event->GetTarget<xfFieldModel>() == field) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Leave state and the case rule

void xfSetFieldChangeFlag(bool on) {
    g_fieldChangeFlag = on;
}

bool xfGetFieldChangeFlag() {
    return g_fieldChangeFlag;
}

// An empty name removes the entry, so a missing owner and an owner without a name look the same to
// xfGetOwnerCursorName: both give an empty string.
void xfSetOwnerCursorName(const xfFormatModel* owner, std::wstring name) {
    if (name.empty()) {
        CursorNames().erase(owner);
    } else {
        CursorNames()[owner] = std::move(name);
    }
}

std::wstring xfGetOwnerCursorName(const xfFormatModel* owner) {
    const auto found = CursorNames().find(owner);
    return found != CursorNames().end() ? found->second : std::wstring();
}

// Returns the character to enter for this field. Without a field, or with one that allows lower
// case, the character stays as typed; otherwise "a" becomes "A", and digits and signs come back
// unchanged because towupper leaves them alone.
wchar_t xfApplyUpperCaseRule(const xfFieldModel* field, wchar_t c) {
    if (field == nullptr || field->IsLowerCaseAllowed()) {
        return c;
    }
    return std::iswupper(static_cast<wint_t>(c)) != 0
               ? c
               : static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

// Finds the field whose case rule governs a cell. The record's own field wins; the column's field
// steps in just when columnFallback is set. Null means that no rule applies, as in heading cells
// or positions without a record, and xfApplyUpperCaseRule then leaves the text as it is.
xfFieldModel* xfCellCaseField(const xfSubfileControl& grid, int row, int column, bool columnFallback) {
    if (grid.GetSubfile() == nullptr) {
        return nullptr;
    }
    const int record = grid.GetRecordIndex(row, column);
    const int index = grid.GetCellFieldIndex(row, column);
    if (record < 0 || index < 0 || index >= grid.GetSubfile()->GetColumnCount()) {
        return nullptr;
    }
    if (xfFieldModel* own = grid.GetCellField(row, column)) {
        return own;
    }
    return columnFallback ? grid.GetColumnFieldAt(index) : nullptr;
}

namespace {

// The key event with its character put through the case rule; nullptr when the rule changes nothing.
std::unique_ptr<QKeyEvent> UpperCased(const QKeyEvent& event, const xfFieldModel* field) {
    // Key events without text, such as arrows, and events that carry several characters are left
    // to the normal handling.
    const QString text = event.text();
    if (text.size() != 1 || field == nullptr) {
        return nullptr;
    }
    const wchar_t c = static_cast<wchar_t>(text.at(0).unicode());
    const wchar_t upper = xfApplyUpperCaseRule(field, c);
    if (upper == c) {
        return nullptr;
    }
    // A Qt key event's text cannot be changed in place, so a new one is built that keeps the key,
    // modifiers, repeat flag and count of the old.
    return std::make_unique<QKeyEvent>(event.type(), event.key(), event.modifiers(),
                                       QString(QChar(static_cast<char16_t>(upper))), event.isAutoRepeat(),
                                       static_cast<ushort>(event.count()));
}

} // namespace

// ---------------------------------------------------------------------------
// Edit and masked edit cells

xfSubfileEditControl::xfSubfileEditControl(xfSubfileControl& grid, int row, int column, QWidget* parent)
    : QLineEdit(parent), m_grid(grid), m_row(row), m_column(column) {
    // The editor lies inside the cell, whose border the grid lines already draw.
    setFrame(false);
}

xfFieldModel* xfSubfileEditControl::CaseField() const {
    // The record's own copy of the field; a record without one types as it is.
    return xfCellCaseField(m_grid, m_row, m_column, IsMasked());
}

// Asks the same rule that keyPressEvent applies, so the answer is 1 exactly when typing the
// character here would change it.
int xfSubfileEditControl::NeedsUpperCase(wchar_t c) const {
    return xfApplyUpperCaseRule(CaseField(), c) != c ? 1 : 0;
}

void xfSubfileEditControl::keyPressEvent(QKeyEvent* event) {
    if (std::unique_ptr<QKeyEvent> changed = UpperCased(*event, CaseField())) {
        QLineEdit::keyPressEvent(changed.get());
        // QLineEdit handled the copy, so its verdict has to be carried back. Qt decides by the
        // original event whether a key goes on to the parent widget.
        event->setAccepted(changed->isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

xfSubfileMaskEditControl::xfSubfileMaskEditControl(xfSubfileControl& grid, int row, int column,
                                                   QWidget* parent, const std::wstring& mask, wchar_t prompt)
    : xfSubfileEditControl(grid, row, column, parent), m_prompt(prompt) {
    xfSetEditMask(*this, mask, prompt);
}

// Gives the whole text with its mask, where the base class gives the plain line text.
// LeaveEditCell later removes prompt characters from it where they must not count.
std::wstring xfSubfileMaskEditControl::CellText() const {
    return xfMaskWholeText(*this);
}

// ---------------------------------------------------------------------------
// Combo cells

xfSubfileComboControl::xfSubfileComboControl(xfSubfileControl& grid, int row, int column, QWidget* parent,
                                             const std::wstring& choices)
    : QComboBox(parent), m_grid(grid), m_row(row), m_column(column), m_choices(choices) {
    setFrame(false);
    std::size_t start = 0;
    // Splits at line feeds. A choice may be empty, but a line feed at the very end adds no item:
    // "A\nB\n" gives two. FindStringInChoiceList splits in the same way, which is what makes its
    // positions usable as item indexes, so both loops must change together.
    while (start < choices.size()) {
        const std::size_t end = choices.find(L'\n', start);
        const std::size_t stop = end == std::wstring::npos ? choices.size() : end;
        addItem(QString::fromStdWString(choices.substr(start, stop - start)));
        start = stop + 1;
    }
    // The key that opened the editor arrives before the event loop runs again; any later key is typed.
    QTimer::singleShot(0, this, [this] { m_openingKey = false; });
}

// Looks for the choice that typed begins, and returns its position and text, or -1. The first
// choice starting with typed in the same case wins at once. Failing that comes the last choice
// that is itself a beginning of typed, and then the first that matches when case is ignored. Typed
// "ab" against "ABC\nabd" gives 1, although "ABC" came first. The exact flag switches off just the
// search that ignores case.
int xfSubfileComboControl::FindStringInChoiceList(std::wstring& match, std::wstring_view typed,
                                                  std::wstring_view choices, bool exact) {
    match.clear();
    if (typed.empty()) {
        return -1;
    }
    std::wstring remembered;
    int rememberedAt = -1;
    std::wstring candidate;
    int candidateAt = -1;
    const auto lower = [](std::wstring_view s) {
        std::wstring out(s);
        for (wchar_t& c : out) {
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        }
        return out;
    };
    int position = 0;
    std::size_t start = 0;
    while (start < choices.size()) {
        const std::size_t end = choices.find(L'\n', start);
        const std::size_t stop = end == std::wstring_view::npos ? choices.size() : end;
        const std::wstring_view choice = choices.substr(start, stop - start);
        // Comparing over the shorter length covers both directions in one test: the choice may
        // continue typed, or typed may run on past the choice. Typed "ABX" against "AB" compares
        // two characters and is remembered.
        const std::size_t n = std::min(typed.size(), choice.size());
        if (typed.substr(0, n) == choice.substr(0, n)) {
            if (choice.size() >= typed.size()) {
                match.assign(choice);
                return position;
            }
            remembered.assign(choice);
            rememberedAt = position;
        } else if (!exact && candidateAt < 0 && choice.size() >= typed.size() &&
                   lower(choice.substr(0, typed.size())) == lower(typed)) {
            candidate.assign(choice);
            candidateAt = position;
        }
        ++position;
        start = stop + 1;
    }
    // A remembered choice agrees in case as far as it goes, so it is preferred to one found by
    // ignoring case.
    if (rememberedAt >= 0) {
        match = remembered;
        return rememberedAt;
    }
    if (exact) {
        match.clear();
        return -1;
    }
    match = candidate;
    return candidateAt;
}

// Selects by typed prefix, gathering keys in m_typed. A printable key without Ctrl or Alt is
// consumed here and does not reach QComboBox; arrows, Escape and the like do, and they also end
// the special treatment of the opening key.
void xfSubfileComboControl::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool typing = text.size() == 1 && text.at(0).isPrint() &&
                        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!typing) {
        m_openingKey = false;
        QComboBox::keyPressEvent(event);
        return;
    }
    // The opening key follows the cell's own field, a typed key the column's.
    const xfFieldModel* field = m_openingKey
                                    ? xfCellCaseField(m_grid, m_row, m_column, true)
                                    : m_grid.GetColumnFieldAt(m_grid.GetCellFieldIndex(m_row, m_column));
    m_openingKey = false;
    const wchar_t c = xfApplyUpperCaseRule(field, static_cast<wchar_t>(text.at(0).unicode()));
    std::wstring match;
    // The key is first tried as a continuation of what was typed. If that finds nothing, it starts
    // a new search alone: with choices "ABC" and "X", typing A, B selects "ABC", and a following X
    // fails as "ABX" and then selects "X".
    int at = FindStringInChoiceList(match, m_typed + c, m_choices, false);
    if (at >= 0) {
        m_typed += c;
    } else {
        m_typed.assign(1, c);
        at = FindStringInChoiceList(match, m_typed, m_choices, false);
    }
    if (at >= 0) {
        // Without a match the selection stays, yet the new single character remains in m_typed as
        // the start of the next attempt.
        setCurrentIndex(at);
    }
    event->accept();
}

void xfSubfileComboControl::hidePopup() {
    // Only a list that was open closes.
    const bool open = view() != nullptr && view()->window() != nullptr && view()->window()->isVisible();
    QComboBox::hidePopup();
    if (open && !m_closing) {
        // OnListClosed can press Enter on the form, which may come back here while the first call
        // is still running. The flag keeps the choice from being handled twice.
        m_closing = true;
        OnListClosed();
        m_closing = false;
    }
}

void xfSubfileComboControl::OnListKillFocus() {
    // The list closes; what was chosen stays in the control.
    if (view() != nullptr && view()->isVisible()) {
        m_closing = true;
        // The base version is called directly and the flag is set around it, so losing the focus
        // closes the list without storing the choice or pressing Enter.
        QComboBox::hidePopup();
        m_closing = false;
    }
    setFocus(Qt::OtherFocusReason);
}

// Decides what follows once the list has closed. If the column's field says Enter is due, judged
// with the row's indicators, the choice is stored and Enter is pressed; otherwise just this cell
// is repainted, and the value is stored later when the editor is committed.
void xfSubfileComboControl::OnListClosed() {
    xfSubfileModelEx* subfile = m_grid.GetSubfile();
    const int record = m_grid.GetRecordIndex(m_row, m_column);
    const int index = m_grid.GetCellFieldIndex(m_row, m_column);
    xfFieldModel* column = index >= 0 ? m_grid.GetColumnFieldAt(index) : nullptr;
    xfFieldModel* cell = m_grid.GetCellField(m_row, m_column);
    xfSubfileRow* row = subfile != nullptr && record >= 0 ? subfile->GetRow(record) : nullptr;
    if (column != nullptr && cell != nullptr && row != nullptr &&
        column->IsAutoEnterReady(&row->GetIndicators()) != 0) {
        // The choice goes into the record's own field, marked changed, and the form gets Enter.
        row->SetFieldValue(cell, currentText().toStdWString(), true);
        m_grid.viewport()->update();
        (void)m_grid.PressEnter();
        return;
    }
    m_grid.viewport()->update(m_grid.visualRect(m_grid.IndexOfCell(m_row, m_column)));
}

// ---------------------------------------------------------------------------
// Image cells

bool xfSubfileImageControl::IsPictureExtension(std::wstring_view extension) {
    // Extensions are compared as they stand, so callers pass them upper-cased with the dot, as
    // ReferenceExtension returns them.
    static const wchar_t* const kPictures[] = {L".ICO", L".GIF", L".TIF", L".JPG", L".BMP", L".DIB", L".PCX"};
    return std::any_of(std::begin(kPictures), std::end(kPictures),
                       [&](const wchar_t* p) { return extension == p; });
}

void xfSubfileImageControl::DrawGraph(QPainter& painter, const QRect& rect, xfFieldModel& cellField) {
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (drawing == nullptr) {
        return;
    }
    const std::wstring text = cellField.GetShownText();
    drawing->DrawGraphByKind(GraphKind(text), painter, text, rect);
}

// Draws an image cell and returns whether its content is done; on false, paint goes on to the
// icon, check box or text. The order of the tests matters: the "*" graph, the "#" graph and
// container pictures are told by their text alone and need no file, so they come before the
// display attributes and the reference are looked at.
bool xfSubfileImageControl::Draw(QPainter& painter, const QRect& rect, xfSubfileControl& grid, int row,
                                 int column) {
    xfSubfileModelEx* subfile = grid.GetSubfile();
    const int record = grid.GetRecordIndex(row, column);
    const int index = grid.GetCellFieldIndex(row, column);
    if (subfile == nullptr || record < 0 || index < 0 || index >= subfile->GetColumnCount()) {
        return false;
    }
    xfFieldModel* cell = grid.GetCellField(row, column);
    xfFieldModel* rules = grid.GetColumnFieldAt(index);
    if (cell == nullptr || rules == nullptr) {
        return false;
    }
    const std::wstring text = cell->GetShownText();
    xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
    if (text.starts_with(L'*')) {
        DrawGraph(painter, rect, *cell);
        // A file remembered from an earlier value no longer belongs to this cell once it shows a
        // graph.
        cell->SetObjectFile({});
        return true;
    }
    if (IsValueGraph(text)) {
        std::wstring codes;
        cell->CollectCodes(codes);
        if (drawing != nullptr) {
            drawing->DrawValueGraph(codes, rect.left(), rect.top(), rect.right(), rect.bottom(), painter);
        }
        return true;
    }
    const QSize size = PictureSize(*rules, rect);
    if (IsContainerPicture(text)) {
        // The name before ":" names a picture of the resource folder: one file name of that folder.
        const std::wstring name = text.substr(0, text.find(L':'));
        if (drawing != nullptr) {
            const QSize iconSize = IconSize(*rules);
            const QPixmap icon = drawing->LoadHostIcon(name, iconSize.width(), iconSize.height());
            if (!icon.isNull()) {
                DrawCentred(painter, rect, icon);
            }
        }
        cell->SetObjectFile({});
        return true;
    }
    if (!rules->HasDisplayAttr(xfDisplayAttr::Fit) && !rules->HasDisplayAttr(xfDisplayAttr::TN)) {
        return false;
    }
    std::wstring reference = text;
    // The cell's own text takes precedence; an empty cell may get its picture's reference from
    // another field of the same record.
    if (reference.empty()) {
        (void)rules->GetReferencedFieldValue(reference, record);
    }
    if (reference.empty()) {
        return false;
    }
    const std::wstring extension = ReferenceExtension(reference);
    // A reference that names some other kind of file is left to the icon. One without a
    // recognisable extension goes on, because the resolved file may still have one.
    if (!extension.empty() && !IsPictureExtension(extension)) {
        return false;
    }
    // The sources are tried from cheap to costly: the file remembered on the cell, then one
    // already in the local cache, and last a resolve that may start a transfer. The remembered
    // path is checked on each paint, since the file may have been deleted since.
    std::wstring local = cell->GetObjectFile();
    std::error_code error;
    if ((local.empty() || !std::filesystem::is_regular_file(xfToPath(local), error)) &&
        xfCellObjectArrived(reference, xfScreenHeader(*subfile).displayFileLibrary, local) &&
        IsPictureExtension(ReferenceExtension(local))) {
        cell->SetObjectFile(local);
    }
    if (local.empty() || !std::filesystem::is_regular_file(xfToPath(local), error)) {
        xfObjectURL object(reference, xfScreenHeader(*subfile).displayFileLibrary);
        std::wstring resolved;
        int kind = 0;
        const int state = object.Resolve(reference, resolved, kind);
        if (state == xfObjectURL::kReady && IsPictureExtension(ReferenceExtension(resolved))) {
            local = resolved;
            cell->SetObjectFile(local);
        } else {
            // Other outcomes, such as a failure or a ready file that is no picture, register no
            // event. All of them return false, so the cell shows its icon or text instead.
            if (state == xfObjectURL::kQueued || state == xfObjectURL::kPending) {
                // One event waits for the cell's picture however often the cell is painted meanwhile.
                xfTimerEventList& events = subfile->GetTimerEvents();
                if (!HasPendingDownload(events, cell)) {
                    events.Add(std::make_unique<xfTimerEvent>(xfTimerEvent::kPoll, row, column, cell,
                                                              kDownloadPollSeconds, 0, 0));
                }
            }
            return false;
        }
    }
    const std::filesystem::path file = xfToPath(local);
    if (ReferenceExtension(local) == L".ICO") {
        // Icon files go through xfPicture and fill the cell less two pixels on each side, so the
        // column's picture size does not apply to them.
        xfPicture picture;
        return picture.DrawFile(painter, rect.adjusted(2, 2, -2, -2), file);
    }
    const QImage image = DecodeCellPicture(file, size);
    if (image.isNull()) {
        return false;
    }
    DrawCentred(painter, rect, QPixmap::fromImage(image));
    return true;
}

std::wstring xfSubfileImageControl::ToolTipText(xfSubfileControl& grid, int row, int column, int x,
                                                const QRect& rect) {
    xfFieldModel* cell = grid.GetCellField(row, column);
    const int index = grid.GetCellFieldIndex(row, column);
    xfFieldModel* rules = index >= 0 ? grid.GetColumnFieldAt(index) : nullptr;
    if (cell == nullptr || rules == nullptr) {
        return {};
    }
    const std::wstring text = cell->GetShownText();
    if (IsValueGraph(text)) {
        // The label and value of the graph item under the pointer.
        std::wstring codes;
        cell->CollectCodes(codes);
        xfDrawingAndFormatting* drawing = xfGetDrawingAndFormatting();
        // Fewer than five characters are taken as holding no graph item to ask about.
        if (drawing == nullptr || codes.size() < 5) {
            return {};
        }
        std::wstring code;
        // The pointer's x counts from the cell's left edge, so the edge is added to bring it into
        // the same coordinates as the rectangle. The appended semicolon closes the last item like
        // the others; the item found comes back in code, which stays empty where there is none.
        drawing->DrawSeparatedValues(codes + L";", rect.left() + x, code, rect);
        std::wstring tip;
        if (!code.empty()) {
            cell->GetGraphItemTip(code, tip);
        }
        return tip;
    }
    if (IsContainerPicture(text)) {
        // Without a ":" the search gives npos and the whole text is the name; "A.WDF:3" gives
        // "A.WDF".
        return text.substr(0, text.find(L':'));
    }
    if (!text.empty()) {
        return text;
    }
    std::wstring reference;
    (void)rules->GetReferencedFieldValue(reference, grid.GetRecordIndex(row, column));
    return reference;
}

// Tells whether a reference's file is already in the local cache, without starting a transfer. The
// path is written to local on success alone, so a caller's earlier value survives a false answer.
bool xfCellObjectArrived(const std::wstring& reference, const std::wstring& library, std::wstring& local) {
    xfObjectURL object(reference, library);
    std::wstring cached;
    object.FormatLocalCachePath(reference, cached);
    std::error_code error;
    if (cached.empty() || !std::filesystem::is_regular_file(xfToPath(cached), error)) {
        return false;
    }
    // A file can exist while its request is still running. Such a file counts as arrived when it
    // is reported ready or when no request for it is pending.
    if (!object.IsReady(cached) && object.IsRequestPending(cached)) {
        return false;
    }
    local = cached;
    return true;
}

// ---------------------------------------------------------------------------
// Heading cells

std::wstring xfSubfileHeaderControl::ToolTipText(xfSubfileControl& grid, int column) {
    // Row 0 is the heading row; the grid gives the field index of the column through it.
    const int index = grid.GetCellFieldIndex(0, column);
    xfFieldModel* field = index >= 0 ? grid.GetColumnFieldAt(index) : nullptr;
    if (field == nullptr) {
        return {};
    }
    std::wstring text = field->GetKeywordText();
    // Each "//" becomes one space, so "Order//date" reads "Order date". The search resumes behind
    // that space, and "A////B" ends with two spaces.
    for (std::size_t at = text.find(L"//"); at != std::wstring::npos; at = text.find(L"//", at + 1)) {
        text.replace(at, 2, L" ");
    }
    return text;
}

// Centres the tip on the heading and ends it 5 pixels above the pointer. A text of 50 by 14 gives
// a box of 56 by 18; with the heading's centre at x 100 and the pointer at y 200 it starts at 72,
// 177. Cell and pointer must share one coordinate system; ShowHeadingTip passes global ones.
QRect xfSubfileHeaderControl::TipRect(const QRect& cell, const QPoint& pointer, const QSize& textSize) {
    const int width = textSize.width() + 6;
    const int height = textSize.height() + 4;
    return {cell.center().x() - width / 2, pointer.y() - 5 - height, width, height};
}

// ---------------------------------------------------------------------------
// The delegate

xfSubfileCellDelegate::xfSubfileCellDelegate(xfSubfileControl& grid)
    : QStyledItemDelegate(&grid), m_grid(grid) {
    // The headings' tips come through their view.
    if (QHeaderView* heading = grid.horizontalHeader()) {
        heading->viewport()->installEventFilter(this);
    }
}

// Toggles check boxes on the release of the left button, with no editor opened. A click on any
// part of a merged cell counts for its top left cell, which carries the style and the value.
// Returning true keeps the view from handling the release as well.
bool xfSubfileCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* mouse = event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
    if (mouse != nullptr && mouse->button() == Qt::LeftButton && index.isValid()) {
        int row = m_grid.GridRowOfView(index.row());
        int column = index.column() + 1;
        if (const std::optional<xfCellRange> range = m_grid.GetCoveredCellsRowCol(row, column)) {
            row = range->top;
            column = range->left;
        }
        const xfCellStyle style = m_grid.ComposeCellStyle(row, column);
        if (style.control == kCellControlCheckBox && style.enabled && !style.readOnly &&
            m_grid.GetCellKind(row, column) == xfSubfileControl::CellKind::Data) {
            m_grid.OnClickedButtonRowCol(row, column);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Qt calls this once for each cell, also for those inside a merged range. Each part lays out the
// whole merged content over the united area but is clipped to its own rectangle, so the parts join
// into one picture. Save and restore frame the drawing, so an early return between them would
// leave the painter's state behind.
void xfSubfileCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int row = m_grid.GridRowOfView(index.row());
    const int column = index.column() + 1;
    const std::optional<xfCellRange> range = m_grid.GetCoveredCellsRowCol(row, column);
    QRect area = option.rect;
    int textRow = row;
    int textColumn = column;
    int lastRow = row;
    int lastColumn = column;
    if (range) {
        // Model columns count from 0 and grid columns from 1, hence the minus one. The rows are
        // clamped to those the model has, because a range can reach beyond what the view holds and
        // an invalid index would give an empty rectangle.
        const QModelIndex topLeft =
            index.model()->index(std::max(m_grid.ViewRowOfGrid(range->top), 0), range->left - 1);
        const QModelIndex bottomRight = index.model()->index(
            std::min(m_grid.ViewRowOfGrid(range->bottom), index.model()->rowCount() - 1), range->right - 1);
        area = m_grid.visualRect(topLeft).united(m_grid.visualRect(bottomRight));
        textRow = range->top;
        textColumn = range->left;
        lastRow = range->bottom;
        lastColumn = range->right;
    }
    painter->save();
    painter->setClipRect(option.rect);
    // A merged cell is marked by its focus frame alone: a highlight of one of its parts would hide it.
    const bool selected = (option.state & QStyle::State_Selected) != 0 && !range &&
                          m_grid.GetCellKind(row, column) == xfSubfileControl::CellKind::Data;
    const QColor background = m_grid.GetCellBackground(row, column);
    if (selected) {
        painter->fillRect(option.rect, option.palette.highlight());
    } else if (background.isValid()) {
        painter->fillRect(option.rect, background);
    }
    // One composition serves the text, its colour, its alignment and the cell's control.
    const xfCellStyle style = m_grid.ComposeCellStyle(textRow, textColumn);
    if (style.bitmap != xfTreeBitmap::None) {
        PaintTreeBitmap(*painter, option.rect, style.bitmap);
    }
    bool drawn = false;
    if (style.control == kCellControlImage) {
        drawn = xfSubfileImageControl::Draw(*painter, area, m_grid, textRow, textColumn);
    } else if (style.control == kCellControlExtendedCombo) {
        xfPaintExtComboCell(*painter, area, m_grid, textRow, textColumn);
        drawn = true;
    }
    if (drawn) {
        // The picture or graph is the cell's content.
    } else if (style.icon >= 0) {
        // An object whose own picture is not (yet) to be had shows the icon that stands for it.
        PaintObjectIcon(*painter, area, style.icon);
    } else if (style.control == kCellControlCheckBox) {
        // A check box: checked while the value is the field's first value.
        QStyleOptionButton box;
        // The box is 13 pixels, or less in a low row: a height of 20 gives 13, a height of 12
        // gives 10.
        const int side = std::min(area.height() - 2, 13);
        box.rect = QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2,
                         side, side);
        box.state = (style.value == style.checkedValue ? QStyle::State_On : QStyle::State_Off) |
                    (style.readOnly ? QStyle::State_None : QStyle::State_Enabled);
        m_grid.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &m_grid);
    } else if (!style.value.empty()) {
        const QString text = QString::fromStdWString(style.value);
        // Selection outranks the cell's own colour, which might be unreadable on the highlight. A
        // negative text colour means the cell sets none, and the palette's is used.
        painter->setPen(selected          ? option.palette.highlightedText().color()
                        : style.text >= 0 ? ColourOf(style.text)
                                          : option.palette.text().color());
        QFont font = option.font;
        font.setBold(style.bold);
        painter->setFont(font);
        QRect textArea = area.adjusted(2, 0, -2, 0);
        if (range) {
            // A text across several columns (a folder's or a summary's label) is drawn in the part of its
            // cells the grid shows, so that it stays readable whatever the sideways scroll. Every part of
            // the merged cell places it alike; a sideways scroll repaints them all (scrollContentsBy).
            const QRect shown = m_grid.viewport()->rect().adjusted(2, 0, -2, 0);
            textArea.setLeft(std::max(textArea.left(), shown.left()));
            textArea.setRight(std::min(textArea.right(), shown.right()));
        }
        const int alignment = Qt::AlignVCenter | (style.horizontal == xfCellAlign::Right    ? Qt::AlignRight
                                                  : style.horizontal == xfCellAlign::Centre ? Qt::AlignHCenter
                                                                                            : Qt::AlignLeft);
        // Host texts are plain text: drawn as they are, never read as markup or a picture.
        painter->drawText(textArea, alignment,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, textArea.width()));
    }
    painter->setPen(kGridLine);
    // A tree cell leaves off the borders that would cut its lines.
    const xfCellStyle& edges = range ? m_grid.ComposeCellStyle(row, column) : style;
    // Right and bottom lines are drawn just on the range's outer edge, so no line cuts through a
    // merged cell. An unmerged cell is its own last row and column.
    if (column == lastColumn && (edges.bordersOff & kBorderRightOff) == 0) {
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    if (row == lastRow && (edges.bordersOff & kBorderBottomOff) == 0) {
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
    if (m_grid.hasFocus() && index == m_grid.currentIndex()) {
        painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    // The grid draws on top of all that went before, still within this cell's clip but given the
    // whole merged area.
    m_grid.OnDrawItem(*painter, textRow, textColumn, area);
    painter->restore();
}

// The editor is handed to the view, which owns and later deletes it. Both line editors are
// attached to the grid before they are returned; they can be told apart afterwards through
// IsMasked.
QWidget* xfSubfileCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                             const QModelIndex& index) const {
    const int row = m_grid.GridRowOfView(index.row());
    const int column = index.column() + 1;
    const xfCellStyle style = m_grid.ComposeCellStyle(row, column);
    switch (style.control) {
    case kCellControlCombo:
        return new xfSubfileComboControl(m_grid, row, column, parent, style.choices);
    case kCellControlExtendedCombo:
        return xfCreateExtComboCellEditor(m_grid, parent, row, column);
    case kCellControlMaskedEdit: {
        // An underscore stands in when the style names no prompt. The same character goes into the
        // mask and into the editor, where LeaveEditCell fetches it to strip the unfilled places.
        const wchar_t prompt = style.promptChar.empty() ? L'_' : style.promptChar.front();
        auto* editor = new xfSubfileMaskEditControl(m_grid, row, column, parent, style.inputMask, prompt);
        m_grid.AttachEditor(*editor, row, column);
        return editor;
    }
    default: {
        // Input cells edit in a line of the field's input length.
        auto* editor = new xfSubfileEditControl(m_grid, row, column, parent);
        // Zero means the field sets no length, and QLineEdit keeps its own default limit.
        if (style.maxLength > 0) {
            editor->setMaxLength(style.maxLength);
        }
        m_grid.AttachEditor(*editor, row, column);
        return editor;
    }
    }
}

void xfSubfileCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = dynamic_cast<xfSubfileComboControl*>(editor)) {
        const QString value = index.data(Qt::EditRole).toString();
        std::wstring match;
        // The position is used as an item index, which holds because these choices come from the
        // same cell style that the combo was filled from. Without a match the selection is left
        // alone.
        const int at = xfSubfileComboControl::FindStringInChoiceList(
            match, value.toStdWString(), m_grid.ComposeCellStyle(combo->GetRow(), combo->GetColumn()).choices,
            true);
        if (at >= 0) {
            combo->setCurrentIndex(at);
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

// Writes an editor's value to the model. A combo's choice goes straight in; a line editor's text
// goes in when LeaveEditCell agrees, since on false the text was either refused or already stored
// in the record in its final form.
void xfSubfileCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                         const QModelIndex& index) const {
    if (auto* combo = dynamic_cast<xfSubfileComboControl*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    auto* edit = dynamic_cast<xfSubfileEditControl*>(editor);
    if (edit == nullptr) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (LeaveEditCell(*edit)) {
        model->setData(index, QString::fromStdWString(edit->CellText()), Qt::EditRole);
    }
}

// Validates and, for some fields, reformats the text of a cell being left. True asks setModelData
// to store the editor's text. False means there is nothing for it to store: the text was refused,
// or this method has already put the formatted value into the record. Positions without a record
// or column field have no rules to check and return true.
bool xfSubfileCellDelegate::LeaveEditCell(xfSubfileEditControl& editor) const {
    xfSubfileModelEx* subfile = m_grid.GetSubfile();
    const int row = editor.GetRow();
    const int column = editor.GetColumn();
    const int record = m_grid.GetRecordIndex(row, column);
    const int index = m_grid.GetCellFieldIndex(row, column);
    if (subfile == nullptr || record < 0 || index < 0 || index >= subfile->GetColumnCount()) {
        return true;
    }
    xfFieldModel* rules = m_grid.GetColumnFieldAt(index);
    if (rules == nullptr) {
        return true;
    }
    // The subfile's name, the field's name and the record index joined without separators, such as
    // "SFL" + "CUST" + "4". A name set with xfSetOwnerCursorName must be built in the same way or
    // the comparison below cannot match.
    const std::wstring key = subfile->GetName() + rules->GetName() + std::to_wstring(record);
    // A plain cell is not validated while a field's change is being handled or when the cell is still the
    // one its format's cursor names; a masked cell always is.
    if (!editor.IsMasked() && (xfGetFieldChangeFlag() || xfGetOwnerCursorName(subfile) == key)) {
        return true;
    }
    std::wstring text = editor.CellText();
    const wchar_t prompt =
        editor.IsMasked() ? static_cast<xfSubfileMaskEditControl&>(editor).GetPrompt() : L'\0';
    const bool date = rules->FindAttribute(kKeywordDateFormat) != nullptr;
    std::wstring checked = text;
    if (editor.IsMasked()) {
        if (date) {
            // A date left as its mask alone is blank: the field's blank date is stored.
            checked = xfMaskDataText(editor);
            if (std::none_of(checked.begin(), checked.end(),
                             [](wchar_t c) { return std::iswdigit(static_cast<wint_t>(c)) != 0; })) {
                return true;
            }
        } else {
            // Unfilled places at the end do not count for validation: with the prompt "_", "12-__"
            // is checked as "12-", and "____" finds nothing else and becomes empty. Prompts
            // between filled places stay.
            const std::size_t end = checked.find_last_not_of(prompt);
            checked.resize(end == std::wstring::npos ? 0 : end + 1);
        }
    }
    // A text the user has not changed since it was refused is not refused again.
    if (editor.IsRefused() && text.empty()) {
        return false;
    }
    if (editor.isModified()) {
        rules->SetEditArmed(true);
    }
    const int result = rules->Validate(checked, true);
    // A result of 1 is the sole pass; any other value also selects the message to show.
    if (result != 1) {
        std::wstring message;
        (void)rules->GetValidationMessage(result, message);
        editor.SetRefused(true);
        editor.clear();
        // The box waits for the focus change to finish; then the same cell is current again.
        QTimer::singleShot(0, &m_grid, [grid = QPointer<xfSubfileControl>(&m_grid), message, row, column] {
            if (!message.empty()) {
                xfMessageBoxRequest box;
                box.text = message;
                box.icon = xfMsgIcon::Error;
                box.buttons = xfMsgButtons::Ok;
                (void)xfMessageBox(box);
            }
            if (grid != nullptr) {
                grid->SetCurrentCell(row, column);
            }
        });
        return false;
    }
    editor.SetRefused(false);
    const bool numeric = rules->GetDataType() == L'N';
    const za400EnvironmentControl* environment = xfGetEnvironment();
    const bool rzOption = environment != nullptr && environment->GetOption(xfUiOption::RZAttribute) != 0;
    const bool rz = HasCheck(*rules, xfCheckCode::RightZero);
    // Fields with a value list are not reformatted. RightBlank is enough by itself; RightZero
    // counts for numeric fields in any case, and for others just while the environment's option is
    // off.
    const bool reformat = rules->GetValueList().empty() &&
                          ((rz && !rzOption) || (rz && numeric) || HasCheck(*rules, xfCheckCode::RightBlank));
    if (!reformat) {
        return true;
    }
    xfFieldModel* cell = m_grid.GetCellField(row, column);
    xfSubfileRow* subfileRow = subfile->GetRow(record);
    if (cell == nullptr || subfileRow == nullptr) {
        return true;
    }
    if (editor.IsMasked()) {
        // Every prompt character goes, wherever it is.
        std::erase(text, prompt);
    }
    std::wstring formatted;
    rules->FormatPlainValue(formatted, text);
    // The record's own field takes the value and the change mark: the column's field is the template the
    // next records are made from and stays as the host sent it.
    subfileRow->SetFieldValue(cell, formatted, true);
    // The style is composed again after the store, so the editor shows the value as the cell will
    // display it.
    const QString shown = QString::fromStdWString(m_grid.ComposeCellStyle(row, column, true).value);
    editor.setText(shown);
    m_grid.viewport()->update(m_grid.visualRect(m_grid.IndexOfCell(row, column)));
    // The cell-modified step (the change indicator) once the cell has been left: the cursor is already on
    // its way elsewhere, so no second move starts from here.
    QTimer::singleShot(0, &m_grid, [grid = QPointer<xfSubfileControl>(&m_grid), row, column] {
        QWidget* focus = QApplication::focusWidget();
        if (grid != nullptr && (focus == nullptr || !grid->viewport()->isAncestorOf(focus))) {
            grid->OnCellModified(row, column);
        }
    });
    // The record already holds the formatted value; a true here would make setModelData write the
    // cell a second time.
    return false;
}

// Replaces the normal tip for image cells; other cells and other help events keep Qt's handling.
bool xfSubfileCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || !index.isValid() || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const int row = m_grid.GridRowOfView(index.row());
    const int column = index.column() + 1;
    if (m_grid.ComposeCellStyle(row, column).control != kCellControlImage) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QRect cell = view->visualRect(index);
    const std::wstring tip =
        xfSubfileImageControl::ToolTipText(m_grid, row, column, event->pos().x() - cell.left(), cell);
    // Hiding removes a tip left over from the neighbouring cell, and true marks the event as
    // handled so that no default tip appears.
    if (tip.empty()) {
        QToolTip::hideText();
        return true;
    }
    const QPoint pointer = event->globalPos();
    const QFontMetrics metrics(view->font());
    const QSize size = metrics.size(0, QString::fromStdWString(tip));
    // The tip's place starts 20 pixels below the pointer, clear of the cursor, with a margin of 3
    // pixels at the sides and 2 above and below the text.
    ShowTip(QString::fromStdWString(tip), QRect(pointer + QPoint(0, 20), size + QSize(6, 4)), pointer,
            view->viewport());
    return true;
}

bool xfSubfileCellDelegate::ShowHeadingTip(QHelpEvent& event) {
    QHeaderView* heading = m_grid.horizontalHeader();
    const int section = heading->logicalIndexAt(event.pos());
    if (section < 0) {
        return false;
    }
    const int column = section + 1;
    const std::wstring tip = xfSubfileHeaderControl::ToolTipText(m_grid, column);
    if (tip.empty()) {
        QToolTip::hideText();
        return true;
    }
    // The heading's font, scaled by the grid's zoom.
    QFont font = heading->font();
    // A font set in pixels reports a negative point size and is measured unscaled. At a zoom of
    // 150, 10 points become 15. The scaled font serves to measure the text, from which TipRect
    // works out the place.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * m_grid.GetZoom() / 100.0);
    }
    const QString text = QString::fromStdWString(tip);
    const QSize size = QFontMetrics(font).size(0, text);
    const int x = heading->sectionViewportPosition(section);
    // The section's position is relative to the viewport and moves with sideways scrolling, so it
    // is mapped to global coordinates to match the pointer.
    const QRect cell(heading->viewport()->mapToGlobal(QPoint(x, 0)),
                     QSize(heading->sectionSize(section), heading->height()));
    const QPoint pointer = event.globalPos();
    ShowTip(text, xfSubfileHeaderControl::TipRect(cell, pointer, size), pointer, heading->viewport());
    return true;
}

void xfSubfileCellDelegate::ShowTip(const QString& text, const QRect& place, const QPoint& pointer,
                                    QWidget* over) {
    // The text and the intended place are kept as asked for, before the offset that Qt's own
    // placement calls for.
    m_lastTip = text;
    m_lastTipRect = place;
    // QToolTip places its label below the point it is given: the point is moved so that the label lands
    // where the tip belongs, and it stays while the pointer is within the place's width.
    QToolTip::showText(place.topLeft() - QPoint(2, 16), xfPlainTipText(text), over,
                       QRect(over->mapFromGlobal(pointer) - QPoint(2, 2), QSize(5, 5)));
}

// Serves two kinds of watched objects: the heading's viewport, registered in the constructor, and
// the open editors, on which the view installs its delegate as filter. Returning true stops the
// event before the watched widget sees it.
bool xfSubfileCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_grid.horizontalHeader() != nullptr &&
        watched == m_grid.horizontalHeader()->viewport()) {
        return ShowHeadingTip(*static_cast<QHelpEvent*>(event));
    }
    // The grid sees the editor's keys first: Tab, Enter and the arrows at the text's ends are its own.
    if (auto* editor = qobject_cast<QLineEdit*>(watched);
        editor != nullptr && m_grid.FilterEditorKey(*editor, *event)) {
        return true;
    }
    if (auto* combo = dynamic_cast<xfSubfileComboControl*>(watched);
        combo != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter in a list cell is the form's Enter, with the choice stored first.
            commitData(combo);
            return m_grid.RouteKeyMessage(kMsgKeyDown, event) != 0;
        }
        // Tab leaves the cell, so the choice is committed before the grid moves on. Returning here
        // also bypasses the base class, which would otherwise commit and close the editor for Tab
        // by its own rules.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            commitData(combo);
            return m_grid.ProcessKeys(*key);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
