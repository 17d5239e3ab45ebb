// quillmend-cli.exe on a German, a Russian and a Japanese system, its streams read back as the one
// who reads them would: a file or a pipe decoded with the system's OEM code page (as a console,
// PowerShell and the deployment tools decode a native program's output), a console's screen
// buffer read as characters. Each is compared with wide texts written here by hand.
//
// Wine gives a process the code pages of its Unix locale, and a program started from a Windows
// program gets its starter's Unix environment: so this whole test program runs in the locale (CTest
// starts it under LC_ALL=de_DE.UTF-8, ru_RU.UTF-8 and ja_JP.UTF-8), and the program it starts runs
// there too. Each run takes the row of its locale from the table below.

#include "tools/harness/SampleInstallation_win.h"
#include "tools/harness/SystemText_win.h"
#include "tools/harness/WaitCeiling_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// What the compiler prints, in the OEM code page as a console program prints: 0x81 before an "A".
// In 850 0x81 is the u-umlaut, in 866 the Cyrillic capital BE; in 932 the two bytes are one
// character, the ideographic comma.
const std::string PrintedLines = "dcc32\x81\x41 first line\r\ndcc32\x81\x41 second line\r\n";

struct Locale {
    const char* lcAll;
    UINT ansi, oem;
    // An installation root named in the locale's script: as the bytes of its ANSI code page and as
    // the characters. The katakana so of 932 is 0x83 0x5C, whose second byte is no backslash.
    const char* rootBytes;
    const wchar_t* rootName;
    // A folder name that the ANSI code page cannot hold, and how the program names it then.
    const wchar_t* foreignName;
    const wchar_t* foreignShown;
    // PrintedLines as this OEM code page reads them.
    const wchar_t* compilerLines;
    // "ge\xF6ffnet" in a file: the OEM code pages of Russia and Japan have no o-umlaut, and the
    // program writes their default character rather than a look-alike.
    const wchar_t* geoeffnetInFile;
};

const Locale Locales[] = {
    {"de_DE.UTF-8", 1252, 850, "BDS \xC4\xD6\xDC", L"BDS \u00C4\u00D6\u00DC", L"BDS \u0416",
     L"BDS ?", L"dcc32\u00FC\x41 first line\r\ndcc32\u00FC\x41 second line\r\n", L"ge\u00F6ffnet"},
    {"ru_RU.UTF-8", 1251, 866, "BDS \xC6", L"BDS \u0416", L"BDS \u30BD", L"BDS ?",
     L"dcc32\u0411\x41 first line\r\ndcc32\u0411\x41 second line\r\n", L"ge?ffnet"},
    {"ja_JP.UTF-8", 932, 932, "BDS \x83\x5C", L"BDS \u30BD", L"BDS \uD55C", L"BDS ?",
     L"dcc32\u3001 first line\r\ndcc32\u3001 second line\r\n", L"ge?ffnet"},
};

