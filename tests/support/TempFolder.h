// A temporary folder for tests that touch the file system: under $ZENTROVA_TEST_TMP (set by
// CTest) or /tmp, unique per object, removed with everything in it at the end of the test. A
// folder for a test that drops root's rights lies in the system's temporary folder instead, which
// every user may pass wherever the clone lies (a clone in root's 0700 home puts the build folder
// out of that user's reach).
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testsupport {

// Who is to reach the folder.
enum class EFolderUsers { thisUser, anyUser };

class TempFolder {
public:
    explicit TempFolder(const char* purpose, EFolderUsers users = EFolderUsers::thisUser) : mUsers(users)
    {
        const char* root = users == EFolderUsers::thisUser ? std::getenv("ZENTROVA_TEST_TMP") : nullptr;
        static std::atomic<int> counter{0};
        mPath = (root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) /
            (std::string("zentrova-") + purpose + "-" + std::to_string(std::random_device{}()) + "-" +
             std::to_string(counter++));
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    EFolderUsers users() const { return mUsers; }
    // The path of an entry inside, as a string.
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }
    // Makes a file with that content (and the folders above it).
    std::string makeFile(const std::string& name, const std::string& content = "") const
    {
        const std::filesystem::path file = mPath / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }

private:
    std::filesystem::path mPath;
    EFolderUsers mUsers;
};

// Whether a file under folder, at any depth, is a writer's temporary file: the output's name, then
// ".temporary_" and its digits (WholeFileWriter).
inline bool hasTemporaryFile(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".temporary_") != std::string::npos)
            return true;
    return false;
}

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace testsupport
