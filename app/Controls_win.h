#pragma once
// Thin, non-owning wrappers: names for the few control messages the window sends, no behaviour.

#include <windows.h>

#include <commctrl.h>
#include <string>

class ListViewControl {
  public:
    explicit ListViewControl(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    HWND Handle() const { return hwnd_; }
    int ItemCount() const { return ListView_GetItemCount(hwnd_); }
    void SetSmallImages(HIMAGELIST images) { ListView_SetImageList(hwnd_, images, LVSIL_SMALL); }
    void SetBackground(COLORREF colour) {
        ListView_SetBkColor(hwnd_, colour);
        ListView_SetTextBkColor(hwnd_, colour);
    }
    int InsertItem(int index, const std::string& text, int image) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = const_cast<char*>(text.c_str());
        item.iImage = image;
        return static_cast<int>(SendMessageA(hwnd_, LVM_INSERTITEMA, 0, (LPARAM)&item));
    }
    bool GetItem(LVITEMA& item) const {
        return SendMessageA(hwnd_, LVM_GETITEMA, 0, (LPARAM)&item) != 0;
    }

  private:
    HWND hwnd_;
};

class EditControl {
  public:
    explicit EditControl(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    HWND Handle() const { return hwnd_; }
    void SetText(const std::string& text) { SetWindowTextA(hwnd_, text.c_str()); }
    void SetRedraw(bool on) { SendMessageA(hwnd_, WM_SETREDRAW, on ? TRUE : FALSE, 0); }
    void SetLimitText(UINT limit) { SendMessageA(hwnd_, EM_SETLIMITTEXT, limit, 0); }

  private:
    HWND hwnd_;
};
