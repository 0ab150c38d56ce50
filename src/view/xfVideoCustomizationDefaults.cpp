// Saving a screen's values as a default on the host: the document of the shown values, the relative dates
// of its date fields, the upload and the save request under the customisation keys.
#include "ZXMLWriter.h"
#include "xfBaseViewport.h"
#include "xfDefaultsKey.h"
#include "xfFieldModel.h"
#include "xfFileHelpers.h"
#include "xfFormatModel.h"
#include "xfFormatServiceDialogs.h"
#include "xfJobModel.h"
#include "xfKestrav400Request.h"
#include "xfKestrav400Response.h"
#include "xfKestrav400Session.h"
#include "xfPathConfinement.h"
#include "xfResourceString.h"
#include "xfSavedValueKinds.h"
#include "xfSubfileModel.h"
#include "xfTempNames.h"
#include "xfText.h"
#include "xfTrace.h"
#include "xfVideoCustomizationDlg.h"
#include "xfWaitCursor.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

constexpr unsigned kMsgDuplicateDefault = 57363;
constexpr const wchar_t* kTextDuplicateDefault =
    L"Impossibile aggiungere il default, chiave duplicata.\nProvare a modificare il codice.";
constexpr int kKeywordDateFormat = 2197;
// Formats nest inside formats only so deep; a description that loops ends here.
constexpr int kMaxNesting = 32;

// One element of the defaults document: a format (with its children) or a field with its value.
struct DefaultsElement {
    std::wstring name;       // the element's name
    std::wstring original;   // the format's or field's name as the host spells it
    std::wstring value;      // a field's text
    std::wstring dateFormat; // a relative date's format ("T"), empty for a fixed value
    bool isFormat = false;
    std::deque<DefaultsElement> children; // a deque: the date fields keep pointers into it
};

// A date the form knows as one: a date-format field, or a number the host writes as a date (a date
// conversion, or the date edit code). A number of six or eight digits alone may be an amount.
bool IsDateField(const xfFieldModel& field) {
    if (field.FindAttribute(kKeywordDateFormat) != nullptr) {
        return true;
    }
    const bool dateLength = field.GetLength() == 6 || field.GetLength() == 8;
    return field.GetDataType() == L'N' &&
           (field.GetValueDateCode() > 0 || field.GetSourceDateCode() > 0 ||
            (dateLength && xfAsciiUpper(field.GetEditCode()) == L"Y"));
}

// The field's date row as the user knows it: the label the form names its control by (its description, else
// its name, without a control) and the text the control shows (the value edited for display without one).
xfDefaultsDateField DateRowOf(xfFieldModel& field, std::wstring* value, std::wstring* dateFormat) {
    xfDefaultsDateField row{&field, value, dateFormat, {}, {}};
    bool read = false;
    for (xfModelObserver* observer : field.GetObservers()) {
        const auto* view = dynamic_cast<xfBaseViewport*>(observer);
        QWidget* widget = view != nullptr ? view->GetWidget() : nullptr;
        if (widget == nullptr) {
            continue;
        }
        row.label = widget->accessibleName().toStdWString();
        if (const auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // An empty date's mask ("  /  /    ") shows no date.
            const QString text = edit->text().trimmed();
            const bool date = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
            row.shown = date ? text.toStdWString() : std::wstring();
            read = true;
            if (!row.label.empty()) {
                return row;
            }
        }
    }
    if (row.label.empty()) {
        row.label = !field.GetDescription().empty() ? field.GetDescription() : field.GetName();
    }
    if (!read && value != nullptr) {
        field.FormatForDisplay(row.shown, *value);
    }
    return row;
}

// The element of a format: its nested formats (subfiles left out) and its fields with a shown value.
void AddFormat(xfFormatModel& format, DefaultsElement& parent, std::vector<xfDefaultsDateField>& dates,
               int depth) {
    DefaultsElement& element = parent.children.emplace_back();
    element.name = xfXmlMakeValidName(format.GetName());
    element.original = format.GetName();
    element.isFormat = true;
    for (const auto& model : format.GetContainedModels()) {
        if (auto* nested = dynamic_cast<xfFormatModel*>(model.get())) {
            if (dynamic_cast<xfSubfileModel*>(nested) == nullptr && depth < kMaxNesting) {
                AddFormat(*nested, element, dates, depth + 1);
            }
            continue;
        }
        auto* field = dynamic_cast<xfFieldModel*>(model.get());
        if (field == nullptr || xfIsKindWithoutSavedValue(field->GetComponentKind())) {
            continue;
        }
        const std::wstring& shown = field->GetShownText();
        if (shown.empty()) {
            continue;
        }
        DefaultsElement& value = element.children.emplace_back();
        value.name = field->GetXmlSafeName().empty() ? field->GetName() : field->GetXmlSafeName();
        value.original = field->GetName();
        value.value = shown;
        if (IsDateField(*field)) {
            dates.push_back(DateRowOf(*field, &value.value, &value.dateFormat));
        }
    }
}

