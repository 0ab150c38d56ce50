#pragma once
// What the simulated gateway was asked for, in the order of its log: "profile" for the user-profile query,
// the query's ACTION for a GET, the request document's ACTION for a POST (empty when it has none).
#include "kvGatewayLog.h"

#include <string>
#include <vector>

namespace kvtest {

inline std::vector<std::string> GatewayActions(const TestGateway& gateway) {
    std::vector<std::string> actions;
    for (const Json& entry : GatewayLog(gateway)) {
        if (entry["path"].text == "/kestrav400p/kvsupgm.pgm" && entry["query"]["ACTION"].text == "1") {
            actions.push_back("profile");
        } else if (entry["method"].text == "GET") {
            actions.push_back(entry["query"]["ACTION"].text);
        } else {
            const std::string& body = entry["body"].text;
            const std::size_t at = body.find("<ACTION>");
            actions.push_back(at == std::string::npos ? std::string()
                                                      : body.substr(at + 8, body.find('<', at + 8) - at - 8));
        }
    }
    return actions;
}

} // namespace kvtest