std::wstring Replaced(std::wstring text, const std::wstring& from, const std::wstring& to) {
    for (std::size_t at = text.find(from); at != std::wstring::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Bytes read with a code page given by its number.
std::wstring Decoded(const std::string& bytes, UINT codePage) {
    if (bytes.empty())
        return std::wstring();
    std::wstring wide(bytes.size(), L'\0');
    const int length =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                            static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

// Text of the test's own (ASCII paths of the temporary folder) as characters.
std::wstring AsciiWide(const std::string& text) {
    std::wstring wide;
    for (char c : text) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "not ASCII: " << text;
        wide += static_cast<wchar_t>(c);
    }
    return wide;
}

// A file held open by the test for the length of one run, letting no one else in.
class HeldFile {
  public:
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

// A screen buffer of a console, made for one run and shared with the program, which writes into it
// as into any console it was started in. The test's own console is used when it has a screen (which
// stays as it was), else one is made for the run. The buffer is wide enough that no line of the
// program wraps, and is read back as characters.
class SharedConsole {
  public:
    SharedConsole() {
        for (int i = 0; i < 3; ++i)
            before_[i] = GetStdHandle(Which[i]);
        HANDLE own =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (own != INVALID_HANDLE_VALUE) {
            CloseHandle(own);
        } else if (FreeConsole(), AllocConsole()) {
            // Under CTest, Wine hands the test a console without a screen to open.
            allocated_ = true;
        } else {
            failure_ = "cannot make a console: error " + std::to_string(GetLastError());
            return;
        }
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen_ == INVALID_HANDLE_VALUE) {
            failure_ = "cannot make a screen buffer: error " + std::to_string(GetLastError());
            return;
        }
        if (!SetConsoleScreenBufferSize(screen_, {400, 200}))
            failure_ = "cannot size the screen buffer: error " + std::to_string(GetLastError());
    }
    ~SharedConsole() {
        if (screen_ != INVALID_HANDLE_VALUE)
            CloseHandle(screen_);
        if (allocated_)
            FreeConsole();
        // A console made here set the test's standard handles to itself.
        for (int i = 0; i < 3; ++i)
            SetStdHandle(Which[i], before_[i]);
    }
    SharedConsole(const SharedConsole&) = delete;
    SharedConsole& operator=(const SharedConsole&) = delete;

    const std::string& Failure() const { return failure_; }
    HANDLE Screen() const { return screen_; }

    // The lines written so far, each ended by CR LF as the program wrote it, blanks at their ends
    // taken away.
    std::wstring Text() const {
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        if (!GetConsoleScreenBufferInfo(screen_, &info))
            return L"<screen unreadable: error " + std::to_wstring(GetLastError()) + L">";
        std::wstring text;
        const SHORT rows =
            info.dwCursorPosition.X > 0 ? info.dwCursorPosition.Y + 1 : info.dwCursorPosition.Y;
        for (SHORT y = 0; y < rows; ++y) {
            std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
            DWORD read = 0;
            if (!ReadConsoleOutputCharacterW(screen_, row.data(), info.dwSize.X, {0, y}, &read))
                return L"<row unreadable: error " + std::to_wstring(GetLastError()) + L">";
            row.resize(read);
            row.erase(row.find_last_not_of(L' ') + 1);
            text += row;
            if (y < info.dwCursorPosition.Y)
                text += L"\r\n";
        }
        return text;
    }

  private:
    static constexpr DWORD Which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE before_[3] = {};
    HANDLE screen_ = INVALID_HANDLE_VALUE;
    bool allocated_ = false;
    std::string failure_;
};

// Where the program's two streams go.
enum class Streams { Files, Console };

struct Outcome {
    bool ended = false;
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err; // the files' bytes
    std::wstring screen;  // what the console shows
};

// A file the program writes one of its streams into.
HANDLE StreamFile(const std::string& path) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::wstring Widened(const std::string& ansi) {
    return Decoded(ansi, CP_ACP);
}

// quillmend-cli.exe with a command line given as characters, in the current folder given, and
// waited for.
Outcome RunCli(const std::wstring& arguments, Streams streams, const std::string& currentFolder,
               const std::string& sideFolder) {
    Outcome outcome;
    std::optional<SharedConsole> console;
    HANDLE out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    DWORD flags = 0;
    if (streams == Streams::Files) {
        out = StreamFile(sideFolder + "out.txt");
        err = StreamFile(sideFolder + "err.txt");
        if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot make the stream files: error " << GetLastError();
            return outcome;
        }
        startup.hStdOutput = out;
        startup.hStdError = err;
        // A deployment agent's way: no console at all.
        flags = CREATE_NO_WINDOW;
    } else {
        console.emplace();
        if (!console->Failure().empty()) {
            ADD_FAILURE() << console->Failure();
            return outcome;
        }
        startup.hStdOutput = console->Screen();
        startup.hStdError = console->Screen();
    }
    std::wstring commandLine =
        L"\"" + Widened(ProgramBeside("quillmend-cli.exe")) + L"\" " + arguments;
    const std::wstring folder = Widened(currentFolder);
    PROCESS_INFORMATION started = {};
    const BOOL ran = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                                    nullptr, folder.c_str(), &startup, &started);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    if (!ran) {
        ADD_FAILURE() << "cannot start quillmend-cli.exe: error " << GetLastError();
        return outcome;
    }
    outcome.ended = WaitForSingleObject(started.hProcess, GenerousWaitMs) == WAIT_OBJECT_0;
    if (!outcome.ended) {
        TerminateProcess(started.hProcess, 99);
        WaitForSingleObject(started.hProcess, GenerousWaitMs);
    }
    GetExitCodeProcess(started.hProcess, &outcome.exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    if (streams == Streams::Files) {
        outcome.out = ReadBytes(sideFolder + "out.txt");
        outcome.err = ReadBytes(sideFolder + "err.txt");
    } else {
        outcome.screen = console->Text();
    }
    return outcome;
}

// What is wrong with the installation during the run.
enum class Setup {
    SourceHeld,       // another program holds the source open and lets no one else in
    PrintingCompiler, // the compiler prints PrintedLines
    ForeignRoot,      // --root names a folder that the ANSI code page cannot hold
};

struct Case {
    const char* name;
    Setup setup;
    // {root}: the installation's root without its last backslash; {foreign}: the foreign folder.
    const wchar_t* arguments;
    DWORD exitCode;
    // Exactly, with {source} the source file, {compiler} the compiler's lines as the locale reads
    // them, {geoeffnet} as the stream holds it, {system} the system's text for a sharing violation,
    // and {usage} for the usage, whatever it says (its words are checked where it is the subject).
    const wchar_t* out;
    const wchar_t* err;
    // Whether standard error is written before standard output: one console shows both in order.
    bool errFirst;
};

const Case Cases[] = {
    // The fixed text, the path and the system's text in one line on standard error.
    {"OpenErrorNamesThePathAndTheSystemsText", Setup::SourceHeld, L"status --root \"{root}\"", 5,
     L"unchanged: {source} as it was\r\n",
     L"Datei {source} kann nicht {geoeffnet} werden. {system}.\r\n", true},
    // Fixed texts, the compiler's lines and the path on standard output.
    {"ApplyPrintsTheCompilersLinesAndThePath", Setup::PrintingCompiler, L"apply --root \"{root}\"",
     0, L"WinHelpViewer.pas patched...\r\n{compiler}changed: patch applied to {source}\r\n", L"",
     false},
    // The program is handed the name as characters and sees what its code page would make of it.
    {"RootOutsideTheAnsiCodePageIsAUsageError", Setup::ForeignRoot, L"status --root \"{foreign}\"",
     2, L"unchanged: usage error\r\n",
     L"quillmend-cli: the folder after --root holds characters that this system's code page "
     L"cannot hold: {foreignShown}\r\n\r\nUsage: quillmend-cli status{usage}",
     true},
};

// Whether the text is the expected one, {usage} in it standing for any text.
testing::AssertionResult Shows(const std::wstring& text, const std::wstring& expected) {
    const std::wstring usage = L"{usage}";
    const std::size_t at = expected.find(usage);
    const std::wstring head = expected.substr(0, at);
    const std::wstring tail = at == std::wstring::npos ? L"" : expected.substr(at + usage.size());
    const bool same = at == std::wstring::npos
                          ? text == expected
                          : text.size() >= head.size() + tail.size() &&
                                text.compare(0, head.size(), head) == 0 &&
                                text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    if (same)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "shown:    " << testing::PrintToString(text)
                                       << "\nexpected: " << testing::PrintToString(expected);
}

struct Param {
    Case c;
    Streams streams;
};

void PrintTo(const Param& p, std::ostream* os) {
    *os << p.c.name << (p.streams == Streams::Files ? " into files" : " onto a console");
}

std::vector<Param> Params() {
    std::vector<Param> all;
    for (const Streams streams : {Streams::Files, Streams::Console})
        for (const Case& c : Cases)
            all.push_back({c, streams});
    return all;
}

class ConsoleCodePages : public testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        char lcAll[64] = {};
        GetEnvironmentVariableA("LC_ALL", lcAll, sizeof lcAll);
        for (const Locale& row : Locales)
            if (std::strcmp(lcAll, row.lcAll) == 0)
                locale = &row;
        ASSERT_NE(locale, nullptr) << "LC_ALL is \"" << lcAll
                                   << "\": this program runs under LC_ALL=de_DE.UTF-8, ru_RU.UTF-8 "
                                      "or ja_JP.UTF-8 (CTest starts it so)";
        ASSERT_EQ(GetACP(), locale->ansi)
            << "Wine did not take the locale " << lcAll << " (scripts/setup-machine makes it)";
        ASSERT_EQ(GetOEMCP(), locale->oem) << lcAll;
        // The table's bytes and characters agree in the system's own conversion.
        ASSERT_EQ(Decoded(locale->rootBytes, locale->ansi), locale->rootName);
    }

    const Locale* locale = nullptr;
};

