// The plan that check reports must be what building the collection then does: for each folder, two
// identical copies, one planned and one built; the planned names, renames and splash must match.
#include "ToolRun.h"

#include "PictureFixtures.h"
#include "platform/files/FileSystem.h"
#include "store/CollectionPlan.h"
#include "store/ImageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// A folder's entries only; the files are Text or Folder because planning and building here are
// compared by names, not by what the files hold.
struct PlanCase {
    const char* title;
    std::vector<Entry> entries;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.title; }

// For example, "a .gif and a .png of one name" has a.gif and a.png both wanting a.rzz, so the plan
// must take in one and refuse the other, as building does.
const std::vector<PlanCase> kPlanCases = {
    {"an empty folder", {}},
    {"gif, PNG and splash", {{"a.gif", Kind::Text}, {"b.PNG", Kind::Text}, {"Splashscreen.rzz", Kind::Text}}},
    {"a taken name keeps a .gif out", {{"x.gif", Kind::Text}, {"x.rzz", Kind::Text}}},
    {"a .gif and a .png of one name", {{"a.gif", Kind::Text}, {"a.png", Kind::Text}}},
    {"letter case of the extension", {{"A.GIF", Kind::Text}, {"b.Png", Kind::Text}, {"c.RZZ", Kind::Text}}},
    {"the splash taken in", {{"Splashscreen.png", Kind::Text}, {"a.rzz", Kind::Text}, {"b.rzz", Kind::Text}}},
    {"a lower-case splash is ordinary", {{"splashscreen.rzz", Kind::Text}, {"a.rzz", Kind::Text}}},
    {"folders are listed and taken in", {{"d.rzz", Kind::Folder}, {"e.gif", Kind::Folder}}},
    {"names the program leaves alone",
     {{"c.jpg", Kind::Text}, {"noext", Kind::Text}, {".frimble-pictures-abcdef.part", Kind::Text}}},
    {"hidden files and names that are only an extension", {{".h.png", Kind::Text}, {".gif", Kind::Text}}},
    {"a dotted name", {{"my.cat.png", Kind::Text}, {"my.cat.gif", Kind::Text}}},
    {"many files",
     {{"p1.png", Kind::Text},
      {"p2.png", Kind::Text},
      {"g1.gif", Kind::Text},
      {"r1.rzz", Kind::Text},
      {"r2.rzz", Kind::Text},
      {"Splashscreen.gif", Kind::Text},
      {"p1.gif", Kind::Text}}},
};

// File names of the program's collection in its own order, without their folder.
std::vector<std::string> Names(const TImageList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(ExtractFileName(list.Get(i)));
    return names;
}

class CollectionPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CollectionPlanTest, MatchesWhatBuildingTheCollectionDoes)
{
    // Two folders made from the same entries: one is only planned, the other is built, which
    // renames.
    TempFolder planned, built;
    MakeAll(planned.Path(), GetParam().entries);
    MakeAll(built.Path(), GetParam().entries);

    const TCollectionPlan plan = PlanCollection(planned.Path());
    const TImageList collection(built.Path());

    // The folder the plan foresees: every rename made, every refused one not.
    std::set<std::string> foreseen;
    // The foreseen folder starts as the planned folder as it is, then each intake the plan takes
    // in moves its name from From to To; refused intakes change nothing.
    for (const std::string& name : SortedNames(planned.Path()))
        foreseen.insert(name);
    for (const TIntake& intake : plan.Intakes)
        if (intake.Outcome == TIntakeOutcome::TakenIn) {
            foreseen.erase(intake.From);
            foreseen.insert(intake.To);
        }
    const std::vector<std::string> after = SortedNames(built.Path());
    // Both sides are sorted names, so only the set of names is compared, not order.
    EXPECT_EQ(std::vector<std::string>(foreseen.begin(), foreseen.end()), after);

    std::vector<std::string> plannedNames;
    for (const TPlannedEntry& entry : plan.Entries)
        plannedNames.push_back(entry.Name);
    const std::vector<std::string> builtNames = Names(collection);
    // Sizes must match before the first entries and sorted lists are compared.
    ASSERT_EQ(plannedNames.size(), builtNames.size());
    if (!plannedNames.empty()) {
        // The splash must be first in both lists or in neither.
        EXPECT_EQ(plannedNames.front() == "Splashscreen.rzz", builtNames.front() == "Splashscreen.rzz");
    }
    // After index 0 the order of files renamed just now is the file system's; the names must agree.
    std::sort(plannedNames.begin(), plannedNames.end());
    std::vector<std::string> sortedBuilt = builtNames;
    std::sort(sortedBuilt.begin(), sortedBuilt.end());
    EXPECT_EQ(plannedNames, sortedBuilt);
    // The planned folder must still hold exactly the names it was made with.
    EXPECT_EQ(SortedNames(planned.Path()), [&] {
        std::vector<std::string> untouched;
        for (const Entry& entry : GetParam().entries)
            untouched.push_back(entry.name);
        std::sort(untouched.begin(), untouched.end());
        return untouched;
    }()) << "planning renames nothing";
}

INSTANTIATE_TEST_SUITE_P(Folders, CollectionPlanTest, ::testing::ValuesIn(kPlanCases));

}  // namespace
