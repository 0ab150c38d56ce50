#pragma once
// What the help agent is told about a help document: the subject it documents (a field, a record format
// or a menu entry) and where the document lies. The topics tree and the document editor each tell it
// their own way; both are written by the environment's one parameter-file writer.
#include "xfKVHDC.h"
#include "xfSessionConfig.h"
#include "za400UIEnvironmentControl.h"

#include <string>

class xfBaseModel;

// The subject as the topics tree names it.
struct xfHelpTreeSubject {
    std::wstring library;     // DSPFL
    std::wstring displayFile; // DSPFN
    std::wstring formatName;
    std::wstring fieldName;
};

// The document's path as the agent finds it: a path relative to the help folder is completed with the
// help folder ("KVHPTH") and the class, when there is a help folder.
[[nodiscard]] std::wstring MakeHelpAgentPath(const xfKVHDC& document, const xfSessionConfig& config);

// The tree's arguments: display file, format and "format + field" always, from the tree's texts.
[[nodiscard]] xfHelpAgentArgs MakeTreeHelpAgentArgs(const xfHelpTreeSubject& subject, xfBaseModel* model,
                                                    const xfKVHDC& document, const xfSessionConfig& config);
// The editor's arguments: the display file only with a format, its library or else "KVADLIB", the format
// name when there is one, "format + field" only for a field.
[[nodiscard]] xfHelpAgentArgs MakeEditorHelpAgentArgs(xfBaseModel* model, const xfKVHDC& document,
                                                      const xfSessionConfig& config);
