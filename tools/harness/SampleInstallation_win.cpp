/*
 * Builds a small installation on disk and points the registry at it, so that a test can run the
 * program against it. LayOutSampleInstallation does the disk part for both classes; the registry
 * is written only on request, through WriteRootDir, and both destructors remove the key. There is
 * one such key for the machine, so when either object ends, RootDir is gone for any other that
 * still lives. The free functions return an error text, "" for success, which the classes hand to
 * ReportFailure.
 */
#include "tools/harness/SampleInstallation_win.h"

#include <shlobj.h>

namespace {

const char* InstallKeyPath = "SOFTWARE\\Borland\\BDS\\3.0";

// Must be called before another Windows call replaces the last error code.
std::string Failed(const std::string& what) {
    return what + ": error " + std::to_string(GetLastError());
}

} // namespace

std::string SampleUnitBytes() {
    return ReadBytes(WindowsPath(QUILLMEND_SAMPLE_UNIT));
}

std::string LayOutSampleInstallation(const std::string& root) {
    // The folders come first because WriteBytes and CopyFileA do not create them.
    for (const char* folder : {"source\\Win32\\vcl\\", "lib\\", "bin\\"})
        if (!MakeFolders(root + folder))
            return Failed("cannot make " + root + folder);
    const std::string sample = SampleUnitBytes();
    // ReadBytes reports a failure as a text that begins with "<", which is how it is told from the
    // unit's source here; the message then carries that text with its error code.
    if (sample.empty() || sample[0] == '<')
        return "the sample unit " + std::string(QUILLMEND_SAMPLE_UNIT) + " is not readable " +
               sample;
    if (!WriteBytes(root + "source\\Win32\\vcl\\WinHelpViewer.pas", sample))
        return Failed("cannot write the sample unit under " + root);
    // The tests tell a unit the compiler rebuilt from this one by its bytes.
    if (!WriteBytes(root + "lib\\WinHelpViewer.dcu", "placeholder\r\n"))
        return Failed("cannot write the placeholder unit under " + root);
    const std::string compiler = ProgramBeside("standin_dcc32.exe");
    if (!CopyFileA(compiler.c_str(), (root + "bin\\dcc32.exe").c_str(), FALSE))
        return Failed("cannot copy " + compiler + " to " + root + "bin\\dcc32.exe");
    return "";
}

std::string WriteRootDir(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Registry functions return their error code instead of leaving it for GetLastError, so Failed
    // is not used here.
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, InstallKeyPath, 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return "cannot create HKLM\\" + std::string(InstallKeyPath) + ": error " +
               std::to_string(result);
    result = RegSetValueExA(key, "RootDir", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return "cannot set RootDir: error " + std::to_string(result);
    return "";
}

std::string PointRootDirAt(const std::string& root) {
    // The size of a REG_SZ value includes the terminating zero: "C:\a\" has 5 characters and is
    // stored as 6 bytes.
    return WriteRootDir(REG_SZ, root.c_str(), static_cast<DWORD>(root.size() + 1));
}

// Goes from the deepest key upwards, since a key that still has subkeys cannot be deleted. The
// results are ignored, so calling this without a key in place does no harm.
void RemoveInstallKey() {
    // The parents go too when nothing else is in them, so the registry is as it was found.
    for (const char* key : {InstallKeyPath, "SOFTWARE\\Borland\\BDS", "SOFTWARE\\Borland"})
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
}

// root_ and work_ are built from base_.Path(), so base_ must stay declared before them in the
// class.
SampleInstallation::SampleInstallation(const std::string& rootName, const std::string& parent)
    : base_("sample", parent), root_(base_.Path() + rootName + "\\"),
      work_(base_.Path() + "work\\") {
    std::string error = LayOutSampleInstallation(root_);
    if (error.empty() && !MakeFolders(work_))
        error = Failed("cannot make " + work_);
    ok_ = error.empty();
    if (!ok_)
        ReportFailure(error);
}

// Only the key needs removing here; base_ deletes the folder tree after this body has run.
SampleInstallation::~SampleInstallation() {
    RemoveInstallKey();
}

std::string SampleInstallation::Program() const {
    return ProgramBeside("quillmend.exe");
}

void SampleInstallation::PointRegistryHere() const {
    const std::string error = PointRootDirAt(root_);
    if (!error.empty())
        ReportFailure(error);
}

void SampleInstallation::SetRootDir(DWORD type, const void* data, DWORD size) {
    const std::string error = WriteRootDir(type, data, size);
    if (!error.empty())
        ReportFailure(error);
}

void SampleInstallation::SetCompilerSettings(const std::string& settings) const {
    if (!WriteBytes(root_ + "bin\\standin.ini", settings))
        ReportFailure(Failed("cannot write the stand-in's settings under " + root_));
}

std::string UserVirtualStore() {
    char folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return "";
    return std::string(folder) + "\\VirtualStore";
}

ProgramFilesInstallation::ProgramFilesInstallation(const std::string& folderName)
    : folder_("C:\\Program Files (x86)\\" + folderName + "\\"), root_(folder_ + "BDS\\") {
    const std::string store = UserVirtualStore();
    if (store.empty())
        ReportFailure("no local application data folder for the VirtualStore");
    else
        storeFolder_ = store + "\\Program Files (x86)\\" + folderName + "\\";
    // What an earlier run stopped half-way left.
    RemoveTree(folder_);
    // storeFolder_ is empty when the store was not found, and RemoveTree then does nothing.
    RemoveTree(storeFolder_);
    const std::string error = LayOutSampleInstallation(root_);
    ok_ = error.empty();
    if (!ok_)
        ReportFailure(error);
}

ProgramFilesInstallation::~ProgramFilesInstallation() {
    RemoveTree(folder_);
    RemoveTree(storeFolder_);
    RemoveInstallKey();
}

int CompilerRuns(const SampleInstallation& install) {
    // Before the first run there is no log, and ReadBytes gives its "<unreadable: ...>" text,
    // which holds no "[run]", so the count is 0.
    const std::string log = ReadBytes(install.CompilerLog());
    int runs = 0;
    for (std::size_t at = log.find("[run]"); at != std::string::npos;
         at = log.find("[run]", at + 1))
        ++runs;
    return runs;
}
