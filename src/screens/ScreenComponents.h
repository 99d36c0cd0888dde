// Makes the main screens known to the template registry by their window names, and puts the
// adverts behind the rules' ads service.
#pragma once

namespace bz {

// Safe to call more than once.
void RegisterScreenComponents();

}  // namespace bz
