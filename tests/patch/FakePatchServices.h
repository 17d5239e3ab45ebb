#pragma once
// Files held as byte strings and a compiler that prints what it is told to; every call is
// recorded. Loading and saving go through the program's own line rules: this is the fake's file
// system, not what a test compares with.

#include "patch/PatchServices.h"
#include "text/Errors.h"
#include "text/LineFormat.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FakePatchServices : public PatchServices {
  public:
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
    // Each call is written here as well when set, e.g. into the view's log, so that one sequence
    // shows the window and the services together.
    std::vector<std::string>* sharedLog = nullptr;
    // The bytes of every save, in order.
    std::vector<std::string> saves;
    // What every compiler run was given, in order.
    struct Run {
        std::string workingFolder, programPath, parameters;
    };
    std::vector<Run> runs;
    std::vector<std::string> compilerOutput;
    bool saveFails = false;
    // The save replaces the file, then answers with an error (a reply lost on a network share).
    bool saveFailsAfterWriting = false;
    // Every read of the file after the first fails.
    bool rereadFails = false;
    int bytesRead = 0;
    bool captureFileFails = false;
    bool started = true;
    unsigned long exitCode = 0;
    bool replaceFails = false;
    // Thrown by RunCaptured instead of a run, as the runner does when the capture file cannot be
    // read back: the compiler ran, nothing is appended.
    std::function<void()> readBack;
    // Another program holds the installation's lock: every attempt to take it finds it held.
    bool lockedElsewhere = false;
    // Called as the lock is taken, before it is counted as held, to let a test act at that moment.
    std::function<void()> onLock;
    // The record of an owed rebuild, as the services keep it.
    std::optional<OwedRebuild> owed;
    int locksHeld = 0;
    // Shared by the holds, as the real services keep it beside their count.
    bool recordOfACommandUnderWay = false;
    bool flushFails = false;

    std::unique_ptr<InstallationLock> LockInstallation(const std::string& path) override {
        Log("Lock(" + path + ")");
        if (onLock)
            onLock();
        if (lockedElsewhere)
            return nullptr;
        ++locksHeld;
        return std::make_unique<Hold>(*this);
    }
    std::optional<OwedRebuild> ReadOwedRebuild(const std::string&) override {
        Log("ReadOwedRebuild");
        return owed;
    }
    void RecordOwedRebuild(const std::string&, const OwedRebuild& record) override {
        Log(std::string("RecordOwedRebuild(") + StateName(record.state) +
            (record.because == OwedBecause::CompilerFailed ? ", failed)" : ")"));
        owed = record;
    }
    void FlushUnit(const std::string&) override {
        Log("FlushUnit");
        if (flushFails)
            throw EWriteError();
    }
    void ClearOwedRebuild(const std::string&) override {
        Log("ClearOwedRebuild");
        owed.reset();
    }

    void LoadLines(LineList& list, const std::string& path) override {
        Log("LoadLines(" + path + ")");
        auto it = files.find(path);
        if (it == files.end())
            throw EFOpenError(path, "missing");
        list = ParseLines(it->second);
    }
    void SaveLines(const LineList& list, const std::string& path) override {
        Log("SaveLines(" + path + ")");
        if (saveFails)
            throw EFCreateError(path, "read-only");
        files[path] = FormatLines(list);
        saves.push_back(files[path]);
        if (saveFailsAfterWriting)
            throw EFCreateError(path, "Der Netzwerkname ist nicht mehr verf\xFCgbar");
    }
    std::string ReadFileBytes(const std::string& path) override {
        Log("ReadFileBytes(" + path + ")");
        if (rereadFails && ++bytesRead > 1)
            throw EFOpenError(path, "unreadable");
        auto it = files.find(path);
        if (it == files.end())
            throw EFOpenError(path, "missing");
        return it->second;
    }
    void ReplaceFileBytes(const std::string& path, const std::string& bytes) override {
        Log("ReplaceFileBytes(" + path + ")");
        if (replaceFails)
            throw EFCreateError(path, "held open");
        files[path] = bytes;
    }
    void CheckCaptureFile() override {
        Log("CheckCaptureFile");
        if (captureFileFails)
            throw EFCreateError("C:\\Work\\Test.tmp", "Zugriff verweigert");
    }
    CompilerRun RunCaptured(const std::string& folder, const std::string& program,
                            const std::string& parameters, LineList& output) override {
        Log("RunCaptured(" + folder + "|" + program + "|" + parameters + "|" +
            std::to_string(output.LineCount()) + ")");
        runs.push_back({folder, program, parameters});
        if (!started)
            return CompilerRun{};
        CompilerRun run;
        run.started = true;
        run.exitCode = exitCode;
        if (readBack) {
            try {
                readBack();
            } catch (...) {
                run.readBackError = std::current_exception();
            }
            return run;
        }
        for (const std::string& line : compilerOutput)
            output.AppendLine(line);
        return run;
    }

  private:
    class Hold : public InstallationLock {
      public:
        explicit Hold(FakePatchServices& services) : services_(services) {}
        ~Hold() override {
            if (--services_.locksHeld == 0)
                services_.recordOfACommandUnderWay = false;
            services_.Log("Unlock");
        }
        bool& RecordIsOfACommandUnderWay() override { return services_.recordOfACommandUnderWay; }

      private:
        FakePatchServices& services_;
    };
    static const char* StateName(PatchState state) {
        return state == PatchState::Patched      ? "patched"
               : state == PatchState::NotPatched ? "not patched"
                                                 : "unconfirmed";
    }
    void Log(const std::string& call) {
        calls.push_back(call);
        if (sharedLog)
            sharedLog->push_back(call);
    }
};
