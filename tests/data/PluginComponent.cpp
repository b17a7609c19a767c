// Registered from a static library and referenced by nothing: present only
// when the library is linked whole.
#include "engine/data/ComponentRegistry.h"

namespace datatest {

class PluginComponent : public engine::Component {
public:
    STAMPEDE_COMPONENT(PluginComponent)
};

}  // namespace datatest

STAMPEDE_REGISTER_COMPONENT(datatest::PluginComponent)
