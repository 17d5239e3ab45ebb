// The stand-in compiler, run through the captured runner as the patch command runs the real one.

#include "rebuild/RunCaptured.h"

#include "RebuildTestFiles_win.h"
#include "text/Errors.h"
#include "tools/harness/ReleaseEvent_win.h"
#include "tools/harness/WindowSearch_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const SampleSource = "unit WinHelpViewer;\r\n"
                                 "\r\n"
                                 "interface\r\n"
                                 "\r\n"
                                 "implementation\r\n"
                                 "\r\n"
                                 "function TWinHelpViewer.UnderstandsTopic(const Topic: String): "
                                 "Boolean;\r\n"
                                 "begin\r\n"
                                 "  if Topic = '' then\r\n"
                                 "    Result := True\r\n"
                                 "  else\r\n"
                                 "    Result := False;\r\n"
                                 "end;\r\n"
                                 "\r\n"
                                 "end.\r\n";

const char* const Title =
    "Stand-in f\x81r dcc32 - Quillmend stand-in compiler (no compilation is done)";

// A sample installation with the source and lib folders of the IDE. The root holds no blank, so the
// unit folder may also be passed unquoted, as the patch command does.
class StandinCompilerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Created()) << folder_.Path();
        ASSERT_TRUE(SetCurrentDirectoryA(folder_.Path().c_str()));
        Install("BDS\\");
    }

    // Points the paths at a sample installation in that subfolder, made when missing.
    void Install(const std::string& root) {
        const std::string base = folder_ / root;
        sourceFolder_ = base + "source\\";
        source_ = sourceFolder_ + "WinHelpViewer.pas";
        lib_ = base + "lib\\";
        for (const std::string& made : {base, sourceFolder_, lib_})
            if (!Exists(made)) {
                ASSERT_TRUE(CreateDirectoryA(made.c_str(), nullptr)) << made;
            }
        ASSERT_TRUE(WriteBytes(source_, SampleSource));
    }

    std::string Parameters(const std::string& unitSwitch) const {
        return Quoted(source_) + " -Q -H " + unitSwitch;
    }

    // What a successful run prints, for a source of that many lines, and what it logs.
    Lines ExpectedReport(const std::string& lines) const {
        return {Title, "Source: " + source_, "WinHelpViewer.pas(" + lines + ")",
                lines + " lines read, stand-in unit written: " + lib_ + "WinHelpViewer.dcu"};
    }
    std::string ExpectedLogBlock(const std::string& unitSwitch) const {
        return "[run]\r\ncommandline=" + Quoted(compiler_) + " " + Parameters(unitSwitch) +
               "\r\nworkdir=" + sourceFolder_.substr(0, sourceFolder_.size() - 1) + "\r\n";
    }

    bool Run(const std::string& parameters, LineList& output) {
        return RunCaptured(sourceFolder_, compiler_, parameters, output, showBox_);
    }

    CurrentFolderGuard restoreCurrentFolder_;
    TempFolder folder_;
    std::string sourceFolder_;
    std::string source_;
    std::string lib_;
    const std::string compiler_ = ProgramBeside("standin_dcc32.exe");
    // A failed start would show a box; none of these cases expects one.
    StartFailureDisplay showBox_ = [](const std::string& text, const std::string& caption) {
        ADD_FAILURE() << caption << ": " << text;
    };
};

TEST_F(StandinCompilerTest, WritesTheUnitFromTheSourceAsItStoodAndLogsItsCommandLine) {
    // Both spellings of the unit folder that reach it: bare with its backslash, quoted without.
    struct {
        const char* name;
        std::string root;
        bool quoted;
    } cases[] = {
        {"unquoted folder with trailing backslash", "BDS\\", false},
        {"quoted folder without trailing backslash, root with a blank", "Borland BDS\\", true},
    };
    for (const auto& c : cases) {
        Install(c.root);
        const std::string unitSwitch =
            "-n" + (c.quoted ? Quoted(lib_.substr(0, lib_.size() - 1)) : lib_);
        std::string expectedLog;
        // The line counts, sizes and FNV-1a fingerprints worked out apart from the stand-in.
        struct {
            std::string bytes;
            const char* lines;
            const char* size;
            const char* fingerprint;
        } sources[] = {
            {SampleSource, "15", "220", "219b727aa9f7ad4c"},
            {"unit x;\r\n", "1", "9", "381b545ba16e62a3"},
        };
        for (const auto& source : sources) {
            ASSERT_TRUE(WriteBytes(source_, source.bytes));
            LineList output;
            EXPECT_TRUE(Run(Parameters(unitSwitch), output)) << c.name;
            EXPECT_EQ(ExpectedReport(source.lines), output.Lines()) << c.name;
            EXPECT_EQ("Quillmend stand-in unit (not a compiled unit)\r\nsource=" + source_ +
                          "\r\nfnv1a64=" + source.fingerprint + "\r\nsize=" + source.size +
                          "\r\n",
                      ReadBytes(lib_ + "WinHelpViewer.dcu"))
                << c.name;
            expectedLog += ExpectedLogBlock(unitSwitch);
        }
        EXPECT_EQ(expectedLog, ReadBytes(lib_ + "standin_log.txt")) << c.name;
        DeleteFileA((lib_ + "standin_log.txt").c_str());
    }
}

