/*
 * Keeps each building's level, stage and residents in the stored collection and works out stages
 * and coin multipliers from the building table. A change reads a copy of the record, alters it,
 * writes it back through Store and then publishes a message, so receivers that look the building
 * up find the new state. An upgrade first has the currency manager take the gems, and raises the
 * level only if that succeeds.
 */
#include "rules/BuildingDataManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "persistence/state/BuildingDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

// For callers that cannot go on without a row: a missing one throws here, so they need no null
// check.
const BuildingCSVAutoModel& BuildingRow(int32_t buildingId) {
    const auto* row =
        FindRow(AutoCsvReaderManager::Instance().BuildingCSVAutoModelDic(), buildingId);
    if (!row) {
        throw std::out_of_range("building table has no building " + std::to_string(buildingId));
    }
    return *row;
}

}  // namespace

const BuildingCSVAutoModel* BuildingDataManager::FindBuilding(int32_t buildingId) const {
    return missingRows.Find(AutoCsvReaderManager::Instance().BuildingCSVAutoModelDic(), "building",
                            buildingId);
}

// Returns a copy, so changes to it are lost unless they go through Store. Not const, because the
// first request for an id writes.
BuildingData BuildingDataManager::GetBuildingData(int32_t buildingId) {
    auto& collection = BuildingDataCollection::Instance();
    const std::string key = std::to_string(buildingId);
    if (collection.Contains(key)) {
        return collection.Get(key);
    }
    BuildingData fresh = GenerateBuildingData(buildingId);
    collection.SetAndSave(key, fresh);
    return fresh;
}

BuildingData BuildingDataManager::GenerateBuildingData(int32_t buildingId) {
    BuildingData data;
    data.BuildingId = buildingId;
    data.Level = 1;
    data.Stage = 0;
    return data;
}

// Each stage adds its multiplier once per level between the previous threshold and its own. With
// thresholds 10 and 20, multipliers 5 and 10 and level 15, the sum is 100 + 10 * 5 + 5 * 10 = 200,
// which gives 2.0. Levels past the last threshold add nothing.
float BuildingDataManager::MultiplierByLevel(const std::vector<int32_t>& thresholds,
                                             const std::vector<float>& multipliers, int32_t level) {
    float a = 100.0f;
    for (size_t i = 0; i < thresholds.size(); ++i) {
        if (i >= multipliers.size()) {
            throw std::out_of_range("building table: fewer multipliers than stage levels");
        }
        const int32_t b = std::min(level, thresholds[i]);
        const int32_t p = i > 0 ? thresholds[i - 1] : 0;
        a += multipliers[i] * static_cast<float>(b - p);
        // Going on would subtract: at level 15, a stage following threshold 20 would count 15 - 20
        // = -5 levels.
        if (level < thresholds[i]) {
            break;
        }
    }
    return a / 100.0f;
}

float BuildingDataManager::GetMultiplierByLevel(int32_t buildingId, int32_t level) const {
    const auto& row = BuildingRow(buildingId);
    return MultiplierByLevel(row.level, row.multiplier, level);
}

// The last threshold reached wins, so the list must ascend. With thresholds 10 and 20, levels 9
// and 10 give -1 and 0.
std::pair<int32_t, int32_t> BuildingDataManager::Stages(const std::vector<int32_t>& thresholds,
                                                        int32_t l1, int32_t l2) {
    std::pair<int32_t, int32_t> stages{-1, -1};
    for (size_t k = 0; k < thresholds.size(); ++k) {
        if (l1 >= thresholds[k]) {
            stages.first = static_cast<int32_t>(k);
        }
        if (l2 >= thresholds[k]) {
            stages.second = static_cast<int32_t>(k);
        }
    }
    return stages;
}

std::pair<int32_t, int32_t> BuildingDataManager::GetStages(int32_t buildingId, int32_t l1,
                                                           int32_t l2) const {
    return Stages(BuildingRow(buildingId).level, l1, l2);
}

bool BuildingDataManager::IsMaxLevel(int32_t buildingId) {
    return GetBuildingData(buildingId).Level >= BuildingRow(buildingId).max_level;
}

// The price depends on the level alone; leaving level 1 costs 11 gems in any building.
int32_t BuildingDataManager::GetPriceByLevel(int32_t, int32_t level) const {
    return level + 10;
}

bool BuildingDataManager::UpgradeBuilding(int32_t buildingId) {
    if (IsMaxLevel(buildingId)) {
        return false;
    }
    BuildingData data = GetBuildingData(buildingId);
    // The gems and the building are saved as one.
    StoreBatch batch;
    // CurrencyChange goes out inside this call, so its receivers still find the old level.
    if (!CurrencyDataManager::Instance().GemsChange(GetPriceByLevel(buildingId, data.Level),
                                                    true)) {
        return false;
    }
    const auto [before, after] = GetStages(buildingId, data.Level, data.Level + 1);
    data.Level += 1;
    data.Stage = after;
    Store(data);
    MessageBus::Instance().Publish(Messages::PlanetBuildingUpgrade{buildingId, before, after});
    return true;
}

// The message goes out even when the animal was already a resident.
void BuildingDataManager::AddResident(int32_t buildingId, int32_t animalId) {
    BuildingData data = GetBuildingData(buildingId);
    data.Residents.insert(animalId);
    Store(data);
    MessageBus::Instance().Publish(Messages::PlanetResidentChange{buildingId, animalId, true});
}

void BuildingDataManager::RemoveResident(int32_t buildingId, int32_t animalId) {
    BuildingData data = GetBuildingData(buildingId);
    data.Residents.erase(animalId);
    Store(data);
    MessageBus::Instance().Publish(Messages::PlanetResidentChange{buildingId, animalId, false});
}

// The key must be formed just as in GetBuildingData, or the saved record would not be found again.
void BuildingDataManager::Store(const BuildingData& data) {
    BuildingDataCollection::Instance().SetAndSave(std::to_string(data.BuildingId), data);
}

}  // namespace bz
