// Program start: create the window hidden, run the installation lookup, show it, run the loop.

#include "app/EventDispatch.h"
#include "app/MainWindow_win.h"
#include "install/FormCreate.h"
#include "install/InstallServices_win.h"
#include "patch/PatchCommand.h"
#include "patch/PatchServices_win.h"
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    MainWindow form;
    if (!form.Create(instance))
        return 0;
    std::unique_ptr<InstallServices> installServices = MakeWin32InstallServices();
    std::unique_ptr<PatchServices> patchServices = MakeWin32PatchServices(form);
    form.onPatchClick = [&] { BitBtn1Click(form, *patchServices, form.paths); };

    // An error here is shown while the window is still hidden; the window is shown all the same.
    DispatchEvent(form, [&] { FormCreate(form, *installServices, form.paths); });
    form.ShowCentred();
    form.RunMessageLoop();
    return 0;
}
