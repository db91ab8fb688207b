// WinHelpA for the Windows build. Current Windows has no viewer for the old
// help format, and the help comes as HTML pages in help\ beside ruvo.exe, so
// this module stands in for the system's function: HELP_CONTENTS opens
// help\<name>.<language>.html in the user's browser, where <name> is the help
// file's name without its extension ("Ruvo.hlp" gives ruvo.en.html or
// ruvo.de.html); HELP_QUIT leaves the browser alone, since it is the user's.
//
// The program calls WinHelpA through its import slot (the headers declare it
// dllimport), so the module defines that slot; the linker then takes no
// WinHelpA from user32.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace {

bool germanUser() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

// The folder of the running executable, without a trailing backslash.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L".";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// "C:\Somewhere\Ruvo.hlp" -> "ruvo": the file part, its extension dropped,
// in lower case.
std::wstring helpName(LPCSTR helpFile) {
    std::string name(helpFile);
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    std::wstring wide;
    int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    if (length > 1) {
        wide.resize(length - 1);
        MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), length);
        CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return wide;
}

bool isFile(const std::wstring &path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void report(HWND window, const std::wstring &text) {
    MessageBoxW(window, text.c_str(), germanUser() ? L"Hilfe" : L"Help", MB_OK | MB_ICONEXCLAMATION);
}

// Opens the page in the user's language (the other one when it is missing)
// with the program registered for HTML files.
BOOL openContents(HWND window, LPCSTR helpFile) {
    std::wstring name = helpName(helpFile);
    if (name.empty()) return FALSE;
    std::wstring folder = programFolder() + L"\\help\\";
    const wchar_t *languages[] = {germanUser() ? L"de" : L"en", germanUser() ? L"en" : L"de"};
    std::wstring page;
    for (const wchar_t *language : languages) {
        std::wstring candidate = folder + name + L"." + language + L".html";
        if (isFile(candidate)) {
            page = candidate;
            break;
        }
    }
    if (page.empty()) {
        std::wstring wanted = folder + name + L"." + languages[0] + L".html";
        report(window, germanUser() ? L"Die Hilfedatei " + wanted + L" wurde nicht gefunden."
                                    : L"The help file " + wanted + L" could not be found.");
        return FALSE;
    }
    // Some handlers of ShellExecute are COM objects; the thread is an
    // apartment for them from here on.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result = ShellExecuteW(window, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) {
        report(window, germanUser() ? L"Die Hilfe " + page + L" lässt sich in keinem Browser öffnen."
                                    : L"No browser could open the help " + page + L".");
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI browserWinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR /*data*/) {
    switch (command) {
    case HELP_CONTENTS:
    case HELP_CONTEXT:
        if (!helpFile || !helpFile[0]) return FALSE;
        return openContents(window, helpFile);
    case HELP_QUIT:
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// The import slot of WinHelpA, under the name the compiler gives it for the
// target (stdcall names carry the size of the arguments on 32-bit Windows).
#ifdef _WIN64
extern "C" void *winHelpImportSlot __asm__("__imp_WinHelpA");
#else
extern "C" void *winHelpImportSlot __asm__("__imp__WinHelpA@16");
#endif
void *winHelpImportSlot = reinterpret_cast<void *>(&browserWinHelpA);
