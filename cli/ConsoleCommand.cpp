#include "cli/ConsoleCommand.h"

#include "app/ErrorText.h"
#include "app/EventDispatch.h"
#include "install/FormCreate.h"
#include "install/VirtualStore.h"
#include "patch/PatchCommand.h"
#include "patch/PatchSite.h"
#include "text/Errors.h"

#include <memory>
#include <new>
#include <vector>

namespace {

constexpr const char* Break = "\r\n";

void Line(ConsoleOutput& console, const std::string& text) {
    console.Out(text);
    console.Out(Break);
}

// An error in the words of the window's error display.
void ErrorLine(ConsoleOutput& console, const std::string& message) {
    console.Err(ErrorDisplayText(message));
    console.Err(Break);
}

// The root from --root stands where the registry value would: the lookup then applies the same
// rules to it (a backslash added, the three paths built, each file tested).
class GivenRootRegistry : public RegistryAccess {
  public:
    explicit GivenRootRegistry(std::string root) : root_(std::move(root)) {}
    bool KeyExists(const std::string&) override { return true; }
    void OpenKey(const std::string&) override {}
    bool ValueExists(const std::string&) override { return true; }
    std::string ReadText(const std::string&) override { return root_; }

  private:
    std::string root_;
};

class GivenRootServices : public InstallServices {
  public:
    GivenRootServices(std::string root, InstallServices& files)
        : root_(std::move(root)), files_(files) {}
    std::unique_ptr<RegistryAccess> CreateRegistry() override {
        return std::make_unique<GivenRootRegistry>(root_);
    }
    bool FileIsPresent(const std::string& path) override { return files_.FileIsPresent(path); }
    std::string VirtualStoreFolder() override { return files_.VirtualStoreFolder(); }

  private:
    std::string root_;
    InstallServices& files_;
};

// The window's operations for a console: the file list is kept to be read back, the status line
// goes to standard output once the command has begun, the prompt answers as the command asked.
class ConsoleView : public InstallView, public PatchView {
  public:
    struct Entry {
        std::string caption;
        int image;
    };

    explicit ConsoleView(ConsoleOutput& console) : console_(console) {}

    // From here on status texts are printed; answer is what the prompt gets; a command that
    // removes must never apply, even when the file changed since it was read.
    void BeginCommand(bool answer, bool applyForbidden) {
        printing_ = true;
        answer_ = answer;
        applyForbidden_ = applyForbidden;
    }
    const std::vector<Entry>& Entries() const { return entries_; }
    const std::string& Status() const { return status_; }

    void SetStatus(const std::string& text) override {
        // The status is set before anything is written, so this stops the command in time.
        if (applyForbidden_ && text == FileEntryCaption(0) + " patched...")
            throw QuillmendError(FileEntryCaption(0) + " changed while it was being read");
        status_ = text;
        if (printing_ && !text.empty())
            Line(console_, text);
    }
    void MatchListColor() override {}
    void AddFileEntry(const std::string& caption, int image) override {
        entries_.push_back({caption, image});
    }
    int FileEntryCount() const override { return static_cast<int>(entries_.size()); }
    int FileEntryImage(int index) const override { return entries_.at(index).image; }
    std::string FileEntryCaption(int index) const override { return entries_.at(index).caption; }
    void SetPatchEnabled(bool) override {}
    void PumpMessages() override {}
    void ClearOutput() override {}
    // The compiler's output is printed as it came, before the window's byte mapping, by the run
    // itself (see RecordingServices).
    void ShowOutput(const LineList&) override {}
    bool ConfirmYesNo(const std::string&) override { return answer_; }

  private:
    ConsoleOutput& console_;
    std::vector<Entry> entries_;
    std::string status_;
    bool printing_ = false;
    bool answer_ = false;
    bool applyForbidden_ = false;
};

// The platform's services as the Patch command uses them, noting what happened: whether the
// source was saved, and the compiler's result and output as captured.
class RecordingServices : public PatchServices {
  public:
    explicit RecordingServices(PatchServices& inner) : inner_(inner) {}

    bool saved = false;
    bool compilerRan = false;
    bool compilerSucceeded = false;
    std::vector<std::string> compilerOutput;

    void LoadLines(LineList& list, const std::string& path) override {
        inner_.LoadLines(list, path);
    }
    void CheckCaptureFile() override { inner_.CheckCaptureFile(); }
    void SaveLines(const LineList& list, const std::string& path) override {
        inner_.SaveLines(list, path);
        saved = true;
    }
    bool RunCaptured(const std::string& workingFolder, const std::string& programPath,
                     const std::string& parameters, LineList& output) override {
        compilerRan = true;
        compilerSucceeded = inner_.RunCaptured(workingFolder, programPath, parameters, output);
        compilerOutput = output.Lines();
        return compilerSucceeded;
    }

