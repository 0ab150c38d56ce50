#pragma once
// The simulated gateway's request log, one JSON object a line, read back for
// assertions. Just enough JSON for that log: objects (members in their
// order), texts, numbers, true/false/null.
#include "kvTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace kvtest {

struct JsonMember;

struct Json {
    std::string text; // a text (UTF-8, escapes undone), or a number's or literal's spelling
    std::vector<JsonMember> members;

    // The member of that name; a value whose text is "<missing>" when there is none.
    const Json& operator[](const std::string& name) const;
    static Json Parse(const std::string& line);
};

struct JsonMember {
    std::string first;
    Json second;
};

// Every entry of the gateway's log so far.
std::vector<Json> GatewayLog(const TestGateway& gateway);

// The requests of one action so far: a GET naming it in its query, or a POST whose document names it;
// "*UPLOAD" gives the file uploads.
std::vector<Json> GatewayRequests(const TestGateway& gateway, const std::string& action);

// The text of one element of a request document's head; "<missing>" when it has none.
std::string RequestHead(const Json& entry, const std::string& name);

} // namespace kvtest
