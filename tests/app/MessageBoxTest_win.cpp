// The error box and the default error display, read and closed from a second thread.

#include "WindowTestSupport_win.h"
#include "app/ErrorText.h"
#include "app/MainWindow_win.h"
#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(form.Create(GetModuleHandleA(nullptr)));
        form.ShowCentred();
        form.PumpMessages();
    }
    MainWindow form;
};

// The defaults are the opposite of what the error box test expects, so a field the callback never
// fills in fails its check instead of passing by luck.
struct Seen {
    std::string text;
    SystemIcon icon = SystemIcon::Other;
    bool ownerEnabled = true;
    bool hasCancel = true;
};

} // namespace

TEST_F(MessageBoxTest, ErrorBoxShowsTextAndCaptionWithoutIconAndAnyCloseEndsIt) {
    struct {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*close)(HWND box);
    } cases[] = {
        {"OK", [](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); }},
        {"Enter", [](HWND box) { PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_RETURN, 0); }},
        {"Esc", [](HWND box) { PostMessageA(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 0); }},
        {"close box", [](HWND box) { PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    const std::string text =
        "Fehler beim Starten von \"C:\\BDS\\bin\\dcc32.exe\": Zugriff verweigert";
    for (const auto& c : cases) {
        Seen seen;
        // Set up before the box is shown, because the modal call further down does not return
        // until something closes the box.
        BoxAnswerer answer("RunCaptured Error", [&](HWND box) {
            seen.text = BoxText(box);
            seen.icon = BoxIcon(box);
            // Has to be read while the box is up: the owner is enabled again by the time the call
            // returns, as the last check of the loop expects.
            seen.ownerEnabled = IsWindowEnabled(form.Handle()) != FALSE;
            // A Cancel button that exists but is hidden counts as none.
            seen.hasCancel =
                GetDlgItem(box, IDCANCEL) && IsWindowVisible(GetDlgItem(box, IDCANCEL));
            // Comes last, since the readings above need the box still open.
            c.close(box);
        });
        form.ShowErrorBox(text, "RunCaptured Error");
        // Join comes before the checks on seen, which the callback fills in from the other thread.
        ASSERT_NE(answer.Join(), nullptr) << c.name << ": no box came up";
        EXPECT_EQ(seen.text, text) << c.name << ": shown as given, no period added";
        EXPECT_EQ(seen.icon, SystemIcon::None) << c.name;
        EXPECT_FALSE(seen.hasCancel) << c.name << ": OK only";
        EXPECT_FALSE(seen.ownerEnabled) << c.name << ": modal to the main window";
        EXPECT_TRUE(IsWindowEnabled(form.Handle())) << c.name;
    }
}

TEST_F(MessageBoxTest, DefaultErrorDisplayAddsThePeriodAndShowsTheStopIcon) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: \xF6 directly before "ffnet" would read as \xF6ff. The "l" after \xFC in
    // "Ung\xFCltiger" is no hex digit, so that one needs no split.
    struct {
        std::string message;
        // A period is expected after a letter or digit ("Code 5" becomes "Code 5."), but not after
        // a quote, a closing bracket or an existing period.
        std::string shown;
    } cases[] = {
        {"Datei C:\\x\\WinHelpViewer.pas kann nicht ge\xF6"
         "ffnet werden. Zugriff verweigert",
         "Datei C:\\x\\WinHelpViewer.pas kann nicht ge\xF6"
         "ffnet werden. Zugriff verweigert."},
        {"Ung\xFCltiger Datentyp f\xFCr 'RootDir'", "Ung\xFCltiger Datentyp f\xFCr 'RootDir'"},
        {"Listenindex \xFC"
         "berschreitet das Maximum (3)",
         "Listenindex \xFC"
         "berschreitet das Maximum (3)"},
        {"Stream-Schreibfehler.", "Stream-Schreibfehler."},
        {"Code 5", "Code 5."},
    };
    for (const auto& c : cases) {
        Seen seen;
        BoxAnswerer answer(QuillmendTitle, [&](HWND box) {
            seen.text = BoxText(box);
            seen.icon = BoxIcon(box);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        });
        form.ReportError(c.message);
        ASSERT_NE(answer.Join(), nullptr) << "no box for \"" << c.message << "\"";
        EXPECT_EQ(seen.text, c.shown);
        EXPECT_EQ(seen.icon, SystemIcon::Stop) << c.message;
    }
}

TEST_F(MessageBoxTest, DefaultErrorDisplayCancelsAMouseCapture) {
    SetCapture(form.Control(IdMemo1));
    ASSERT_EQ(GetCapture(), form.Control(IdMemo1));
    // Starts as the memo, so the check fails if the callback never stores a reading.
    HWND captureDuringBox = form.Control(IdMemo1);
    BoxAnswerer answer(QuillmendTitle, [&](HWND box) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        // GetCapture only reports the calling thread's own capture, so the callback asks for the
        // state of the thread that owns the box.
        GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info);
        captureDuringBox = info.hwndCapture;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    form.ReportError("Fehler");
    ASSERT_NE(answer.Join(), nullptr);
    EXPECT_NE(captureDuringBox, form.Control(IdMemo1));
    EXPECT_EQ(GetCapture(), nullptr);
}
