// Views of the program's own data set, drawn without a window: the view fixture with the shared
// tree of SharedData.xml (the generator's fonts and image sets from the embedded resources), the
// settings objects the data set's templates and controls bind to, and the palette's colours as the
// source has them; the window as drawn can be saved as a PNG in the build folder, to be looked at.
#pragma once

#include "BuildPaths.h"
#include "ControlTestSupport.h"
#include "support/PngFile.h"

#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CSharedAttribute.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Drawing/CLinearBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace controltest {

class ShippedDataSetFixture : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        objecttest::ensureCreator("core:shared-attribute", createObject<CSharedAttribute>,
                                  CSharedAttribute::registerHandlers);
        objecttest::ensureCreator("ui:param-data", CObject::create, CObject::registerHandlers);
        registerResources();
        ASSERT_EQ(objecttest::takeFirstLine(loadXMLData(*shared, "SharedData.xml", true)), "");
        mUiObjects = R"(<core:object name="global-data">)"
                     R"(<core:shared-attribute name="frames-per-second" storage-type="global" attribute="frames-per-second" def-value="40"/>)"
                     R"(<core:shared-attribute name="tablet-mode" storage-type="global" attribute="tablet-mode" def-value="false"/>)"
                     "</core:object>";
    }
    // The bitmap saved as build/<name>.png.
    static void savePng(const CLinearBitmap& bitmap, const std::string& name)
    {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < bitmap.getHeight(); ++y)
            for (int x = 0; x < bitmap.getWidth(); ++x) {
                const uint8_t* pixel = bitmap.pixelAt(x, y);
                pixels.push_back(uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0]);
            }
        EXPECT_TRUE(testsupport::writePng(buildpaths::binaryPath("/" + name + ".png"), bitmap.getWidth(),
                                          bitmap.getHeight(), pixels));
    }
};

} // namespace controltest
