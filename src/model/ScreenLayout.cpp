/*
 * Fits a screen format to the lines that are really used. A map marks every line as blank, filled
 * or removable, first from the contained formats, which are laid out by the same pass, then from
 * the fields. Removable lines are then cut out, what lies below moves up and the height shrinks.
 * The outermost format alone remembers which sets of active formats it has laid out, and it lets
 * short subfiles grow last, once lines are settled. Column scaling and the window stack entries
 * are separate from this pass.
 */
#include "ScreenLayout.h"

#include "xfFormatModel.h"
#include "xfTrace.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// The screen-line map

xfScreenLineMap::xfScreenLineMap(int length) {
    // Every mark starts blank, including those past the length. A height outside 0 to kCapacity is
    // not clipped: m_fits is cleared and the length stays 0.
    m_marks.fill(kBlank);
    m_fits = length >= 0 && length <= kCapacity;
    m_length = m_fits ? length : 0;
}

wchar_t xfScreenLineMap::GetMark(int line) const {
    // Lines count from 1, the array from 0. The limit is the capacity, not the length, so marks
    // below the format's height can be read as well; a line off the map gives 0.
    return line >= 1 && line <= kCapacity ? m_marks[static_cast<std::size_t>(line - 1)] : 0;
}

bool xfScreenLineMap::SetMark(int line, wchar_t mark) {
    if (line < 1 || line > kCapacity) {
        return false;
    }
    m_marks[static_cast<std::size_t>(line - 1)] = mark;
    return true;
}

void xfScreenLineMap::MarkLines(int first, int count, wchar_t mark, bool keepFilled) {
    // Only the part that lies on the map; the host's lines can be anything.
    const long long from = std::max<long long>(first, 1);
    const long long to = std::min<long long>(static_cast<long long>(first) + count - 1, kCapacity);
    for (long long line = from; line <= to; ++line) {
        wchar_t& m = m_marks[static_cast<std::size_t>(line - 1)];
        // With keepFilled, a removable field cannot take a line from a shown one, whichever of the
        // two is marked first.
        if (!keepFilled || m != kFilled) {
            m = mark;
        }
    }
}

void xfScreenLineMap::MarkBlankLines(int first, int count, wchar_t mark) {
    const long long from = std::max<long long>(first, 1);
    const long long to = std::min<long long>(static_cast<long long>(first) + count - 1, kCapacity);
    for (long long line = from; line <= to; ++line) {
        wchar_t& m = m_marks[static_cast<std::size_t>(line - 1)];
        // Only blank lines change, so a line that another format has already filled stays filled.
        if (m == kBlank) {
            m = mark;
        }
    }
}

void xfScreenLineMap::MarkAllRemovable() {
    for (int i = 0; i < m_length; ++i) {
        if (m_marks[static_cast<std::size_t>(i)] != kFilled) {
            m_marks[static_cast<std::size_t>(i)] = kRemovable;
        }
    }
}

bool xfScreenLineMap::RemoveLine(int line) {
    if (line < 1 || line > m_length) {
        return false;
    }
    const auto at = m_marks.begin() + (line - 1);
    // The copy covers the whole array rather than just the length, so marks below the format's
    // height move up as well. The slot left over at the end is made blank.
    std::copy(at + 1, m_marks.end(), at);
    m_marks.back() = kBlank;
    --m_length;
    return true;
}

int xfScreenLineMap::CountLeadingBlanks() const {
    int n = 0;
    while (n < m_length && m_marks[static_cast<std::size_t>(n)] == kBlank) {
        ++n;
    }
    return n;
}

int xfScreenLineMap::CountTrailingBlanks() const {
    int n = 0;
    while (n < m_length && m_marks[static_cast<std::size_t>(m_length - 1 - n)] == kBlank) {
        ++n;
    }
    return n;
}

std::wstring xfScreenLineMap::ToText() const {
    return std::wstring(m_marks.begin(), m_marks.begin() + m_length);
}

// ---------------------------------------------------------------------------
// Window-format stack entries

