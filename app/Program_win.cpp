#include "app/Program_win.h"
#include "app/MainWindow_win.h"
#include "install/FormCreate.h"
#include "install/InstallServices_win.h"
#include "install/VirtualStore.h"
#include "patch/PatchCommand.h"
#include "patch/PatchServices_win.h"

int RunProgram(HINSTANCE instance, ElevationServices& elevation) {
    // Written once by the lookup, read by every click on Patch.
    InstallPaths paths;
    MainWindow form;
    std::unique_ptr<PatchServices> patchServices =
        MakeWin32PatchServices([&form](const std::string& text, const std::string& caption) {
            form.ShowErrorBox(text, caption);
        });
    const auto offerElevation = [&](const EscapedError& error) {
        if (OfferElevation(error.createErrorCode, elevation, form))
            PostQuitMessage(0);
    };
    if (!form.Create(
            instance, [&] { BitBtn1Click(form, *patchServices, paths); }, offerElevation))
        return 0;

    std::unique_ptr<InstallServices> installServices = MakeWin32InstallServices();
    // An error here is shown while the window is still hidden; the window is shown all the same.
    form.Dispatch([&] {
        FormCreate(form, *installServices, paths);
        // Only where such copies exist: they would hide the rebuilt unit from the IDE.
        LineList note = VirtualStoreNote(VirtualStoreCopies(*installServices, paths));
        // A rebuild that a cut-off run or a failed compiler left owed, read without the lock (the
        // read shares everything, so no run's removal of the record fails on it): it only informs.
        if (!paths.SourceFile.empty() && installServices->FileIsPresent(paths.SourceFile)) {
            if (const std::optional<OwedRebuild> owed =
                    patchServices->ReadOwedRebuild(paths.SourceFile)) {
                PatchState state = PatchState::Unconfirmed;
                ErrorOf([&] {
                    LineList source;
                    patchServices->LoadLines(source, paths.SourceFile);
                    state = LocatePatchSite(source).State;
                });
                const LineList owedNote = OwedRebuildNote(owed, state, form.FileEntryCaption(0));
                for (int i = 0; i < owedNote.LineCount(); ++i)
                    note.AppendLine(owedNote.LineAt(i));
            }
        }
        if (note.LineCount() > 0)
            form.ShowOutput(note);
    });
    form.ShowCentred();
    form.RunMessageLoop();
    return 0;
}
