// The request log of za400EnvironmentControl and its password masking.
#include "xfRequestLog.h"

#include "xfClock.h"
#include "xfFileHelpers.h"
#include "xfLockedFile.h"
#include "xfPathConfinement.h"
#include "xfText.h"
#include "za400EnvironmentControl.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isPasswordElement(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper == "P" || upper == "P2" || upper == "P3" || upper == "PWD" || upper == "PASSWD" ||
           upper == "PASSWORD";
}

bool isNameEnd(char c) {
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string xfMaskRequestPasswords(std::string_view document) {
    std::string out;
    out.reserve(document.size());
    std::size_t pos = 0;
    while (pos < document.size()) {
        const std::size_t open = document.find('<', pos);
        if (open == std::string_view::npos) {
            break;
        }
        std::size_t nameEnd = open + 1;
        while (nameEnd < document.size() && !isNameEnd(document[nameEnd])) {
            ++nameEnd;
        }
        const std::size_t tagEnd = document.find('>', nameEnd);
        if (tagEnd == std::string_view::npos) {
            break;
        }
        const std::string_view name = document.substr(open + 1, nameEnd - open - 1);
        const bool selfClosing = document[tagEnd - 1] == '/';
        if (name.empty() || !isPasswordElement(name) || selfClosing) {
            out.append(document.substr(pos, tagEnd + 1 - pos));
            pos = tagEnd + 1;
            continue;
        }
        // The element's text runs to the next tag; a CDATA section is text too.
        std::size_t textEnd = tagEnd + 1;
        for (;;) {
            textEnd = document.find('<', textEnd);
            if (textEnd == std::string_view::npos) {
                textEnd = document.size();
                break;
            }
            if (document.substr(textEnd, 9) != "<![CDATA[") {
                break;
            }
            const std::size_t cdataEnd = document.find("]]>", textEnd);
            textEnd = cdataEnd == std::string_view::npos ? document.size() : cdataEnd + 3;
        }
        out.append(document.substr(pos, tagEnd + 1 - pos));
        if (textEnd > tagEnd + 1) {
            out += kRequestLogMask;
        }
        pos = textEnd;
    }
    if (pos < document.size()) {
        out.append(document.substr(pos));
    }
    return out;
}

void za400EnvironmentControl::LogDocument(std::wstring_view suffix, std::string_view bytes) {
    if (!IsRequestLogEnabled()) {
        return;
    }
    const std::wstring log = GetLogDirectory();
    const std::wstring name = xfConfineName(suffix);
    if (log.empty() || name.empty()) {
        return;
    }
    const std::time_t now = xfNowTime();
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string masked = xfMaskRequestPasswords(bytes);
    // A failed write leaves the log as it was; nothing else depends on it.
    (void)xfReplaceFile(xfToPath(log) / (stamp + xfToUtf8(name)), 0600, [&masked](int fd) -> std::error_code {
        for (std::size_t done = 0; done < masked.size();) {
            const ssize_t n = ::write(fd, masked.data() + done, masked.size() - done);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return {errno, std::generic_category()};
            }
            done += static_cast<std::size_t>(n);
        }
        return {};
    });
}

void za400EnvironmentControl::LogDocument(std::wstring_view suffix, std::wstring_view text) {
    if (IsRequestLogEnabled()) {
        LogDocument(suffix, std::string_view(xfToUtf8(text)));
    }
}
