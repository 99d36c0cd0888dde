#include "tables/AutoCsvReaderManager.h"

#include <utility>

namespace bz {

// The reader is built (and the table parsed) before anything is stored, so a throw leaves
// the cache empty.
const AnimalCSVAutoModelDict& AutoCsvReaderManager::AnimalCSVAutoModelDic() {
    if (!animalCSVAutoModelDict) {
        animalCSVAutoModelDict.emplace(std::move(AnimalCSVAutoReader().AnimalDic));
    }
    return *animalCSVAutoModelDict;
}

const BuildingCSVAutoModelDict& AutoCsvReaderManager::BuildingCSVAutoModelDic() {
    if (!buildingCSVAutoModelDict) {
        buildingCSVAutoModelDict.emplace(std::move(BuildingCSVAutoReader().BuildingDic));
    }
    return *buildingCSVAutoModelDict;
}

const LevelUpCSVAutoModelDict& AutoCsvReaderManager::LevelUpCSVAutoModelDic() {
    if (!levelUpCSVAutoModelDict) {
        levelUpCSVAutoModelDict.emplace(std::move(LevelUpCSVAutoReader().LevelUpDic));
    }
    return *levelUpCSVAutoModelDict;
}

const PlayerLvCSVAutoModelDict& AutoCsvReaderManager::PlayerLvCSVAutoModelDic() {
    if (!playerLvCSVAutoModelDict) {
        playerLvCSVAutoModelDict.emplace(std::move(PlayerLvCSVAutoReader().PlayerLvDic));
    }
    return *playerLvCSVAutoModelDict;
}

const QuizCSVAutoModelDict& AutoCsvReaderManager::QuizCSVAutoModelDic() {
    if (!quizCSVAutoModelDict) {
        quizCSVAutoModelDict.emplace(std::move(QuizCSVAutoReader().QuizDic));
    }
    return *quizCSVAutoModelDict;
}

const BaseCSVAutoModel& AutoCsvReaderManager::BaseCSVAutoModelNative() {
    if (!baseCSVAutoModelNative) {
        baseCSVAutoModelNative.emplace(std::move(BaseCSVAutoReader().BaseCSVAutoModelNative));
    }
    return *baseCSVAutoModelNative;
}

}  // namespace bz
