// Checks on trees of the program's data set, all run in one run of the program's application (it
// runs once a process): each check gets a tree of its own and, when it names a template, a window
// made from it under the main window, as the program's buttons make their windows.
#pragma once

#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Objects/CObject.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace apptest {

class CProgramTreeChecks {
public:
    using Check = std::function<void(qlx::CObject& root, qlx::CObject* window)>;

    // templateName "" for none; true, so that a check can be registered by a static initialiser.
    bool add(const char* name, const char* templateName, Check check)
    {
        mChecks.push_back({name, templateName, std::move(check)});
        return true;
    }
    qlx::CErrorChain* run()
    {
        for (const SEntry& entry : mChecks) {
            SCOPED_TRACE(entry.name);
            qlx::CObject* root = nullptr;
            if (qlx::CErrorChain* error = qlx::getApplication()->initRootObject(root, "UserInterface.xml"))
                return error;
            qlx::CObject* window = nullptr;
            if (*entry.templateName)
                if (qlx::CErrorChain* error =
                        root->findObject("ui.main-window")
                            ->createChild(window, entry.templateName, "window", true, nullptr, nullptr))
                    ADD_FAILURE() << entry.templateName << ": " << testsupport::takeFirstLine(error);
            entry.check(*root, window);
            qlx::CObject::destroyObject(root);
        }
        return nullptr;
    }

private:
    struct SEntry {
        const char* name;
        const char* templateName;
        Check check;
    };
    std::vector<SEntry> mChecks;
};

} // namespace apptest
