// balloonzoo-save: look into, repair, back up and restore a player's save.
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

#include "persistence/store/PersistenceManager.h"
#include "persistence/store/ResilientPrefsStore.h"
#include "persistence/savetool/SaveArchive.h"
#include "persistence/savetool/SaveInspector.h"
#include "persistence/store/StorePassword.h"

namespace {

// Returns the file's bytes unchanged; an empty file gives an empty string. The size is tested
// before reading, so an oversized file is never loaded into memory.
std::string ReadFile(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A failed size query is not an error yet: a missing file goes on to the open below, which
    // reports it as unreadable.
    if (!ec && size > bz::kMaxArchiveText) {
        throw bz::SaveToolError(path + " is larger than any save archive; not read");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw bz::SaveToolError("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Look into, repair, back up and restore a Balloon Zoo save"};
    // Exactly one subcommand is accepted, so the branches below exclude each other, and commands
    // can share variables such as key and file.
    app.require_subcommand(1);
    std::string dataDir;
    std::string storeConfig = bz::DefaultStoreConfigPath().string();
    app.add_option("--data-dir", dataDir, "the app data folder holding prefs.sqlite")->required();
    app.add_option("--store-config", storeConfig,
                   "the settings file holding the store password (BZ_STORE_PASSWORD overrides)");

    auto* dump = app.add_subcommand("dump", "print every collection, decrypted, as JSON");
    std::string key;
    std::string value;
    auto* get = app.add_subcommand("get", "print a common-data key with its type");
    get->add_option("KEY", key)->required();
    auto* set = app.add_subcommand("set", "store a common-data key, parsed by its type");
    set->add_option("KEY", key)->required();
    set->add_option("VALUE", value)->required();
    std::string collection;
    std::string file;
    auto* put = app.add_subcommand("put", "replace one collection with JSON in its stored form");
    put->add_option("COLLECTION", collection)->required();
    put->add_option("JSON-FILE", file)->required()->check(CLI::ExistingFile);
    auto* exportCmd = app.add_subcommand("export", "write a portable backup of the whole save");
    exportCmd->add_option("FILE", file)->required();
    auto* importCmd = app.add_subcommand("import", "restore a backup written by export");
    importCmd->add_option("FILE", file)->required()->check(CLI::ExistingFile);
    auto* check = app.add_subcommand("check", "verify every entry; exit 1 when one is bad");
    // Stays empty when the argument is left out, which selects listing instead of restoring.
    std::string generation;
    auto* restoreBackup = app.add_subcommand(
        "restore-backup", "list the backup generations, or put one (1 = newest) in place");
    restoreBackup->add_option("GENERATION", generation);

    CLI11_PARSE(app, argc, argv);
    // The tool speaks on stdout and stderr itself; the library's log lines would repeat it.
    spdlog::set_level(spdlog::level::warn);

    const std::filesystem::path storeFile = std::filesystem::path(dataDir) / bz::kPrefsFileName;
    // Decides both whether the game must be closed and how the store is opened. A new command that
    // changes the save has to be added here, or it will get a read-only store.
    const bool writes = *set || *put || *importCmd || (*restoreBackup && !generation.empty());
    try {
        // Only writing commands are stopped; dump, get, export, check and the backup list go on
        // while the game runs.
        if (writes && bz::StoreIsInUse(storeFile)) {
            // The running game keeps its own copy and would write over ours.
            throw bz::SaveToolError("the game is running on this save; close it first");
        }
        // Handled before the store is opened, so a backup can be put in place even when the
        // present store file cannot be opened.
        if (*restoreBackup) {
            std::vector<bz::BackupGeneration> all = bz::ListBackups(storeFile);
            if (generation.empty()) {
                for (const std::string& line : bz::CheckBackups(storeFile)) {
                    std::cout << line << "\n";
                }
                // With no backup at all the listing exits with 1, which a script can test.
                return all.empty() ? 1 : 0;
            }
            size_t n = 0;
            // Generations count from 1 and the vector from 0: with three backups, 1 to 3 are
            // accepted and 1 picks all[0], while 0 and 4 are refused.
            if (std::from_chars(generation.data(), generation.data() + generation.size(), n).ec !=
                    std::errc() ||
                n < 1 || n > all.size()) {
                throw bz::SaveToolError("there is no backup generation " + generation);
            }
            bz::RestoreBackup(storeFile, all[n - 1].file);
            std::cout << "restored " << all[n - 1].file.filename().string() << "\n";
            return 0;
        }
        // Declared outside the inner try because the store is handed over after it.
        std::unique_ptr<bz::SqlitePrefsStore> store;
        try {
            // Only the writing commands may create or change the file; none moves it.
            store = std::make_unique<bz::SqlitePrefsStore>(
                storeFile, writes ? bz::SqliteOpenMode::Strict : bz::SqliteOpenMode::ReadOnly);
        } catch (const bz::PrefsStoreError& e) {
            // For check, a store that does not open is a finding and not a failure of the tool, so
            // it is reported on stdout together with the state of the backups. The other commands
            // pass the error on.
            if (*check) {
                std::cout << "BAD: store file: " << e.what() << "\n";
                for (const std::string& line : bz::CheckBackups(storeFile)) {
                    std::cout << line << "\n";
                }
                std::cout << "save has problems\n";
                return 1;
            }
            throw;
        }
        // Taken before the move, which leaves store empty. The manager owns the store from then
        // on; this pointer only borrows it for the check command.
        bz::SqlitePrefsStore* raw = store.get();
        // The save functions below take no store argument and work through this manager, so it
        // must be configured before the first of them is called.
        bz::PersistenceManager::Instance().Configure(std::move(store), dataDir,
                                                     bz::LoadStorePassword(storeConfig));

        if (*dump) {
            bz::SaveDump result = bz::DumpSave();
            std::cout << result.collections.dump(2) << "\n";
            // Errors go to stderr so that stdout holds nothing but the JSON. The readable
            // collections are printed even when others fail, and the exit code then is 1.
            for (const std::string& error : result.errors) {
                std::cerr << "unreadable: " << error << "\n";
            }
            return result.errors.empty() ? 0 : 1;
        }
        if (*get) {
            std::cout << bz::GetCommonValue(key) << "\n";
        } else if (*set) {
            bz::SetCommonValue(key, value);
        } else if (*put) {
            // The file is read completely before the call, so an unreadable or oversized one
            // leaves the collection as it was.
            bz::PutCollection(collection, ReadFile(file));
        } else if (*exportCmd) {
            // The archive is built in memory first; if that throws, the target file has not been
            // touched.
            std::string archive = bz::ExportSaveArchive();
            if (!bz::WriteFileAtomically(std::filesystem::absolute(file), archive)) {
                throw bz::SaveToolError("cannot write " + file);
            }
        } else if (*importCmd) {
            bz::ImportSaveArchive(ReadFile(file));
        } else if (*check) {
            bz::SaveCheck result = bz::CheckSave();
            bz::PrefsRows rows;
            // ReadRows serves only as a test that the rows can be read; their content is not used
            // here. It is skipped when QuickCheck has already failed.
            if (!raw->QuickCheck() || !raw->ReadRows(rows)) {
                result.problems.push_back("store file: the database is damaged");
            }
            for (const std::string& line : bz::CheckBackups(storeFile)) {
                std::cout << line << "\n";
                // A bad backup counts as a problem of the save, although the current store may be
                // readable.
                if (line.rfind("BAD", 0) == 0) {
                    result.problems.push_back(line);
                }
            }
            for (const std::string& ok : result.readable) {
                std::cout << "ok: " << ok << "\n";
            }
            for (const std::string& problem : result.problems) {
                std::cout << "BAD: " << problem << "\n";
            }
            for (const std::string& kept : result.quarantined) {
                std::cout << "quarantined: " << kept << "\n";
            }
            // Ok() is asked only now, after the problems of the store file and the backups have
            // been added to the result.
            std::cout << (result.Ok() ? "save is healthy" : "save has problems") << "\n";
            return result.Ok() ? 0 : 1;
        }
    } catch (const std::exception& e) {
        // Errors thrown by the commands end here: the message goes to stderr and the exit code is
        // 1.
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
