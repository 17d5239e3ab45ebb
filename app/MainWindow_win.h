#pragma once
// Form1: the program's one window, its controls and the operations the handlers use.

#include "app/ControlIds.h"
#include "app/Controls_win.h"
#include "app/EventDispatch.h"
#include "app/Layout.h"
#include "install/InstallView.h"
#include "patch/PatchView.h"
#include <functional>
#include <string>
#include <windows.h>

inline constexpr const char* MainWindowClass = "TForm1";

class MainWindow : public InstallView, public PatchView {
  public:
    MainWindow() = default;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override;

    // Creates the window and its controls, hidden; a click on Patch runs onPatchClick inside the
    // event dispatch. False when the system refuses.
    // afterError runs once an error that escaped a handler has been shown.
    bool Create(HINSTANCE instance, std::function<void()> onPatchClick = {},
                std::function<void(const EscapedError&)> afterError = {});
    // Shows the window centred on the screen and puts the focus on the first control that takes it.
    void ShowCentred();
    // Runs until the window is closed or the program is otherwise asked to end.
    void RunMessageLoop();

    HWND Handle() const { return hwnd_; }
    HWND Control(MainControlId id) const {
        return GetDlgItem(id == IdListView1 ? panel_ : hwnd_, id);
    }
    bool QuitRequested() const { return quitRequested_; }

    void SetStatus(const std::string& text) override;
    void MatchListColor() override;
    void AddFileEntry(const std::string& caption, int image) override;
    int FileEntryCount() const override;
    int FileEntryImage(int index) const override;
    std::string FileEntryCaption(int index) const override;
    void SetPatchEnabled(bool enabled) override;
    void ClearOutput() override;
    void ShowOutput(const LineList& lines) override;
    bool ConfirmYesNo(const std::string& message) override;
    void PumpMessages() override;

    // The system message box, OK only, no icon, owned by the active window.
    void ShowErrorBox(const std::string& text, const std::string& caption);
    // The default display of an error that escaped a handler: title as caption, stop icon.
    void ReportError(const std::vector<MessagePart>& message);
    // A message that is one fixed text of the program's own.
    void ReportError(const std::string& message);
    // Runs a handler of this window inside the event dispatch, errors going to ReportError.
    void Dispatch(const std::function<void()>& handler);

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateFonts();
    void CreateImages(HINSTANCE instance);
    void CreateControls(HINSTANCE instance);
    HWND AddControl(HWND parent, const char* cls, const char* text, DWORD style, ControlRect rect,
                    int id);
    void FitLabel();
    void OnCommand(int id, int code);
    void OnActivate(bool active);
    LRESULT OnCtlColor(HDC dc);
    void DrawPatchButton(const DRAWITEMSTRUCT& item);
    void ClickPatch();
    void DispatchOne(MSG& msg);
    HWND OwnerWindow() const;

    std::function<void()> onPatchClick_;
    std::function<void(const EscapedError&)> afterError_;
    HWND hwnd_ = nullptr;
    HWND label_ = nullptr;
    HWND patchButton_ = nullptr;
    HWND panel_ = nullptr;
    ListViewControl list_;
    EditControl memo_;
    HWND savedFocus_ = nullptr;
    HFONT font_ = nullptr;
    HIMAGELIST fileImages_ = nullptr;
    HIMAGELIST glyph_ = nullptr;
    HICON iconLarge_ = nullptr;
    HICON iconSmall_ = nullptr;
    int textHeight_ = 13;
    bool quitRequested_ = false;
};
