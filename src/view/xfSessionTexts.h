#pragma once
// The messages that both the session document (a job's first screen) and the format controller (every later
// screen) show, and the display files whose screens are dialogs of the client's own.
#include <string_view>

inline constexpr unsigned kMsgLoadingDisplayFile = 57366;
inline constexpr unsigned kMsgDisplayFileLoadFailed = 57395;
inline constexpr unsigned kMsgProgramEnded = 57396;
inline constexpr unsigned kMsgProgramErrorJobLog = 57469;
inline constexpr unsigned kMsgHttpError = 57472;

inline constexpr const wchar_t* kTextLoadingDisplayFile = L"Caricamento display file in corso ...";
inline constexpr const wchar_t* kTextDisplayFileLoadFailed = L"Errore nel caricamento display file.";
inline constexpr const wchar_t* kTextProgramEnded =
    L"Elaborazione richiesta terminata regolarmente.\nNessun codice di errore rilevato.";
inline constexpr const wchar_t* kTextProgramErrorJobLog = L"%s\nPremere SI per ottenere il log del lavoro.";
inline constexpr const wchar_t* kTextHttpError = L"Errore HTTP: %ld";

inline constexpr std::wstring_view kSoftwareNotificationFile = L"RSWM01FM";
inline constexpr std::wstring_view kAttachmentsFile = L"RLKM02FM";
