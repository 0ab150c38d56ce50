// The format model's files of the user: the values of a screen saved to and loaded from an XML file, and
// the per-user font size and navigation-bar settings of a display file.
#include "ZXMLWriter.h"
#include "xfFormatModel.h"
#include "xfPathConfinement.h"
#include "xfSavedValueKinds.h"
#include "xfProfile.h"
#include "xfTextConversion.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

// SaveFieldValues collects this group for a field of kind 44, to find the choices its entries
// name.
constexpr int kKeywordCheckGroup = 2019;
// Both settings files keep their keys under this section; with another name, values already stored
// would no longer be found.
constexpr std::wstring_view kSettingsSection = L"SezioneUtente";

// Kinds whose value is not saved while the field is not displayed.
bool SkippedWhenNotDisplayed(int kind) {
    return kind == 1 || kind == 2 || kind == 5 || kind == 39 || kind == 45 || kind == 52;
}

// Kinds a saved file never writes into.
bool NotLoaded(int kind) {
    // Saving does not consult this list, so a file can hold elements for these kinds; the load
    // passes over them.
    return kind == 2 || kind == 36 || (kind >= 38 && kind <= 41) || kind == 46 ||
           (kind >= 49 && kind <= 52) || (kind >= 803 && kind <= 806);
}

std::wstring TrimTrailingBlanks(std::wstring_view text) {
    // Position of the last character that is not a space: "AB  " gives 1, so two characters are
    // kept. Text that is empty or all spaces gives npos and becomes empty.
    const std::size_t end = text.find_last_not_of(L' ');
    return std::wstring(end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1));
}

std::wstring_view TrimLeadingBlanks(std::wstring_view text) {
    const std::size_t start = text.find_first_not_of(L' ');
    return start == std::wstring_view::npos ? std::wstring_view() : text.substr(start);
}

std::wstring ElementNameOf(const xmlNode* node) {
    return xfUtf8ToWide(reinterpret_cast<const char*>(node->name));
}

// The element's name; when that names nothing (a name written with the characters an element name cannot
// hold replaced), its "O" attribute, which keeps the name as it was.
template <class T, class Find> T* ResolveElement(xmlNodePtr element, Find find) {
    // The element name is tried first, so a match there wins even when "O" names something else.
    if (T* found = find(ElementNameOf(element))) {
        return found;
    }
    const std::optional<std::wstring> original = xfXmlGetPropW(element, "O");
    return original ? find(*original) : nullptr;
}

} // namespace

bool xfIsKindWithoutSavedValue(int kind) {
    return NotLoaded(kind);
}

// ---------------------------------------------------------------------------
// Saved screen values

void xfFormatModel::WriteFieldValue(ZXMLWriter& writer, std::wstring_view elementName,
                                    std::wstring_view fieldName, std::wstring_view value) {
    // Making the name valid for XML can alter it; "O" carries the unaltered one, which
    // ResolveElement falls back on when loading.
    writer.WriteElement(xfXmlMakeValidName(elementName), value, {{L"O", std::wstring(fieldName)}});
}

