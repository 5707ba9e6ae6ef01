// gfxgen: writes the embedded fonts and image sets of the catalog, and the program's icon.
//
//     gfxgen OUTPUT_DIR DejaVuSans.ttf DejaVuSans-Bold.ttf
//
// Each file goes to OUTPUT_DIR/<resource name without its leading "../../../">, the icon's files to
// OUTPUT_DIR/Icons. Everything is drawn by code or rendered from the given DejaVu fonts; the output
// holds no dates or paths, so two runs give the same bytes.
#include "AppIcon.h"
#include "Catalog.h"
#include "Fonts.h"
#include "ImageSets.h"
#include "Output.h"

#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/ResourceMap.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qlx {

// The generator makes the resources, so it embeds none.
const CEmbeddedResource* embeddedResourceTable()
{
    static const CEmbeddedResource kNone[] = {{nullptr, nullptr}};
    return kNone;
}

} // namespace qlx

namespace gfxgen {

bool writeDataSet(qlx::CDataSet& dataSet, const std::string& path)
{
    qlx::CWriteSeqBuffer buffer(65536);
    if (qlx::CErrorChain* error = dataSet.save(buffer)) {
        std::fprintf(stderr, "gfxgen: %s: %s", path.c_str(), qlx::takeErrorText(error).toUtf8().c_str());
        return false;
    }
    qlx::CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), failure);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!out.good()) {
        std::fprintf(stderr, "gfxgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace gfxgen

namespace {

std::string outputPath(const std::string& folder, const char* resourceName)
{
    std::string name = resourceName;
    const std::string up = "../../../";
    if (name.compare(0, up.size(), up) == 0)
        name.erase(0, up.size());
    return folder + "/" + name;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 4) {
        std::fprintf(stderr, "usage: gfxgen OUTPUT_DIR DejaVuSans.ttf DejaVuSans-Bold.ttf\n");
        return 2;
    }
    const std::string folder = arguments[1];
    for (const gfxgen::SFontDef& font : gfxgen::kFonts)
        if (!gfxgen::writeFont(font, arguments[font.isBold ? 3 : 2], outputPath(folder, font.resourceName)))
            return 1;
    for (const gfxgen::SImageSetDef& set : gfxgen::kImageSets)
        if (!gfxgen::writeImageSet(set, outputPath(folder, set.resourceName)))
            return 1;
    return gfxgen::writeAppIcon(folder) ? 0 : 1;
}
