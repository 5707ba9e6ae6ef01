// Text controls from data sets: the view fixture with a small font made here (the text engine
// tests' glyphs: advance 6.6, ascent 10, descent 3) as "shared::font", and an image set "shared::is"
// holding one 11 x 20 image named "tall".
#pragma once

#include "../Text/TextTestSupport.h"
#include "../Views/ViewTestSupport.h"

#include "UI/Resources/CImageSetObject.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace controltest {

using namespace qlx;

// Records the events of other objects it listens to (listen): "name" or "name(key=value,...)" with
// the parameters "text", "index", "paragraph-index", "is-cancelled" and "combine-changes" that the
// event carries.
class CEventRecorder : public CObject {
public:
    static constexpr const char* kEvents[] = {"title-changed", "text-changed", "selected-paragraph-changed",
                                              "editbox-text-changed", "popup-result", "paragraph-text-changed",
                                              "text-source-updated", "editbox-shown", "editbox-hidden",
                                              "paragraph-dbl-clicked", "state-changed",
                                              // what button commands run on a recorder
                                              "mouse-press", "mouse-release", "mouse-cancel", "mouse-press-r",
                                              "mouse-release-r", "mouse-cancel-r", "mouse-enter", "mouse-exit",
                                              "mouse-xbutton-release"};
    static CObject* create() { return new CEventRecorder; }
    static void registerHandlers(CClassEventTable& table)
    {
        CObject::registerHandlers(table);
        addAll(table, std::make_index_sequence<std::size(kEvents)>());
    }
    // Subscribes to the event of the sender; the event must be one of kEvents.
    void listen(CObject& sender, const char* event) { listenObject(sender.getFullName(), event, event); }
    std::vector<std::string> take() { return std::exchange(mHeard, {}); }

private:
    template <std::size_t... N>
    static void addAll(CClassEventTable& table, std::index_sequence<N...>)
    {
        (table.addEvent<&CEventRecorder::heard<N>>(kEvents[N]), ...);
    }
    template <std::size_t N>
    CErrorChain* heard(CAttrMap& parameters)
    {
        std::string line = kEvents[N], keys;
        for (const char* key : {"text", "index", "paragraph-index", "is-cancelled", "combine-changes"})
            if (const CAttrValue* value = parameters.findValue(key))
                keys += (keys.empty() ? "" : ",") + std::string(key) + "=" + value->getText().toUtf8();
        mHeard.push_back(keys.empty() ? line : line + "(" + keys + ")");
        return nullptr;
    }
    std::vector<std::string> mHeard;
};

constexpr int kImageWidth = 11, kImageHeight = 20;

// The block of the run-time template of that name, as the user-interface data set's source has it;
// empty when it is not there. Its fonts and image sets become the fixture's one font and set.
inline std::string dataSetTemplate(const std::string& name)
{
    std::ifstream in(ZENTROVA_GFX_DIR "/UserInterface.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    const std::size_t start = xml.find("<template name=\"" + name + "\"");
    const std::size_t end = xml.find("</template>", start);
    if (start == std::string::npos || end == std::string::npos)
        return "";
    std::string block = xml.substr(start, end + 11 - start);
    for (const char* resource : {"font", "is"}) {
        const std::string prefix = std::string("\"shared::") + resource;
        for (std::size_t at; (at = block.find(prefix + ".")) != std::string::npos;)
            block.replace(at, block.find('"', at + 1) + 1 - at, prefix + "\"");
    }
    return block;
}

class ControlFixture : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        objecttest::ensureCreator("test:recorder", CEventRecorder::create, CEventRecorder::registerHandlers);
        const std::string regular = (mFolder.path() / "regular.fnt").string();
        texttest::saveFont(regular, texttest::kRegularAdvance);
        CObject* font = add(shared, "font", "font");
        CObject* style = add(font, "regular");
        EXPECT_EQ(objecttest::takeFirstLine(style->setAttrText("is-font-style", "true", true)), "");
        EXPECT_EQ(objecttest::takeFirstLine(style->setAttrText("file", regular.c_str(), true)), "");
        ASSERT_EQ(objecttest::takeFirstLine(font->initChilds()), "");

        CImageSet images;
        const std::vector<std::uint8_t> pixels(std::size_t(kImageWidth) * kImageHeight * 4, 255);
        images.addImage(0)->addLayer()->encode(0, pixels.data(), kImageWidth, kImageHeight, 32, 0, 0, 0, 0, 0, 0.0,
                                               4, 1.0, false, 0, -1); // a variant of scale 1: what a file keeps
        images.setRange("tall", 0, 0);
        addImageSet("is", images);
    }

    // The set saved to a file and loaded by an image-set object "shared::<name>".
    void addImageSet(const char* name, CImageSet& images)
    {
        CWriteSeqBuffer out(4096);
        ASSERT_EQ(objecttest::takeFirstLine(images.save(out)), "");
        CInlineBuf<std::uint8_t> bytes;
        out.takeData(bytes);
        const std::string path = (mFolder.path() / (std::string(name) + ".is")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        CObject* set = add(shared, name, "imageset");
        ASSERT_EQ(objecttest::takeFirstLine(set->setAttrText("file", path.c_str(), true)), "");
    }

    // An image of one coverage layer (colour slot 0, tone 255) whose pixel at (x, y) is
    // coverage(x, y), 0..255; a variant of scale 1.
    template <class F>
    static void addCoverageImage(CImageSet& images, int slot, int width, int height, F coverage)
    {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[std::size_t(y) * width + x] = std::uint8_t(coverage(x, y));
        images.addImage(slot)->addLayer()->encode(0, pixels.data(), width, height, 8, 0, 0, 0, 0, 0, 0.0, 1, 1.0,
                                                  false, 0, 255);
    }

    // A recorder under the root view of the tree, listening to these events of the sender.
    CEventRecorder* record(CView* root, CObject& sender, std::initializer_list<const char*> events)
    {
        auto* recorder = dynamic_cast<CEventRecorder*>(add(root, ("recorder" + std::to_string(++mRecorders)).c_str(), "test:recorder"));
        for (const char* event : events)
            recorder->listen(sender, event);
        return recorder;
    }

    testsupport::TempFolder mFolder{"controls"};
    int mRecorders = 0;
};

} // namespace controltest
