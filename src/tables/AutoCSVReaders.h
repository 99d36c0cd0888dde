// The six table readers: each loads its asset on construction, as a list and by key.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tables/AnimalCSVAutoModel.h"
#include "tables/BaseAutoCSVReader.h"
#include "tables/BaseCSVAutoModel.h"
#include "tables/BuildingCSVAutoModel.h"
#include "tables/LevelUpCSVAutoModel.h"
#include "tables/PlayerLvCSVAutoModel.h"
#include "tables/QuizCSVAutoModel.h"

namespace bz {

using AnimalCSVAutoModelDict = RowDict<int32_t, AnimalCSVAutoModel>;
using BuildingCSVAutoModelDict = RowDict<int32_t, BuildingCSVAutoModel>;
using LevelUpCSVAutoModelDict = RowDict<int32_t, LevelUpCSVAutoModel>;
using PlayerLvCSVAutoModelDict = RowDict<int32_t, PlayerLvCSVAutoModel>;
using QuizCSVAutoModelDict = RowDict<int32_t, QuizCSVAutoModel>;

// The constructor binds the asset's rows to records in file order, then indexes that list by
// animal_id. If the load throws CsvError no reader comes into being, so an existing one has both
// its list and its dictionary complete.
class AnimalCSVAutoReader final : public BaseAutoCSVReader<AnimalCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/animal";
    AnimalCSVAutoReader()
        : AnimalList(RealLoadConfig(kPath)),
          AnimalDic(IndexBy(AnimalList, &AnimalCSVAutoModel::animal_id)) {}

    // Must stay declared before AnimalDic: members are initialised in declaration order, and the
    // dictionary is built by walking this list. The same holds for the other list and dictionary
    // pairs below.
    std::vector<AnimalCSVAutoModel> AnimalList;
    AnimalCSVAutoModelDict AnimalDic;
};

class BuildingCSVAutoReader final : public BaseAutoCSVReader<BuildingCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/building";
    BuildingCSVAutoReader()
        : BuildingList(RealLoadConfig(kPath)),
          BuildingDic(IndexBy(BuildingList, &BuildingCSVAutoModel::building_id)) {}

    // Two rows with the same building_id both stay in this list, while BuildingDic keeps only the
    // later one, so the two sizes can differ.
    std::vector<BuildingCSVAutoModel> BuildingList;
    BuildingCSVAutoModelDict BuildingDic;
};

class LevelUpCSVAutoReader final : public BaseAutoCSVReader<LevelUpCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/level_up";
    LevelUpCSVAutoReader()
        : LevelUpList(RealLoadConfig(kPath)),
          LevelUpDic(IndexBy(LevelUpList, &LevelUpCSVAutoModel::item_id)) {}

    std::vector<LevelUpCSVAutoModel> LevelUpList;
    LevelUpCSVAutoModelDict LevelUpDic;
};

class PlayerLvCSVAutoReader final : public BaseAutoCSVReader<PlayerLvCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/player_lv";
    // The key is the row's level value, not its position: a first data row with level 1 is found
    // under 1 in PlayerLvDic although it is PlayerLvList[0].
    PlayerLvCSVAutoReader()
        : PlayerLvList(RealLoadConfig(kPath)),
          PlayerLvDic(IndexBy(PlayerLvList, &PlayerLvCSVAutoModel::level)) {}

    std::vector<PlayerLvCSVAutoModel> PlayerLvList;
    PlayerLvCSVAutoModelDict PlayerLvDic;
};

class QuizCSVAutoReader final : public BaseAutoCSVReader<QuizCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/quiz";
    // Throws CsvError: besides bad cells, a row the window could not ask (fewer than two
    // options, an answer other than 0 or 1, ids not running 0, 1, 2, ...) names its line.
    QuizCSVAutoReader() : QuizCSVAutoReader(CSVLoader::LoadCSV(kPath)) {}

    std::vector<QuizCSVAutoModel> QuizList;
    QuizCSVAutoModelDict QuizDic;

private:
    // Takes the parsed table so that one parse serves both the binding and the check. The public
    // constructor's temporary table lives until this constructor, body included, has finished.
    // RealLoadConfig would not do here, as it drops the table and with it the line numbers
    // Validate reports.
    explicit QuizCSVAutoReader(const CSVTable& table)
        : QuizList(BindRecords<QuizCSVAutoModel>(table)),
          QuizDic(IndexBy(QuizList, &QuizCSVAutoModel::quiz_id)) {
        // Runs last because it reads both members; a throw here destroys them, so no reader with a
        // rejected table can exist.
        Validate(table);
    }
    // The table must be the one QuizList was bound from, because records and rows are paired by
    // index.
    void Validate(const CSVTable& table) const;
};

// The settings table is key-value: one row per field, name in config_name, value in
// config_value.
class BaseCSVAutoReader final : public BaseAutoCSVReader<BaseCSVAutoModel> {
public:
    static constexpr const char* kPath = "CSV/base";
    // A row whose config_name matches no field is skipped, and a field without a row keeps its
    // default; neither raises an error.
    BaseCSVAutoReader()
        : BaseCSVAutoModelNative(RealLoadNative(kPath, "config_name", "config_value")) {}

    BaseCSVAutoModel BaseCSVAutoModelNative;
};

}  // namespace bz
