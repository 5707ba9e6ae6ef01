// A file system for tests: the real one, with a hook before every operation on names that may
// act (replace a file, record the call) or fail the operation with a code of its own. Installed
// for its lifetime; set the hook before the threads that use it start.
#pragma once

#include "Platform/FileSystem.h"

#include <functional>
#include <string>

namespace testsupport {

class FakeFileSystem : public qlx::IFileSystem {
public:
    // operation is the member's name ("moveFileNoReplace"); to is empty for one-path calls.
    // A result other than 0 is returned instead of running the operation.
    using Hook = std::function<int(const std::string& operation, const std::string& path, const std::string& to)>;
    Hook hook;

    bool isFolder(const char* path) override { return call("isFolder", path) == 0 && real().isFolder(path); }
    bool isSymbolicLink(const char* path) override
    {
        return call("isSymbolicLink", path) == 0 && real().isSymbolicLink(path);
    }
    int createFolder(const char* path) override { return pass("createFolder", path, [&] { return real().createFolder(path); }); }
    int deleteFile(const char* path) override { return pass("deleteFile", path, [&] { return real().deleteFile(path); }); }
    int moveFileNoReplace(const char* from, const char* to) override
    {
        return pass("moveFileNoReplace", from, [&] { return real().moveFileNoReplace(from, to); }, to);
    }
    int replaceFile(const char* from, const char* to) override
    {
        return pass("replaceFile", from, [&] { return real().replaceFile(from, to); }, to);
    }
    int readFileIdentity(const char* path, qlx::FileIdentity& identity) override
    {
        return pass("readFileIdentity", path, [&] { return real().readFileIdentity(path, identity); });
    }
    int syncFileData(const char* path) override { return pass("syncFileData", path, [&] { return real().syncFileData(path); }); }
    int syncFolder(const char* path) override { return pass("syncFolder", path, [&] { return real().syncFolder(path); }); }

private:
    static qlx::IFileSystem& real() { return qlx::CServiceSlot<qlx::IFileSystem>::realBackend(); }
    int call(const char* operation, const char* path, const char* to = "")
    {
        return hook ? hook(operation, path, to) : 0;
    }
    template <class Operation>
    int pass(const char* operation, const char* path, Operation operate, const char* to = "")
    {
        const int code = call(operation, path, to);
        return code != 0 ? code : operate();
    }

    qlx::CScopedService<qlx::IFileSystem> installed{*this};
};

} // namespace testsupport