  private:
    PatchServices& inner_;
};

const char* StateWord(PatchState state) {
    switch (state) {
    case PatchState::Patched:
        return "patched";
    case PatchState::NotPatched:
        return "not patched";
    case PatchState::Unconfirmed:
        break;
    }
    return "unconfirmed";
}

// Puts the source back after a failure that followed its save; says so either way.
bool PutBack(ConsoleServices& services, ConsoleOutput& console, const std::string& path,
             const std::string& bytes) {
    try {
        services.ReplaceFileBytes(path, bytes);
    } catch (const QuillmendError& error) {
        ErrorLine(console, error.Message());
        console.Err("The source could not be put back: " + path + Break);
        return false;
    }
    Line(console, "put back: " + path + " holds its earlier bytes again");
    return true;
}

int Toggle(const ConsoleArguments& arguments, ConsoleServices& services, ConsoleOutput& console,
           ConsoleView& view, const InstallPaths& paths, PatchState state) {
    const bool apply = arguments.command == ConsoleCommandKind::Apply;
    if (state == PatchState::Unconfirmed) {
        Line(console, StateWord(state));
        ErrorLine(console, "Version not confirmed!");
        Line(console, "unchanged: version not confirmed");
        return ExitUnconfirmed;
    }
    if ((apply && state == PatchState::Patched) || (!apply && state == PatchState::NotPatched)) {
        Line(console, StateWord(state));
        Line(console, std::string("unchanged: ") + (apply ? "already patched" : "not patched"));
        return ExitDone;
    }

    // Kept to put the source back should the compiler fail after the save.
    const std::string original = services.ReadFileBytes(paths.SourceFile);
    RecordingServices recording(services.Patch());
    view.BeginCommand(!apply, !apply);
    try {
        BitBtn1Click(view, recording, paths);
    } catch (...) {
        // A failure after the save (the capture file could not be read back) leaves the source
        // and the unit disagreeing: put the source back first, then report.
        if (recording.saved) {
            for (const std::string& line : recording.compilerOutput)
                Line(console, line);
            PutBack(services, console, paths.SourceFile, original);
        }
        Line(console, "unchanged: " + paths.SourceFile + " as it was");
        throw;
    }

    if (!recording.saved) {
        // The file changed between the two reads; the command acted on what it found.
        if (view.Status() == "Version not confirmed!") {
            ErrorLine(console, view.Status());
            Line(console, "unchanged: version not confirmed");
            return ExitUnconfirmed;
        }
        Line(console, std::string("unchanged: ") + (apply ? "already patched" : "not patched"));
        return ExitDone;
    }
    for (const std::string& line : recording.compilerOutput)
        Line(console, line);
    if (!recording.compilerSucceeded) {
        console.Err(std::string("The compiler failed; ") + paths.SourceFile +
                    " is put back as it was." + Break);
        const bool putBack = PutBack(services, console, paths.SourceFile, original);
        Line(console, putBack
                          ? "unchanged: the compiler failed, the source was put back"
                          : "changed: the compiler failed and the source could not be put back");
        return putBack ? ExitCompilerFailed : ExitFileError;
    }
    Line(console, std::string("changed: ") + (apply ? "patch applied to " : "patch removed from ") +
                      paths.SourceFile);
    return ExitDone;
}

int Run(const ConsoleArguments& arguments, ConsoleServices& services, ConsoleOutput& console) {
    ConsoleView view(console);
    InstallPaths paths;
    if (arguments.rootGiven) {
        std::string root;
        if (!services.ResolveFolder(arguments.root, root)) {
            console.Err("No such folder: " + arguments.root + Break);
            Line(console, "files missing: WinHelpViewer.pas, WinHelpViewer.dcu, dcc32.exe");
            return ExitIncomplete;
        }
        GivenRootServices given(root, services.Install());
        FormCreate(view, given, paths);
    } else {
        try {
            FormCreate(view, services.Install(), paths);
        } catch (const ERegistryException& error) {
            ErrorLine(console, error.Message());
            return ExitIncomplete;
        }
    }

    if (view.Entries().empty()) {
        console.Err(std::string("No installation found: the registry key HKEY_LOCAL_MACHINE\\") +
                    InstallKey + " does not exist." + Break);
        Line(console, "files missing: WinHelpViewer.pas, WinHelpViewer.dcu, dcc32.exe");
        return ExitIncomplete;
    }
    std::string missing;
    for (const ConsoleView::Entry& entry : view.Entries()) {
        if (entry.image != ImageFound)
            missing += (missing.empty() ? "" : ", ") + entry.caption;
    }
    if (!missing.empty()) {
        Line(console, "files missing: " + missing);
        return ExitIncomplete;
    }

    if (arguments.command == ConsoleCommandKind::Status) {
        const LineList note = VirtualStoreNote(VirtualStoreCopies(services.Install(), paths));
        for (int i = 0; i < note.LineCount(); ++i)
            console.Err(note.LineAt(i) + Break);
    }

    LineList lines;
    services.Patch().LoadLines(lines, paths.SourceFile);
    const PatchState state = LocatePatchSite(lines).State;
    if (arguments.command == ConsoleCommandKind::Status) {
        Line(console, StateWord(state));
        return state == PatchState::Patched      ? ExitDone
               : state == PatchState::NotPatched ? ExitNotPatched
                                                 : ExitUnconfirmed;
    }
    return Toggle(arguments, services, console, view, paths, state);
}

} // namespace

int RunConsoleCommand(const ConsoleArguments& arguments, ConsoleServices& services,
                      ConsoleOutput& console) {
    if (!arguments.error.empty()) {
        console.Err("quillmend-cli: " + arguments.error + Break + Break + ConsoleUsage());
        return ExitUsage;
    }
    if (arguments.command == ConsoleCommandKind::Help) {
        console.Out(ConsoleUsage());
        return ExitDone;
    }
    try {
        return Run(arguments, services, console);
    } catch (const QuillmendError& error) {
        ErrorLine(console, error.Message());
    } catch (const std::bad_alloc&) {
        ErrorLine(console, OutOfMemoryText);
    } catch (const std::exception& error) {
        ErrorLine(console, error.what());
    }
    return ExitFileError;
}
