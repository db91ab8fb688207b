// The user's language and the conversion of the program's text to UTF-16.
#include <QString>

#include <cstring>

#include "internal.h"

/* German or English, as the resources are chosen (userLanguage). */
LANGID WINAPI GetUserDefaultUILanguage(void) { return winapi::userLanguage(); }

/* Only UTF-8 exists here: the ANSI code page of the "A" functions is UTF-8
 * too. Invalid bytes become U+FFFD, where Windows without flags does the same. */
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int size) {
    (void)flags;
    if ((codePage != CP_UTF8 && codePage != CP_ACP) || !text || length < -1 || length == 0 || size < 0) return 0;
    const qsizetype bytes = length == -1 ? qsizetype(std::strlen(text)) + 1 : length;
    const QString converted = QString::fromUtf8(text, bytes);
    const int needed = int(converted.size());
    if (size == 0) return needed;
    if (!wide || size < needed) return 0;
    std::memcpy(wide, converted.utf16(), size_t(needed) * sizeof(WCHAR));
    return needed;
}
