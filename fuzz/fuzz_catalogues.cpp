// The host's catalogues and small answers, read from a file as the client keeps them: the session
// configurations, object information, help-document answers, directory lists, the server environments,
// the user profile, the CGI environment, the commands catalogue, the user menu and its header.
#include "kvFuzzScratch.h"
#include "xfDrawingStyle.h"
#include "xfImgText.h"
#include "xfKVHDC.h"
#include "xfKestrav400Session.h"
#include "xfKvCmd.h"
#include "xfKvDft.h"
#include "xfKvFtr.h"
#include "xfMenuModel.h"
#include "xfServerEnvironment.h"
#include "xfSessionConfig.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes the input once to a scratch file, then hands the same bytes to one reader after another,
// some by path and some straight from memory. The blocks share nothing but that file and the
// bytes, so the file must be complete before the first reader opens it. Several checks tie a
// return code to the contents: a reader that answers 0 must leave its list empty. A broken rule
// ends the run in a trap, and any other input returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = kvfuzz::ScratchFolder() / "catalogue.xml";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        // The stream lives in its own block so that it is flushed and closed before a reader opens
        // the path. Truncating matters because the path is the same for each input: a short one
        // must not keep the tail of a longer one before it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    xfKVXParmsConfiguration parms;
    parms.SetLocalPathName(file.wstring());
    const int parsed = parms.LoadXmlFile();
    for (std::size_t i = 0; i < parms.GetList().GetSize(); ++i) {
        const xfSessionConfig& config = *parms.GetList()[i];
        // Dropped configurations never reach the list; folder values always end with "/".
        if (config.KVENALLU == 0 || (!config.KVPFFI.empty() && config.KVPFFI.back() != L'/') ||
            config.KVLANGID.starts_with(L"*")) {
            __builtin_trap();
        }
        xfSessionConfig copy;
        // A member that the comparison covers but Assign leaves out shows up here.
        copy.Assign(config);
        if (!(copy == config)) {
            __builtin_trap();
        }
    }
    if (parsed == 0 && !parms.GetList().IsEmpty()) {
        __builtin_trap();
    }

    xfIfsFileStatus status;
    const int info = xfKestrav400Session::ParseIfsObjectInfo(bytes, status);
    if ((info != 0 && info != 1) || status.fullName.size() > 260 || status.size < 0) {
        __builtin_trap();
    }

    xfKVHDC document;
    document.Parse(bytes.data(), bytes.size());

    // The list starts with one entry, so a load that returns 0 has to clear what was there. With
    // an empty start, a load that left the list untouched would pass unnoticed.
    std::vector<std::wstring> list{L"x"};
    if (xfKestrav400Session::LoadDirectoryList(file, list) == 0 && !list.empty()) {
        __builtin_trap();
    }
    xfDrawingStyle style;
    xfDrawingStyles::ReadStyleFile(style, file);
    // The result of the read is ignored on purpose: this colour has to match the window colour
    // whether the file was taken or refused.
    if (style.GetFieldColour(18) != style.GetNamedColour(xfSystemColour::COLOR_WINDOW)) {
        __builtin_trap();
    }
    xfImgTextMap texts;
    texts.ParseFile(file);
    if (texts.GetCount() > texts.GetList().GetSize()) {
        __builtin_trap();
    }
    xfKvFtrMap transfers;
    transfers.ParseFile(file);
    for (std::size_t i = 0; i < transfers.GetList().GetSize(); ++i) {
        // A name such as O'NEIL between apostrophes gives three of them, an odd count; with the
        // inner one doubled it gives four.
        const std::wstring command = xfBuildFileTransferCommand(*transfers.GetList()[i], L"LIB");
        // Every value stays inside its apostrophes: an even count of them.
        if (std::count(command.begin(), command.end(), L'\'') % 2 != 0) {
            __builtin_trap();
        }
    }
    xfKvDftMap defaults;
    defaults.ParseFile(file);

    xfServerEnvs envs;
    envs.ParseFile(file.wstring());
    for (std::size_t i = 0; i < envs.GetList().GetSize(); ++i) {
        const std::wstring& value = envs.GetList()[i]->m_value;
        if (value.size() > xfServerEnvs::kValueLength || value == L"ERROR") {
            __builtin_trap();
        }
    }

    xfHttpServerEnvironment cgi;
    cgi.LoadBuffer(bytes);

    xfKvCmdMap commands;
    if (commands.ParseFile(file.wstring()) == 0 && commands.GetAllCommands().GetSize() != 0) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < commands.GetAllCommands().GetSize(); ++i) {
        const xfKvCmd& command = *commands.GetAllCommands()[i];
        // Looking up each listed command by its own key keeps the list and the key lookup in step.
        if (command.m_percentCount + command.m_ampersandCount > 2 * xfKvCmd::kSlots ||
            commands.Lookup(command.m_commandKey) == nullptr) {
            __builtin_trap();
        }
    }

    xfMenuModel menu;
    if (menu.ParseMenuHeader(bytes) == 0 && !menu.GetMNUNAME().empty()) {
        __builtin_trap();
    }
    // A time other than 0 needs both texts at exactly six characters: a date of six with a time of
    // four must give 0.
    const std::time_t hostTime = xfMenuModel::HeaderTime(menu.GetMNUFDATE(), menu.GetMNUFTIME());
    if (hostTime != 0 && (menu.GetMNUFDATE().size() != 6 || menu.GetMNUFTIME().size() != 6)) {
        __builtin_trap();
    }
    // The same model has already read the header, so this load runs on an object in use, not on a
    // fresh one.
    if (menu.LoadFile(file.wstring()) == 0 && !menu.GetNodes().empty()) {
        __builtin_trap();
    }
    menu.GetSingleDirectNode();
    return 0;
}
