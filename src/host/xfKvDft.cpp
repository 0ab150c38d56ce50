/*
 * Fetches the list of saved defaults from the host into a file and turns it into records that can
 * be listed or found by id. Load gathers the session and the configuration values, LoadFromHost
 * has the file written, and ParseFile builds the entries and hands them to Add. The list owns the
 * entries while the map only points at them, so Add and RemoveAt change both together. The
 * defaults key travels with the request and has to be set before loading.
 */
#include "xfKvDft.h"

#include "xfCatalogueFiles.h"
#include "xfHostServices.h"
#include "xfKestrav400Session.h"
#include "xfTempNames.h"
#include "xfXml.h"
#include "za400EnvironmentControl.h"

int xfKvDftMap::Load() {
    za400EnvironmentControl* env = xfGetEnvironment();
    const std::unique_ptr<xfKestrav400Session> session = xfOpenUserSession();
    const xfSessionConfig& config = env->GetSessionConfig();
    return LoadFromHost(*session, config.KVADLIB, env->GetUser(), config.KVLANGID, config.KVGRPID,
                        env->GetCompanyId(), xfGetTempFileName(L"@DF"));
}

int xfKvDftMap::LoadFromHost(xfKestrav400Session& session, std::wstring_view library, std::wstring_view user,
                             std::wstring_view language, std::wstring_view group, std::wstring_view company,
                             const std::filesystem::path& file) {
    m_file = file;
    xfDefaultsRequestValues values;
    values.library = library;
    values.user = user;
    values.languageId = language;
    values.groupId = group;
    values.company = company;
    values.key = m_defaultsKey;
    session.GetDefaultsList(values, file);
    return ParseFile(file);
}

bool xfKvDftMap::ParseEntry(xfKvDft& entry, std::string_view name, std::wstring_view text) {
    struct Member {
        const char* name;
        std::wstring xfKvDft::*member;
    } static const members[] = {
        {"XDFTID", &xfKvDft::m_id},   {"XDFTDS", &xfKvDft::m_description},
        {"XFUSER", &xfKvDft::m_user}, {"XFCOMP", &xfKvDft::m_company},
        {"XFGRP", &xfKvDft::m_group}, {"XFLANG", &xfKvDft::m_language},
    };
    for (const Member& m : members) {
        if (name == m.name) {
            entry.*m.member = text;
            return true;
        }
    }
    if (name == "XDFTS") {
        // Only a leading capital "N" gives 0; an empty text gives 1. An entry without this element
        // keeps the member's initial 0.
        entry.m_standard = !text.empty() && text.front() == L'N' ? 0 : 1;
        return true;
    }
    return false;
}

int xfKvDftMap::ParseFile(const std::filesystem::path& file) {
    // An empty path never reaches the parser; it gives the same 0 as a file that does not parse.
    xfXmlDocument doc(file.empty() ? nullptr : xfXmlParseFile(file));
    if (!doc) {
        return 0;
    }
    xfForEachCatalogueEntry(doc.get(), "KVDOC", "KVDFT", [this](xmlNodePtr node) {
        auto entry = std::make_unique<xfKvDft>();
        xfForEachEntryValue(
            node, [&](std::string_view name, std::wstring_view text) { ParseEntry(*entry, name, text); });
        // The entry is added only once its values are read, because Add uses its id as the map
        // key.
        Add(std::move(entry));
    });
    return 1;
}

void xfKvDftMap::Add(std::unique_ptr<xfKvDft> entry) {
    // The pointer is taken before the move empties the unique_ptr; the entry itself stays at its
    // address.
    xfKvDft* kept = entry.get();
    m_list.Add(std::move(entry));
    m_map[kept->m_id] = kept;
}

bool xfKvDftMap::RemoveAt(std::size_t index) {
    if (index >= m_list.GetSize()) {
        return false;
    }
    // Holding the removed entry here keeps its id and address valid for the comparisons below.
    const std::unique_ptr<xfKvDft> removed = m_list.RemoveAt(index);
    const auto it = m_map.find(removed->m_id);
    // With two entries of one id the map points at the later. Removing the earlier leaves the map
    // alone; removing the later makes the id point back at the earlier.
    if (it != m_map.end() && it->second == removed.get()) {
        xfKvDft* kept = nullptr;
        // The walk goes on past a match so that the last one wins, the same rule as in Add.
        for (const auto& entry : m_list) {
            if (entry->m_id == removed->m_id) {
                kept = entry.get();
            }
        }
        if (kept != nullptr) {
            it->second = kept;
        } else {
            m_map.erase(it);
        }
    }
    return true;
}

const xfKvDft* xfKvDftMap::Find(std::wstring_view id) const {
    const auto it = m_map.find(id);
    return it == m_map.end() ? nullptr : it->second;
}
