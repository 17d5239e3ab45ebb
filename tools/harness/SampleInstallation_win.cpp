#include "e2e/SampleInstallation_win.h"
#include <gtest/gtest.h>

namespace {

std::string WindowsPath(const std::string& path) {
    // The build's Linux paths are reached through drive Z: under Wine.
    if (path.empty() || path[0] != '/')
        return path;
    std::string result = "Z:" + path;
    for (char& c : result)
        if (c == '/')
            c = '\\';
    return result;
}

void MakeFolders(const std::string& path) {
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\')
            CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
}

const char* InstallKeyPath = "SOFTWARE\\Borland\\BDS\\3.0";

} // namespace

std::string SampleUnitBytes() {
    return ReadBytes(WindowsPath(QUILLMEND_SAMPLE_UNIT));
}

SampleInstallation::SampleInstallation(const std::string& rootName) {
    static int counter = 0;
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    base_ = std::string(temp) + "qm-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + "\\";
    root_ = base_ + rootName + "\\";
    work_ = base_ + "work\\";
    MakeFolders(root_ + "source\\Win32\\vcl");
    MakeFolders(root_ + "lib");
    MakeFolders(root_ + "bin");
    MakeFolders(work_);
    const std::string sample = SampleUnitBytes();
    EXPECT_FALSE(sample.empty()) << "sample unit not readable: " << QUILLMEND_SAMPLE_UNIT;
    WriteBytes(SourceFile(), sample);
    WriteBytes(UnitFile(), "placeholder\r\n");
    EXPECT_TRUE(
        CopyFileA(ProgramBesideTests("standin_dcc32.exe").c_str(), CompilerFile().c_str(), FALSE))
        << "cannot copy the stand-in compiler, error " << GetLastError();
}

SampleInstallation::~SampleInstallation() {
    DeleteInstallKey();
    RemoveTree(base_);
}

std::string SampleInstallation::Program() const {
    return ProgramBesideTests("quillmend.exe");
}

void SampleInstallation::PointRegistryHere() const {
    SetRootDir(REG_SZ, root_.c_str(), static_cast<DWORD>(root_.size() + 1));
}

void SampleInstallation::SetRootDir(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, InstallKeyPath, 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    ASSERT_EQ(result, ERROR_SUCCESS) << "cannot create the install key in the test prefix";
    result = RegSetValueExA(key, "RootDir", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    ASSERT_EQ(result, ERROR_SUCCESS);
}

void SampleInstallation::DeleteInstallKey() {
    // The parents go too when nothing else is in them, so the prefix is as a test found it.
    for (const char* key : {InstallKeyPath, "SOFTWARE\\Borland\\BDS", "SOFTWARE\\Borland"})
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
}

void SampleInstallation::SetCompilerSettings(const std::string& settings) const {
    WriteBytes(root_ + "bin\\standin.ini", settings);
}
