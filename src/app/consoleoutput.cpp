/*
 * Writes text to a C stream. A Windows console receives UTF-16 through WriteConsoleW; anything
 * else receives UTF-8 bytes through fwrite.
 */
#include "app/consoleoutput.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

void ConsoleOutput::write(FILE *stream, const QString &text)
{
    // The flush keeps earlier buffered output ahead of text written directly to the console.
    std::fflush(stream);
#ifdef Q_OS_WIN
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails for a redirected handle, which selects the byte path.
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()), DWORD(text.size()),
                      &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
