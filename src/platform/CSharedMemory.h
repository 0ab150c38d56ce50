#pragma once
// Named shared memory between the programs of one user. A section is a backing file mapped shared and a
// name: the name is a lock file in the user's runtime folder, held with flock for as long as the creator
// holds the section, so only one process holds a name at a time and a holder that crashes frees it with
// its death. The lock file also tells the backing file's path to a process that opens the section by its
// name. Files are the user's alone (mode 0600, the runtime folder 0700).
//
// The last step tells where an operation stopped: 0 success, 1 creating the backing file, 2 creating or
// opening the named section, 3 mapping the view, 4 already open.
#include <filesystem>
#include <string>
#include <string_view>

class CSharedMemory {
public:
    enum Step : int { kStepDone = 0, kStepFile = 1, kStepMapping = 2, kStepView = 3, kStepAlreadyOpen = 4 };

    // No handles, empty names; the folder is the system's temporary folder.
    CSharedMemory();
    virtual ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    // Creates (replacing) "<folder>/<file name>" of `size` zero bytes, takes the name and maps the file:
    // the view, or null with the last step. Null with step 4 when a backing file is held already, and with
    // step 2 when another process holds the name.
    virtual void* Create(std::wstring_view fileName, std::wstring_view mappingName, std::size_t size);
    // Unmaps, lets go of the name and closes the backing file.
    virtual void Close();
    // Maps `size` bytes of the section another process holds under the name: the view, or null (step 2
    // when nobody holds the name, 3 when its file cannot be mapped, 4 when this object holds a section).
    // The lock file and the backing file it tells must both be the user's own, private regular files.
    virtual void* Open(std::wstring_view mappingName, std::size_t size);
    // Unmaps and lets go of the name; the backing file stays open.
    virtual void Unmap();

    void SetFolder(const std::filesystem::path& folder) { m_folder = folder; }
    [[nodiscard]] const std::filesystem::path& GetFolder() const { return m_folder; }
    [[nodiscard]] const std::filesystem::path& GetBackingFile() const { return m_backingFile; }
    [[nodiscard]] const std::wstring& GetMappingName() const { return m_mappingName; }
    [[nodiscard]] int GetLastStep() const { return m_lastStep; }
    [[nodiscard]] void* GetView() const { return m_view; }
    [[nodiscard]] bool HasFile() const { return m_file >= 0; }

    // "<runtime folder>/kestrav400-<name>.lock", separators in the name made "_"; empty for a name that
    // cannot be one file name.
    [[nodiscard]] static std::filesystem::path NameLockPath(std::wstring_view mappingName);

protected:
    // Called on the new section's name before its view is mapped (the secured section's hook).
    virtual void OnMappingCreated() {}

private:
    std::filesystem::path m_backingFile;
    std::wstring m_mappingName;
    int m_file = -1;    // the backing file
    int m_mapping = -1; // the name's lock file
    void* m_view = nullptr;
    std::size_t m_viewSize = 0;
    int m_lastStep = kStepDone;
    std::filesystem::path m_folder;
};

// The section with its access limited to the user: the files' modes are set owner-only and the folder
// that holds the backing file 0700. System auditing of the accesses has no counterpart here.
class CSecuredSharedMemory : public CSharedMemory {
public:
    void* Create(std::wstring_view fileName, std::wstring_view mappingName, std::size_t size) override;
    // Prepares the owner-only access (mode 0 grants full access to the user); the last error, 0 on success.
    int BuildSecurityDescriptor(int mode);
    [[nodiscard]] int GetLastError() const { return m_lastError; }

protected:
    void OnMappingCreated() override;

private:
    int m_lastError = 0;
};

// The privilege to manage auditing does not exist here: 0, and whatever needed it goes on without it.
int xfEnablePrivilege(std::wstring_view privilegeName, bool on);
int xfEnableSecurityPrivilege(bool on);
