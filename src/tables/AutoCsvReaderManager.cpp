/*
 * Supplies the balance tables on demand and rejects quiz tables whose questions could not be
 * asked. Each accessor tests its own optional, builds a temporary reader when that is empty, moves
 * the dictionary or settings record out of it and returns a reference to the stored object. The
 * reader's row list goes away with the temporary. The quiz check runs inside the reader's
 * constructor, so a table that fails it never reaches the cache. No accessor relies on another, so
 * they can be called in any order.
 */
#include "tables/AutoCsvReaderManager.h"

#include <fmt/format.h>

#include <utility>

namespace bz {

// Checks the contents of all rows first and the run of ids second, so a row with too few options
// is reported even when a wrong id stands earlier in the file.
void QuizCSVAutoReader::Validate(const CSVTable& table) const {
    const auto& rows = table.Records();
    for (std::size_t i = 0; i < QuizList.size(); ++i) {
        const QuizCSVAutoModel& quiz = QuizList[i];
        const std::size_t line = i < rows.size() ? rows[i].SourceLine() : 0;
        if (quiz.options.size() < 2) {
            throw CsvError(CsvError::Kind::BadRow, table.AssetPath(), line,
                           fmt::format("quiz {} has {} option(s), two are shown", quiz.quiz_id,
                                       quiz.options.size()));
        }
        if (quiz.answer != 0 && quiz.answer != 1) {
            throw CsvError(
                CsvError::Kind::BadRow, table.AssetPath(), line,
                fmt::format("quiz {} has answer {}, it must be 0 or 1", quiz.quiz_id, quiz.answer));
        }
    }
    // The window asks the questions by count, so the ids must be 0 to count - 1.
    int32_t expected = 0;
    // The dictionary iterates in file order, so the rows themselves must be sorted by id: ids 0,
    // 2, 1 fail at the second entry, with id 2 where 1 was expected.
    for (const auto& [id, quiz] : QuizDic) {
        if (id != expected) {
            std::size_t line = 0;
            // Runs on after a match on purpose: with a repeated id the last row is the one the
            // dictionary kept, so its line is the one to name.
            for (std::size_t i = 0; i < QuizList.size() && i < rows.size(); ++i) {
                if (QuizList[i].quiz_id == id) {
                    line = rows[i].SourceLine();
                }
            }
            throw CsvError(CsvError::Kind::BadRow, table.AssetPath(), line,
                           fmt::format("quiz id {} where {} was expected (ids run 0, 1, 2, ...)",
                                       id, expected));
        }
        ++expected;
    }
}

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

// Once this returns, the keys are known to run 0, 1, 2 and so on in iteration order, because
// Validate passed during construction.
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