void WriteElement(ZXMLWriter& writer, xfFormatModel& format, const DefaultsElement& element) {
    if (!element.isFormat && !element.dateFormat.empty()) {
        writer.WriteElement(xfXmlMakeValidName(element.name), element.value,
                            {{L"O", element.original}, {L"T", element.dateFormat}});
        return;
    }
    if (!element.isFormat) {
        format.WriteFieldValue(writer, element.name, element.original, element.value);
        return;
    }
    writer.WriteStartElement(element.name, {{L"O", element.original}});
    for (const DefaultsElement& child : element.children) {
        WriteElement(writer, format, child);
    }
    writer.WriteEndElement(element.name);
}

bool WriteDocument(const std::filesystem::path& file, xfFormatModel& format, const DefaultsElement& root) {
    ZXMLWriter writer;
    if (writer.Open(file, "UTF-8") == 0) {
        return false;
    }
    writer.WriteStartElement(L"KVDOC");
    for (const DefaultsElement& child : root.children) {
        WriteElement(writer, format, child);
    }
    writer.WriteEndElement(L"KVDOC");
    writer.Close();
    return true;
}

} // namespace

void xfVideoCustomizationDlg::SaveDefaults(const std::wstring& language, const std::wstring& company,
                                           const std::wstring& group, const std::wstring& user) {
    xfTrace(L"xfVideoCustomizationDlg::SaveDefaults()");
    xfFormatModel* outermost = xfVideoCustomizationDlg::OutermostOf(m_format);
    if (outermost == nullptr || m_activeFormats.empty()) {
        return;
    }
    const std::shared_ptr<xfFormatServiceDialogs> dialogs = xfGetFormatServiceDialogs();
    const auto* job = dynamic_cast<const xfJobModel*>(m_format->GetJob());
    xfKestrav400Session* session = job != nullptr ? job->GetSession() : nullptr;
    if (dialogs == nullptr || session == nullptr) {
        return;
    }
    // The job key names the uploaded file: only a bare name may, so the file stays in the temporary folder.
    const std::wstring jobKey = xfScreenHeader(*m_format).jobKey;
    if (jobKey.empty() || xfConfineName(jobKey) != jobKey) {
        xfTrace(L"xfVideoCustomizationDlg::SaveDefaults() no usable job key");
        return;
    }
    const std::wstring remote = L"/kestrav400/temp/" + jobKey + L"dft.xml";
    const std::wstring key = xfBuildDefaultsKey(m_displayFile, m_activeFormats);
    za400EnvironmentControl* environment = xfGetEnvironment();

    std::wstring code;
    std::wstring description;
    while (dialogs->AskDefaultCodeAndDescription(this, code, description)) {
        DefaultsElement root;
        std::vector<xfDefaultsDateField> dates;
        {
            xfWaitCursor wait;
            for (const std::wstring& name : m_activeFormats) {
                xfFormatModel* format = outermost->FindFormat(name);
                if (format == nullptr || dynamic_cast<xfSubfileModel*>(format) != nullptr ||
                    format->IsWindow() != 0) {
                    continue;
                }
                AddFormat(*format, root, dates, 0);
            }
        }
        if (!dates.empty()) {
            dialogs->EditDefaultsDates(this, dates);
        }

        bool duplicate = false;
        {
            xfWaitCursor wait;
            const std::filesystem::path file = xfGetTempFileName(L"@XF");
            const bool written = !file.empty() && WriteDocument(file, *outermost, root);
            const bool uploaded = written && session->PostFile(file, remote, false) == 1;
            if (!file.empty()) {
                xfDeleteFile(file);
            }
            if (!uploaded) {
                xfTrace(L"xfVideoCustomizationDlg::SaveDefaults() upload failed");
                return;
            }
            xfDefaultsRequestValues values;
            values.library =
                environment != nullptr ? environment->GetSessionConfig().KVADLIB : std::wstring();
            values.user = user;
            values.company = company;
            values.groupId = group;
            values.languageId = language;
            values.key = key;
            values.id = code;
            values.description = description;
            values.standard = user.empty() && company.empty() && group.empty() && language.empty();
            values.fileName = remote;
            if (session->SaveDefault(values) <= 0) {
                return; // the session reported the failure
            }
            xfKestrav400Response answer;
            answer.LoadBuffer(session->GetAnswer());
            if (answer.GetActionText() != L"ERROR") {
                session->RemoveIfsObject(remote);
                return;
            }
            duplicate = answer.GetErrorCode() == L"DFTADDEERR";
        }
        if (!duplicate) {
            return;
        }
        xfStringMessageBox(kMsgDuplicateDefault, kTextDuplicateDefault, xfMsgIcon::Error);
    }
}