bool xfParseWindowStackEntry(std::wstring_view text, xfWindowStackEntry& entry) {
    constexpr std::size_t kKey = xfWindowStackEntry::kKeyLength;
    if (text.size() < kKey + 1) {
        return false;
    }
    // The key is cut by its fixed length and the character behind it is passed over unread; the
    // rest is parted at three commas. The entry is written only once all three are found, so a
    // refused text leaves it as it was.
    const std::wstring_view rest = text.substr(kKey + 1);
    const std::size_t c1 = rest.find(L',');
    const std::size_t c2 = c1 == std::wstring_view::npos ? c1 : rest.find(L',', c1 + 1);
    const std::size_t c3 = c2 == std::wstring_view::npos ? c2 : rest.find(L',', c2 + 1);
    if (c3 == std::wstring_view::npos) {
        return false;
    }
    entry.key.assign(text.substr(0, kKey));
    entry.recordName.assign(rest.substr(0, c1));
    entry.windowRecordName.assign(rest.substr(c1 + 1, c2 - c1 - 1));
    entry.further.assign(rest.substr(c2 + 1, c3 - c2 - 1));
    entry.flag = rest.substr(c3 + 1).starts_with(L'Y');
    return true;
}

std::wstring xfFormatWindowStackEntry(const xfWindowStackEntry& entry) {
    // This is the form xfParseWindowStackEntry reads. The key is not padded, so it must already be
    // kKeyLength characters long to be read back.
    return entry.key + L',' + entry.recordName + L',' + entry.windowRecordName + L',' + entry.further + L',' +
           (entry.flag ? L'Y' : L'N');
}

// ---------------------------------------------------------------------------
// The layout pass of the format model

namespace {

xfFieldModel* AsField(xfBaseModel* model) {
    return dynamic_cast<xfFieldModel*>(model);
}

xfFormatModel* AsFormat(xfBaseModel* model) {
    return dynamic_cast<xfFormatModel*>(model);
}

constexpr int kKindFormatLevel803 = 803;
constexpr int kKindFormatLevel804 = 804;
constexpr int kKindMessage806 = 806;

// A field that never takes room on the screen: format-level and message fields, fields without width
// and those keyword 2182 marks.
bool IsRemovableField(const xfFieldModel& field) {
    const int kind = field.GetComponentKind();
    return kind == kKindFormatLevel803 || kind == kKindFormatLevel804 || kind == kKindMessage806 ||
           field.GetSizeX() == 0 || field.FindAttribute(kKeywordRemovableField) != nullptr;
}

bool IsPlaced(const xfFormatModel& format) {
    return format.GetHiddenFlag() == 0 && format.GetSizeX() != 0 && format.GetSizeY() != 0 &&
           format.GetPosX() != 0 && format.GetPosY() != 0;
}

} // namespace

std::wstring xfFormatModel::BuildActiveFormatsKey() const {
    std::vector<std::wstring> names = m_activeFormats;
    // Sorting a copy makes the key independent of the order in which formats became active: B, A
    // and A, B both give "AB".
    std::sort(names.begin(), names.end());
    std::wstring key;
    for (const std::wstring& name : names) {
        key += name;
    }
    return key;
}

bool xfFormatModel::IsOverlayKnown() const {
    const std::wstring key = BuildActiveFormatsKey();
    return std::find(m_knownOverlays.begin(), m_knownOverlays.end(), key) != m_knownOverlays.end();
}

void xfFormatModel::RememberOverlay() {
    m_knownOverlays.push_back(BuildActiveFormatsKey());
}

int xfFormatModel::UpdateOverlay() {
    const bool outermost = GetMasterLink() == nullptr;
    // The result is 1 when this set of active formats was laid out before, and then nothing is
    // changed; otherwise it is 0. The set is remembered before the work starts, so a format too
    // high for the map is not tried again for the same set. Contained formats skip this test and
    // run whenever LayOutContained calls them.
    if (outermost) {
        if (IsOverlayKnown()) {
            return 1;
        }
        RememberOverlay();
    }
    // A subfile record's lines are its rows: the subfile model sizes them.
    if (GetRecordType() != kRecordTypeSubfile) {
        xfScreenLineMap map(GetSizeY());
        if (!map.Fits()) {
            xfTraceFormat(L"xfFormatModel::UpdateOverlay: %s is %d lines high, not laid out", GetName(),
                          GetSizeY());
        } else {
            if (m_contained.IsEmpty() && !outermost) {
                // Nothing inside can hold a line, so the whole height is given up.
                map.MarkAllRemovable();
            } else {
                LayOutContained(map);
            }
            // The map was made from the height 0 and keeps that length, so no line is removed in
            // this pass.
            if (GetSizeY() == 0 && outermost) {
                SetSizeY(xfScreenLinesForWidth(GetSizeX()));
            }
            MarkContainedFields(map);
            CompressOverlayLines(map);
            if (map.CountLeadingBlanks() > 2) {
                BalanceBlankLines(map);
            }
        }
    }
    if (outermost) {
        GrowSubfileRecords();
    }
    return 0;
}

