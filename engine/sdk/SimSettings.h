#pragma once
// How the simulated services behave. The executable fills these from
// `--ads key=value,...`; tests set them directly.
//
//   fill=0.9          share of loads that return an ad (the rest: "no fill")
//   latency=0.5       seconds from a load request to its answer
//   loadfail=0        share of loads that fail with a network error
//   showfail=0        share of shows that fail to open
//   earlyclose=0      share of shown ads the simulated viewer closes half-way
//   watch=5           seconds an ad runs; a rewarded one pays at the end
//   autoclose=1       the simulated viewer closes an ad when it ends (0: wait
//                     for the close control)
//   seed=0            random seed of the draws above (0: a fresh one per run)
//   analytics=0       status the analytics check completes with
//   consent=accept    the consent form's answer: accept, decline or wait
//   consentrequired=1 whether a form is required while no answer is stored
//   consentfail=0     1: consent refresh fails; 2: the form fails
//   review=ok         ok, error, noinfo, throw (client), throwrequest
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct SimAdsSettings {
    double fillRate = 1.0;
    double latency = 0.5;
    double loadFailRate = 0.0;
    double showFailRate = 0.0;
    double earlyCloseRate = 0.0;
    double watchSeconds = 5.0;
    bool autoClose = true;
    std::uint32_t seed = 0;
};

struct SimConsentSettings {
    enum class Answer { Accept, Decline, Wait };
    enum class Failure { None, Refresh, Form };
    Answer answer = Answer::Accept;
    bool formRequired = true;
    Failure failure = Failure::None;
    double latency = 0.2;
};

struct SimReviewSettings {
    enum class Outcome { Ok, ErrorCode, NoInfo, ThrowOnCreate, ThrowOnRequest };
    Outcome outcome = Outcome::Ok;
    double latency = 0.3;
};

struct SimAnalyticsSettings {
    int status = 0;
    double latency = 0.1;
};

struct SimSettings {
    SimAdsSettings ads;
    SimConsentSettings consent;
    SimReviewSettings review;
    SimAnalyticsSettings analytics;
};

// Applies "key=value,key=value" on top of `settings`. On a bad pair it stops,
// leaves `settings` as it was and returns false with a message naming the pair.
bool ParseSimSettings(std::string_view text, SimSettings& settings, std::string& error);

// Every key ParseSimSettings knows, with `settings`' values, in a text it
// reads back to the same settings (a recording keeps them so).
std::string FormatSimSettings(const SimSettings& settings);

}  // namespace engine
