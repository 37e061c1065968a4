#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "content/game_content.h"
#include "content/pictures.h"
#include "engine/render/picture_library.h"

// The shipped campaign as a whole: five full rows of the progress window, each row mixing day and night,
// riding and standing, and every standing level opening on a picture of its own that the game paints.
TEST(Campaign, FiveRowsOfMixedLevelsEachStandingLevelWithItsOwnPainting) {
    content::GameContent game;
    std::string error;
    ASSERT_TRUE(content::loadGameContent(UT_CONTENT_DIR, game, error)) << error;
    ASSERT_GE(game.levels.size(), 25u);

    engine::PictureLibrary library;
    content::registerGamePictures(library);
    std::map<std::string, std::size_t> pictureLevel;
    for (std::size_t row = 0; row * 5 < game.levels.size(); ++row) {
        bool night = false, day = false, standing = false, riding = false;
        for (std::size_t i = row * 5; i < std::min(row * 5 + 5, game.levels.size()); ++i) {
            const content::LevelData& level = game.levels[i];
            (level.isNight ? night : day) = true;
            (level.cutsceneImage ? standing : riding) = true;
            if (!level.cutsceneImage) continue;
            const std::string& name = *level.cutsceneImage;
            EXPECT_NE(library.find(name), nullptr) << level.file << " opens on " << name << ", which is not painted";
            auto [it, fresh] = pictureLevel.emplace(name, i + 1);
            EXPECT_TRUE(fresh) << level.file << " shares " << name << " with level " << it->second;
        }
        EXPECT_TRUE(night && day && standing && riding) << "row " << row + 1 << " lacks day, night, riding or standing";
    }

    // The paintings differ from each other, and each is shown by a level.
    std::set<std::vector<uint8_t>> distinct;
    for (const std::string& name : content::cutscenePictureNames()) {
        const auto* picture = library.find(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_TRUE(distinct.insert(picture->rgba).second) << name << " looks like another cutscene";
        EXPECT_TRUE(pictureLevel.count(name)) << name << " is painted but no level opens on it";
    }
}
