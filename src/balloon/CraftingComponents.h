// Registers the balloon play windows and their parts with the template loader.
#pragma once

namespace bz {

// Also registers the balloon model's components (pieces, groups, markers).
void RegisterCraftingComponents();

}  // namespace bz
