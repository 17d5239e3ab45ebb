// The real program on a system of another ANSI code page: what it shows is read back through the
// wide calls and compared with wide texts written here by hand.
//
// Wine gives a process the code pages of its Unix locale, and a program started from a Windows
// program gets its starter's Unix environment, not the Windows environment it was handed (an
// LC_ALL in that block changes nothing). So this whole test program runs in the locale: CTest
// starts it once under LC_ALL=ja_JP.UTF-8 and once under LC_ALL=ru_RU.UTF-8, and the program it
// starts runs in the same one. Each run takes the row of its locale from the table below; the
// checks are the same for both.
#include "app/ControlIds.h"
#include "e2e/RunningProgram_win.h"

#include <cstring>
#include <optional>

namespace {

// The compiler's OEM u-umlaut (0x81) before an "A" on two lines. In 932 the two bytes are one
// character, the ideographic comma, on both lines. In 1251 0x81 is a character of its own (the
// Cyrillic GJE), and on the first line only the program shows it as the ANSI u-umlaut 0xFC,
// which 1251 reads as the soft sign.
const std::string PrintedLines = "dcc32\x81\x41 first line\r\ndcc32\x81\x41 second line\r\n";

struct Locale {
    const char* lcAll;
    UINT codePage;
    // The installation's root folder, named with a character of the locale at its end: as the
    // bytes of its code page and as the character. In 932 the katakana so is 0x83 0x5C, whose
    // second byte is no backslash.
    const char* rootBytes;
    const wchar_t* rootName;
    // The output pane once the compiler has printed PrintedLines.
    const wchar_t* shownOutput;
};

const Locale Locales[] = {
    {"ja_JP.UTF-8", 932, "BDS\x83\x5C", L"BDS\u30BD",
     L"dcc32\u3001 first line\r\ndcc32\u3001 second line\r\n"},
    {"ru_RU.UTF-8", 1251, "BDS\xC6", L"BDS\u0416",
     L"dcc32\u044CA first line\r\ndcc32\u0403A second line\r\n"},
};

// The driver's title as the characters a person reads: it is plain ASCII, the same in every code
// page.
const std::wstring WideTitle(QuillmendTitle, QuillmendTitle + std::strlen(QuillmendTitle));

class CodePages : public testing::Test {
  protected:
    void SetUp() override {
        char lcAll[64] = {};
        GetEnvironmentVariableA("LC_ALL", lcAll, sizeof lcAll);
        for (const Locale& row : Locales)
            if (std::strcmp(lcAll, row.lcAll) == 0)
                locale = &row;
        ASSERT_NE(locale, nullptr) << "LC_ALL is \"" << lcAll
                                   << "\": this program runs under LC_ALL=ja_JP.UTF-8 or "
                                      "ru_RU.UTF-8 (CTest starts it so)";
        ASSERT_EQ(GetACP(), locale->codePage)
            << "Wine did not take the locale " << lcAll << " (scripts/setup-machine makes it)";
        // The table's bytes and characters agree in the system's own conversion.
        wchar_t name[32] = {};
        MultiByteToWideChar(locale->codePage, MB_ERR_INVALID_CHARS, locale->rootBytes, -1, name,
                            32);
        ASSERT_EQ(std::wstring(name), locale->rootName);
    }

    // The root of an installation named with rootBytes, as the characters a person reads: the
    // temporary folder's part is plain ASCII.
    std::wstring WideRoot(const SampleInstallation& install) const {
        const std::string& root = install.Root();
        const std::string base = root.substr(0, root.size() - std::strlen(locale->rootBytes) - 1);
        std::wstring wide;
        for (char c : base) {
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "not ASCII: " << base;
            wide += static_cast<wchar_t>(c);
        }
        return wide + locale->rootName + L"\\";
    }

