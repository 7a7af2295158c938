/*
 * Checks how SaveGameData moves values between its fields and the preference store. Loading fills
 * the fields, setters change the field alone, and saving writes the fields to the store and its
 * file. Property reads load the data on first use. The tests change the store behind the object's
 * back to tell a field's value from a stored one.
 */
#include "AppFixture.h"

namespace {

class SaveGameDataTest : public AppFixture {
protected:
    void SetUp() override { SetUpWorld(); }
    engine::Preferences& store() { return engine::Preferences::Current(); }
};

TEST_F(SaveGameDataTest, EmptyStoreGivesTheDefaults) {
    SaveGameData data;
    data.LoadSaveDataFromDevice();
    EXPECT_TRUE(data.isLoaded);
    EXPECT_EQ(data.DataFormatVersion, 1);
    EXPECT_EQ(data.eULAAccepted, 0);
    EXPECT_EQ(data.malePlayer, 1);
    EXPECT_EQ(data.CurrentSceneNumber, 0);
    EXPECT_EQ(data.CurrentScene, SceneName::None);
    EXPECT_EQ(data.PhoneModelName, "");
    EXPECT_EQ(data.Forced360, 0);
    EXPECT_EQ(data.isFirstTime, 1);
}

TEST_F(SaveGameDataTest, MissingKeysFallBackToTheFieldExceptCurrentScene) {
    SaveGameData data;
    data.CurrentScene = SceneName::ZV4_DJ;
    data.eULAAccepted = 1;
    data.PhoneModelName = "Pixel";
    data.LoadSaveDataFromDevice();
    // A missing key leaves the other two fields as they were, but CurrentScene falls back to None.
    EXPECT_EQ(data.CurrentScene, SceneName::None);
    EXPECT_EQ(data.eULAAccepted, 1);
    EXPECT_EQ(data.PhoneModelName, "Pixel");
}

TEST_F(SaveGameDataTest, SetterReachesTheStoreOnlyWithASave) {
    store().SetInt("EULAAccepted", 0);
    SaveGameData data;
    data.SetEULAAccepted(1);
    // Loading again replaces the unsaved 1 with the stored 0, which shows that the setter did not
    // touch the store.
    data.LoadSaveDataFromDevice();
    EXPECT_EQ(data.eULAAccepted, 0);

    data.SetEULAAccepted(1);
    data.SaveDataToDevice();
    auto reopened = engine::Preferences::Open(dataDir / engine::Preferences::kFileName);
    EXPECT_EQ(reopened.GetInt("EULAAccepted"), 1);
    EXPECT_EQ(reopened.GetString("PhoneModelName", "x"), "");
    for (const char* key : {"DataFormatVersion", "MalePlayer", "CurrentSceneNumber", "CurrentScene",
                            "Forced360", "isFirstTime"})
        EXPECT_TRUE(reopened.HasKey(key)) << key;
}

TEST_F(SaveGameDataTest, PropertyReadLoadsOnceThenUsesTheField) {
    store().SetInt("MalePlayer", 0);
    SaveGameData data;
    EXPECT_EQ(data.MalePlayer(), 0);
    EXPECT_TRUE(data.isLoaded);
    store().SetInt("MalePlayer", 1);
    // The object is already marked as loaded, so the later change in the store goes unseen until
    // an explicit load.
    EXPECT_EQ(data.MalePlayer(), 0);
    EXPECT_EQ(data.EULAAccepted(), 0);
}

} // namespace
