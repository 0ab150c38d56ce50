#include "xfHelpKeys.h"

#include "xfDocumentNames.h"
#include "xfFieldModel.h"
#include "xfFormatModel.h"

namespace {

// A format's name as rules carry it: the host's "KV" prefix is not part of it.
std::wstring RuleFormatName(const xfFormatModel& format) {
    const std::wstring& name = format.GetName();
    return name.starts_with(L"KV") ? name.substr(2) : name;
}

bool HasHelp(xfFormatModel* format) {
    return format != nullptr && format->GetHelpDocuments().GetSize() > 0;
}

// A part selected when it has a text.
void SelectWhenSet(xfCustomKeys::Part& part) {
    part.selected = !part.text.empty();
}

} // namespace

xfCustomKeys MakeHelpEntryKey(const xfHelpSubject& subject, xfHelpEntryAction action, const xfAttribute* rule,
                              const xfSessionConfig& config) {
    auto* field = dynamic_cast<xfFieldModel*>(subject.model);
    auto* format = field != nullptr ? dynamic_cast<xfFormatModel*>(field->GetOwner())
                                    : dynamic_cast<xfFormatModel*>(subject.model);
    const xfAttribute none;
    const xfAttribute& existing = rule != nullptr && action != xfHelpEntryAction::Add ? *rule : none;
    const bool add = action == xfHelpEntryAction::Add;

    xfCustomKeys key;
    if (format != nullptr) {
        // The display file of the format: the outermost format's, whose header the host's answer fills.
        const xfFormatModel* root = format->GetParentModel() != nullptr ? format->GetParentModel() : format;
        key.m_library = format->GetDisplayFileLibrary();
        key.m_displayFile.text = root->GetHeader().displayFileName;
    } else if (!subject.menuFunction.empty() && !subject.menuName.empty()) {
        key.m_library = subject.menuName;
    } else {
        key.m_library = config.KVADLIB;
    }
    key.m_folderLibrary = MakeFolderName(key.m_library);

    if (field != nullptr) {
        if (format != nullptr) {
            key.m_format.text = RuleFormatName(*format);
        }
        key.m_field.text = !add && !existing.xfo.empty() ? existing.xfo : field->GetName();
    } else if (format != nullptr && subject.formatUnderMouse != nullptr) {
        key.m_format.text = RuleFormatName(*subject.formatUnderMouse);
    }
    key.m_menuFunction.text = subject.menuFunction;
    key.m_option.text = subject.option;
    key.m_functionKey.text = subject.functionKey;
    key.m_language.text = add ? config.KVLANGID : existing.xfl;
    key.m_group.text = add ? config.KVGRPID : existing.xfg;
    key.m_user.text = add ? config.KVUSRI : existing.xfu;

    SelectWhenSet(key.m_functionKey);
    SelectWhenSet(key.m_menuFunction);
    SelectWhenSet(key.m_option);
    SelectWhenSet(key.m_language);
    SelectWhenSet(key.m_group);
    SelectWhenSet(key.m_user);
    if (add) {
        SelectWhenSet(key.m_displayFile);
        key.m_format.selected = (field != nullptr && format != nullptr) ||
                                (field == nullptr && format != nullptr && HasHelp(subject.formatUnderMouse));
        SelectWhenSet(key.m_field);
        if (config.KVADDHLS != 0) {
            key.m_standardFunction = true;
            key.m_language.selected = false;
            key.m_group.selected = false;
            key.m_user.selected = false;
        }
        return key;
    }

    key.m_standardFunction = IsStandardHelpRule(existing.sequence);
    if (field != nullptr) {
        // A rule this client wrote without a format carries "N" there.
        const bool namesFormat = !existing.xff.empty() && existing.xff != L"N";
        key.m_displayFile.selected = namesFormat;
        key.m_format.selected = namesFormat;
    } else if (format != nullptr) {
        key.m_displayFile.selected = true;
        key.m_format.selected = HasHelp(subject.formatUnderMouse);
    }
    // Only a field's key has a field text; a menu entry's rule carries its menu function in the same
    // column, and that travels as the menu function.
    key.m_field.selected = !existing.xfo.empty() && !key.m_field.text.empty();
    return key;
}

unsigned CheckHelpRuleMaintenance(int sequence, const xfSessionConfig& config) {
    const int allowed = IsStandardHelpRule(sequence) ? config.KVADDHLS : config.KVADDHLP;
    return allowed != 0 ? 0 : kMsgHelpMaintenanceRefused;
}