void xfFormatModel::SaveFieldValues(ZXMLWriter& writer) {
    const xfFormatJob* job = GetJob();
    // Nested formats come through here too, so one without a job or master format adds no element
    // at all.
    if (job == nullptr || job->GetMasterFormat() == nullptr) {
        return;
    }
    // The tag name is preferred for the element, while "O" always holds the format's own name. The
    // root "KVDOC" that the load expects has to come from the caller.
    const std::wstring element = xfXmlMakeValidName(GetTagName().empty() ? GetName() : GetTagName());
    writer.WriteStartElement(element, {{L"O", GetName()}});
    for (const auto& model : m_contained) {
        if (auto* format = dynamic_cast<xfFormatModel*>(model.get())) {
            format->SaveFieldValues(writer);
            continue;
        }
        auto* field = dynamic_cast<xfFieldModel*>(model.get());
        if (field == nullptr || field->GetHiddenFlag() != 0) {
            continue;
        }
        const int kind = field->GetComponentKind();
        if (field->IsDisplayed() == 0 && SkippedWhenNotDisplayed(kind)) {
            continue;
        }
        const std::wstring shown = field->GetShownText();
        // Starts as a copy, so the shown text is what gets saved if FormatForDisplay leaves it
        // alone.
        std::wstring value = shown;
        field->FormatForDisplay(value, shown);
        if (kind == 43) {
            // One element per choice made: the name carries the value.
            const std::wstring_view safe = field->GetXmlSafeName();
            const std::wstring_view name = field->GetName();
            // The field name is cut to 8 characters and joined to the value. Name "CHOICEFLD1"
            // with value " 2" gives element "CHOICEFL_2" and "O" as "CHOICEFL_ 2": only the
            // element name loses the value's leading blanks.
            WriteFieldValue(writer,
                            TrimTrailingBlanks(safe.substr(0, std::min<std::size_t>(8, safe.size()))) + L"_" +
                                std::wstring(TrimLeadingBlanks(value)),
                            TrimTrailingBlanks(name.substr(0, std::min<std::size_t>(8, name.size()))) + L"_" +
                                value,
                            L"X");
        } else if (kind == 44) {
            // Nothing is written for the field itself. Its entries name other fields of this
            // format, and each one found gets an element of its own.
            std::vector<xfAttribute*> entries;
            field->CollectAttributes(kKeywordCheckGroup, entries);
            for (const xfAttribute* entry : entries) {
                const std::wstring part = entry->SplitValue().value;
                const std::size_t amp = part.find(L'&');
                if (amp == std::wstring::npos) {
                    continue;
                }
                // The choice's name follows the first '&': in "03&OPT1" it is at 2, so "OPT1" is
                // looked up. An unselected choice is written as a blank, not left out.
                if (const xfFieldModel* choice = FindField(std::wstring_view(part).substr(amp + 1), false)) {
                    WriteFieldValue(writer, choice->GetXmlSafeName(), choice->GetName(),
                                    choice->GetSelectedFlag() != 0 ? L"X" : L" ");
                }
            }
        } else if (kind == 47) {
            // This kind saves its secondary text in place of the formatted value.
            WriteFieldValue(writer, field->GetXmlSafeName(), field->GetName(), field->GetSecondaryText());
        } else {
            WriteFieldValue(writer, field->GetXmlSafeName(), field->GetName(), value);
        }
    }
    writer.WriteEndElement(element);
}

void xfFormatModel::LoadFieldValuesFromFile(const std::filesystem::path& path) {
    // Owns the parsed tree; the node pointers below are borrowed from it and must not outlive this
    // function.
    const xfXmlDocument document(xfXmlParseFile(path));
    xmlNodePtr root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!xfXmlIsElement(root, "KVDOC")) {
        return;
    }
    for (xmlNodePtr formatElement = root->children; formatElement != nullptr;
         formatElement = formatElement->next) {
        // libxml2 also keeps the whitespace between elements as text nodes, so siblings must be
        // filtered by type.
        if (formatElement->type != XML_ELEMENT_NODE) {
            continue;
        }
        xfFormatModel* format = ResolveElement<xfFormatModel>(
            formatElement, [this](const std::wstring& name) { return FindFormat(name); });
        // An unknown or inactive format is skipped before the clearing below, so its present
        // values stay.
        if (format == nullptr || !IsFormatActive(format->GetName())) {
            continue;
        }
        // Must come before the loop, or it would wipe what was just loaded. Inputs the file does
        // not mention are left cleared instead of keeping earlier entries.
        format->ClearInputValues();
        for (xmlNodePtr element = formatElement->children; element != nullptr; element = element->next) {
            if (element->type != XML_ELEMENT_NODE) {
                continue;
            }
            xfFieldModel* field = ResolveElement<xfFieldModel>(
                element, [format](const std::wstring& name) { return format->FindField(name, false); });
            if (field == nullptr || NotLoaded(field->GetComponentKind())) {
                continue;
            }
            // An element without text counts as an empty value and is still applied.
            const std::wstring text = xfXmlGetNodeTextW(element).value_or(std::wstring());
            // WriteFieldValue passes only "O", so its elements take the plain SetValue path.
            if (const auto type = xfXmlGetPropW(element, "T")) {
                field->SetSpecialDateValue(*type, text);
            } else {
                field->SetValue(text, true);
            }
            // Marks the field whichever way it was set, without comparing old and new values.
            field->SetChanged(true);
        }
    }
}

