// What Windows reads from the two shipped programs before it runs them, read back through the
// system's own resource calls: the manifest (a run level, without which Windows would virtualize a
// standard user's save under Program Files into the VirtualStore, and the systems the program was
// made for) and the version information, the same numbers in both.

#include "tools/harness/Files_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

using Attributes = std::map<std::string, std::string>;

// The attributes of every element of that name, in order, leaving out what is commented out. A
// namespace prefix before the name (ms_asmv2:requestedExecutionLevel) is allowed, as Windows
// allows it.
std::vector<Attributes> ElementsNamed(std::string xml, const std::string& name) {
    for (std::size_t open = xml.find("<!--"); open != std::string::npos; open = xml.find("<!--")) {
        const std::size_t close = xml.find("-->", open);
        xml.erase(open, close == std::string::npos ? std::string::npos : close + 3 - open);
    }
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::vector<Attributes> found;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < xml.size() && !isSpace(xml[end]) && xml[end] != '/' && xml[end] != '>')
            ++end;
        std::string tag = xml.substr(at + 1, end - at - 1);
        if (const std::size_t colon = tag.find(':'); colon != std::string::npos)
            tag.erase(0, colon + 1);
        if (tag != name)
            continue;
        Attributes attributes;
        std::size_t i = end;
        while (true) {
            while (i < xml.size() && isSpace(xml[i]))
                ++i;
            if (i >= xml.size() || xml[i] == '/' || xml[i] == '>')
                break;
            const std::size_t equals = xml.find('=', i);
            if (equals == std::string::npos || equals + 1 >= xml.size())
                break;
            std::string attribute = xml.substr(i, equals - i);
            while (!attribute.empty() && isSpace(attribute.back()))
                attribute.pop_back();
            std::size_t quote = equals + 1;
            while (quote < xml.size() && isSpace(xml[quote]))
                ++quote;
            if (quote >= xml.size() || (xml[quote] != '"' && xml[quote] != '\''))
                break;
            const std::size_t closing = xml.find(xml[quote], quote + 1);
            if (closing == std::string::npos)
                break;
            attributes[attribute] = xml.substr(quote + 1, closing - quote - 1);
            i = closing + 1;
        }
        found.push_back(attributes);
    }
    return found;
}

struct Program {
    const char* name;
    std::string path; // as Wine reaches it
};

std::vector<Program> ShippedPrograms() {
    return {{"quillmend-cli.exe", WindowsPath(QUILLMEND_CLI_PROGRAM)},
            {"quillmend.exe", WindowsPath(QUILLMEND_WINDOW_PROGRAM)}};
}

// Manifest resource 1, as the loader takes it for a process; "" if there is none.
std::string ManifestOf(const std::string& path) {
    HMODULE module = LoadLibraryExW(Wide(path).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        ADD_FAILURE() << path << ": not loaded, error " << GetLastError();
        return {};
    }
    std::string manifest;
    // RT_MANIFEST is an ANSI name here (the programs are built for the ANSI calls); its number
    // stays the same read wide.
    if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1),
                                       reinterpret_cast<LPCWSTR>(RT_MANIFEST))) {
        const void* bytes = LockResource(LoadResource(module, resource));
        if (bytes != nullptr)
            manifest.assign(static_cast<const char*>(bytes), SizeofResource(module, resource));
    }
    FreeLibrary(module);
    return manifest;
}

TEST(ProgramResources, ManifestsRunAsTheInvokerOnVistaToEleven) {
    // The documented ids of Windows Vista, 7, 8, 8.1 and 10 (which 11 shares), sorted.
    const std::vector<std::string> systems = {
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}"};
    for (const Program& program : ShippedPrograms()) {
        SCOPED_TRACE(program.name);
        const std::string manifest = ManifestOf(program.path);
        ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";

        const std::vector<Attributes> levels = ElementsNamed(manifest, "requestedExecutionLevel");
        ASSERT_EQ(levels.size(), 1u) << manifest;
        EXPECT_EQ(levels[0].count("level") ? levels[0].at("level") : "(none)", "asInvoker");
        EXPECT_EQ(levels[0].count("uiAccess") ? levels[0].at("uiAccess") : "(none)", "false");

        std::vector<std::string> supported;
        for (const Attributes& os : ElementsNamed(manifest, "supportedOS"))
            supported.push_back(Lower(os.count("Id") ? os.at("Id") : "(no Id)"));
        std::sort(supported.begin(), supported.end());
        EXPECT_EQ(supported, systems);

        // The system's own reading of it: a manifest it cannot parse would stop the program
        // starting at all ("side-by-side configuration is incorrect").
        const std::wstring source = Wide(program.path);
        ACTCTXW context = {};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = source.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1);
        HANDLE activation = CreateActCtxW(&context);
        ASSERT_NE(activation, INVALID_HANDLE_VALUE) << "refused, error " << GetLastError();
        ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
        SIZE_T needed = 0;
        EXPECT_TRUE(QueryActCtxW(0, activation, nullptr, RunlevelInformationInActivationContext,
                                 &runLevel, sizeof runLevel, &needed))
            << "error " << GetLastError();
        EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
        EXPECT_EQ(runLevel.UiAccess, 0u);
        ReleaseActCtx(activation);
    }
}

