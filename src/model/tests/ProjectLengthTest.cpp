// Setting a project's length through the data model's table: the field itself while the edit
// library's function is not installed, and only that function once it is.
#include "StoreFixture.h"

#include "model/records/ModelTypes.h"
#include "model/store/seams/ProjectLength.h"
#include "osal/seams/ModelServices.h"

#include <gtest/gtest.h>

namespace halmora::model::test
{
namespace
{
class ProjectLengthTest : public StoreFixture
{
};

TEST_F(ProjectLengthTest, WithoutTheEditLibraryTheFieldIsSetWithinTheLimits)
{
    struct Case
    {
        int64_t length;
        int64_t expected;
    };
    const Case cases[] = {
        {480000, 480000},
        {0, 0},
        {-1, 0},
        {MAX_PROJEKT_LENGTH, MAX_PROJEKT_LENGTH},
        {MAX_PROJEKT_LENGTH + 1, MAX_PROJEKT_LENGTH},
    };
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        zez->pi_Length = 12345;
        seams::SetProjectLength(zez, c.length);
        EXPECT_EQ(zez->pi_Length, c.expected);
    }
    seams::SetProjectLength(nullptr, 100); // no project: nothing to set
}

int64_t g_lengthAsked = -1;

TEST_F(ProjectLengthTest, AnInstalledFunctionIsTheOnlyOneThatSetsIt)
{
    g_lengthAsked = -1;
    // The edit library may refuse (a cancelled disk-space question): the length stays.
    seams::ReplaceSlot(&seams::ModelServices::setProjectLength,
                       +[](ProjektInfo*, int64_t length) { g_lengthAsked = length; });
    ProjektInfo* zez = MakeProjekt(PI_KIND_ZEZ);
    zez->pi_Length = 1000;
    seams::SetProjectLength(zez, 5000);
    EXPECT_EQ(g_lengthAsked, 5000);
    EXPECT_EQ(zez->pi_Length, 1000);
}
} // namespace
} // namespace halmora::model::test