TEST_P(ConsoleCodePages, StreamsReadAsTheirReaderDecodesThem) {
    const Case& c = GetParam().c;
    const Streams streams = GetParam().streams;
    SampleInstallation install(locale->rootBytes);
    ASSERT_TRUE(install.Ok());
    TempFolder side("cp");
    ASSERT_TRUE(side.Created());

    const std::string& root = install.Root();
    const std::string base = root.substr(0, root.size() - std::strlen(locale->rootBytes) - 1);
    const std::wstring wideRoot = AsciiWide(base) + locale->rootName;
    const std::wstring foreign = AsciiWide(side.Path()) + locale->foreignName;
    std::optional<HeldFile> held;
    bool foreignMade = false;
    switch (c.setup) {
    case Setup::SourceHeld:
        held.emplace(install.SourceFile());
        ASSERT_TRUE(held->Ok()) << "error " << GetLastError();
        break;
    case Setup::PrintingCompiler: {
        const std::string printing = ProgramBeside("printing_dcc32.exe");
        ASSERT_TRUE(CopyFileA(printing.c_str(), install.CompilerFile().c_str(), FALSE))
            << printing << ": error " << GetLastError();
        ASSERT_TRUE(WriteBytes(install.Root() + "bin\\print.txt", PrintedLines));
        break;
    }
    case Setup::ForeignRoot:
        // It exists: what stops the program is its name, not a missing folder.
        foreignMade = CreateDirectoryW(foreign.c_str(), nullptr) != FALSE;
        ASSERT_TRUE(foreignMade) << "error " << GetLastError();
        break;
    }

    // The system's text in the language of this locale, read wide from the system itself.
    const std::wstring system = WideSystemTextOf(ERROR_SHARING_VIOLATION);
    ASSERT_FALSE(system.empty());
    const auto expand = [&](const std::wstring& text) {
        std::wstring shown = text;
        for (const auto& [from, to] : std::initializer_list<std::pair<std::wstring, std::wstring>>{
                 {L"{source}", wideRoot + L"\\source\\Win32\\vcl\\WinHelpViewer.pas"},
                 {L"{root}", wideRoot},
                 {L"{foreignShown}", AsciiWide(side.Path()) + locale->foreignShown},
                 {L"{foreign}", foreign},
                 {L"{compiler}", locale->compilerLines},
                 {L"{geoeffnet}",
                  streams == Streams::Files ? locale->geoeffnetInFile : L"ge\u00F6ffnet"},
                 {L"{system}", system}})
            shown = Replaced(shown, from, to);
        return shown;
    };

    const Outcome outcome = RunCli(expand(c.arguments), streams, install.WorkFolder(), side.Path());
    held.reset();
    if (foreignMade)
        RemoveDirectoryW(foreign.c_str());
    ASSERT_TRUE(outcome.ended) << "quillmend-cli.exe did not end";
    EXPECT_EQ(outcome.exitCode, c.exitCode);

    const std::wstring out = expand(c.out), err = expand(c.err);
    if (streams == Streams::Files) {
        // Both streams in the OEM code page throughout, as their reader decodes them.
        EXPECT_TRUE(Shows(Decoded(outcome.out, locale->oem), out)) << "standard output";
        EXPECT_TRUE(Shows(Decoded(outcome.err, locale->oem), err)) << "standard error";
    } else {
        EXPECT_TRUE(Shows(outcome.screen, c.errFirst ? err + out : out + err));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleCodePages, testing::ValuesIn(Params()),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.c.name) +
                                    (info.param.streams == Streams::Files ? "IntoFiles"
                                                                          : "OntoAConsole");
                         });

} // namespace
