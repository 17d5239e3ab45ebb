// The check that the error display shows the stop icon must tell the stop icon from the others
// and from none, both ways it looks: at the icon handle of a box of its own process, and at the
// screen for a box of another process. The boxes are the system's own MessageBox with a known
// icon each; for the other process, this program started again as a child that shows one box.

#include "app/WindowTestSupport_win.h"
#include "tools/harness/ChildProcess_win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* ShowBoxSwitch = "--show-box=";

// Started with --show-box=<MessageBox flags>, this program only shows that box and ends when it is
// answered, before any test runs.
[[maybe_unused]] const bool childShowsBox = [] {
    if (const char* at = std::strstr(GetCommandLineA(), ShowBoxSwitch)) {
        const UINT flags = std::strtoul(at + std::strlen(ShowBoxSwitch), nullptr, 10);
        MessageBoxA(nullptr, "A box of another process", "Which icon", MB_OK | flags);
        ExitProcess(0);
    }
    return false;
}();

// The system's own boxes, one of each icon and one without.
const struct {
    const char* name;
    UINT flag;
    SystemIcon expected;
} cases[] = {
    {"MB_ICONSTOP", MB_ICONSTOP, SystemIcon::Stop},
    {"MB_ICONWARNING", MB_ICONWARNING, SystemIcon::Warning},
    {"MB_ICONQUESTION", MB_ICONQUESTION, SystemIcon::Question},
    {"MB_ICONINFORMATION", MB_ICONINFORMATION, SystemIcon::Information},
    {"no icon flag", 0, SystemIcon::None},
};

struct Seen {
    SystemIcon byHandle = SystemIcon::Other;
    SystemIcon onScreen = SystemIcon::Other;
    bool stop = false;
    bool anyIcon = false;
};

Seen ShowBoxAndLook(UINT iconFlag) {
    Seen seen;
    BoxAnswerer answer("Which icon", [&](HWND box) {
        seen.byHandle = BoxIcon(box);
        seen.stop = BoxShowsStopIcon(box);
        seen.anyIcon = BoxHasIcon(box);
        HWND control = BoxIconControl(box);
        seen.onScreen = control ? IconOnScreen(control) : SystemIcon::None;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    MessageBoxA(nullptr, "A box of a known icon", "Which icon", MB_OK | MB_TASKMODAL | iconFlag);
    EXPECT_NE(answer.Join(), nullptr) << "no box came up";
    return seen;
}

TEST(BoxIcon, TellsTheStopIconFromTheOthersAndFromNone) {
    for (const auto& c : cases) {
        const Seen seen = ShowBoxAndLook(c.flag);
        EXPECT_EQ(seen.byHandle, c.expected) << c.name << ", by the icon handle";
        EXPECT_EQ(seen.onScreen, c.expected) << c.name << ", on the screen";
        EXPECT_EQ(seen.stop, c.expected == SystemIcon::Stop) << c.name;
        EXPECT_EQ(seen.anyIcon, c.expected != SystemIcon::None) << c.name;
    }
}

TEST(BoxIcon, ReadsTheIconOfAnotherProcessFromTheScreen) {
    char own[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, own, MAX_PATH);
    for (const auto& c : cases) {
        std::string commandLine =
            "\"" + std::string(own) + "\" " + ShowBoxSwitch + std::to_string(c.flag);
        ChildProcess child({.commandLine = commandLine});
        ASSERT_EQ(child.Failure(), "") << c.name;
        HWND box =
            WaitForTopWindow({child.Id(), "#32770", "Which icon"}, GenerousWaitMs, child.Process());
        EXPECT_NE(box, nullptr) << c.name << ": no box came up";
        if (box) {
            EXPECT_EQ(BoxIcon(box), c.expected) << c.name;
            EXPECT_EQ(BoxShowsStopIcon(box), c.expected == SystemIcon::Stop) << c.name;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        // One that did not end is ended with its job when the case moves on.
        EXPECT_TRUE(child.WaitForEnd(GenerousWaitMs)) << c.name << ": the child did not end";
    }
}

TEST(BoxIcon, AnIconThatNoBoxShowsIsNoneOfThem) {
    // A square of the stop icon's own red, and the system's application icon.
    std::vector<DWORD> red(32 * 32, 0xFFFF0000);
    HBITMAP colour = CreateBitmap(32, 32, 1, 32, red.data());
    std::vector<BYTE> opaque(32 * 32 / 8, 0);
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, opaque.data());
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON square = CreateIconIndirect(&info);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(IconOfHandle(square, 32, 32), SystemIcon::Other);
    EXPECT_EQ(IconOfHandle(LoadIconA(nullptr, IDI_APPLICATION), 32, 32), SystemIcon::Other);
    DestroyIcon(square);
    DeleteObject(colour);
    DeleteObject(mask);
}

} // namespace
