// printing_dcc32: a compiler that prints what a test gives it. Laid into a sample installation as
// its bin\dcc32.exe, it writes the bytes of print.txt beside it to its standard output, untouched,
// and ends with 0. It reads no source and writes no unit: the code-page tests need a first line of
// their own choosing (the punctuation of a double-byte system), which the stand-in's is not.

#include <windows.h>

#include <string>

int main() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"print.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[65536];
    DWORD got = 0, written = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        WriteFile(out, buffer, got, &written, nullptr);
    CloseHandle(file);
    return 0;
}
