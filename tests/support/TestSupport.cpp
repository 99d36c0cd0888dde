#include "TestSupport.h"

#include <memory>

#include "numbers/ProcessState.h"
#include "numbers/RandomUtils.h"
#include "persistence/PersistenceManager.h"
#include "persistence/PrefsStore.h"

namespace bz::test {

void ProcessTest::SetUp() {
    ResetProcessState();
    dir = FreshTestDir();
    PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(), dir,
                                             "0123456789abcdef0123456789abcdef");
    SharedRandom().Seed(7);
}

void ProcessTest::TearDown() {
    ResetProcessState();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace bz::test
