// The local application-data store in a temporary folder of the test's own, emptied item by item:
// the conversion settings the windows read, as a user would have typed them.
#pragma once

#include "Core/App/CAppData.h"

#include "support/TempFolder.h"

#include <string>

namespace apptest {

class LocalSettings {
public:
    LocalSettings() : mFolder("settings") { restart(); }
    ~LocalSettings() { qlx::CAppDataLocal::instance().setBaseFolders("", ""); }
    LocalSettings(const LocalSettings&) = delete;
    LocalSettings& operator=(const LocalSettings&) = delete;

    void set(const char* item, const std::string& value)
    {
        qlx::CAppDataLocal::instance().writeString(item, qlx::CFlexString::fromUtf8(value.data(), int(value.size())),
                                                   nullptr);
    }

    // The folder the local store keeps its files in.
    std::string storeFolder() const { return mFolder / "user/Quenlar/Corvallo/zentrova"; }

    // As a new run of the program: the store forgets what it cached and reads its files again.
    void restart()
    {
        const std::string program = mFolder / "program/";
        const std::string user = mFolder / "user/";
        qlx::CAppDataLocal::instance().setBaseFolders(program.c_str(), user.c_str());
    }

private:
    testsupport::TempFolder mFolder;
};

} // namespace apptest
