// Makes the shell's components known to the template registry under their type names.
#pragma once

namespace bz {

// Safe to call more than once.
void RegisterShellComponents();

}  // namespace bz