void xfFormatModel::LayOutContained(xfScreenLineMap& map) {
    const bool hasMaster = GetMasterLink() != nullptr;
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            if (!IsPlaced(*format)) {
                continue;
            }
            if (format->GetRecordType() == kRecordTypeWindow) {
                // A window is a screen of its own, laid out once.
                if (format->IsLaidOut() == 0) {
                    format->UpdateOverlay();
                    format->SetLaidOut(1);
                }
                continue;
            }
            if (!hasMaster && !IsFormatActive(format->GetName())) {
                continue;
            }
            if (format->GetRecordType() != kRecordTypeSubfile) {
                format->ResetGeometryOverrides();
                for (const auto& child : format->m_contained) {
                    if (xfFieldModel* field = AsField(child.get())) {
                        field->ResetPositionOverrides();
                    }
                }
            }
            // The order matters: the described lines are first offered as removable, the format's
            // own pass may then shrink it, and only its new height is filled. If 5 blank lines are
            // offered and the format shrinks to 3, the last 2 stay removable and
            // CompressOverlayLines closes the gap.
            map.MarkBlankLines(format->GetPosY(), format->GetSizeY(), xfScreenLineMap::kRemovable);
            format->UpdateOverlay();
            format->SetLaidOut(1);
            map.MarkLines(format->GetPosY(), format->GetSizeY(), xfScreenLineMap::kFilled, false);
        } else if (xfFieldModel* field = AsField(model.get())) {
            // This must come before MarkContainedFields, which then finds the field hidden and
            // gives its lines up instead of filling them.
            if (field->GetHiddenFlag() == 0 && IsRemovableField(*field)) {
                field->SetHidden(1);
            }
        }
    }
}

void xfFormatModel::MarkContainedFields(xfScreenLineMap& map) {
    for (const auto& model : m_contained) {
        xfFieldModel* field = AsField(model.get());
        if (field == nullptr) {
            continue;
        }
        field->ResetPositionOverrides();
        const int line = field->GetPosY();
        const bool hidden = field->IsHidden() != 0;
        // A field with its hidden flag set that IsHidden does not report is left out, and its
        // lines stay as they are. One that IsHidden reports goes on and marks its lines removable.
        if (line < 1 || (field->GetHiddenFlag() != 0 && !hidden)) {
            continue;
        }
        // A shown field takes at least its own line; a removable one only the lines it is high, so one of
        // height 0 frees no line that nothing else holds.
        const int lines = hidden ? field->GetSizeY() : std::max(1, field->GetSizeY());
        map.MarkLines(line, lines, hidden ? xfScreenLineMap::kRemovable : xfScreenLineMap::kFilled, true);
    }
}

void xfFormatModel::MoveContainedBelow(int line) {
    const bool hasMaster = GetMasterLink() != nullptr;
    for (const auto& model : m_contained) {
        if (xfFieldModel* field = AsField(model.get())) {
            // Only what lies strictly below the removed line moves. Without a master, inactive
            // formats keep their place, just as LayOutContained leaves them off the map.
            if (field->GetPosY() > line) {
                field->SetPosY(field->GetPosY() - 1);
            }
        } else if (xfFormatModel* format = AsFormat(model.get())) {
            if ((hasMaster || IsFormatActive(format->GetName())) && format->GetPosY() > line) {
                format->SetPosY(format->GetPosY() - 1);
            }
        }
    }
}

void xfFormatModel::CompressOverlayLines(xfScreenLineMap& map) {
    int line = 1;
    while (line <= map.GetLength()) {
        if (map.GetMark(line) != xfScreenLineMap::kRemovable) {
            ++line;
            continue;
        }
        const int length = map.GetLength();
        map.RemoveLine(line);
        MoveContainedBelow(line);
        xfBaseModel::SetSizeY(length - 1);
        // A window keeps the area its WINDOW gives, also when nothing in it holds a line (a window of
        // only its title): the popup is drawn at the described size.
        if (length == 1 && GetRecordType() != kRecordTypeWindow) {
            xfFormat::SetSizeY(0);
        }
    }
}

void xfFormatModel::BalanceBlankLines(const xfScreenLineMap& map) {
    // This makes the space below equal to the space above: 20 lines with 5 blank at the top and 2
    // at the bottom become 23, which leaves 5 under the 13 lines between.
    xfBaseModel::SetSizeY(map.GetLength() + map.CountLeadingBlanks() - map.CountTrailingBlanks());
}

