/*
 * Chooses which server domain to call from a list of running scores, and with which scheme.
 * ChooseDomain fills an empty list from the configuration and returns the best entry;
 * UpdateDomainScore moves the scores after each result reported to it. The caller owns the list,
 * and its order matters.
 */
#include "network/ClientBaseRequest.h"

namespace bz {

std::string ChooseDomain(DomainScores& scores) {
    const NetworkConfigLoader& config = NetworkConfigLoader::Instance();
    if (scores.empty()) {
        auto add = [&scores](const std::string& domain) {
            auto same = [&domain](const auto& e) { return e.first == domain; };
            if (std::find_if(scores.begin(), scores.end(), same) == scores.end()) {
                scores.emplace_back(domain, 0);
            }
        };
        // The main domain goes in first, so it wins while all scores are 0. A backup that repeats
        // an earlier domain is left out.
        add(config.GetServerDomain());
        for (const std::string& backup : config.GetBackUpServerDomain()) {
            add(backup);
        }
    }
    if (scores.empty()) {
        return config.GetServerDomain();
    }
    // max_element keeps the first of equal scores: insertion order breaks ties.
    auto best = std::max_element(scores.begin(), scores.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best->first;
}

void UpdateDomainScore(DomainScores& scores, const std::string& domain, bool success,
                       int32_t code) {
    int32_t delta = 0;
    if (success) {
        // Failures with a code other than 0, such as 404, leave the score alone. If the main
        // domain fails with code 0 it drops to -1, and a backup at 0 is chosen next.
        delta = 1;
    } else if (code == 0) {
        delta = -1;
    }
    if (delta == 0) {
        return;
    }
    auto it = std::find_if(scores.begin(), scores.end(),
                           [&domain](const auto& e) { return e.first == domain; });
    if (it == scores.end()) {
        scores.emplace_back(domain, delta);
    } else {
        it->second += delta;
    }
}

std::string SchemeFor(const std::string& domain, bool wantPlain) {
    // Plain HTTP needs both the wish and a loopback host; any other host gets HTTPS.
    return wantPlain && IsLoopbackHost(UrlHost(domain)) ? "http://" : "https://";
}

}  // namespace bz
