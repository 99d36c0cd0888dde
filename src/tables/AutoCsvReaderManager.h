// Loads each balance table on first access and keeps it for the rest of the process.
#pragma once

#include <optional>

#include "numbers/Singleton.h"
#include "tables/AutoCSVReaders.h"

namespace bz {

// Main thread only. An accessor whose load throws caches nothing, so the next call retries;
// a table that loaded is never loaded again.
class AutoCsvReaderManager final : public Singleton<AutoCsvReaderManager> {
public:
    const AnimalCSVAutoModelDict& AnimalCSVAutoModelDic();
    const BuildingCSVAutoModelDict& BuildingCSVAutoModelDic();
    const LevelUpCSVAutoModelDict& LevelUpCSVAutoModelDic();
    const PlayerLvCSVAutoModelDict& PlayerLvCSVAutoModelDic();
    const QuizCSVAutoModelDict& QuizCSVAutoModelDic();
    const BaseCSVAutoModel& BaseCSVAutoModelNative();

private:
    friend class Singleton<AutoCsvReaderManager>;
    AutoCsvReaderManager() = default;

    std::optional<AnimalCSVAutoModelDict> animalCSVAutoModelDict;
    std::optional<BaseCSVAutoModel> baseCSVAutoModelNative;
    std::optional<BuildingCSVAutoModelDict> buildingCSVAutoModelDict;
    std::optional<LevelUpCSVAutoModelDict> levelUpCSVAutoModelDict;
    std::optional<PlayerLvCSVAutoModelDict> playerLvCSVAutoModelDict;
    std::optional<QuizCSVAutoModelDict> quizCSVAutoModelDict;
};

}  // namespace bz
