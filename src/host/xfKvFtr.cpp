/*
 * Fetches the file-transfer definitions of a library into a local XML file, lists them, and builds
 * the host command that runs a chosen one. Load collects the session and configuration values for
 * LoadFromHost, which settles the local path, has the host fill that file and passes it to
 * ParseFile. Definitions are held in file order by the list and are not indexed by id.
 * xfBuildFileTransferCommand stands apart from the loading and needs just one definition and a
 * library.
 */
#include "xfKvFtr.h"

#include "xfCatalogueFiles.h"
#include "xfClQuote.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

namespace {

// "N..." is off; any other text on.
int notNFlag(std::wstring_view text) {
    return !text.empty() && text.front() == L'N' ? 0 : 1;
}

} // namespace

int xfKvFtrMap::Load() {
    za400EnvironmentControl* env = xfGetEnvironment();
    const std::unique_ptr<xfKestrav400Session> session = xfOpenUserSession();
    const xfSessionConfig& config = env->GetSessionConfig();
    return LoadFromHost(*session, config.KVADLIB, env->GetUser(), config.KVLANGID, config.KVGRPID,
                        env->GetCompanyId(), true);
}

int xfKvFtrMap::LoadFromHost(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                             std::wstring_view language, std::wstring_view group, std::wstring_view company,
                             bool /*refresh*/) {
    m_library = library;
    // This call also sets m_localPath, which the request and the parse below use. Without a path
    // the host is not asked at all.
    if (FormatLocalPathName(library).empty()) {
        return 0;
    }
    // The definitions change with the host's tables: they are asked for at every load, and a failed
    // request leaves the copy there was.
    session.GetFileTransferDefinitions(library, user, language, group, company, m_localPath);
    return ParseFile(m_localPath);
}

std::filesystem::path xfKvFtrMap::FormatLocalPathName(std::wstring_view library) {
    // The path is kept even when it is empty, so GetLocalPath tells of the latest attempt.
    m_localPath = xfCatalogueFile(library, "kvftr.xml");
    return m_localPath;
}

bool xfKvFtrMap::ParseEntry(xfKvFtr& definition, std::string_view name, std::wstring_view text) {
    struct Member {
        const char* name;
        std::wstring xfKvFtr::*member;
    } static const members[] = {
        {"XFTRID", &xfKvFtr::m_id},   {"XFTRDS", &xfKvFtr::m_description},
        {"XFUSER", &xfKvFtr::m_user}, {"XFCOMP", &xfKvFtr::m_company},
        {"XFGRP", &xfKvFtr::m_group}, {"XFLANG", &xfKvFtr::m_language},
    };
    for (const Member& m : members) {
        if (name == m.name) {
            definition.*m.member = text;
            return true;
        }
    }
    if (name == "STDRD") {
        // A definition without this element keeps the initial 0, whereas an empty text reads as 1.
        definition.m_standard = notNFlag(text);
        return true;
    }
    return false;
}

int xfKvFtrMap::ParseFile(const std::filesystem::path& path) {
    xfXmlDocument doc(path.empty() ? nullptr : xfXmlParseFile(path));
    if (!doc) {
        return 0;
    }
    xfForEachCatalogueEntry(doc.get(), "KVFTRDOC", "KVFTR", [this](xmlNodePtr entry) {
        auto definition = std::make_unique<xfKvFtr>();
        // The reference outlives the move below, since the list then owns the same object. The
        // definition is listed before it is filled, which works because Add does not look at its
        // members.
        xfKvFtr& filled = *definition;
        Add(std::move(definition));
        xfForEachEntryValue(
            entry, [&](std::string_view name, std::wstring_view text) { ParseEntry(filled, name, text); });
    });
    return 1;
}

std::wstring xfBuildFileTransferCommand(const xfKvFtr& definition, std::wstring_view library) {
    const std::wstring id = xfClString(definition.m_id);
    const std::wstring language = xfClString(definition.m_language);
    const std::wstring rest = xfClString(definition.m_company) + L" " + xfClString(definition.m_group) +
                              L" " + xfClString(definition.m_user) + L" " + xfClString(library);
    // Both forms pass eight parameters, and only the second, third and last differ. A standard
    // transfer has the language second and an empty string third; the other has the empty string
    // second and the language third. Company, group, user and library keep their places.
    if (definition.m_standard != 0) {
        return L"CALL PGM(KVFTRPC) PARM(" + id + L" " + language + L" '' " + rest + L" 'S')";
    }
    return L"CALL PGM(KVFTRPC) PARM(" + id + L" '' " + language + L" " + rest + L" 'N')";
}
