// The Yes/No prompt, answered from a second thread in every way a person can answer it.

#include "WindowTestSupport_win.h"
#include "app/ConfirmDialog_win.h"
#include "app/MainWindow_win.h"
#include <gtest/gtest.h>

namespace {

constexpr const char* RemoveQuestion = "File is always patched!\rRemove Patch?";

class ConfirmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(form.Create(GetModuleHandleA(nullptr)));
        form.ShowCentred();
        form.PumpMessages();
    }
    MainWindow form;
};

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    PostMessageA(hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(ConfirmTest, OnlyYesAnswersTrue) {
    struct {
        const char* name;
        void (*answer)(HWND box);
        bool expected;
    } cases[] = {
        {"Yes button", [](HWND box) { Post(box, WM_COMMAND, IDYES); }, true},
        {"No button", [](HWND box) { Post(box, WM_COMMAND, IDNO); }, false},
        {"Enter", [](HWND box) { Post(GetDlgItem(box, IDYES), WM_KEYDOWN, VK_RETURN); }, true},
        {"Enter with the focus on No",
         [](HWND box) {
             SendMessageA(box, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(box, IDNO), TRUE);
             Post(GetDlgItem(box, IDNO), WM_KEYDOWN, VK_RETURN);
         },
         false},
        {"Esc", [](HWND box) { Post(GetDlgItem(box, IDYES), WM_KEYDOWN, VK_ESCAPE); }, false},
        {"accelerator J", [](HWND box) { Post(GetDlgItem(box, IDYES), WM_CHAR, 'j'); }, true},
        {"accelerator N", [](HWND box) { Post(GetDlgItem(box, IDYES), WM_CHAR, 'n'); }, false},
        {"close box", [](HWND box) { Post(box, WM_SYSCOMMAND, SC_CLOSE); }, false},
        {"WM_CLOSE", [](HWND box) { Post(box, WM_CLOSE, 0); }, false},
        {"Alt+F4", [](HWND box) { Post(box, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29)); }, false},
    };
    for (const auto& c : cases) {
        BoxAnswerer answer(PromptCaption, c.answer);
        bool result = form.ConfirmYesNo(RemoveQuestion);
        EXPECT_NE(answer.Join(), nullptr) << c.name << ": no prompt came up";
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_TRUE(IsWindowEnabled(form.Handle())) << c.name << ": owner enabled again";
    }
}

TEST_F(ConfirmTest, ShowsTheQuestionWithIconAndCentredButtons) {
    struct Seen {
        std::string text, yes, no;
        LRESULT defaultId = 0;
        SystemIcon icon = SystemIcon::None;
        bool ownerEnabled = true;
        RECT box{}, iconRect{}, textRect{}, yesRect{}, noRect{};
        RECT client{};
    } seen;
    auto screenRect = [](HWND hwnd) {
        RECT r = {};
        GetWindowRect(hwnd, &r);
        return r;
    };
    BoxAnswerer answer(PromptCaption, [&](HWND box) {
        seen.text = WindowText(GetDlgItem(box, ConfirmMessageId));
        seen.yes = WindowText(GetDlgItem(box, IDYES));
        seen.no = WindowText(GetDlgItem(box, IDNO));
        seen.defaultId = LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0));
        seen.icon = BoxIcon(box);
        seen.ownerEnabled = IsWindowEnabled(form.Handle()) != FALSE;
        seen.box = screenRect(box);
        seen.iconRect = screenRect(GetDlgItem(box, ConfirmIconId));
        seen.textRect = screenRect(GetDlgItem(box, ConfirmMessageId));
        seen.yesRect = screenRect(GetDlgItem(box, IDYES));
        seen.noRect = screenRect(GetDlgItem(box, IDNO));
        GetClientRect(box, &seen.client);
        MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&seen.client), 2);
        Post(box, WM_COMMAND, IDNO);
    });
    EXPECT_FALSE(form.ConfirmYesNo(RemoveQuestion));
    ASSERT_NE(answer.Join(), nullptr);
    EXPECT_EQ(seen.text, "File is always patched!\r\nRemove Patch?") << "a lone CR starts a line";
    EXPECT_EQ(seen.yes, "&Ja");
    EXPECT_EQ(seen.no, "&Nein");
    EXPECT_EQ(seen.defaultId, IDYES);
    EXPECT_EQ(seen.icon, SystemIcon::Question);
    EXPECT_FALSE(seen.ownerEnabled) << "modal: the main window takes no input meanwhile";

    EXPECT_EQ(seen.iconRect.right - seen.iconRect.left, 32);
    EXPECT_LE(seen.iconRect.right, seen.textRect.left) << "icon left of the text";
    EXPECT_GE(seen.yesRect.top, std::max(seen.textRect.bottom, seen.iconRect.bottom));
    EXPECT_EQ(seen.yesRect.top, seen.noRect.top) << "one row";
    EXPECT_LT(seen.yesRect.right, seen.noRect.left) << "Yes, then No";
    int rowCentre = seen.yesRect.left + seen.noRect.right;
    int clientCentre = seen.client.left + seen.client.right;
    EXPECT_LE(std::abs(rowCentre - clientCentre), 2) << "buttons centred";
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(std::abs(seen.box.left + seen.box.right - screenWidth), 2) << "centred on screen";
    EXPECT_LE(std::abs(seen.box.top + seen.box.bottom - screenHeight), 2) << "centred on screen";
}

TEST_F(ConfirmTest, LongMessagesWrapAtHalfTheScreenWidth) {
    std::string message;
    for (int i = 0; i < 60; ++i)
        message += "WinHelpViewer ";
    RECT textRect = {};
    HFONT font = nullptr;
    BoxAnswerer answer(PromptCaption, [&](HWND box) {
        HWND text = GetDlgItem(box, ConfirmMessageId);
        GetWindowRect(text, &textRect);
        font = (HFONT)SendMessageA(text, WM_GETFONT, 0, 0);
        LOGFONTA used = {};
        GetObjectA(font, sizeof used, &used);
        NONCLIENTMETRICSA metrics = {};
        metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);
        SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
        EXPECT_STREQ(used.lfFaceName, metrics.lfMessageFont.lfFaceName) << "the message font";
        EXPECT_EQ(used.lfHeight, metrics.lfMessageFont.lfHeight);
        Post(box, WM_COMMAND, IDYES);
    });
    EXPECT_TRUE(form.ConfirmYesNo(message));
    ASSERT_NE(answer.Join(), nullptr);
    EXPECT_LE(textRect.right - textRect.left, GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_GT(textRect.right - textRect.left, GetSystemMetrics(SM_CXSCREEN) / 3) << "filled";
    EXPECT_GT(textRect.bottom - textRect.top, 40) << "several lines";
}

TEST_F(ConfirmTest, AQuitArrivingWhileUpClosesItWithNoAndStaysQueued) {
    const DWORD uiThread = GetCurrentThreadId();
    BoxAnswerer answer(PromptCaption,
                       [uiThread](HWND) { PostThreadMessageA(uiThread, WM_QUIT, 0, 0); });
    EXPECT_FALSE(form.ConfirmYesNo(RemoveQuestion));
    ASSERT_NE(answer.Join(), nullptr);
    EXPECT_EQ(FindOwnWindow(PromptCaption), nullptr) << "prompt closed";
    EXPECT_FALSE(form.QuitRequested());
    form.PumpMessages();
    EXPECT_TRUE(form.QuitRequested()) << "the quit is still there for the program";
}