TEST_F(StandinCompilerTest, SettingsChangeWhatItPrintsAndHowItEnds) {
    struct {
        std::string settings;
        bool result;
        Lines firstLines; // the first lines collected
        size_t lineCount;
    } cases[] = {
        {"mode=normal", true, {Title, "Source: " + source_}, 4},
        {"mode=silent", true, {}, 0},
        {"mode=blank", true, {}, 0},
        {"mode=leading-blank", true, {Title, "Source: " + source_}, 4},
        {"mode=stderr", true, {}, 0},
        {"exit=3", false, {Title, "Source: " + source_}, 4},
        {"mode=silent;exit=1", false, {}, 0},
    };
    for (const auto& c : cases) {
        EnvironmentGuard environment("QUILLMEND_STANDIN", c.settings);
        LineList output;
        EXPECT_EQ(c.result, Run(Parameters("-n" + lib_), output)) << c.settings;
        const Lines all = output.Lines();
        const Lines first(all.begin(), all.begin() + std::min(all.size(), c.firstLines.size()));
        EXPECT_EQ(c.firstLines, first) << c.settings;
        EXPECT_EQ(c.lineCount, all.size()) << c.settings;
        // Whatever it prints, the unit is written.
        EXPECT_NE(std::string::npos,
                  ReadBytes(lib_ + "WinHelpViewer.dcu").find("fnv1a64=219b727aa9f7ad4c"))
            << c.settings;
        DeleteFileA((lib_ + "WinHelpViewer.dcu").c_str());
    }
}

