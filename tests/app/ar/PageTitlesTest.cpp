// The book's pages are named as a person reads them, on their pictures and in the window's key
// table, not by their image target names.

#include "app/ar/PageTitles.h"

#include "engine/render/Textures.h"
#include "engine/tracking/TrackerDataset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageTitlesTest, EveryPageOfTheDatasetsHasATitleAPersonReads) {
    const std::string streaming = std::string(STORYBOOK_ASSETS) + "/StreamingAssets";
    const engine::TrackerDatasetLoad load = engine::LoadTrackerDatasets(streaming, streaming);
    int pages = 0;
    for (const engine::TrackerDataset& dataset : load.datasets)
        for (const engine::ImageTargetInfo& info : dataset.targets) {
            SCOPED_TRACE(info.name);
            ++pages;
            const std::string title = engine::render::PageTitle(info.name);
            EXPECT_EQ(title, PageTitleOf(info.name));
            EXPECT_EQ(title.find("ZV4"), std::string::npos);
            EXPECT_EQ(title.find('_'), std::string::npos);
            EXPECT_FALSE(title.ends_with("Book"));
        }
    EXPECT_EQ(pages, 14);
}

TEST(PageTitlesTest, TitlesAndEditions) {
    struct Case {
        const char* target;
        const char* title;
        const char* edition;
    };
    for (const Case& c :
         {Case{"ZV4_VolleyballBook", "Monster Volleyball", "the book"},
          Case{"ZV4_ShipBook", "All Aboard", "the book"}, Case{"ZV4_Ship", "All Aboard", "the booklet"},
          Case{"ZV4_FireWorks", "Fireworks Finale", "the booklet"}}) {
        EXPECT_EQ(engine::render::PageTitle(c.target), c.title) << c.target;
        EXPECT_EQ(PageEditionOf(c.target), c.edition) << c.target;
    }
    // A name the app does not know keeps its name, less the edition prefix.
    EXPECT_EQ(engine::render::PageTitle("ZV4_Unknown"), "Unknown");
    EXPECT_EQ(PageTitleOf("ZV4_Unknown"), "");
}

} // namespace
