// Runs part of a test in a forked child without the rights of root, so that refusals of the file
// system (read-only files and folders, unreadable folders) happen as they do for a user. Started
// as root (as CI runs), the child drops to "nobody" after the folder it works in became that
// user's; started as any other user, it keeps that user. The body reports through GoogleTest's
// assertions, which the child prints; the test fails when any of them failed.
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The folder (and everything in it) becomes the unprivileged user's; it is one made for any user,
// whose parents let that user pass.
inline void runUnprivileged(const TempFolder& temp, const std::function<void()>& body)
{
    ASSERT_EQ(temp.users(), EFolderUsers::anyUser) << "the folder of a test that drops root's rights is made for any user";
    const std::filesystem::path& folder = temp.path();
    uid_t userId = ::getuid();
    gid_t groupId = ::getgid();
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to drop to";
        userId = nobody->pw_uid;
        groupId = nobody->pw_gid;
        ASSERT_EQ(::chown(folder.c_str(), userId, groupId), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), userId, groupId), 0) << entry.path();
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool isDropped = ::geteuid() != 0 ||
            (::setgroups(0, nullptr) == 0 && ::setgid(groupId) == 0 && ::setuid(userId) == 0);
        if (!isDropped || ::getuid() == 0) {
            ADD_FAILURE() << "the child could not drop the rights of root";
        } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
            ADD_FAILURE() << "the unprivileged user cannot reach " << folder;
        } else {
            body();
        }
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged child failed (status " << status
                                                               << "); its messages are above";
}

} // namespace testsupport