TEST_F(StandinCompilerTest, SettingsFileBesideTheProgramIsReadAndTheEnvironmentWins) {
    // A copy of the program, since its own folder is not writable by the tests' user.
    const std::string copy = folder_ / "bin\\dcc32.exe";
    ASSERT_TRUE(CreateDirectoryA((folder_ / "bin").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(compiler_.c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(WriteBytes(folder_ / "bin\\standin.ini", "# sample installation\r\nmode=silent\r\n"
                                                         "exit=2\r\n"));
    struct {
        std::string environment;
        bool result;
        size_t lineCount;
    } cases[] = {
        {"", false, 0},
        {"exit=0", true, 0},
        {"mode=normal", false, 4},
    };
    for (const auto& c : cases) {
        EnvironmentGuard environment("QUILLMEND_STANDIN", c.environment);
        LineList output;
        EXPECT_EQ(c.result,
                  RunCaptured(sourceFolder_, copy, Parameters("-n" + lib_), output, showBox_))
            << "[" << c.environment << "]";
        EXPECT_EQ(c.lineCount, output.Lines().size())
            << "[" << c.environment << "] " << ::testing::PrintToString(output.Lines());
    }
}

TEST_F(StandinCompilerTest, BigOutputArrivesWhole) {
    EnvironmentGuard environment("QUILLMEND_STANDIN", "big=3");
    LineList output;
    EXPECT_TRUE(Run(Parameters("-n" + lib_), output));
    size_t bytes = 0;
    for (const std::string& line : output.Lines())
        bytes += line.size() + 2;
    EXPECT_GE(bytes, 3u * 1024 * 1024);
    ASSERT_FALSE(output.Lines().empty());
    EXPECT_EQ(Title, output.Lines().front());
    EXPECT_EQ(0u, output.Lines().back().find("stand-in output line ")) << output.Lines().back();
    EXPECT_FALSE(Exists(folder_ / "Test.tmp"));
}

// With hold set, a second process keeps the stand-in's standard output open after the stand-in
// has ended, until the event is set: the runner's read-back of the capture file is refused.
TEST_F(StandinCompilerTest, HoldKeepsTheCaptureOpenPastItsEndUntilReleased) {
    ReleaseEvent release("StandinHold");
    ASSERT_TRUE(release.Ok());
    const std::string capture = folder_ / "Test.tmp";
    {
        EnvironmentGuard environment("QUILLMEND_STANDIN", "hold=" + release.Name());
        LineList output;
        try {
            Run(Parameters("-n" + lib_), output);
            ADD_FAILURE() << "the capture file was read back although it was held";
        } catch (const EFOpenError& e) {
            const std::string start = "Datei " + capture + " kann nicht ge\xF6"
                                                            "ffnet werden. ";
            EXPECT_EQ(start, e.Message().substr(0, start.size())) << e.Message();
        }
        EXPECT_TRUE(output.Lines().empty());
    }
    // The unit was written before the stand-in ended.
    EXPECT_NE(std::string::npos,
              ReadBytes(lib_ + "WinHelpViewer.dcu").find("fnv1a64=219b727aa9f7ad4c"));
    EXPECT_TRUE(Exists(capture)) << "the held capture file could not stay";

    release.Release();
    EXPECT_TRUE(WaitFor([&] {
        return DeleteFileA(capture.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    })) << "the holder never let go of " << capture;
}

// With wait set, the stand-in stops after its log entry until the event is set, and only then reads
// the source: the unit shows the source as it stands at the release. Without the event it fails at
// once, and writes no unit.
TEST_F(StandinCompilerTest, WaitStopsTheRunAfterItsLogUntilReleased) {
    const std::string unit = lib_ + "WinHelpViewer.dcu";
    {
        ReleaseEvent release("StandinWait");
        ASSERT_TRUE(release.Ok());
        EnvironmentGuard environment("QUILLMEND_STANDIN", "wait=" + release.Name());
        LineList output;
        bool result = false;
        std::string escaped;
        std::thread run([&] {
            try {
                result = Run(Parameters("-n" + lib_), output);
            } catch (const QuillmendError& e) {
                escaped = e.Message();
            }
        });
        EXPECT_TRUE(WaitFor([&] { return Exists(lib_ + "standin_log.txt"); }))
            << "the stand-in never logged its run";
        // Looked at once: the stand-in cannot go on before the release below.
        EXPECT_FALSE(Exists(unit)) << "the unit was written before the release";
        ASSERT_TRUE(WriteBytes(source_, "unit x;\r\n"));
        release.Release();
        run.join();
        EXPECT_EQ(escaped, "");
        EXPECT_TRUE(result);
        EXPECT_EQ(ExpectedReport("1"), output.Lines());
        EXPECT_NE(std::string::npos, ReadBytes(unit).find("fnv1a64=381b545ba16e62a3"));
        EXPECT_EQ(ExpectedLogBlock("-n" + lib_), ReadBytes(lib_ + "standin_log.txt"));
    }
    ASSERT_TRUE(DeleteFileA(unit.c_str()));

    const std::string missing = "QuillmendNoSuchEvent-" + std::to_string(GetCurrentProcessId());
    EnvironmentGuard environment("QUILLMEND_STANDIN", "wait=" + missing);
    LineList output;
    EXPECT_FALSE(Run(Parameters("-n" + lib_), output));
    EXPECT_EQ((Lines{Title, "Fatal: no event " + missing + " to wait for (error " +
                                std::to_string(ERROR_FILE_NOT_FOUND) + ")"}),
              output.Lines());
    EXPECT_FALSE(Exists(unit));
}

// The end-to-end tests count the runs by reading the log while a run may be writing it, with the
// sharing of the harness's reads. A run must not lose its entry to such a reader, nor its unit.
TEST_F(StandinCompilerTest, ReadersThatLetOthersWriteDoNotCostARunItsLogOrItsUnit) {
    const std::string log = lib_ + "standin_log.txt";
    const std::string unit = lib_ + "WinHelpViewer.dcu";
    ASSERT_TRUE(WriteBytes(log, ""));
    ASSERT_TRUE(WriteBytes(unit, ""));
    std::vector<HANDLE> readers;
    for (const std::string& path : {log, unit}) {
        HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
        readers.push_back(reader);
    }
    LineList output;
    const bool result = Run(Parameters("-n" + lib_), output);
    for (HANDLE reader : readers)
        CloseHandle(reader);
    EXPECT_TRUE(result);
    EXPECT_EQ(ExpectedReport("15"), output.Lines());
    EXPECT_EQ(ExpectedLogBlock("-n" + lib_), ReadBytes(log));
    EXPECT_NE(std::string::npos, ReadBytes(unit).find("fnv1a64=219b727aa9f7ad4c"));
}

TEST_F(StandinCompilerTest, UnquotedFolderWithBlankIsRefused) {
    // The IDE's own compiler would split such a folder at the blank as well.
    LineList output;
    Install("Borland BDS\\");
    EXPECT_FALSE(Run(Parameters("-n" + lib_), output));
    EXPECT_EQ((Lines{Title, "Fatal: more than one source file: BDS\\lib\\"}), output.Lines());
    EXPECT_FALSE(Exists(lib_ + "WinHelpViewer.dcu"));
    EXPECT_FALSE(Exists(lib_ + "standin_log.txt"));
}

TEST_F(StandinCompilerTest, MissingSourceIsReported) {
    LineList output;
    std::string missing = sourceFolder_ + "Missing.pas";
    EXPECT_FALSE(RunCaptured(sourceFolder_, compiler_, Quoted(missing) + " -Q -H -n" + lib_, output,
                             showBox_));
    EXPECT_EQ((Lines{Title, "Fatal: could not open source file " + missing}), output.Lines());
    EXPECT_NE(std::string::npos, ReadBytes(lib_ + "standin_log.txt").find(Quoted(missing)));
}

} // namespace
