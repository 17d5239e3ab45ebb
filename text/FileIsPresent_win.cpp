#include "text/FileIsPresent.h"

#include <windows.h>

bool FileIsPresent(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    // A time that MS-DOS cannot express (before 1980, after 2107) counts as no usable file, and so
    // does one that cannot even be made local.
    FILETIME local;
    if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local))
        return false;
    WORD dosDate = 0;
    WORD dosTime = 0;
    return FileTimeToDosDateTime(&local, &dosDate, &dosTime) != 0;
}
