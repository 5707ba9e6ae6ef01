// CFileDialogRequest: what a view asks of the file dialog service (CFileDialog): the kind of
// dialog, where it starts, the file types, and the event and parameters of the result. A value
// type, copied whole (both maps deep) wherever it goes.
#pragma once

#include "Core/Objects/CAttrMap.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

struct CFileDialogRequest {
    static constexpr uint32_t kModeOpen = 0;   // one or more existing files
    static constexpr uint32_t kModeSave = 1;   // a file name to write, existing or not
    static constexpr uint32_t kModeFolder = 2; // a folder

    uint32_t mode = kModeOpen; // any other value is refused when the dialog runs
    // The folder to start in, "/" separated; "." or empty: none. A file's path starts at that file.
    CFlexString folder = ".";
    CFlexString fileName;  // proposed in the name box
    CFlexString extension; // without the dot; appended to chosen names that have none
    CTreeMap<CFlexString, CFlexString> filters; // extension (no "*.") to description, listed in key order
    bool isMultiSelect = false; // open mode: several files; the result names are then numbered
    CFlexString resultEvent;    // sent by the requesting view when the user confirms
    CAttrMap attributes;        // copied into the result's parameters
    // The item remembering the last folder: "/name" in the global store, "name" in the local one;
    // empty: none.
    CFlexString appDataKey;
    // The requester has a field the path can be typed into instead (a Browse button's): without a
    // dialog program the error window says so.
    bool hasPathField = false;
};

} // namespace qlx