// Short subfile records get room for the grid's extra lines. The growth is measured from the described
// height, so laying the screen out again for another set of active formats does not grow it again. What
// lies below and would be run into moves down by the same amount, one format after another.
void xfFormatModel::GrowSubfileRecords() {
    std::vector<xfFormatModel*> list;
    GetOwnerFormat(list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        xfFormatModel* subfile = list[i];
        if (subfile->GetRecordType() != kRecordTypeSubfile) {
            continue;
        }
        const int described = subfile->xfFormat::GetSizeY();
        const int base = described != 0 ? described : subfile->GetSizeY();
        const int growth = xfSubfileGrowth(base);
        if (growth == 0) {
            continue;
        }
        subfile->xfBaseModel::SetSizeY(base + growth);
        int bottom = subfile->GetPosY() + subfile->GetSizeY();
        for (std::size_t j = i + 1; j < list.size(); ++j) {
            xfFormatModel* below = list[j];
            if (below->GetRecordType() == kRecordTypeWindow || below->GetPosY() > bottom) {
                continue;
            }
            below->SetPosY(below->GetPosY() + growth);
            // `bottom` takes in each moved format, so the push is passed on: a format clear of the
            // subfile may still be reached by the one moved before it.
            bottom = std::max(bottom, below->GetPosY() + below->GetSizeY());
        }
    }
}

int xfFormatModel::RescaleWidth(int oldWidth, int oldHeight, int newWidth, int newHeight) {
    // A format that does not have the old width keeps its own, and nothing inside it is scaled.
    // The test for 0 also protects the division below.
    if (oldWidth <= 0 || oldWidth != GetSizeX()) {
        return GetSizeX();
    }
    // Multiplied before dividing, in whole numbers: a column that lands exactly on a new column (21 of 21
    // on 51 columns) must not fall one short through a rounded quotient.
    const auto scaled = [oldWidth, newWidth](long long column) {
        return static_cast<int>(column * newWidth / oldWidth);
    };
    for (const auto& model : m_contained) {
        if (xfFormatModel* format = AsFormat(model.get())) {
            format->RescaleWidth(oldWidth, oldHeight, newWidth, newHeight);
        } else if (xfFieldModel* field = AsField(model.get())) {
            const int column = field->GetPosX();
            if (column < 2) {
                continue;
            }
            const int width = field->GetSizeX();
            const int newColumn = scaled(column);
            // A one-character field stays one character wide.
            if (width > 1) {
                // The width is the distance between the two scaled edges, so adjoining fields stay
                // adjoined. From 80 to 132 columns, column 11 with width 5 has its edges at 18 and
                // 26 and becomes 8 wide; a neighbour at column 16 lands on 26.
                field->SetSizeX(scaled(static_cast<long long>(column) + width) - newColumn);
            }
            field->SetPosX(newColumn);
        }
    }
    SetSizeX(newWidth);
    return newWidth;
}

int xfFormatModel::PromoteStackedWindow() {
    // Each condition is tested before the first change, so a result of 0 means that nothing was
    // altered. The front entry must name this format and carry its flag; it is written back with
    // N, so it cannot be promoted a second time.
    if (m_isWindow == 0 || m_windowStack.empty()) {
        return 0;
    }
    xfWindowStackEntry entry;
    if (!xfParseWindowStackEntry(m_windowStack.front(), entry)) {
        xfTraceFormat(L"xfFormatModel::PromoteStackedWindow: stack entry \"%s\" not understood",
                      m_windowStack.front());
        return 0;
    }
    if (entry.recordName != GetName() || !entry.flag) {
        return 0;
    }
    xfFormatModel* window = FindFormat(entry.windowRecordName);
    if (window == nullptr || window->GetName() != entry.windowRecordName) {
        return 0;
    }
    xfFormatModel* owner = window->GetOwnerModel();
    if (owner == nullptr) {
        return 0;
    }
    owner->SetRecordType(kRecordTypePlain);
    owner->m_isWindow = 0;
    m_isWindow = 0;
    entry.flag = false;
    m_windowStack.front() = xfFormatWindowStackEntry(entry);
    // The new name becomes part of BuildActiveFormatsKey, so the next UpdateOverlay looks for the
    // set with this format in it.
    m_activeFormats.push_back(owner->GetName());
    return 1;
}
