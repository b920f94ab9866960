#include "model/neighbours/ContentLevelParts.h"

#include "ModelTempFolder.h"
#include "StoreFixture.h"
#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/RecordNames.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/SampleLife.h"
#include "platform/testing/ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace halmora::model::test
{
namespace
{
std::string ReadContentLevelData(const char* name)
{
    std::ifstream in(std::string(HALMORA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MemoryAdmDocument : public AdmMetadataDocument
{
public:
    explicit MemoryAdmDocument(std::string xml) : xml_(std::move(xml)) {}
    std::string GetMetadataXml() const override { return xml_; }
    void SetMetadataXml(const std::string& xml) override
    {
        xml_ = xml;
        ++sets_;
    }
    std::string xml_;
    int sets_ = 0;
};

class ContentLevelPartsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        zez_ = MakeProjekt(PI_KIND_ZEZ);
        zez_->pi_SampleRate = 48000;
        track_ = AddTrack(zez_, 10, SI_MEM_RAM | SI_LENGTH_ONLY);
    }
    void TearDown() override
    {
        FreeMarkerList(&zez_->pi_Markers[0], &zez_->pi_MarkerCount[0]);
        FreeTrackObjects(&track_->si_Objects, &track_->si_ObjectCount, 0);
        StoreFixture::TearDown();
    }
    void AddMarker(const char* name, double seconds)
    {
        MarkerListEntry* marker = CreateMarkerListEntry();
        marker->mle_Kind = MLE_KIND_MARKER;
        marker->mle_Position = static_cast<int64_t>(seconds * 48000);
        StoreRecordName(&marker->mle_Name, marker->mle_NameBuffer, name);
        AddTailLocked(&zez_->pi_Markers[0], marker, &zez_->pi_MarkerCount[0], -2);
    }
    void ContentEndsAt(double seconds)
    {
        PlayListEntry* object = CreatePlayListEntry("test", __LINE__, PLE_KIND_OBJECT);
        object->ple_EndZeit = static_cast<int64_t>(seconds * 48000);
        AddTailLocked(&track_->si_Objects, object, &track_->si_ObjectCount, -2);
    }

    ProjektInfo* zez_ = nullptr;
    SampleInfo* track_ = nullptr;
};

TEST(ContentLevelTimecode, MillisecondsTimesHundredInFiveDigits)
{
    EXPECT_EQ(FormatContentLevelTimecode(3723456.789), "01:02:03:45679");
    EXPECT_EQ(FormatContentLevelTimecode(0.0), "00:00:00:00000");
    EXPECT_EQ(FormatContentLevelTimecode(10000.0), "00:00:10:00000");
    EXPECT_EQ(FormatContentLevelTimecode(360000000.0), "100:00:00:00000");
    // Rounding up to a whole second carries into the seconds.
    EXPECT_EQ(FormatContentLevelTimecode(59999.9999), "00:01:00:00000");
}

TEST_F(ContentLevelPartsTest, GoldenDocumentInAndOut)
{
    AddMarker("L1", 0);
    AddMarker("Intro", 10);
    AddMarker("L3", 20);
    ContentEndsAt(30);
    MemoryAdmDocument document(ReadContentLevelData("adm_content_in.xml"));
    WriteContentLevelParts(zez_, &document);
    EXPECT_EQ(document.sets_, 1);
    EXPECT_EQ(document.xml_, ReadContentLevelData("adm_content_out.xml"));

    if (!halmora::testing::ToolExists("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    ModelTempFolder folder;
    const std::string path = folder.Write("adm.xml", document.xml_);
    EXPECT_TRUE(halmora::testing::RunTool({"xmllint", "--noout", path}).has_value());
}

TEST_F(ContentLevelPartsTest, OnlyWholeLabelsMatch)
{
    struct Case
    {
        const char* name;
        const char* level; // null: no part
    };
    const Case cases[] = {{"L12", "2"}, {"L5", "5"}, {"L6", nullptr}, {"l1", nullptr}, {"L1a", nullptr},
                          {"L", nullptr}, {"xL1", nullptr}};
    for (const Case& c : cases)
    {
        FreeMarkerList(&zez_->pi_Markers[0], &zez_->pi_MarkerCount[0]);
        AddMarker(c.name, 1);
        ContentEndsAt(2);
        const std::string in = ReadContentLevelData("adm_content_in.xml");
        MemoryAdmDocument document(in);
        WriteContentLevelParts(zez_, &document);
        if (!c.level)
        {
            EXPECT_EQ(document.sets_, 0) << c.name;
            EXPECT_EQ(document.xml_, in) << c.name;
            continue;
        }
        EXPECT_NE(document.xml_.find(std::string("\"ContentLevel\">") + c.level + "</technicalAttributeByte>"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(document.xml_.find("<timecode>00:00:01:00000</timecode>"), std::string::npos) << c.name;
    }
}

TEST_F(ContentLevelPartsTest, DocumentsWithoutTheElementsStayUntouched)
{
    AddMarker("L1", 0);
    ContentEndsAt(1);
    const char* const documents[] = {
        "<ebuCoreMain><coreMetadata>",                       // not well-formed
        "<other><ebuCoreMain><coreMetadata/></ebuCoreMain></other>", // not at the top level
        "<ebuCoreMain><format/></ebuCoreMain>",              // no coreMetadata
    };
    // A text that stops inside a UTF-8 sequence (as a damaged chunk can) is left alone too.
    const std::string cut = "<?l v -4\" ?>\n<ebuCoreMain tpeslerme=\"Br\xD1" "adcat\" strProtectedNorm=\"\xD4";
    for (const std::string& xml : {std::string(documents[0]), std::string(documents[1]), std::string(documents[2]), cut})
    {
        MemoryAdmDocument document(xml);
        WriteContentLevelParts(zez_, &document);
        EXPECT_EQ(document.sets_, 0) << xml;
        EXPECT_EQ(document.xml_, xml);
    }
}
} // namespace
} // namespace halmora::model::test
