// zentrova-symbols: names the frames of a crash report for the crashing program, which starts it
// from its signal handler. Reads one line per frame on standard input until its end, "address
// module-base module-path" (hexadecimal; "-" for no module), then answers one line per frame:
// the start of the symbol covering the address (hexadecimal, "-" for none), the source line (0 for
// none), the source file and the demangled name, apart by tabs. Symbols come from .symtab where the
// module has one (functions of internal linkage too), else .dynsym; source lines from the DWARF
// line tables, read with libdw.
#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tabs and line breaks would break the answer's fields.
std::string asField(const char* text)
{
    std::string field = text ? text : "";
    for (char& c : field)
        if (c == '\t' || c == '\n')
            c = '?';
    return field;
}

std::string demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return name;
    std::string text = readable;
    std::free(readable);
    return text;
}

// The modules of one crashed process, each reported to libdw once at its load address.
class CModuleSet {
public:
    CModuleSet() : mSession(dwfl_begin(&kCallbacks)) {}
    ~CModuleSet()
    {
        if (mSession)
            dwfl_end(mSession);
    }
    CModuleSet(const CModuleSet&) = delete;
    CModuleSet& operator=(const CModuleSet&) = delete;

    Dwfl_Module* find(const std::string& path, uint64_t base)
    {
        if (!mSession || path == "-")
            return nullptr;
        const auto key = std::make_pair(path, base);
        const auto found = mModules.find(key);
        if (found != mModules.end())
            return found->second;
        dwfl_report_begin_add(mSession);
        Dwfl_Module* module = dwfl_report_elf(mSession, path.c_str(), path.c_str(), -1, base, false);
        dwfl_report_end(mSession, nullptr, nullptr);
        mModules.emplace(key, module);
        return module;
    }

private:
    static inline char* sDebugInfoPath = nullptr;
    static inline const Dwfl_Callbacks kCallbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                                     dwfl_offline_section_address, &sDebugInfoPath};

    Dwfl* mSession;
    std::map<std::pair<std::string, uint64_t>, Dwfl_Module*> mModules;
};

std::string answerFor(CModuleSet& modules, const std::string& request)
{
    std::istringstream fields(request);
    std::string addressText, baseText, path;
    fields >> addressText >> baseText;
    std::getline(fields >> std::ws, path);
    const uint64_t address = std::strtoull(addressText.c_str(), nullptr, 16);
    Dwfl_Module* module = modules.find(path, std::strtoull(baseText.c_str(), nullptr, 16));
    if (!module)
        return "-\t0\t\t";
    GElf_Off offset = 0;
    GElf_Sym symbol = {};
    const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
    int lineNumber = 0;
    const char* file = nullptr;
    if (Dwfl_Line* line = dwfl_module_getsrc(module, address))
        file = dwfl_lineinfo(line, nullptr, &lineNumber, nullptr, nullptr, nullptr);
    char start[24] = "-";
    if (name)
        std::snprintf(start, sizeof(start), "%llx", static_cast<unsigned long long>(address - offset));
    return std::string(start) + "\t" + std::to_string(file ? lineNumber : 0) + "\t" + asField(file) + "\t" +
        (name ? asField(demangled(name).c_str()) : "");
}

} // namespace

int main()
{
    std::vector<std::string> requests;
    for (std::string line; std::getline(std::cin, line);)
        requests.push_back(line);
    CModuleSet modules;
    for (const std::string& request : requests)
        std::cout << answerFor(modules, request) << '\n';
    return std::cout.flush() ? 0 : 1;
}