// ---------------------------------------------------------------------------
// Per-user settings

// The files live in "<Xml>/<library>/Settings"; the library comes from the host, so only its bare name
// is used. Known once the display file has a library and a name.
bool xfFormatModel::FindSettingsFiles() {
    // A filled font path means that all four entries are set. The early returns below leave it
    // empty, so a later call tries again once the header or environment is there.
    if (!m_settingsFiles.fontFile.empty()) {
        return true;
    }
    // Nested formats use the outermost format's header and so share its folder.
    const xfFormatModel* outermost = GetOutermost();
    const std::wstring library = xfConfineName(outermost->m_header.displayFileLibrary);
    const std::wstring& displayFile = outermost->m_header.displayFileName;
    za400EnvironmentControl* environment = xfGetEnvironment();
    if (library.empty() || displayFile.empty() || environment == nullptr) {
        return false;
    }
    const std::wstring xml = environment->GetXmlDirectory();
    if (xml.empty()) {
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(xml) / library / L"Settings";
    std::error_code error;
    // The error_code overload does not throw on failure, and a folder that already exists is no
    // error.
    std::filesystem::create_directories(folder, error);
    m_settingsFiles.fontFile = (folder / L"za400Font.ini").wstring();
    // Each nested format has its own font size: display file "DSPF1" with nested "POPUP" gives
    // "DSPF1POPUP". The navigation bar key is the display file alone, so all its formats share
    // that setting.
    m_settingsFiles.fontKey = outermost == this ? displayFile : displayFile + GetName();
    m_settingsFiles.navigationBarFile = (folder / L"za400Navbar.ini").wstring();
    m_settingsFiles.navigationBarKey = displayFile;
    return true;
}

int xfFormatModel::GetFontSize() {
    // Only a positive size counts as remembered; 0 means not yet determined.
    if (m_fontSize > 0) {
        return m_fontSize;
    }
    const bool known = FindSettingsFiles();
    // The default 0 stands for no stored size and leads on to the drawing style.
    const int size = known ? xfGetProfileIntFromFile(m_settingsFiles.fontFile, kSettingsSection,
                                                     m_settingsFiles.fontKey, 0)
                           : 0;
    if (size > 0) {
        m_fontSize = size;
        return size;
    }
    int styleSize = 0;
    if (za400EnvironmentControl* environment = xfGetEnvironment()) {
        if (const xfDrawingStyle* style = environment->FindDrawingStyle(GetDisplayFileLibrary())) {
            styleSize = style->m_fontSize;
        }
    }
    // The style's size is remembered only once the settings files are known. Kept earlier, it
    // would hide the user's stored size from later calls.
    if (known) {
        m_fontSize = styleSize;
    }
    return styleSize;
}

void xfFormatModel::SetFontSize(int size) {
    // Zero and negative sizes are ignored, since GetFontSize reads them as no size. Without
    // settings files the remembered size does not change either.
    if (size > 0 && FindSettingsFiles()) {
        xfWriteProfileIntToFile(m_settingsFiles.fontFile, kSettingsSection, m_settingsFiles.fontKey, size);
        m_fontSize = size;
    }
}

bool xfFormatModel::GetNavigationBarVisible() {
    // FindSettingsFiles must run first because it fills the path and key read here. The answer is
    // false both without settings files and without a stored entry.
    return FindSettingsFiles() &&
           xfGetProfileBoolFromFile(m_settingsFiles.navigationBarFile, kSettingsSection,
                                    m_settingsFiles.navigationBarKey, false);
}

void xfFormatModel::SetNavigationBarVisible(bool visible) {
    // While the library or display file name is still unknown, the choice is dropped, not kept for
    // later.
    if (FindSettingsFiles()) {
        xfWriteProfileBoolToFile(m_settingsFiles.navigationBarFile, kSettingsSection,
                                 m_settingsFiles.navigationBarKey, visible);
    }
}
