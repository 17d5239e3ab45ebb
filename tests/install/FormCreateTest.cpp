#include "install/FormCreate.h"

#include "FakeInstallServices.h"
#include "fakes/FakeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

const char* const Source = "source\\Win32\\vcl\\WinHelpViewer.pas";
const char* const Unit = "lib\\WinHelpViewer.dcu";
const char* const Compiler = "bin\\dcc32.exe";
const char* const Ready = "Ready (all files found)";
const char* const Missing = "Files missing!";

std::set<std::string> AllThreeUnder(const std::string& root) {
    return {root + Source, root + Unit, root + Compiler};
}

FakeRegistrySetup Text(const std::string& text) {
    FakeRegistrySetup setup;
    setup.text = text;
    return setup;
}

FakeRegistrySetup KeyAbsent() {
    FakeRegistrySetup setup;
    setup.keyPresent = false;
    return setup;
}

FakeRegistrySetup KeyRefused() {
    FakeRegistrySetup setup;
    setup.keyRefused = true;
    return setup;
}

FakeRegistrySetup KeyNotOpenable() {
    FakeRegistrySetup setup;
    setup.keyOpens = false;
    return setup;
}

FakeRegistrySetup ValueAbsent() {
    FakeRegistrySetup setup;
    setup.valuePresent = false;
    return setup;
}

FakeRegistrySetup Fails(ReadOutcome outcome) {
    FakeRegistrySetup setup;
    setup.outcome = outcome;
    return setup;
}

struct Outcome {
    FakeView ui;
    InstallPaths paths;
    std::optional<std::string> error;
};

// Runs the lookup the way the event dispatch does: an escaping registry error is caught there.
void RunFormCreate(const FakeRegistrySetup& setup, const std::set<std::string>& present,
                   Outcome& out) {
    FakeInstallServices services(setup, present, out.ui.calls);
    try {
        FormCreate(out.ui, services, out.paths);
    } catch (const ERegistryException& e) {
        out.error = e.Message();
    }
}

