// A fresh player on small test tables, a fake clock, and services that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "numbers/Clock.h"
#include "rules/GameServices.h"
#include "support/ServiceFakes.h"
#include "support/TestSupport.h"

namespace bz::test {

// Test tables: animals 1..12 (price 100 x id, coeff 0.5, tap id, per second 10 x id,
// exp 10 x id), building 1 with stages (1, 10, 20), multipliers (0, 5, 10), top level 25,
// building 2 with stages (1, 5), multipliers (0, 10); player levels 1..40 needing 100 each.
class RulesTest : public ProcessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the settings table with some values changed and reloads the tables.
    void SetSettings(const std::map<std::string, std::string>& overrides);
    // Drops every collection and manager instance, as a restart of the app would.
    void Restart();
    int64_t Now() const { return clock.UtcMilliseconds() / 1000; }
    void Advance(double seconds) { clock.Advance(seconds); }

    FakeClock clock{kStartMs};
    RecordingServices services;

private:
    void WriteTables(const std::map<std::string, std::string>& overrides);
};

}  // namespace bz::test
