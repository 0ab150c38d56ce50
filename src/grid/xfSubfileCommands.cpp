// The subfile grid's host commands for cells: which catalogue commands apply to a cell, the commands of
// hidden columns, the buttons of the two commands bars, the cached command lists, the help topics of a
// cell and commands dropped on a cell.
#include "xfSubfileControl.h"

#include "xfButtonInfo.h"
#include "xfFieldMenu.h"
#include "xfFormatJob.h"
#include "xfToolbarCommands.h"

int xfSubfileControl::IsCellCommandApplicable(const xfToolbarCommand& /*definition*/, int /*row*/, int /*column*/,
                                              xfFieldCommand& /*values*/, const std::wstring& /*fieldName*/,
                                              bool /*checkTypes*/, bool /*noDefaults*/) {
    return 0;
}

int xfSubfileControl::CheckCommandParameters(const xfToolbarCommand& /*definition*/, std::vector<int>& /*marks*/,
                                             int /*row*/, int /*column*/, xfFieldCommand& /*values*/) {
    return 0;
}

void xfSubfileControl::CollectHiddenFieldCommands() {}

void xfSubfileControl::RebuildHiddenFieldCommands(int /*kind*/) {}

void xfSubfileControl::CollectHiddenFieldCommands(int /*kind*/, std::vector<std::wstring>& /*keys*/,
                                                  std::map<std::wstring, std::wstring>& /*fields*/) {}

void xfSubfileControl::RebuildHiddenFieldCommands(int /*kind*/, std::vector<std::wstring>& /*keys*/,
                                                  std::map<std::wstring, std::wstring>& /*fields*/) {}

void xfSubfileControl::CollectAttachmentCommands(std::vector<std::wstring>& /*keys*/,
                                                 std::map<std::wstring, std::wstring>& /*fields*/) {}

const xfHiddenCommandKeys& xfSubfileControl::GetHiddenCommandKeys(int kind) const {
    return kind == kKindCellAttachments ? m_hiddenLinkKeys : m_hiddenCommandKeys;
}

int xfSubfileControl::CollectToolbarButtons(xfSubfileModelEx* /*model*/, const std::vector<std::wstring>& /*keys*/,
                                            int /*maximum*/, int /*row*/, std::vector<xfFieldCommand>& /*values*/,
                                            std::vector<xfButtonInfo>& /*buttons*/, int /*barId*/) {
    return 0;
}

int xfSubfileControl::ResolveCachedCommands(xfFieldModel* /*field*/, std::vector<xfToolbarCommandEntry>& /*entries*/,
                                            const xfToolbarCatalogue& /*definitions*/, int /*count*/,
                                            std::vector<xfFieldCommand>* /*pending*/) {
    return 0;
}

int xfSubfileControl::ResolveCachedCommands(const xfGridLookupCopy& /*copy*/,
                                            std::vector<xfToolbarCommandEntry>& /*entries*/,
                                            const xfToolbarCatalogue& /*definitions*/, int /*count*/,
                                            std::vector<xfFieldCommand>* /*pending*/) {
    return 0;
}

int xfSubfileControl::ParseCommandCounts(std::vector<xfToolbarCommandEntry>& /*entries*/, std::wstring_view /*text*/) {
    return 0;
}

void xfSubfileControl::BuildCommandsMenu(const xfMenuItems& node, QMenu& menu) {
    xfFillPopupMenu(node, menu);
}

int xfSubfileControl::CollectDroppedCommands(int /*row*/, int /*column*/, const std::wstring& /*droppedText*/) {
    return 0;
}

int xfSubfileControl::CountHelpTopics() {
    return 0;
}

int xfSubfileControl::FindHelpTopic() {
    return -1;
}

xfToolbarCatalogue xfSubfileControl::CopyCommandCatalogue() {
    return {};
}

int xfSubfileControl::RemoveText(std::vector<std::wstring>& /*list*/, std::wstring_view /*text*/) {
    return 0;
}

int xfSubfileControl::RemoveText(xfHiddenCommandKeys& /*list*/, std::wstring_view /*text*/) {
    return 0;
}

int xfSubfileControl::ContainsText(const std::vector<std::wstring>& /*list*/, std::wstring_view /*text*/) {
    return 0;
}

int xfSubfileControl::AddTextIfAbsent(std::vector<std::wstring>& /*list*/, std::wstring_view /*text*/) {
    return 0;
}

void xfSubfileControl::SyncHiddenFieldCommands(int /*kind*/) {}