// The fake answers only with texts, errors and present paths: what a value's type or a folder in a
// file's place does is checked against the real registry and file system in RegistryTest_win.cpp,
// InstallServicesTest_win.cpp and the end-to-end InstallationTest_win.cpp.
TEST(FormCreate, PathsEntriesStatusAndButtonForEachRegistryAndDiskState) {
    struct {
        const char* name;
        FakeRegistrySetup registry;
        std::set<std::string> present;
        std::string root;        // empty: nothing was set
        std::string source;      // the full source path, spelled out
        std::vector<int> images; // empty: no entries
        std::string status;
        bool patchEnabled;
        std::optional<std::string> error;
    } cases[] = {
        {"root with trailing backslash is used unchanged",
         Text("C:\\BDS\\3.0\\"),
         AllThreeUnder("C:\\BDS\\3.0\\"),
         "C:\\BDS\\3.0\\",
         "C:\\BDS\\3.0\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"root without trailing backslash gets one",
         Text("C:\\BDS\\3.0"),
         AllThreeUnder("C:\\BDS\\3.0\\"),
         "C:\\BDS\\3.0\\",
         "C:\\BDS\\3.0\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"root on a network share gets its backslash",
         Text("\\\\server\\share\\BDS\\3.0"),
         AllThreeUnder("\\\\server\\share\\BDS\\3.0\\"),
         "\\\\server\\share\\BDS\\3.0\\",
         "\\\\server\\share\\BDS\\3.0\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"a network share itself as the root, with its backslash",
         Text("\\\\server\\bds\\"),
         AllThreeUnder("\\\\server\\bds\\"),
         "\\\\server\\bds\\",
         "\\\\server\\bds\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"a forward slash is no backslash",
         Text("C:/BDS/"),
         {},
         "C:/BDS/\\",
         "C:/BDS/\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 1, 1},
         Missing,
         false,
         {}},
        {"last byte decides, even as the second byte of a double-byte character",
         Text("D:\\\x95\x5C"),
         {},
         "D:\\\x95\x5C",
         "D:\\\x95\x5Csource\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 1, 1},
         Missing,
         false,
         {}},
        {"empty value gives the drive root",
         Text(""),
         {},
         "\\",
         "\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 1, 1},
         Missing,
         false,
         {}},
        {"absent value gives the drive root, where the files may be found",
         ValueAbsent(),
         AllThreeUnder("\\"),
         "\\",
         "\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"key that does not open reads like an absent value",
         KeyNotOpenable(),
         {},
         "\\",
         "\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 1, 1},
         Missing,
         false,
         {}},
        {"environment reference stays literal, so the expanded folder is not looked at",
         Text("%BDS%\\"),
         AllThreeUnder("C:\\Program Files\\Borland\\BDS\\3.0\\"),
         "%BDS%\\",
         "%BDS%\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 1, 1},
         Missing,
         false,
         {}},
        {"empty text with the three files under the drive root",
         Text(""),
         AllThreeUnder("\\"),
         "\\",
         "\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 2},
         Ready,
         true,
         {}},
        {"data-type error from the read ends the lookup",
         Fails(ReadOutcome::DataTypeError),
         AllThreeUnder("\\"),
         "",
         "",
         {},
         "...",
         true,
         std::string("Ung\xFCltiger Datentyp f\xFCr 'RootDir'")},
        {"read error ends the lookup",
         Fails(ReadOutcome::ReadError),
         AllThreeUnder("\\"),
         "",
         "",
         {},
         "...",
         true,
         std::string("Fehler beim Holen der Daten f\xFCr 'RootDir'")},
        {"key absent: no paths, no entries",
         KeyAbsent(),
         AllThreeUnder("\\"),
         "",
         "",
         {},
         Missing,
         false,
         {}},
        {"compiler missing",
         Text("C:\\BDS"),
         {"C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas", "C:\\BDS\\lib\\WinHelpViewer.dcu"},
         "C:\\BDS\\",
         "C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 2, 1},
         Missing,
         false,
         {}},
        {"only the unit missing",
         Text("C:\\BDS"),
         {"C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas", "C:\\BDS\\bin\\dcc32.exe"},
         "C:\\BDS\\",
         "C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {2, 1, 2},
         Missing,
         false,
         {}},
        {"only the source missing",
         Text("C:\\BDS"),
         {"C:\\BDS\\lib\\WinHelpViewer.dcu", "C:\\BDS\\bin\\dcc32.exe"},
         "C:\\BDS\\",
         "C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
         {1, 2, 2},
         Missing,
         false,
         {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        RunFormCreate(c.registry, c.present, out);
        const std::vector<std::string>& log = out.ui.calls;

        EXPECT_EQ(out.error, c.error);
        EXPECT_EQ(out.paths.InstallRoot, c.root);
        EXPECT_EQ(out.paths.SourceFile, c.source);
        EXPECT_EQ(out.paths.UnitFile, c.root.empty() ? "" : c.root + Unit);
        EXPECT_EQ(out.paths.CompilerFile, c.root.empty() ? "" : c.root + Compiler);

        std::vector<FakeFileEntry> entries;
        const char* captions[] = {"WinHelpViewer.pas", "WinHelpViewer.dcu", "dcc32.exe"};
        for (size_t i = 0; i < c.images.size(); ++i)
            entries.push_back({captions[i], c.images[i]});
        EXPECT_EQ(out.ui.entries, entries);
        EXPECT_EQ(out.ui.status, c.status);
        EXPECT_EQ(out.ui.patchEnabled, c.patchEnabled);
        EXPECT_TRUE(out.ui.listColorMatched);

        // Each file is looked at once, in list order, and only when paths were built.
        std::vector<std::string> fileChecks;
        for (const std::string& call : log) {
            if (call.rfind("FileIsPresent(", 0) == 0)
                fileChecks.push_back(call);
        }
        std::vector<std::string> expectedChecks;
        if (!c.root.empty()) {
            for (const char* relative : {Source, Unit, Compiler})
                expectedChecks.push_back("FileIsPresent(" + c.root + relative + ")");
        }
        EXPECT_EQ(fileChecks, expectedChecks);

        // Released exactly once on every path; the pump is last, and only after a normal end.
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "MatchListColor");
        EXPECT_EQ(log[1], "CreateRegistry");
        EXPECT_EQ(std::count(log.begin(), log.end(), "ReleaseRegistry"), 1);
        if (c.error) {
            EXPECT_EQ(log.back(), "ReleaseRegistry");
            EXPECT_EQ(std::count(log.begin(), log.end(), "PumpMessages"), 0);
        } else {
            EXPECT_EQ(log.back(), "PumpMessages");
            EXPECT_EQ(log[log.size() - 2], "ReleaseRegistry");
            EXPECT_EQ(std::count(log.begin(), log.end(), "PumpMessages"), 1);
        }
    }
}

TEST(FormCreate, CallOrderOnEachRoad) {
    const std::string key = "(SOFTWARE\\Borland\\BDS\\3.0)";
    const std::string root = "C:\\BDS\\";
    struct {
        const char* name;
        FakeRegistrySetup registry;
        std::set<std::string> present;
        std::vector<std::string> calls;
    } cases[] = {
        {"ready",
         Text("C:\\BDS"),
         AllThreeUnder(root),
         {"MatchListColor", "CreateRegistry", "KeyExists" + key, "OpenKey" + key,
          "ValueExists(RootDir)", "ReadText(RootDir)", "FileIsPresent(" + root + Source + ")",
          "AddFileEntry(WinHelpViewer.pas,2)", "FileIsPresent(" + root + Unit + ")",
          "AddFileEntry(WinHelpViewer.dcu,2)", "FileIsPresent(" + root + Compiler + ")",
          "AddFileEntry(dcc32.exe,2)", "SetPatchEnabled(true)",
          "SetStatus(Ready (all files found))", "ReleaseRegistry", "PumpMessages"}},
        {"value absent: not read",
         ValueAbsent(),
         {},
         {"MatchListColor", "CreateRegistry", "KeyExists" + key, "OpenKey" + key,
          "ValueExists(RootDir)", "FileIsPresent(\\" + std::string(Source) + ")",
          "AddFileEntry(WinHelpViewer.pas,1)", "FileIsPresent(\\" + std::string(Unit) + ")",
          "AddFileEntry(WinHelpViewer.dcu,1)", "FileIsPresent(\\" + std::string(Compiler) + ")",
          "AddFileEntry(dcc32.exe,1)", "SetPatchEnabled(false)", "SetStatus(Files missing!)",
          "ReleaseRegistry", "PumpMessages"}},
        {"key absent: not opened",
         KeyAbsent(),
         {},
         {"MatchListColor", "CreateRegistry", "KeyExists" + key, "SetPatchEnabled(false)",
          "SetStatus(Files missing!)", "ReleaseRegistry", "PumpMessages"}},
        {"key refused: read as absent, as the window always has",
         KeyRefused(),
         AllThreeUnder("\\"),
         {"MatchListColor", "CreateRegistry", "KeyExists" + key, "SetPatchEnabled(false)",
          "SetStatus(Files missing!)", "ReleaseRegistry", "PumpMessages"}},
        {"registry error: released, nothing after the read",
         Fails(ReadOutcome::DataTypeError),
         AllThreeUnder("\\"),
         {"MatchListColor", "CreateRegistry", "KeyExists" + key, "OpenKey" + key,
          "ValueExists(RootDir)", "ReadText(RootDir)", "ReleaseRegistry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        RunFormCreate(c.registry, c.present, out);
        EXPECT_EQ(out.ui.calls, c.calls);
    }
}

} // namespace