struct Version {
    bool read = false;
    VS_FIXEDFILEINFO fixed = {};
    std::pair<WORD, WORD> translation;
    std::map<std::wstring, std::wstring> strings; // of block 040704E4, those asked for
};

Version VersionOf(const std::string& path, const std::vector<std::wstring>& names) {
    Version version;
    const std::wstring file = Wide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<BYTE> data(size);
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data()))
        return version;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof version.fixed)
        return version;
    version.fixed = *static_cast<VS_FIXEDFILEINFO*>(value);
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return version;
    version.translation = {static_cast<WORD*>(value)[0], static_cast<WORD*>(value)[1]};
    for (const std::wstring& name : names) {
        const std::wstring key = L"\\StringFileInfo\\040704E4\\" + name;
        if (VerQueryValueW(data.data(), key.c_str(), &value, &length))
            version.strings[name] = std::wstring(static_cast<const wchar_t*>(value));
        else
            version.strings[name] = L"(none)";
    }
    version.read = true;
    return version;
}

// project(Quillmend VERSION ...) as CMake gives it to this test, never through the programs'
// header.
constexpr DWORD ProjectVersionMS =
    (QUILLMEND_PROJECT_VERSION_MAJOR << 16) | QUILLMEND_PROJECT_VERSION_MINOR;
constexpr DWORD ProjectVersionLS =
    (QUILLMEND_PROJECT_VERSION_PATCH << 16) | QUILLMEND_PROJECT_VERSION_TWEAK;

TEST(ProgramResources, VersionInformationAsWrittenAndAlikeInBoth) {
    struct {
        std::string path;
        std::vector<std::pair<std::wstring, std::wstring>> strings;
    } cases[] = {
        {WindowsPath(QUILLMEND_CLI_PROGRAM),
         {{L"FileDescription", L"Quillmend console: apply or remove the WinHelpViewer.pas change "
                               L"and rebuild the unit"},
          {L"FileVersion", Wide(QUILLMEND_PROJECT_VERSION)},
          {L"ProductVersion", std::to_wstring(QUILLMEND_PROJECT_VERSION_MAJOR)},
          {L"ProductName", L"Quillmend"},
          {L"OriginalFilename", L"quillmend-cli.exe"},
          {L"InternalName", L"quillmend-cli"}}},
        {WindowsPath(QUILLMEND_WINDOW_PROGRAM),
         {{L"FileDescription", L"patch and recompile winhelpviewer.pas"},
          {L"FileVersion", Wide(QUILLMEND_PROJECT_VERSION)},
          {L"ProductVersion", std::to_wstring(QUILLMEND_PROJECT_VERSION_MAJOR)},
          {L"ProductName", L"Quillmend"}}},
    };
    std::vector<Version> versions;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::wstring> names;
        for (const auto& [name, expected] : c.strings)
            names.push_back(name);
        const Version version = VersionOf(c.path, names);
        ASSERT_TRUE(version.read) << "no version information, error " << GetLastError();
        // The four numbers of project() in CMakeLists.txt, for the file and the product alike.
        EXPECT_EQ(version.fixed.dwFileVersionMS, ProjectVersionMS);
        EXPECT_EQ(version.fixed.dwFileVersionLS, ProjectVersionLS);
        EXPECT_EQ(version.fixed.dwProductVersionMS, ProjectVersionMS);
        EXPECT_EQ(version.fixed.dwProductVersionLS, ProjectVersionLS);
        EXPECT_EQ(version.fixed.dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(version.translation, std::make_pair(WORD{0x0407}, WORD{1252}));
        for (const auto& [name, expected] : c.strings)
            EXPECT_EQ(version.strings.at(name), expected) << std::string(name.begin(), name.end());
        versions.push_back(version);
    }
    const Version& console = versions[0];
    const Version& window = versions[1];
    EXPECT_EQ(console.fixed.dwFileVersionMS, window.fixed.dwFileVersionMS);
    EXPECT_EQ(console.fixed.dwFileVersionLS, window.fixed.dwFileVersionLS);
    EXPECT_EQ(console.fixed.dwProductVersionMS, window.fixed.dwProductVersionMS);
    EXPECT_EQ(console.fixed.dwProductVersionLS, window.fixed.dwProductVersionLS);
    for (const wchar_t* name : {L"FileVersion", L"ProductVersion"})
        EXPECT_EQ(console.strings.at(name), window.strings.at(name));
    EXPECT_NE(console.strings.at(L"FileDescription"), window.strings.at(L"FileDescription"));
    EXPECT_FALSE(console.strings.at(L"FileDescription").empty());
}

} // namespace
