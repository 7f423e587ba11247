// Reads kestrune.exe's resources back through the Windows API, as Explorer does: the version
// resource's fixed and string fields, and the application manifest.
//   resources_test <kestrune.exe> <version>
// Prints what it found; exits 0 when every field is as expected, 1 otherwise.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Set by the first failed check and not cleared afterwards, so one bad field decides the exit
// status even when later ones pass.
bool failed = false;

// A failed check is recorded but doesn't stop the run. Where later steps need the result, wmain
// tests the condition again itself.
void expect(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    failed = failed || !ok;
}

// Looks only in the string table under this one language and code page key. A field that is
// missing, or stored under another key, comes back empty and so fails the caller's comparison.
std::wstring string_field(std::vector<char>& info, const wchar_t* name)
{
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), key.c_str(), &value, &length) == 0 || length == 0) {
        return {};
    }
    // The value points into `info`; returning a wstring copies it up to its terminating null.
    return static_cast<const wchar_t*>(value);
}

}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3) {
        std::puts("usage: resources_test <kestrune.exe> <version>");
        return 1;
    }
    const std::wstring exe = argv[1];
    const std::wstring version = argv[2];

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    expect(size > 0, "the .exe has a version resource");
    // With no resource there is no block to query, so the remaining checks are skipped.
    if (size == 0) {
        return 1;
    }
    std::vector<char> info(size);
    expect(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()) != 0, "the version resource reads");

    void* fixed = nullptr;
    UINT fixed_length = 0;
    // The root block "\" holds the fixed fields; the length is checked before the cast below
    // relies on the whole structure being there.
    const bool has_fixed = VerQueryValueW(info.data(), L"\\", &fixed, &fixed_length) != 0 &&
                           fixed_length >= sizeof(VS_FIXEDFILEINFO);
    expect(has_fixed, "fixed file info");
    if (has_fixed) {
        const auto* file_info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        // Each 32-bit field packs two 16-bit numbers, high word first: MS 0x00010002 and LS
        // 0x00030000 give "1.2.3". The low word of LS is left out, so the version argument must
        // have exactly three parts.
        const std::wstring numbers = std::to_wstring(HIWORD(file_info->dwFileVersionMS)) + L"." +
                                     std::to_wstring(LOWORD(file_info->dwFileVersionMS)) + L"." +
                                     std::to_wstring(HIWORD(file_info->dwFileVersionLS));
        expect(numbers == version, "numeric file version is the project's");
        expect(file_info->dwFileType == VFT_APP, "file type is an application");
    }
    expect(string_field(info, L"ProductName") == L"kestrune", "ProductName is kestrune");
    expect(string_field(info, L"FileVersion") == version, "FileVersion is the project's version");
    expect(string_field(info, L"ProductVersion") == version, "ProductVersion is the project's version");
    expect(string_field(info, L"FileDescription").find(L"Ogg Vorbis") != std::wstring::npos,
           "FileDescription says what it does");
    expect(string_field(info, L"OriginalFilename") == L"kestrune.exe", "OriginalFilename is kestrune.exe");

    // The manifest: resource 1 of type RT_MANIFEST, read without running the program.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    expect(module != nullptr, "the .exe loads as a data file");
    if (module == nullptr) {
        return 1;
    }
    // 24 is the number behind RT_MANIFEST, whose macro gives a narrow pointer unless UNICODE is
    // defined, while this call takes a wide one.
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    expect(resource != nullptr, "the .exe has an application manifest");
    if (resource != nullptr) {
        // The bytes lie in the loaded module and carry no terminating null, so the view takes its
        // length from SizeofResource and must not be used after FreeLibrary.
        const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
        const std::string_view manifest(bytes, SizeofResource(module, resource));
        // An exact text match: other spacing, quoting or a namespace prefix in the manifest would
        // fail it.
        const bool long_paths =
            manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                          "</longPathAware>") != std::string_view::npos;
        expect(long_paths, "the manifest declares long-path awareness");
        expect(manifest.find("level=\"asInvoker\"") != std::string_view::npos, "the manifest asks for no elevation");
    }
    FreeLibrary(module);
    return failed ? 1 : 0;
}
