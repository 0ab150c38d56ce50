// Sets the password of the gateway's service account (the account that authenticates the user-profile
// query and the password change) in the client's settings, sealed as the client keeps it.
//
//   KV_PASSWORD=<password> kvservicepassword [application key]
//
// The password is read only from KV_PASSWORD (an argument would show it to every user of the machine);
// an empty value removes the stored password. The application key names the client whose settings take
// it: "KESTRAV400" unless given.
#include "xfProfile.h"
#include "xfServiceCredentials.h"
#include "xfSignOnSwitches.h"
#include "xfText.h"

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: KV_PASSWORD=<password> kvservicepassword [application key]\n", stderr);
        return 2;
    }
    // Taken as the client takes it: wiped from the process's environment once read.
    const std::optional<std::wstring> inherited = xfTakeInheritedPassword();
    if (!inherited) {
        std::fputs("kvservicepassword: KV_PASSWORD is not set\n", stderr);
        return 2;
    }
    const std::wstring& password = *inherited;
    xfSetProfileApplicationName(argc == 2 ? xfFromUtf8(argv[1]) : std::wstring(L"KESTRAV400"));
    if (!xfSetServicePassword(password)) {
        std::fputs("kvservicepassword: the password could not be stored\n", stderr);
        return 1;
    }
    return 0;
}