    const Locale* locale = nullptr;
};

std::wstring Caption(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// A prompt or box of the program, found by its class alone: its caption is what is checked.
HWND WaitForDialog(const ProgramDriver& program) {
    DWORD processId = 0;
    GetWindowThreadProcessId(program.Main(), &processId);
    return WaitForTopWindow({processId, "#32770", std::nullopt});
}

// RootDir as the registry holds it, read wide.
std::wstring RootDirAsStored() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Borland\\BDS\\3.0", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return L"<no key>";
    wchar_t value[MAX_PATH + 1] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    const LONG result =
        RegQueryValueExW(key, L"RootDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : L"<unreadable>";
}

TEST_F(CodePages, RootEndingInACharacterOfTheLocaleIsFound) {
    for (const bool withBackslash : {false, true}) {
        const std::string context = withBackslash ? "with its backslash" : "without its backslash";
        SampleInstallation install(locale->rootBytes);
        ASSERT_TRUE(install.Ok()) << context;
        std::string root = install.Root();
        std::wstring wideRoot = WideRoot(install);
        if (!withBackslash) {
            root.pop_back();
            wideRoot.pop_back();
        }
        SampleInstallation::SetRootDir(REG_SZ, root.c_str(), static_cast<DWORD>(root.size() + 1));
        ASSERT_EQ(RootDirAsStored(), wideRoot) << context;

        ProgramDriver program(install.Program(), install.WorkFolder());
        ASSERT_TRUE(program.WaitForMainWindow()) << context << ": " << program.Error();
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(QuillmendTitle, 0), nullptr)
            << context << ": error display";
        // 2: the green tick, the third picture of the list's images.
        EXPECT_EQ(program.Entries(),
                  (std::vector<ListEntry>{
                      {"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}}))
            << context;
        EXPECT_EQ(program.Status(), "Ready (all files found)") << context;
        EXPECT_TRUE(program.PatchEnabled()) << context;
        EXPECT_EQ(program.Close(), 0u) << context << ": exit code";
    }
}

TEST_F(CodePages, PromptToTakeTheChangeOutIsCaptionedBestaetigen) {
    RunningProgram r(PatchedSample(), "", locale->rootBytes);
    ASSERT_TRUE(r.Ready()) << r.program.Error() << " status " << r.program.Status();
    r.program.ClickPatch();
    HWND prompt = WaitForDialog(r.program);
    ASSERT_NE(prompt, nullptr) << "no prompt";
    EXPECT_EQ(Caption(prompt), L"Best\u00E4tigen");
    EXPECT_EQ(WideBoxText(prompt), L"File is always patched!\r\nRemove Patch?");
    PostMessageA(prompt, WM_COMMAND, IDNO, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(prompt));
    r.program.Settle();
    EXPECT_EQ(r.program.Status(), "patch not removed");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(CompilerRuns(r.install), 0);
    r.ExpectStillRunningAndClose("after the prompt");
}

TEST_F(CodePages, SourceThatCannotBeOpenedShowsGeoeffnetThePathAndTheSystemsText) {
    RunningProgram r(SampleUnitBytes(), "", locale->rootBytes);
    ASSERT_TRUE(r.Ready()) << r.program.Error() << " status " << r.program.Status();
    // Another program holds the source and lets no one else in.
    HANDLE held = CreateFileA(r.install.SourceFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    r.program.ClickPatch();
    HWND box = r.program.WaitForErrorBox();
    CloseHandle(held);
    ASSERT_NE(box, nullptr) << "no error display";
    // The system's text in the language of this locale, read wide from the system itself.
    const std::wstring system = WideSystemTextOf(ERROR_SHARING_VIOLATION);
    // The display adds a period after a last byte above "."; every letter of these code pages is
    // one, and so is the second byte of every double-byte character.
    ASSERT_GT(system.size(), 0u);
    ASSERT_GT(system.back(), L'.') << "the system's text does not end as this test expects";
    EXPECT_EQ(Caption(box), WideTitle);
    EXPECT_EQ(WideBoxText(box), L"Datei " + WideRoot(r.install) +
                                    L"source\\Win32\\vcl\\WinHelpViewer.pas kann nicht "
                                    L"ge\u00F6ffnet werden. " +
                                    system + L".");
    r.program.AnswerBox(box);
    EXPECT_EQ(r.program.Status(), "");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), SampleUnitBytes()));
    EXPECT_EQ(CompilerRuns(r.install), 0);
    r.ExpectNothingLeftBehind("after the open error");
    r.ExpectStillRunningAndClose("after the open error");
}

TEST_F(CodePages, RootDirOfAnotherTypeShowsFuer) {
    SampleInstallation install(locale->rootBytes);
    ASSERT_TRUE(install.Ok());
    const DWORD number = 42;
    SampleInstallation::SetRootDir(REG_DWORD, &number, sizeof number);
    ProgramDriver program(install.Program(), install.WorkFolder());
    // Shown while the window is still hidden.
    HWND box = program.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no error display";
    EXPECT_EQ(Caption(box), WideTitle);
    EXPECT_EQ(WideBoxText(box), L"Ung\u00FCltiger Datentyp f\u00FCr 'RootDir'");
    program.AnswerBox(box);
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    EXPECT_EQ(program.Status(), "...");
    EXPECT_EQ(program.Close(), 0u);
}

TEST_F(CodePages, CompilerLinesAreShownAsTheSystemReadsThem) {
    RunningProgram r(SampleUnitBytes(), "", locale->rootBytes);
    ASSERT_TRUE(r.Ready()) << r.program.Error() << " status " << r.program.Status();
    const std::string printing = ProgramBeside("printing_dcc32.exe");
    ASSERT_TRUE(CopyFileA(printing.c_str(), r.install.CompilerFile().c_str(), FALSE))
        << printing << ": error " << GetLastError();
    ASSERT_TRUE(WriteBytes(r.install.Root() + "bin\\print.txt", PrintedLines));
    r.program.ClickPatch();
    ASSERT_TRUE(r.program.WaitUntil([&] {
        return !r.program.Output().empty() && !Exists(r.install.WorkFolder() + "Test.tmp");
    })) << "no output";
    EXPECT_EQ(WideWindowText(GetDlgItem(r.program.Main(), IdMemo1)), locale->shownOutput);
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    r.ExpectNothingLeftBehind("after the compiler's run");
    r.ExpectStillRunningAndClose("after the compiler's run");
}

} // namespace
