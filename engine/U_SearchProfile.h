// Which search profile each Lazy SMP worker gets, and what a profile means.
#pragma once

#include <string>

#include "U_Profile.h"

// Worker 0 (the main engine) and the first half of the helpers search with
// the normal profile; with asymmetric SMP the rest get the profile of the mix,
// the mixed one splitting them into conservative and then aggressive workers.
TSearchProfile HelperSearchProfile(int workerID, int threadCount, bool asymmetricSMP, TSmpProfileMix mix);
// The change to late-move reduction: conservative -1, aggressive +1.
int SearchProfileLMRDelta(TSearchProfile profile);
// "NORMAL", "CONSERVATIVE" or "AGGRESSIVE".
std::string SearchProfileName(TSearchProfile profile);
