// The commands of a record's hidden columns on the services commands bar: the grid works out their buttons
// when a lookup starts, where the models live, and the lookup places them in the slots the cell's own
// commands, links and help topic leave free.
#include "xfSubfileControl.h"

#include "xfCatalogueFiles.h"
#include "xfFieldServices.h"
#include "xfFileHelpers.h"
#include "xfHostEnvironmentLink.h"
#include "xfIniFile.h"
#include "xfKvCmd.h"
#include "xfSubfileCommands.h"
#include "xfSubfileModelEx.h"
#include "xfText.h"
#include "xfToolbarCommands.h"
#include "za400EnvironmentControl.h"

#include <algorithm>

namespace {

// The keys stored under "HIDDENcmd" or "HIDDENlink", most used first.
std::vector<std::wstring> StoredKeys(const std::filesystem::path& file, const std::wstring& section,
                                     const wchar_t* name) {
    std::vector<xfToolbarCommandEntry> entries(static_cast<std::size_t>(kToolbarSlots));
    (void)xfSubfileControl::ParseCommandCounts(entries, xfIniReadValue(file, section, name).value_or(L""));
    std::vector<std::wstring> keys;
    keys.reserve(entries.size());
    for (const xfToolbarCommandEntry& entry : entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

} // namespace

void xfSubfileControl::TakeHiddenButtons(xfGridLookupCopy& copy, int row) {
    const za400EnvironmentControl* environment = xfGetEnvironment();
    if (environment == nullptr || m_subfile == nullptr || copy.record < 0 || copy.record >= copy.recordCount) {
        return;
    }
    // Without hidden columns' commands there is nothing to offer (the buttons only ever take keys of these
    // lists).
    const bool commands = environment->GetSessionConfig().KVSCMD != 0 && !m_hiddenCommandKeys.keys.empty();
    const bool links = environment->GetSessionConfig().KVDBLNKS != 0 && !m_hiddenLinkKeys.keys.empty();
    std::wstring section;
    const std::filesystem::path file = GetCommandsCacheFile(section);
    if ((!commands && !links) || file.empty()) {
        return;
    }
    // The use counts follow the hidden lists again once the display file or the catalogue changed.
    const xfCommandSettings place =
        xfMakeCommandSettings(copy.field, xfGetHostLink().GetCommands().GetCommandsPath());
    if (IsHiddenCommandCacheCurrent(xfFromPath(place.displayFileCopy)) == 0) {
        StoreHiddenCommandCounts(m_hiddenCommandKeys.keys, 1);
        StoreHiddenCommandCounts(m_hiddenLinkKeys.keys, 0);
    }
    if (commands) {
        (void)CollectToolbarButtons(m_subfile, StoredKeys(file, section, L"HIDDENcmd"), kToolbarSlots, row,
                                    copy.hiddenCommandValues, copy.hiddenCommands, kCmdCommands);
    }
    if (links) {
        (void)CollectToolbarButtons(m_subfile, StoredKeys(file, section, L"HIDDENlink"), kToolbarSlots, row,
                                    copy.hiddenLinkValues, copy.hiddenLinks, kCmdLinks);
    }
}

std::pair<int, int> xfSubfileControl::SplitButtonSlots(int free, int commands, int links) {
    // As the bar's own share: commands first, links the rest; when links would have fewer than their kept
    // part (half of the slots, as 12 of the bar's 24) and more exist, commands give slots up until links
    // have that part or all theirs.
    free = std::clamp(free, 0, kToolbarSlots);
    int shareCommands = std::clamp(commands, 0, free);
    int shareLinks = std::clamp(links, 0, free - shareCommands);
    const int wanted = std::min(std::max(links, 0), free * kLinkSlotsKept / kToolbarSlots);
    if (shareLinks < wanted) {
        shareLinks = wanted;
        shareCommands = std::min(shareCommands, free - wanted);
    }
    return {shareCommands, shareLinks};
}

void xfSubfileControl::PlaceHiddenButtons(const xfGridLookupCopy& copy, std::vector<xfButtonInfo>& buttons,
                                          std::vector<xfFieldCommand>& pending) {
    const int used = static_cast<int>(buttons.size());
    if (used >= kToolbarSlots) {
        return;
    }
    const auto [commands, links] = SplitButtonSlots(kToolbarSlots - used, static_cast<int>(copy.hiddenCommands.size()),
                                                    static_cast<int>(copy.hiddenLinks.size()));
    const auto place = [&](const std::vector<xfButtonInfo>& kept, const std::vector<xfFieldCommand>& values, int n) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) && i < kept.size() && i < values.size(); ++i) {
            buttons.push_back(kept[i]);
            pending.push_back(values[i]);
        }
    };
    place(copy.hiddenCommands, copy.hiddenCommandValues, commands);
    place(copy.hiddenLinks, copy.hiddenLinkValues, links);
}
