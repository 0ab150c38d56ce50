/*
 * Turns log lines into Json trees by recursive descent and picks requests out of them. One
 * position is passed by reference through the parser, so each nested call leaves it behind what it
 * consumed and its caller goes on from there. Request bodies stay plain text and are searched for
 * tags, not parsed. Each query reads the whole log again, so it also sees entries added since the
 * last one.
 */
#include "kvGatewayLog.h"

#include "xfText.h"

namespace kvtest {

namespace {

// Commas and colons count as blanks here, so an object is read simply as names and values in turn.
void skip(const std::string& s, std::size_t& pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == ',' || s[pos] == ':')) {
        ++pos;
    }
}

Json value(const std::string& s, std::size_t& pos) {
    skip(s, pos);
    Json v;
    if (pos >= s.size()) {
        return v;
    }
    if (s[pos] == '{') {
        ++pos;
        for (skip(s, pos); pos < s.size() && s[pos] != '}'; skip(s, pos)) {
            std::string name = value(s, pos).text;
            v.members.push_back({std::move(name), value(s, pos)});
        }
        ++pos;
    } else if (s[pos] == '"') {
        for (++pos; pos < s.size() && s[pos] != '"'; ++pos) {
            if (s[pos] != '\\') {
                v.text += s[pos];
                continue;
            }
            const char e = s[++pos];
            if (e == 'u') {
                unsigned long c = std::stoul(s.substr(pos + 1, 4), nullptr, 16);
                pos += 4;
                if (c >= 0xD800 && c < 0xDC00 && s.compare(pos + 1, 2, "\\u") == 0) {
                    c = 0x10000 + ((c - 0xD800) << 10) +
                        (std::stoul(s.substr(pos + 3, 4), nullptr, 16) - 0xDC00);
                    pos += 6;
                }
                v.text += xfToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
            } else {
                v.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
            }
        }
        ++pos;
    } else {
        const std::size_t end = s.find_first_of(",}", pos);
        v.text = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? s.size() : end;
    }
    return v;
}

} // namespace

const Json& Json::operator[](const std::string& name) const {
    // Static, so the returned reference stays valid; having no members, it also answers a chained
    // lookup such as entry["query"]["ACTION"] with "<missing>".
    static const Json none{"<missing>", {}};
    for (const auto& [n, v] : members) {
        if (n == name) {
            return v;
        }
    }
    return none;
}

Json Json::Parse(const std::string& line) {
    std::size_t pos = 0;
    return value(line, pos);
}

std::vector<Json> GatewayLog(const TestGateway& gateway) {
    std::vector<Json> entries;
    for (const std::string& line : gateway.logLines()) {
        entries.push_back(Json::Parse(line));
    }
    return entries;
}

std::vector<Json> GatewayRequests(const TestGateway& gateway, const std::string& action) {
    std::vector<Json> found;
    for (const Json& entry : GatewayLog(gateway)) {
        // An unquoted null is parsed to the text "null". An upload matches only "*UPLOAD",
        // whatever action its query or body names.
        const bool upload = entry["upload_name"].text != "null" && entry["upload_name"].text != "<missing>";
        if (upload ? action == "*UPLOAD"
                   : entry["query"]["ACTION"].text == action ||
                         entry["body"].text.find("<ACTION>" + action + "</ACTION>") != std::string::npos) {
            found.push_back(entry);
        }
    }
    return found;
}

std::string RequestHead(const Json& entry, const std::string& name) {
    const std::string& body = entry["body"].text;
    const std::size_t start = body.find("<" + name + ">");
    if (start == std::string::npos) {
        return "<missing>";
    }
    const std::size_t from = start + name.size() + 2;
    return body.substr(from, body.find("</" + name + ">", from) - from);
}

} // namespace kvtest
