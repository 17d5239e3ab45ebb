#include "text/FileIsPresent.h"
#include "text/FullPath.h"
#include "text/LeadByte.h"
#include "text/SystemErrorText.h"

#include "tools/harness/Files_win.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Lines = std::vector<std::string>;

bool SetLastWriteYear(const std::string& path, WORD year) {
    SYSTEMTIME when = {};
    when.wYear = year;
    when.wMonth = 6;
    when.wDay = 15;
    when.wHour = 12;
    FILETIME stamp;
    if (!SystemTimeToFileTime(&when, &stamp))
        return false;
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BOOL set = SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
    return set != 0;
}

TEST(FileIsPresent, OnlyFilesWithAnMsDosTimeCount) {
    TempFolder folder;
    ASSERT_TRUE(folder.Created()) << folder.Path();
    ASSERT_TRUE(WriteBytes(folder / "unit.pas", "unit U;\r\n"));
    ASSERT_TRUE(WriteBytes(folder / "empty.dcu", ""));
    ASSERT_TRUE(WriteBytes(folder / "old.pas", "x"));
    ASSERT_TRUE(SetLastWriteYear(folder / "old.pas", 1975));
    ASSERT_TRUE(WriteBytes(folder / "recent.pas", "x"));
    ASSERT_TRUE(SetLastWriteYear(folder / "recent.pas", 2100));
    ASSERT_TRUE(CreateDirectoryA((folder / "lib").c_str(), nullptr));

    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {folder / "unit.pas", true},
        {folder / "empty.dcu", true},
        {folder / "recent.pas", true},
        {folder / "old.pas", false},
        {folder / "lib", false},
        {folder / "missing.pas", false},
        {folder / "no such folder\\unit.pas", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileIsPresent(c.path), c.expected) << '"' << c.path << '"';
}

// Points this program's import of one system function at another until destroyed: the one way to
// make a call fail that no file on this system makes fail. The code under test is linked into
// this program, so its calls go through these slots.
class ImportHook {
  public:
    ImportHook(const char* function, void* replacement) {
        auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             library->Name != 0 && slot_ == nullptr; ++library) {
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName =
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                    slot_ = reinterpret_cast<void**>(&slots->u1.Function);
                    break;
                }
            }
        }
        if (slot_ != nullptr) {
            original_ = *slot_;
            Write(replacement);
        }
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook() {
        if (slot_ != nullptr)
            Write(original_);
    }
    bool Installed() const { return slot_ != nullptr; }

  private:
    void Write(void* target) {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = target;
        VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

int failedLocalTimeCalls = 0;

BOOL WINAPI FailingFileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    ++failedLocalTimeCalls;
    // What a failed call leaves in its output is not defined. A usable time here makes a caller
    // that reads it anyway answer true.
    *local = *utc;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

TEST(FileIsPresent, TimeThatCannotBeMadeLocalCountsAsNoFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.Created()) << folder.Path();
    const std::string path = folder / "unit.pas";
    ASSERT_TRUE(WriteBytes(path, "unit U;\r\n"));
    ASSERT_TRUE(FileIsPresent(path));
    {
        ImportHook hook("FileTimeToLocalFileTime",
                        reinterpret_cast<void*>(&FailingFileTimeToLocalFileTime));
        ASSERT_TRUE(hook.Installed()) << "this program imports no FileTimeToLocalFileTime";
        failedLocalTimeCalls = 0;
        EXPECT_FALSE(FileIsPresent(path));
        EXPECT_EQ(failedLocalTimeCalls, 1) << "the failing conversion was not the one called";
    }
    EXPECT_TRUE(FileIsPresent(path)) << "once the system's conversion is back";
}

// The raw text the system gives, to check the trimmed one against.
std::string RawSystemMessage(DWORD code) {
    char buffer[256];
    DWORD count = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, buffer, sizeof buffer, nullptr);
    return std::string(buffer, count);
}

TEST(SystemErrorText, KnownCodesLoseOnlyTheirClosingPeriodAndBreak) {
    const DWORD codes[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                           ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};
    for (DWORD code : codes) {
        const std::string raw = RawSystemMessage(code);
        const std::string text = SystemErrorText(code);
        ASSERT_FALSE(text.empty()) << "code " << code << ", raw \"" << raw << '"';
        EXPECT_EQ(raw.substr(0, text.size()), text) << "code " << code;
        EXPECT_EQ(raw.substr(text.size()).find_first_not_of(" .\r\n\t"), std::string::npos)
            << "code " << code << ": more than the ending was cut from \"" << raw << '"';
        const unsigned char last = static_cast<unsigned char>(text.back());
        EXPECT_TRUE(last > 32 && last != '.') << "code " << code << " ends in byte " << int(last);
    }
}

TEST(SystemErrorText, CodeWithoutTextGivesEmptyText) {
    // Bit 29 marks codes of applications; the system has no text for any of them.
    EXPECT_EQ(SystemErrorText(0x20000000u | 4711u), "");
    EXPECT_EQ(SystemErrorText(0x2FFFFFFFu), "");
}

TEST(FullPath, ResolvesAgainstTheCurrentFolder) {
    TempFolder folder;
    ASSERT_TRUE(folder.Created()) << folder.Path();
    CurrentFolderGuard guard;
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const std::string drive = folder.Path().substr(0, 2);

    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {"unit.pas", folder / "unit.pas"},
        {"a\\..\\b\\.\\unit.pas", folder / "b\\unit.pas"},
        {"a/b/unit.pas", folder / "a\\b\\unit.pas"},
        {"C:\\fixed\\unit.pas", "C:\\fixed\\unit.pas"},
        {drive + "\\top.pas", drive + "\\top.pas"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPath(c.given), c.expected) << c.given;
}

TEST(SystemLeadByte, FollowsTheLeadByteRangesOfTheAnsiCodePage) {
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    bool lead[256] = {};
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
            lead[b] = true;
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(SystemLeadByte(static_cast<unsigned char>(b)), lead[b])
            << "byte " << b << " in code page " << GetACP();
}

} // namespace
