#pragma once
// The store's application-details page, read from assets/config/store.json.
// The application identifier is appended to the address as it stands.
#include <string>

namespace game {

struct StoreConfig {
    std::string storePageAddress;

    static bool Parse(const std::string& text, StoreConfig& out, std::string& error);
    // On failure logs the reason and returns an empty address (nothing opens).
    static StoreConfig LoadFile(const std::string& path);
    // assets/config/store.json, read once per process.
    static const StoreConfig& Shared();
};

}  // namespace game
