// Feeds arbitrary text to the CSV parser and the binder of the animal and settings records.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "tables/AnimalCSVAutoModel.h"
#include "tables/BaseCSVAutoModel.h"
#include "tables/CSVLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bz::TextAsset asset{"fuzz.csv", std::string(reinterpret_cast<const char*>(data), size)};
    try {
        const bz::CSVTable table = bz::CSVLoader::LoadCSV(asset);
        for (const bz::CSVRecord& record : table.Records()) {
            (void)record.ToString();
        }
        (void)bz::BindRecords<bz::AnimalCSVAutoModel>(table);
        (void)bz::BindKeyValue<bz::BaseCSVAutoModel>(table, "config_name", "config_value");
    } catch (const bz::CsvError&) {
        // Bad input must end in a CsvError, nothing else.
    }
    return 0;
}
