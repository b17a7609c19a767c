#pragma once
// The simulated consent service. It asks once per save: the answer is kept in
// its own small file (or in memory when no file is given), and once one is
// stored no form is required again.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/sdk/ConsentSdk.h"
#include "engine/sdk/SimScheduler.h"
#include "engine/sdk/SimSettings.h"

namespace engine {

class SimConsentSdk : public ConsentSdk {
public:
    SimConsentSdk(std::shared_ptr<SimScheduler> scheduler, SimConsentSettings settings = {},
                  std::string storagePath = "");

    void Update(const ConsentRequestParameters& params, Callback onUpdated) override;
    void LoadAndShowConsentFormIfRequired(Callback onDismissed) override;
    ConsentStatus Status() const override;
    bool PrivacyOptionsRequired() const override;
    void ShowPrivacyOptionsForm(Callback onDismissed) override;

    void SetSettings(const SimConsentSettings& settings);
    // The form is on screen, waiting for an answer (answer=wait).
    bool FormShowing() const;
    // The player's choice on the form: stored, then the form's callback runs.
    void AnswerForm(bool consent);
    // The stored answer: true consented, false declined, none not asked yet.
    std::optional<bool> StoredAnswer() const;
    int UpdateCount() const;

private:
    std::shared_ptr<SimScheduler> scheduler_;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace engine
