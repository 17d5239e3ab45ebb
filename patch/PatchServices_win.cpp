#include "patch/PatchServices_win.h"
#include "rebuild/CapturedOutput.h"
#include "text/Errors.h"
#include "text/FullPath.h"
#include "text/LineFile.h"
#include "text/PathParts.h"
#include "text/SystemErrorText.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace {

// Beside the source. Neither name is longer than the source's own ("WinHelpViewer.pas"), so a
// source whose path just fits the system's limit leaves room for them.
constexpr const char* LockFileName = "Quillmend.lock";
constexpr const char* OwedRebuildFileName = "Quillmend.owed";

std::string RecordText(PatchState state) {
    return std::string(StateWord(state)) + "\r\n";
}

bool Missing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

[[noreturn]] void ThrowCreateError(const std::string& path, DWORD code) {
    throw EFCreateError(FullPath(path), SystemErrorText(code), code);
}

// Written whole and flushed aside, then moved over the record in one step: a run cut off at any
// moment leaves the record as it was or as it is to be, never empty (as the save's own way would,
// which makes the target first to prove that it may be written).
void WriteRecord(const std::string& path, const std::string& text) {
    const std::string aside = TemporaryPathFor(path);
    HANDLE file = CreateFileA(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        ThrowCreateError(path, GetLastError());
    DWORD written = 0;
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size() && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    if (!whole || !closed) {
        DeleteFileA(aside.c_str());
        throw EWriteError();
    }
    if (!MoveFileExA(aside.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileA(aside.c_str());
        ThrowCreateError(path, code);
    }
}

// How an attempt to make the lock file failed.
enum class LockFailure { Busy, Gone, NoRights };

// A file held with no sharing answers "sharing violation". One whose holder has just let it go is
// deleted once the last handle to it closes, and until then every open of it answers "access
// denied" (as a folder without the rights to make it would): if the file is still listed, that is
// busy too. A file that is there and can be opened for its attributes, but not taken, is one this
// user may not delete.
LockFailure WhyNotTaken(const std::string& lockPath, DWORD code) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        return LockFailure::Busy;
    if (code != ERROR_ACCESS_DENIED)
        return LockFailure::NoRights;
    HANDLE probe = CreateFileA(lockPath.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return LockFailure::NoRights;
    }
    const DWORD probeCode = GetLastError();
    if (Missing(probeCode)) {
        WIN32_FIND_DATAA found;
        HANDLE listing = FindFirstFileA(lockPath.c_str(), &found);
        if (listing == INVALID_HANDLE_VALUE)
            return LockFailure::Gone;
        FindClose(listing);
    }
    return LockFailure::Busy;
}

class Win32PatchServices : public PatchServices {
  public:
    Win32PatchServices(StartFailureDisplay showStartFailure, std::string capturePath,
                       ErrorCapture errorCapture, unsigned long lockWaitMs)
        : showStartFailure_(std::move(showStartFailure)), capturePath_(std::move(capturePath)),
          errorCapture_(std::move(errorCapture)), lockWaitMs_(lockWaitMs) {}
    ~Win32PatchServices() override {
        if (lockFile_ != INVALID_HANDLE_VALUE)
            CloseHandle(lockFile_);
    }

    std::unique_ptr<InstallationLock> LockInstallation(const std::string& sourceFile) override {
        if (holds_ == 0) {
            lockFile_ = TakeLockFile(sourceFile);
            if (lockFile_ == INVALID_HANDLE_VALUE)
                return nullptr;
        }
        ++holds_;
        return std::make_unique<Hold>(*this);
    }
    std::optional<PatchState> ReadOwedRebuild(const std::string& sourceFile) override {
        const std::string path = FolderPart(sourceFile) + OwedRebuildFileName;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && Missing(GetLastError()))
            return std::nullopt;
        const std::string text = ::ReadFileBytes(path);
        for (PatchState state : {PatchState::Patched, PatchState::NotPatched})
            if (text == RecordText(state))
                return state;
        return PatchState::Unconfirmed;
    }
    void RecordOwedRebuild(const std::string& sourceFile, PatchState state) override {
        WriteRecord(FolderPart(sourceFile) + OwedRebuildFileName, RecordText(state));
    }
    void ClearOwedRebuild(const std::string& sourceFile) override {
        const std::string path = FolderPart(sourceFile) + OwedRebuildFileName;
        if (!DeleteFileA(path.c_str())) {
            const DWORD code = GetLastError();
            if (!Missing(code))
                ThrowCreateError(path, code);
        }
    }

    void LoadLines(LineList& list, const std::string& path) override { ::LoadLines(list, path); }
    void SaveLines(const LineList& list, const std::string& path) override {
        ::SaveLines(list, path);
    }
    void CheckCaptureFile() override {
        CheckCaptureFileCreatable(capturePath_.empty() ? std::string(CaptureFileName)
                                                       : capturePath_);
    }
    std::string ReadFileBytes(const std::string& path) override { return ::ReadFileBytes(path); }
    void ReplaceFileBytes(const std::string& path, const std::string& bytes) override {
        ::ReplaceFileBytes(path, bytes);
    }
    CompilerRun RunCaptured(const std::string& workingFolder, const std::string& programPath,
                            const std::string& parameters, LineList& output) override {
        LineList errors;
        const CapturedRun run = RunCapturedThrough(
            capturePath_.empty() ? std::string(CaptureFileName) : capturePath_, workingFolder,
            programPath, parameters, output,
            [this](const std::string& text, const std::string& caption) {
                ShowStartFailure(text, caption);
            },
            errorCapture_.options, &errors);
        if (errors.LineCount() > 0 && errorCapture_.showErrorOutput)
            errorCapture_.showErrorOutput(errors);
        return CompilerRun{run.started, run.exitCode};
    }

  private:
    class Hold : public InstallationLock {
      public:
        explicit Hold(Win32PatchServices& services) : services_(services) {}
        ~Hold() override { services_.LetGo(); }

      private:
        Win32PatchServices& services_;
    };

    // The lock file, opened with no sharing and deleted when its last handle closes: a holder
    // that is killed or loses its machine leaves nothing that blocks the next run.
    HANDLE TakeLockFile(const std::string& sourceFile) const {
        const std::string path = FolderPart(sourceFile) + LockFileName;
        const DWORD start = GetTickCount();
        int goneAgain = 0;
        for (;;) {
            HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                      nullptr, OPEN_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return file;
            const DWORD code = GetLastError();
            const LockFailure failure = WhyNotTaken(path, code);
            // Gone between the two looks: its holder has just let it go, so try again at once; a
            // file that never appears was never there, and the folder refuses this user.
            if (failure == LockFailure::NoRights ||
                (failure == LockFailure::Gone && ++goneAgain > 3))
                ThrowCreateError(sourceFile, code);
            if (failure == LockFailure::Gone)
                continue;
            if (GetTickCount() - start >= lockWaitMs_)
                return INVALID_HANDLE_VALUE;
            Sleep(100);
        }
    }

    // The lock goes before any box that waits for an answer: a person who has stepped away keeps
    // no other program waiting.
    void LetGo() {
        if (--holds_ > 0)
            return;
        CloseHandle(lockFile_);
        lockFile_ = INVALID_HANDLE_VALUE;
        std::vector<std::pair<std::string, std::string>> boxes;
        boxes.swap(startFailures_);
        for (const auto& [text, caption] : boxes)
            showStartFailure_(text, caption);
    }
    void ShowStartFailure(const std::string& text, const std::string& caption) {
        if (holds_ > 0)
            startFailures_.emplace_back(text, caption);
        else
            showStartFailure_(text, caption);
    }

    StartFailureDisplay showStartFailure_;
    std::string capturePath_;
    ErrorCapture errorCapture_;
    unsigned long lockWaitMs_;
    HANDLE lockFile_ = INVALID_HANDLE_VALUE;
    int holds_ = 0;
    std::vector<std::pair<std::string, std::string>> startFailures_;
};

} // namespace

std::unique_ptr<PatchServices> MakeWin32PatchServices(StartFailureDisplay showStartFailure,
                                                      std::string capturePath,
                                                      ErrorCapture errorCapture,
                                                      unsigned long lockWaitMs) {
    return std::make_unique<Win32PatchServices>(std::move(showStartFailure), std::move(capturePath),
                                                std::move(errorCapture), lockWaitMs);
}
