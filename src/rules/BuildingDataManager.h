// Per-building state: level, stage, residents, and the coin multiplier a level gives.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "numbers/Singleton.h"
#include "persistence/state/Records.h"
#include "rules/TableLookup.h"
#include "tables/BuildingCSVAutoModel.h"

namespace bz {

enum class BuildingId : int32_t { PETLAND = 1 };

class BuildingDataManager final : public Singleton<BuildingDataManager> {
public:
    // The stored record; a building never seen before gets a fresh record, stored at once.
    BuildingData GetBuildingData(int32_t buildingId);
    // Level 1, stage 0, no residents; not stored.
    static BuildingData GenerateBuildingData(int32_t buildingId);

    // 1.0 plus, for every level inside stage i, multiplier[i] percentage points.
    float GetMultiplierByLevel(int32_t buildingId, int32_t level) const;
    // Raises the level by one for level + 10 gems; false at the top level or without gems.
    bool UpgradeBuilding(int32_t buildingId);
    bool IsMaxLevel(int32_t buildingId);
    int32_t GetPriceByLevel(int32_t buildingId, int32_t level) const;
    // Stage indices of two levels; -1 for a level below the first threshold.
    std::pair<int32_t, int32_t> GetStages(int32_t buildingId, int32_t l1, int32_t l2) const;

    // The building's table row, or null (logged once) when the table has none.
    const BuildingCSVAutoModel* FindBuilding(int32_t buildingId) const;

    void AddResident(int32_t buildingId, int32_t animalId);
    void RemoveResident(int32_t buildingId, int32_t animalId);

    // The table-free cores of the two formulas above.
    static float MultiplierByLevel(const std::vector<int32_t>& thresholds,
                                   const std::vector<float>& multipliers, int32_t level);
    static std::pair<int32_t, int32_t> Stages(const std::vector<int32_t>& thresholds, int32_t l1,
                                              int32_t l2);

private:
    friend class Singleton<BuildingDataManager>;
    BuildingDataManager() = default;
    void Store(const BuildingData& data);

    mutable MissingRows missingRows;
};

}  // namespace bz
