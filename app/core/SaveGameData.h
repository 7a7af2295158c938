#pragma once
// The one saved-progress record, kept in the preference store one key per field.

#include "app/core/SceneName.h"

#include <string>

class SaveGameData {
public:
    bool isLoaded = false;
    int DataFormatVersion = 1;
    int eULAAccepted = 0;
    int malePlayer = 1;
    int CurrentSceneNumber = 0;
    SceneName CurrentScene = SceneName::None;
    std::string PhoneModelName;
    int Forced360 = 0;
    int isFirstTime = 1;

    // Reading loads the record first if it has not been read in this run; writing sets the
    // field only (it reaches the store with the next save).
    int EULAAccepted();
    void SetEULAAccepted(int value) { eULAAccepted = value; }
    int MalePlayer();
    void SetMalePlayer(int value) { malePlayer = value; }

    void LoadSaveDataFromDevice();
    void SaveDataToDevice();
};
