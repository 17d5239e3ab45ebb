// quillmend.exe itself, started as a child process: its window, its end and its file resources.

#include "WindowTestSupport_win.h"
#include "tools/harness/ChildProcess_win.h"
#include "tools/harness/Files_win.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::string ProgramPath() {
    return ProgramBeside("quillmend.exe");
}

} // namespace

TEST(Program, ShowsItsWindowCentredAndEndsWithZeroOnClose) {
    ChildProcess program({.commandLine = "\"" + ProgramPath() + "\""});
    ASSERT_EQ(program.Failure(), "");
    HWND main = nullptr;
    WaitFor([&] {
        // A box of the start-up lookup may come first; the window shows once it is closed.
        if (HWND box = FindTopWindow({program.Id(), "#32770", QuillmendTitle}))
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        main = FindTopWindow({program.Id(), "TForm1", std::nullopt});
        return main != nullptr || program.HasEnded();
    });
    ASSERT_NE(main, nullptr) << "no visible TForm1 window";
    EXPECT_EQ(WindowText(main), QuillmendTitle);

    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    RECT client = {};
    GetClientRect(main, &client);
    if (dpi == 96) {
        EXPECT_EQ(client.right, 425);
        EXPECT_EQ(client.bottom, 241);
    }
    LONG_PTR style = GetWindowLongPtrA(main, GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) << std::hex << style;
    RECT frame = {};
    GetWindowRect(main, &frame);
    EXPECT_LE(std::abs(frame.left + frame.right - GetSystemMetrics(SM_CXSCREEN)), 1);
    EXPECT_LE(std::abs(frame.top + frame.bottom - GetSystemMetrics(SM_CYSCREEN)), 1);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program.WaitForEnd(GenerousWaitMs)) << "still running";
    EXPECT_EQ(program.ExitCode(), 0u);
    // The designed size holds at 96 dpi only, the density the test sessions' screens have.
    EXPECT_EQ(dpi, 96) << "the client size was not checked";
}

TEST(Program, CarriesItsVersionInformation) {
    std::string exe = ProgramPath();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << exe;
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // project(Quillmend VERSION ...) as CMake gives it to this test.
    EXPECT_EQ(fixed->dwFileVersionMS,
              DWORD{(QUILLMEND_PROJECT_VERSION_MAJOR << 16) | QUILLMEND_PROJECT_VERSION_MINOR});
    EXPECT_EQ(fixed->dwFileVersionLS,
              DWORD{(QUILLMEND_PROJECT_VERSION_PATCH << 16) | QUILLMEND_PROJECT_VERSION_TWEAK});

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    EXPECT_EQ(translation[0], 0x0407);
    EXPECT_EQ(translation[1], 1252);

    struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"FileDescription", "patch and recompile winhelpviewer.pas"},
        {"ProductName", "Quillmend"},
        {"ProductVersion", std::to_string(QUILLMEND_PROJECT_VERSION_MAJOR)},
        {"FileVersion", QUILLMEND_PROJECT_VERSION},
    };
    for (const auto& c : cases) {
        char* value = nullptr;
        std::string key = std::string("\\StringFileInfo\\040704E4\\") + c.name;
        ASSERT_TRUE(
            VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << key;
        EXPECT_STREQ(value, c.expected.c_str()) << key;
    }
}

TEST(Program, IconHasThreeSizesInTwoColourDepths) {
    HMODULE module = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(1), (LPCSTR)RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    // GRPICONDIR: reserved, type, count, then 14-byte entries: width, height, colours, reserved,
    // planes, bit count, size, id.
    int count = bytes[4] | (bytes[5] << 8);
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = bytes + 6 + 14 * i;
        found.emplace_back(entry[0], entry[6] | (entry[7] << 8));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> expected = {{16, 8},  {16, 32}, {24, 8},
                                                 {24, 32}, {32, 8},  {32, 32}};
    EXPECT_EQ(found, expected);
    FreeLibrary(module);
}
