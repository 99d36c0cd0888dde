// Registers the island's windows, scene objects and parts with the template registry.
#pragma once

namespace bz {

// Windows by their window names; safe to call more than once.
void RegisterIslandComponents();

}  // namespace bz
