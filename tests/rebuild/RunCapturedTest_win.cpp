#include "rebuild/RunCaptured.h"

#include "RebuildTestFiles_win.h"
#include "text/Errors.h"
#include "tools/harness/ChildProcess_win.h"
#include "tools/harness/SystemText_win.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every test works in a folder of its own, which is also the current folder while it runs.
class RunCapturedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Created()) << folder_.Path();
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str())) << folder_.Path();
    }

    // Runs the child with those arguments, working in the test's folder unless told otherwise.
    bool RunChild(const std::string& arguments, LineList& output) {
        return RunCaptured(folder_.Path(), child_, arguments, output, showBox_);
    }

    std::string CaptureFile() const { return folder_ / "Test.tmp"; }

    CurrentFolderGuard restoreCurrentFolder_;
    TempFolder folder_;
    TempFolder elsewhere_; // never the current folder: for marks that prove a child ran
    // Every failed start shown, as "text|caption".
    Lines boxes_;
    StartFailureDisplay showBox_ = [this](const std::string& text, const std::string& caption) {
        boxes_.push_back(text + "|" + caption);
    };
    const std::string child_ = ProgramBeside("capture_child.exe");
};

TEST_F(RunCapturedTest, CollectsStandardOutputWithoutLeadingBlankLines) {
    struct {
        const char* name;
        std::string printed; // the child's standard output, byte for byte
        Lines before;        // what the caller's list held
        Lines expected;
    } cases[] = {
        {"nothing printed", "", {}, {}},
        {"only blank lines, with blanks and tabs", "\r\n  \r\n\t\r\n \t \r\n\r\n", {}, {}},
        {"blank lines inside stay", "\r\n\r\na\r\n\r\nb\r\n", {}, {"a", "", "b"}},
        {"trailing blank lines stay", "a\r\n\r\n  \r\n", {}, {"a", "", "  "}},
        {"any line break, last line without one", "x\ny\rz", {}, {"x", "y", "z"}},
        {"bytes taken unchanged", "f\x81r \xFC\r\n", {}, {"f\x81r \xFC"}},
        {"appended after the caller's lines", "\r\na\r\n", {"first"}, {"first", "", "a"}},
        // The drop runs over the whole list from its top, the caller's lines included.
        {"caller's blank lines at the top dropped", "x\r\n", {"", " ", "kept"}, {"kept", "x"}},
        {"caller's blank lines dropped with nothing printed", "", {"", "\t"}, {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(elsewhere_ / "printed.bin", c.printed));
        LineList output(c.before);
        bool result = RunChild("--raw " + Quoted(elsewhere_ / "printed.bin"), output);
        EXPECT_TRUE(result) << c.name;
        EXPECT_EQ(c.expected, output.Lines()) << c.name;
        EXPECT_FALSE(Exists(CaptureFile())) << c.name;
    }
    EXPECT_EQ(Lines{}, boxes_);
}

TEST_F(RunCapturedTest, ResultFollowsTheExitCodeAndOutputIsCollectedEitherWay) {
    struct {
        int exitCode;
        bool expected;
    } cases[] = {{0, true}, {1, false}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        LineList output;
        bool result =
            RunChild("--line \"\" --line out --exit " + std::to_string(c.exitCode), output);
        EXPECT_EQ(c.expected, result) << "exit code " << c.exitCode;
        EXPECT_EQ(Lines{"out"}, output.Lines()) << "exit code " << c.exitCode;
        EXPECT_FALSE(Exists(CaptureFile())) << "exit code " << c.exitCode;
    }
}

TEST_F(RunCapturedTest, StandardErrorIsNotCaptured) {
    LineList output;
    EXPECT_TRUE(RunChild("--line out --stderr err --line more", output));
    EXPECT_EQ((Lines{"out", "more"}), output.Lines());
}

TEST_F(RunCapturedTest, ProgramPathWithBlanksStartsExactlyThatProgram) {
    // Unquoted, "...\with blank\capture child.exe" would start "...\with.exe" first.
    ASSERT_TRUE(CreateDirectoryA((elsewhere_ / "with blank").c_str(), nullptr));
    const std::string program = elsewhere_ / "with blank\\capture child.exe";
    ASSERT_TRUE(CopyFileA(child_.c_str(), program.c_str(), FALSE)) << program;
    ASSERT_TRUE(CopyFileA(child_.c_str(), (elsewhere_ / "with.exe").c_str(), FALSE));

    LineList output;
    EXPECT_TRUE(RunCaptured(folder_.Path(), program, "--whoami", output, showBox_));
    EXPECT_EQ(Lines{"program=" + program}, output.Lines());
}

TEST_F(RunCapturedTest, FailedStartIsShownInItsOwnBoxAndLeavesTheListAlone) {
    ASSERT_TRUE(WriteBytes(elsewhere_ / "notaprogram.exe", "just text\r\n"));
    struct {
        const char* name;
        std::string workingFolder;
        std::string program;
        DWORD error;
    } cases[] = {
        {"missing program", folder_.Path(), elsewhere_ / "missing.exe", ERROR_FILE_NOT_FOUND},
        {"missing working folder", folder_ / "gone\\", child_, ERROR_DIRECTORY},
        {"not a program", folder_.Path(), elsewhere_ / "notaprogram.exe", ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        LineList output(Lines{"", "before"});
        bool result = RunCaptured(c.workingFolder, c.program, "--line x", output, showBox_);
        EXPECT_FALSE(result) << c.name;
        std::string text = SystemTextOf(c.error);
        EXPECT_EQ(Lines{text + "|RunCaptured Error"}, boxes_) << c.name;
        EXPECT_FALSE(text.empty()) << c.name;
        EXPECT_NE('.', text.empty() ? '?' : text.back()) << c.name << ": " << text;
        // Unchanged: not even the leading blank line is dropped.
        EXPECT_EQ((Lines{"", "before"}), output.Lines()) << c.name;
        EXPECT_FALSE(Exists(CaptureFile())) << c.name;
    }
}

TEST_F(RunCapturedTest, ErrorWhileReportingAFailedStartIsPassedOnAfterCleanUp) {
    // A box that itself fails, e.g. when memory runs out.
    int shown = 0;
    StartFailureDisplay failingBox = [&](const std::string&, const std::string&) {
        ++shown;
        throw QuillmendError("box failed");
    };
    LineList output(Lines{"before"});
    try {
        RunCaptured(folder_.Path(), elsewhere_ / "missing.exe", "", output, failingBox);
        ADD_FAILURE() << "no error raised";
    } catch (const QuillmendError& error) {
        EXPECT_EQ("box failed", error.Message());
    }
    EXPECT_EQ(1, shown);
    EXPECT_EQ(Lines{"before"}, output.Lines());
    EXPECT_FALSE(Exists(CaptureFile())) << "the capture file must be closed before its removal";
}

TEST_F(RunCapturedTest, ChildRunsInTheWorkingFolderWhileTheCaptureFileStaysInTheCurrentOne) {
    const std::string work = elsewhere_ / "work\\";
    ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
    LineList output;
    EXPECT_TRUE(RunCaptured(work, child_,
                            "--cwd --exists Test.tmp --exists " + Quoted(CaptureFile()), output,
                            showBox_));
    Lines expected = {"cwd=" + work.substr(0, work.size() - 1), "exists=no", "exists=yes"};
    EXPECT_EQ(expected, output.Lines());
    EXPECT_FALSE(Exists(CaptureFile()));
    EXPECT_FALSE(Exists(work + "Test.tmp"));
}

TEST_F(RunCapturedTest, StaleCaptureFileIsTruncatedUsedAndRemoved) {
    ASSERT_TRUE(WriteBytes(CaptureFile(), "stale 1\r\nstale 2\r\nstale 3 is longer\r\n"));
    LineList output;
    EXPECT_TRUE(RunChild("--line fresh", output));
    EXPECT_EQ(Lines{"fresh"}, output.Lines());
    EXPECT_FALSE(Exists(CaptureFile()));
}

TEST_F(RunCapturedTest, ChildIsStartedHiddenWithOnlyItsStandardOutput) {
    LineList output;
    EXPECT_TRUE(RunChild("--startup", output));
    ASSERT_EQ(3u, output.Lines().size()) << ::testing::PrintToString(output.Lines());
    // SW_HIDE is 0; STARTF_USESHOWWINDOW (1) | STARTF_USESTDHANDLES (0x100).
    EXPECT_EQ("show=0 flags=101", output.LineAt(0));
    // No standard input or error of ours: none at all, or (Wine) the character device of the
    // windowless console that it was given; never a file or pipe with something in it.
    for (int i = 1; i < 3; ++i) {
        const std::string line = output.LineAt(i);
        const std::string state = line.substr(line.find('=') + 1);
        EXPECT_TRUE(state == "null" || state == "type2") << line;
    }
}

TEST_F(RunCapturedTest, ChildGetsAConsoleWithoutAWindow) {
    // Where Windows Terminal hosts consoles, a console child with a window of its own can flash
    // up however hidden it was asked to start. Without a console at all (creation flags 0 under a
    // parent without one) it would get a window as soon as it asked for a console.
    LineList output;
    EXPECT_TRUE(RunChild("--console", output));
    EXPECT_EQ((Lines{"console=1", "window=no"}), output.Lines());
}

TEST_F(RunCapturedTest, ChildRunsAtIdlePriority) {
    LineList output;
    EXPECT_TRUE(RunChild("--priority", output));
    EXPECT_EQ(Lines{"priority=40"}, output.Lines()) << "IDLE_PRIORITY_CLASS is 0x40";
}

// The message that RunCaptured must raise when it cannot create the capture file.
std::string CannotCreate(const std::string& fullPath, DWORD error) {
    return "Datei \"" + fullPath + "\" kann nicht erstellt werden. " + SystemTextOf(error);
}

TEST_F(RunCapturedTest, CaptureFileCheckChangesNothing) {
    const std::string stale = folder_ / "stale.tmp";
    ASSERT_TRUE(WriteBytes(stale, "earlier run\r\n"));
    CheckCaptureFileCreatable(Wide(stale));
    EXPECT_EQ("earlier run\r\n", ReadBytes(stale)) << "an existing file is not truncated";
    CheckCaptureFileCreatable(Wide(folder_ / "new.tmp"));
    EXPECT_FALSE(Exists(folder_ / "new.tmp")) << "a file made for the check is removed";

    ASSERT_TRUE(SetFileAttributesA(stale.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        CheckCaptureFileCreatable(Wide(stale));
        ADD_FAILURE() << "no error for a read-only capture file";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(CannotCreate(stale, ERROR_ACCESS_DENIED), error.Message());
    }
    EXPECT_EQ("earlier run\r\n", ReadBytes(stale));
}

// The create error, with nothing started and the output and any stale file left alone.
void ExpectCaptureFileRefused(const std::string& currentFolder, const std::string& staleBytes,
                              const std::string& child, const std::string& ranMark,
                              const Lines& boxes, const StartFailureDisplay& showBox) {
    const std::string captureFile = currentFolder + "Test.tmp";
    ASSERT_TRUE(SetCurrentDirectoryA(currentFolder.c_str())) << currentFolder;
    LineList output(Lines{"before"});
    try {
        RunCaptured(currentFolder, child, "--touch " + Quoted(ranMark), output, showBox);
        ADD_FAILURE() << "no error raised; output " << ::testing::PrintToString(output.Lines());
    } catch (const EFCreateError& error) {
        EXPECT_EQ(CannotCreate(captureFile, ERROR_ACCESS_DENIED), error.Message());
    }
    EXPECT_FALSE(Exists(ranMark)) << "the child was started";
    EXPECT_EQ(Lines{"before"}, output.Lines());
    EXPECT_EQ(Lines{}, boxes);
    if (!staleBytes.empty())
        EXPECT_EQ(staleBytes, ReadBytes(captureFile));
    else
        EXPECT_FALSE(Exists(captureFile));
}

TEST_F(RunCapturedTest, ReadOnlyCaptureFileOfAnEarlierRunFailsBeforeAnythingStarts) {
    const std::string staleFolder = folder_ / "stale\\";
    ASSERT_TRUE(CreateDirectoryA(staleFolder.c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(staleFolder + "Test.tmp", "stale output\r\n"));
    ASSERT_TRUE(SetFileAttributesA((staleFolder + "Test.tmp").c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectCaptureFileRefused(staleFolder, "stale output\r\n", child_, elsewhere_ / "ran.txt",
                             boxes_, showBox_);
}

TEST_F(RunCapturedTest, CurrentFolderThatTheUserCannotWriteFailsBeforeAnythingStarts) {
    // A folder of the session's that the program may read but not write. (A read-only mark on a
    // folder would not do: Windows and Wine both ignore it.)
    const std::string programFolder = SessionFolder("QUILLMEND_READONLY_FOLDER");
    if (programFolder.empty())
        GTEST_SKIP() << "QUILLMEND_READONLY_FOLDER is not set (the Wine session makes that folder)";
    const std::string probe = programFolder + "qm-probe.tmp";
    if (WriteBytes(probe, "")) {
        DeleteFileA(probe.c_str());
        FAIL() << programFolder << " is writable: Wine runs with the rights to ignore file modes";
    }
    ASSERT_FALSE(Exists(programFolder + "Test.tmp"));
    ExpectCaptureFileRefused(programFolder, "", child_, elsewhere_ / "ran.txt", boxes_, showBox_);
}

TEST_F(RunCapturedTest, CaptureFileHeldByAnotherHandleFailsBeforeAnythingStarts) {
    struct {
        const char* name;
        DWORD access;
        DWORD share;
    } cases[] = {
        {"held without sharing", GENERIC_WRITE, 0},
        // What an earlier copy of this program in the same folder would hold while it runs.
        {"held with write sharing", GENERIC_WRITE, FILE_SHARE_WRITE},
        {"held for reading only", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    const std::string ranMark = elsewhere_ / "ran.txt";
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(CaptureFile(), "other run\r\n"));
        HANDLE held = CreateFileA(CaptureFile().c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held) << c.name << ": " << GetLastError();

        LineList output;
        try {
            RunChild("--touch " + Quoted(ranMark), output);
            ADD_FAILURE() << c.name << ": no error raised; output "
                          << ::testing::PrintToString(output.Lines());
        } catch (const EFCreateError& error) {
            EXPECT_EQ(CannotCreate(CaptureFile(), ERROR_SHARING_VIOLATION), error.Message())
                << c.name;
        }
        CloseHandle(held);
        EXPECT_FALSE(Exists(ranMark)) << c.name << ": the child was started";
        EXPECT_EQ(Lines{}, output.Lines()) << c.name;
        EXPECT_EQ("other run\r\n", ReadBytes(CaptureFile())) << c.name << ": the file was touched";
        DeleteFileA(CaptureFile().c_str());
    }
}

TEST_F(RunCapturedTest, ReadBackFailureIsPassedOnAfterCleanUp) {
    // The child leaves a copy of itself behind that still holds the capture file open for writing,
    // so reading it back is refused.
    LineList output(Lines{"before"});
    try {
        RunChild("--line x --linger " + Quoted(elsewhere_ / "release"), output);
        ADD_FAILURE() << "no error raised; output " << ::testing::PrintToString(output.Lines());
    } catch (const EFOpenError& error) {
        EXPECT_EQ("Datei " + CaptureFile() +
                      " kann nicht ge\xF6"
                      "ffnet werden. " +
                      SystemTextOf(ERROR_SHARING_VIOLATION),
                  error.Message());
    }
    EXPECT_EQ(Lines{"before"}, output.Lines());
    EXPECT_EQ(Lines{}, boxes_);
    // Once the copy has let go, the file is free again: our own handle was closed, so the next run
    // can create it.
    ASSERT_TRUE(WriteBytes(elsewhere_ / "release", ""));
    EXPECT_TRUE(WaitFor([&] {
        DeleteFileA(CaptureFile().c_str());
        return !Exists(CaptureFile());
    }));
    LineList next;
    EXPECT_TRUE(RunChild("--line again", next));
    EXPECT_EQ(Lines{"again"}, next.Lines());
}

// Through the caller's own capture files the child's end is known whatever became of its output: a
// capture that cannot be read back comes back as the error, with the exit code, and leaves its
// list as it was; the other capture is read all the same. A capture file that nothing holds any
// more is removed.
TEST_F(RunCapturedTest, ReadBackFailureComesBackWithTheExitCode) {
    const std::string errorFile = folder_ / "Test.err";
    struct {
        const char* name;
        const char* linger;  // leaves a copy of the child that holds capture files open
        const char* refused; // in the current folder
        Lines output;
        Lines errors;
        Lines left; // in the current folder until the copy lets go
    } cases[] = {
        {"stdout held", "--linger-stdout", "Test.tmp", {"before"}, {"old", "e"}, {"Test.tmp"}},
        {"stderr held", "--linger-stderr", "Test.err", {"before", "x"}, {"old"}, {"Test.err"}},
        // The output's error is the first met.
        {"both held", "--linger", "Test.tmp", {"before"}, {"old"}, {"Test.err", "Test.tmp"}},
    };
    int released = 0;
    for (const auto& c : cases) {
        const std::string release = elsewhere_ / ("release" + std::to_string(++released));
        LineList output(Lines{"before"});
        LineList errors(Lines{"old"});
        CaptureOptions options;
        options.errorPath = Wide(errorFile);
        CapturedRun run;
        try {
            run = RunCapturedThrough(Wide(CaptureFile()), folder_.Path(), child_,
                                     std::string("--line x --stderr e ") + c.linger + " " +
                                         Quoted(release) + " --exit 3",
                                     output, showBox_, options, &errors);
        } catch (const QuillmendError& error) {
            ADD_FAILURE() << c.name << ": raised " << error.Message();
        }
        EXPECT_TRUE(run.started) << c.name;
        EXPECT_EQ(3u, run.exitCode) << c.name;
        try {
            if (run.readBackError)
                std::rethrow_exception(run.readBackError);
            ADD_FAILURE() << c.name << ": no read-back error";
        } catch (const EFOpenError& error) {
            EXPECT_EQ("Datei " + (folder_ / c.refused) +
                          " kann nicht ge\xF6"
                          "ffnet werden. " +
                          SystemTextOf(ERROR_SHARING_VIOLATION),
                      error.Message())
                << c.name;
        }
        EXPECT_EQ(c.output, output.Lines()) << c.name;
        EXPECT_EQ(c.errors, errors.Lines()) << c.name;
        EXPECT_EQ(c.left, folder_.Entries()) << c.name;

        ASSERT_TRUE(WriteBytes(release, ""));
        for (const std::string& file : {CaptureFile(), errorFile}) {
            const bool gone = WaitFor([&] {
                DeleteFileA(file.c_str());
                return !Exists(file);
            });
            EXPECT_TRUE(gone) << c.name << ": " << file;
        }
    }
    EXPECT_EQ(Lines{}, boxes_);
}

// A run whose capture files have no place to go (a console run's temporary folder that is
// missing) is refused with that reason by the check and by the run alike, even where the path
// given would work: no file made in the current folder, nothing started, the output untouched.
TEST_F(RunCapturedTest, CaptureWithoutAPlaceIsRefusedBeforeAnythingIsMadeOrStarted) {
    const std::string ranMark = elsewhere_ / "ran.txt";
    CaptureOptions options;
    options.errorPath = Wide(folder_ / "Test.err");
    options.createNew = true;
    options.noPlace = std::make_exception_ptr(QuillmendError("no place for the output"));
    LineList output(Lines{"before"});
    LineList errors(Lines{"old"});
    const struct {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"check", [&] { CheckCaptureFileCreatable(Wide(CaptureFile()), options); }},
        {"run",
         [&] {
             RunCapturedThrough(Wide(CaptureFile()), folder_.Path(), child_,
                                "--touch " + Quoted(ranMark), output, showBox_, options, &errors);
         }},
    };
    for (const auto& c : cases) {
        try {
            c.step();
            ADD_FAILURE() << c.name << ": no error raised";
        } catch (const QuillmendError& error) {
            EXPECT_EQ("no place for the output", error.Message()) << c.name;
        }
        EXPECT_EQ(Lines{}, folder_.Entries()) << c.name;
        EXPECT_FALSE(Exists(ranMark)) << c.name << ": the child was started";
        EXPECT_EQ(Lines{"before"}, output.Lines()) << c.name;
        EXPECT_EQ(Lines{"old"}, errors.Lines()) << c.name;
    }
    EXPECT_EQ(Lines{}, boxes_);
}

// A child that is still running when its time is up is ended, and the run says so with the code
// it was ended with; one that ends in its time, or has all the time it takes, tells its own. Its
// capture file goes either way.
TEST_F(RunCapturedTest, ChildStillRunningWhenItsTimeIsUpIsEndedAndSaidSo) {
    const std::string never = elsewhere_ / "never";
    const struct {
        const char* name;
        unsigned long timeoutMs;
        std::string arguments;
        bool timedOut;
        unsigned long exitCode;
        Lines output;
    } cases[] = {
        {"ends in its time", GenerousWaitMs, "--line x --exit 3", false, 3, {"x"}},
        {"no time set", 0, "--line x --exit 3", false, 3, {"x"}},
        // It prints nothing, so what it had printed when it was ended is known.
        {"still running", 1, "--wait-for " + Quoted(never), true, ERROR_TIMEOUT, {}},
    };
    for (const auto& c : cases) {
        CaptureOptions options;
        options.timeoutMs = c.timeoutMs;
        LineList output;
        const CapturedRun run = RunCapturedThrough(Wide(CaptureFile()), folder_.Path(), child_,
                                                   c.arguments, output, showBox_, options);
        EXPECT_TRUE(run.started) << c.name;
        EXPECT_EQ(c.timedOut, run.timedOut) << c.name;
        EXPECT_EQ(c.exitCode, run.exitCode) << c.name;
        EXPECT_FALSE(run.readBackError) << c.name;
        EXPECT_EQ(c.output, output.Lines()) << c.name;
        EXPECT_EQ(Lines{}, folder_.Entries()) << c.name;
    }
    EXPECT_FALSE(Exists(never));
    EXPECT_EQ(Lines{}, boxes_);
}

// Capture files in a folder whose name the ANSI code page cannot spell, as a temporary folder under
// such a user's profile is: made, read back and removed through their wide paths, and named in a
// message with a '?' for each letter that code page lacks.
class WideCaptureTest : public RunCapturedTest {
  protected:
    void SetUp() override {
        RunCapturedTest::SetUp();
        ASSERT_NE(static_cast<UINT>(CP_UTF8), GetACP()) << "UTF-8 as the ANSI code page spells all";
        ASSERT_TRUE(capture_.Created());
    }

    using WideNames = std::vector<std::wstring>;
    WideFolder capture_{elsewhere_.Path(), UnspellableName};
    const std::wstring output_ = capture_.Path() + L"out.tmp";
    const std::wstring errors_ = capture_.Path() + L"err.tmp";
    // The folder as a message names it.
    const std::string folderInMessages_ = elsewhere_ / UnspellableNameInMessages + "\\";
};

TEST_F(WideCaptureTest, OutputAndErrorAreCapturedThereAndRemoved) {
    CaptureOptions options;
    options.errorPath = errors_;
    options.createNew = true;
    CheckCaptureFileCreatable(output_, options);
    EXPECT_EQ(WideNames{}, capture_.Entries()) << "the check leaves nothing behind";

    LineList output;
    LineList errors;
    const CapturedRun run = RunCapturedThrough(output_, folder_.Path(), child_,
                                               "--line \"\" --line x --stderr e --exit 2", output,
                                               showBox_, options, &errors);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_FALSE(run.readBackError);
    EXPECT_EQ(Lines{"x"}, output.Lines());
    EXPECT_EQ(Lines{"e"}, errors.Lines());
    EXPECT_EQ(WideNames{}, capture_.Entries());
    EXPECT_EQ(Lines{}, folder_.Entries()) << "the current folder was written into";
    EXPECT_EQ(Lines{}, boxes_);
}

TEST_F(WideCaptureTest, ErrorsNameThePathWithAQuestionMarkForEachLetterTheCodePageLacks) {
    // A capture file left read-only: the check refuses it.
    HANDLE made = CreateFileW(output_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, made) << GetLastError();
    CloseHandle(made);
    try {
        CheckCaptureFileCreatable(output_);
        ADD_FAILURE() << "no error for a read-only capture file";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(CannotCreate(folderInMessages_ + "out.tmp", ERROR_ACCESS_DENIED),
                  error.Message());
    }
    ASSERT_TRUE(SetFileAttributesW(output_.c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileW(output_.c_str()));

    // A copy of the child still holds the output: its read-back is refused.
    const std::string release = elsewhere_ / "release";
    LineList output(Lines{"before"});
    const CapturedRun run =
        RunCapturedThrough(output_, folder_.Path(), child_,
                           "--line x --linger-stdout " + Quoted(release), output, showBox_);
    EXPECT_TRUE(run.started);
    try {
        if (run.readBackError)
            std::rethrow_exception(run.readBackError);
        ADD_FAILURE() << "no read-back error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ("Datei " + folderInMessages_ +
                      "out.tmp kann nicht ge\xF6"
                      "ffnet werden. " +
                      SystemTextOf(ERROR_SHARING_VIOLATION),
                  error.Message());
    }
    EXPECT_EQ(Lines{"before"}, output.Lines());
    ASSERT_TRUE(WriteBytes(release, ""));
    WaitFor([&] {
        DeleteFileW(output_.c_str());
        return capture_.Entries().empty();
    });
    EXPECT_EQ(WideNames{}, capture_.Entries());
    EXPECT_EQ(Lines{}, boxes_);
}

} // namespace
