/*
 * Builds the help agent's arguments from a document descriptor, the session configuration and the
 * subject help is asked for. Both entry functions start from CommonArgs and then add the names:
 * the tree takes them from its subject, the editor from the model. Nothing is kept between calls.
 */
#include "xfHelpHandOver.h"

#include "xfFieldModel.h"
#include "xfFormatModel.h"

namespace {

// The format of the subject: the format that owns a field, or the subject itself.
xfFormatModel* SubjectFormat(xfBaseModel* model) {
    // A null model, or a field whose owner is no format, gives nullptr, which the callers handle.
    if (auto* field = dynamic_cast<xfFieldModel*>(model)) {
        return dynamic_cast<xfFormatModel*>(field->GetOwner());
    }
    return dynamic_cast<xfFormatModel*>(model);
}

const xfFormatModel* OutermostFormat(const xfFormatModel& format) {
    // Takes one step up and never gives null, so callers use the result directly.
    return format.GetParentModel() != nullptr ? format.GetParentModel() : &format;
}

// The arguments every form shares: path, key, and what the subject's format tells.
xfHelpAgentArgs CommonArgs(xfFormatModel* format, const xfKVHDC& document, const xfSessionConfig& config) {
    xfHelpAgentArgs args;
    args.path = MakeHelpAgentPath(document, config);
    args.key = document.m_key;
    if (format != nullptr) {
        if (const xfFormatModel* master = format->GetMasterFormat()) {
            args.screenText = master->BuildJobFunctionKeyText();
        }
        const int ccsid = format->GetDisplayFileCcsid();
        // A CCSID of 0 counts as not set: a format with 0 under a parent with 273 gives 273.
        args.ccsid = ccsid != 0 ? ccsid : OutermostFormat(*format)->GetDisplayFileCcsid();
    }
    return args;
}

} // namespace

std::wstring MakeHelpAgentPath(const xfKVHDC& document, const xfSessionConfig& config) {
    // With KVHPTH "HELP", class 12 and path "intro.html" the result is "/HELP/12/intro.html";
    // "/X/intro.html" stays as it is.
    if (document.m_path.starts_with(L"/") || config.KVHPTH.empty()) {
        return document.m_path;
    }
    return L"/" + config.KVHPTH + L"/" + std::to_wstring(document.m_helpClass) + L"/" + document.m_path;
}

xfHelpAgentArgs MakeTreeHelpAgentArgs(const xfHelpTreeSubject& subject, xfBaseModel* model,
                                      const xfKVHDC& document, const xfSessionConfig& config) {
    xfHelpAgentArgs args = CommonArgs(SubjectFormat(model), document, config);
    args.displayFileName = subject.displayFile;
    args.library = subject.library;
    args.formatName = subject.formatName;
    // Joined without a separator: "FMT1" and "CUST" give "FMT1CUST".
    args.fieldName = subject.formatName + subject.fieldName;
    return args;
}

xfHelpAgentArgs MakeEditorHelpAgentArgs(xfBaseModel* model, const xfKVHDC& document,
                                        const xfSessionConfig& config) {
    xfFormatModel* format = SubjectFormat(model);
    xfHelpAgentArgs args = CommonArgs(format, document, config);
    std::wstring formatName;
    if (format != nullptr) {
        args.displayFileName = OutermostFormat(*format)->GetHeader().displayFileName;
        args.library = format->GetDisplayFileLibrary();
        formatName = format->GetName();
    } else {
        args.library = config.KVADLIB;
    }
    if (!formatName.empty()) {
        args.formatName = formatName;
    }
    if (auto* field = dynamic_cast<xfFieldModel*>(model)) {
        // A field without a format goes by its own name alone.
        const std::wstring name = formatName + field->GetName();
        if (!name.empty()) {
            args.fieldName = name;
        }
    }
    return args;
}
