/*
 * Copies the progress record between its fields and the device's preference store. The two getters
 * load the whole record on first use, while the public fields can be read without any load.
 * Loading overwrites fields and saving writes all of them but isLoaded, so the record should be
 * loaded before it is changed and saved.
 */
#include "app/core/SaveGameData.h"

#include "engine/platform/Preferences.h"
#include "engine/scene/Registry.h"

int SaveGameData::EULAAccepted() {
    // If the stored value is 1 and the setter put 0 here before any load, this first read brings
    // back the 1.
    if (!isLoaded) LoadSaveDataFromDevice();
    return eULAAccepted;
}

int SaveGameData::MalePlayer() {
    if (!isLoaded) LoadSaveDataFromDevice();
    return malePlayer;
}

void SaveGameData::LoadSaveDataFromDevice() {
    auto& store = engine::Preferences::Current();
    // Marks this run only and is not stored. Calling the load directly reads the store again and
    // replaces unsaved changes.
    isLoaded = true;
    // Each fallback is the field's present value, so on a device with no saved data a new record
    // keeps its defaults, such as 1 for malePlayer and isFirstTime.
    DataFormatVersion = store.GetInt("DataFormatVersion", DataFormatVersion);
    eULAAccepted = store.GetInt("EULAAccepted", eULAAccepted);
    malePlayer = store.GetInt("MalePlayer", malePlayer);
    CurrentSceneNumber = store.GetInt("CurrentSceneNumber", CurrentSceneNumber);
    // No fallback of its own: a missing key reads as None whatever the field held.
    CurrentScene = static_cast<SceneName>(store.GetInt("CurrentScene"));
    PhoneModelName = store.GetString("PhoneModelName", PhoneModelName);
    Forced360 = store.GetInt("Forced360", Forced360);
    isFirstTime = store.GetInt("isFirstTime", isFirstTime);
}

void SaveGameData::SaveDataToDevice() {
    auto& store = engine::Preferences::Current();
    store.SetInt("DataFormatVersion", DataFormatVersion);
    store.SetInt("EULAAccepted", eULAAccepted);
    store.SetInt("MalePlayer", malePlayer);
    store.SetInt("CurrentSceneNumber", CurrentSceneNumber);
    // Stored as the enum's integer, so renumbering SceneName would change what existing saves
    // mean.
    store.SetInt("CurrentScene", static_cast<int>(CurrentScene));
    store.SetString("PhoneModelName", PhoneModelName);
    store.SetInt("Forced360", Forced360);
    store.SetInt("isFirstTime", isFirstTime);
    store.Save();
}

REGISTER_TYPE(SaveGameData) {
    type.Field("isLoaded", &SaveGameData::isLoaded);
    type.Field("DataFormatVersion", &SaveGameData::DataFormatVersion);
    type.Field("eULAAccepted", &SaveGameData::eULAAccepted);
    type.Field("malePlayer", &SaveGameData::malePlayer);
    type.Field("CurrentSceneNumber", &SaveGameData::CurrentSceneNumber);
    type.Field("CurrentScene", &SaveGameData::CurrentScene);
    type.Field("PhoneModelName", &SaveGameData::PhoneModelName);
    type.Field("Forced360", &SaveGameData::Forced360);
    type.Field("isFirstTime", &SaveGameData::isFirstTime);
    // Properties read the field as it stands: a check must not load the record as a side effect.
    type.Property("EULAAccepted", [](const SaveGameData& d) { return d.eULAAccepted; });
    type.Property("MalePlayer", [](const SaveGameData& d) { return d.malePlayer; });
}
