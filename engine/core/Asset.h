#pragma once
// Base of shared, immutable-by-default assets (sprites, tables, meshes) that
// components point at by name. Loaded once, shared by every user.
#include <memory>
#include <string>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& AssetName() const { return assetName_; }
    void SetAssetName(std::string name) { assetName_ = std::move(name); }

private:
    std::string assetName_;
};

}  // namespace engine
