// The grouped rows of the extended subfile model as an XML fragment that mirrors what the grid shows.
#include "SubfileColumnOrder.h"
#include "ZXMLWriter.h"
#include "xfSubfileModelEx.h"
#include "xfText.h"

namespace {

constexpr int kKindNotExported52 = 52;
constexpr int kKindNotExported39 = 39;
constexpr int kColumnsTree = 1;

// Kinds whose value follows the field's ND and D attributes in the row's indicators.
bool FollowsDisplayAttributes(int kind) {
    return kind == 1 || kind == 2 || kind == 5 || kind == 45;
}

xfSubfileCell* FindCell(const xfSubfileRow& row, std::wstring_view name) {
    return row.GetCell(row.FindCellIndex(name));
}

void WriteDataRow(ZXMLWriter& writer, xfSubfileRow& row, const std::vector<std::wstring>& columns) {
    writer.WriteStartElement(L"KVROW");
    for (const std::wstring& name : columns) {
        // A row that keeps its values gives the value its cell's one field shows, and that field's column
        // describes it: no field model is made for an export.
        const std::wstring* shown = nullptr;
        xfFieldModel* field = row.ReadCellValue(row.FindCellIndex(name), shown);
        if (field == nullptr) {
            continue;
        }
        const int kind = field->GetComponentKind();
        if (kind == kKindNotExported52 || kind == kKindNotExported39) {
            continue;
        }
        // The source keeps the description's attributes and edit settings.
        xfFieldModel* source = field->GetSource() != nullptr ? field->GetSource() : field;
        if (FollowsDisplayAttributes(kind)) {
            const xfInd99Model& indicators = row.GetIndicators();
            if (source->IsNonDisplay(indicators) ||
                (source->HasDisplayAttr(xfDisplayAttr::HiddenWhile) && !source->IsDAttributeOn(indicators))) {
                continue;
            }
        }
        std::wstring text;
        source->FormatForDisplay(text, *shown, -1);
        if (source->AppliesNumericEditing() &&
            ((!source->GetEditCode().empty() && source->GetEditCode().front() == L'J') ||
             source->GetEditWord().find(L'-') != std::wstring::npos) &&
            text.find(L'-') == std::wstring::npos) {
            // A positive value keeps the place of the sign, so the column lines up.
            text.insert(0, 1, L' ');
        }
        writer.WriteElementUtf8(field->GetXmlSafeName(), xfToUtf8(text), {{L"O", field->GetName()}});
    }
    writer.WriteEndElement(L"KVROW");
}

} // namespace

void xfSubfileModelEx::ExportGroupedRows(ZXMLWriter& writer) {
    const std::wstring record = GetTagName();
    writer.WriteStartElement(record, {{L"O", GetName()}});

    std::wstring order;
    LoadFieldsOrder(order);
    std::vector<std::wstring> columns;
    for (const std::wstring& entry : xfSplitColumnOrder(order)) {
        const std::wstring name = entry.substr(0, entry.rfind(L':'));
        if (m_templateRow.FindCellIndex(name) >= 0) {
            columns.push_back(name);
        }
    }
    BuildSummaryColumns(columns);

    bool folderOpen = false;
    int lastLevel = -1;
    for (xfSubfileRow* row : m_viewRows) {
        if (row->IsGroupRow() != 0 && row->IsGenerated() == 0) {
            if (m_columnsState == kColumnsTree) {
                // A tree node is a data row of its own.
            } else {
                xfFieldModel* main = row->GetGroupMainField();
                xfSubfileCell* cell = row->GetGroupCell();
                if (main == nullptr || cell == nullptr) {
                    continue;
                }
                const int level = row->GetLevel();
                if (folderOpen) {
                    // A sibling closes its predecessor; a higher level closes the inner folders too.
                    const int closes =
                        level < lastLevel ? lastLevel - level + 1 : (level == lastLevel ? 1 : 0);
                    for (int i = 0; i < closes; ++i) {
                        writer.WriteEndElement(L"KVROWS");
                    }
                }
                std::wstring shown;
                cell->FormatForDisplay(shown, cell->GetShownText(), -1);
                writer.WriteStartElement(L"KVROWS",
                                         {{L"XFFOLDER", shown}, {L"XFFIELDNAME", cell->GetName()}});
                lastLevel = level;
                folderOpen = true;
                continue;
            }
        }
        if (row->IsGenerated() == 0) {
            WriteDataRow(writer, *row, columns);
        } else if (const int function = row->GetSummaryFunction(); function != 0) {
            writer.WriteStartElement(L"KVROW", {{L"XFSUMVAL", xfSummaryFunctionLabel(function)}});
            for (const auto& definition : GetSummaryDefinitions()) {
                if ((definition->GetFunctions() & function) == 0) {
                    continue;
                }
                const std::wstring& name = definition->GetFieldName();
                xfSubfileCell* cell = FindCell(*row, name);
                const std::wstring text = cell != nullptr ? cell->GetShownText() : std::wstring();
                if (!name.empty() && !text.empty()) {
                    // Named as the column elements are, so a "$", "#" or "@" keeps the document well formed.
                    writer.WriteElement(xfField::MakeXmlSafeName(name), text);
                }
                break;
            }
            writer.WriteEndElement(L"KVROW");
        } else {
            xfSubfileCell* cell = row->GetGroupCell();
            const std::wstring text = cell != nullptr ? cell->GetShownText() : std::wstring();
            writer.WriteStartElement(L"KVROW", {{L"XFSUMMARY", text}});
            writer.WriteEndElement(L"KVROW");
        }
    }
    if (folderOpen) {
        for (int i = 0; i <= lastLevel; ++i) {
            writer.WriteEndElement(L"KVROWS");
        }
    }
    writer.WriteEndElement(record);
}
