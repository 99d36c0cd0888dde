/*
 * Reports each fake video's outcome from a thread of its own and joins those threads in Flush,
 * which the destructor also runs.
 */
#include "GameFakes.h"

namespace bz::test {

void FakeVideoAds::ShowAds(std::string_view place) {
    ++shows;
    places.emplace_back(place);
    // The thread gets copies, so a later SetListener cannot change a report in flight.
    auto complete = onComplete;
    auto failure = onFailure;
    const bool fail = fails;
    threads.emplace_back([complete, failure, fail] {
        if (fail) {
            if (failure) {
                failure("b1f6c2a9d3e7a0");
            }
        } else if (complete) {
            complete("b1f6c2a9d3e7a0", true);
        }
    });
}

void FakeVideoAds::Flush() {
    for (auto& t : threads) {
        t.join();
    }
    threads.clear();
}

FakeVideoAds::~FakeVideoAds() {
    Flush();
}

}  // namespace bz::test
